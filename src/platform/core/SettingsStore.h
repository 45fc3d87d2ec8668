#pragma once

#include "platform/core/Result.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class Log;

/// The game's persistent key-value store of 32-bit integers, 32-bit floats and strings (the level
/// index, the JSON save records). The whole table is read into memory when the store opens, so reads
/// never touch the disk; writes change the in-memory table and are written to the database file,
/// all in one transaction, by Save() and by Close()/the destructor. The file is an SQLite database in
/// WAL mode with synchronous=FULL: a save that returned is durable, and a crash or power loss
/// during a save leaves either the previous or the new state, never a mixture.
///
/// Every few saves the write-ahead log is copied into the database file and then reused from its
/// start, so the files take little more than the data itself, also on a nearly full disk. A save that fails
/// is logged as an error once per spell of failures (each retry keeps its changes pending), and when
/// saving works again that is logged too.
///
/// A store opened on a file it cannot write (a read-only folder, a disk full or failing at start)
/// reads the stored values, says once that nothing will be saved, and tries to open the file for
/// writing again at later saves (with a growing pause between tries, up to 30 s, and once more when
/// it closes); when that works, saving resumes with everything of the run.
///
/// A file that is not a readable settings database (not a database, damaged pages, a key stored
/// twice, as a blob, or out of its index's order) is moved aside (kept, never deleted) and a fresh
/// one is made in its place, holding the entries that could still be read; logged as an error.
/// When the file exists but cannot be read at all (no permission, a folder in its place), or a
/// damaged one cannot be replaced, the store runs in memory and Unreadable() says why: the host
/// should refuse to play rather than start afresh over the player's progress.
///
/// Use from one thread (the main thread). Movable; a moved-from store may only be destroyed or
/// assigned to.
class SettingsStore {
public:
    struct Options {
        /// How long a save waits for another connection to the same file to finish writing before
        /// it fails (and keeps its changes for the next save).
        int busyTimeoutMs = 2000;
        /// Open for reading only (tools that inspect the data): nothing is ever written, no file is
        /// made beside the database, a file that cannot be read is reported and left as it is, and
        /// Save() writes nothing (and fails while there are changes).
        bool readOnly = false;
    };

    /// Opens (creating it and its folder if missing) the store at `path`. Never fails: see the
    /// class comment for what happens to an unusable file. `log` receives the store's errors and
    /// warnings and must outlive the store.
    static SettingsStore Open(const std::string& path, Log& log, Options options);
    static SettingsStore Open(const std::string& path, Log& log) { return Open(path, log, Options{}); }

    /// A store that keeps its entries only for its own lifetime (tests, tools). Save() succeeds
    /// without writing anything.
    static SettingsStore OpenInMemory(Log& log);

    SettingsStore(SettingsStore&& other) noexcept;
    SettingsStore& operator=(SettingsStore&& other) noexcept;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    /// Closes the store, saving what is pending (see Close()).
    ~SettingsStore();

    /// The value stored under `key`, or `defaultValue` when the key is absent or holds another kind.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    /// Stores a value under `key`, replacing whatever the key held (of any kind). Takes effect for
    /// reads at once and is written by the next Save(). A float NaN is kept as a (quiet) NaN.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Writes every entry changed since the last successful save, and every deletion, in one
    /// transaction; does nothing when nothing changed. On failure the error (naming the database
    /// file) is logged and returned, and the changes stay pending for the next Save(). An in-memory
    /// store returns success without writing. Fails once the store is closed.
    Result<void> Save();

    /// Called with the error once when saving starts to fail (not again for every retry of the same
    /// spell of failures; again after a save has worked in between). The host uses it to tell the
    /// player at once, on a channel that does not need the disk. Empty: none.
    using SaveFailureListener = std::function<void(const std::string& message)>;
    void SetSaveFailureListener(SaveFailureListener listener);
    /// Whether the last save that had something to write failed (its changes are still pending).
    bool LastSaveFailed() const;

    /// Saves what is pending and closes the database. The entries stay readable and settable in
    /// memory, but nothing is written any more: a later Save() fails. Closing twice is harmless.
    Result<void> Close();

    /// Whether the store is backed by its database file (false for an in-memory store, one that
    /// fell back to memory because no file could be made, or a closed one).
    bool Persistent() const;
    /// Whether the store only reads its file: asked for, or the file cannot be written (a read-only
    /// folder: the stored values are used, a warning says once that nothing will be saved, and
    /// Save() fails quietly while there are changes).
    bool ReadOnly() const;
    /// Why the store's file exists but cannot be read (naming the reason; the store then runs in
    /// memory); empty when the file was read or made.
    const std::string& Unreadable() const;
    /// Whether there are changes that the next Save() would write.
    bool HasPendingChanges() const;
    /// The database file; empty for a store opened in memory.
    const std::string& Path() const;

private:
    struct Impl;

    explicit SettingsStore(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl;
};

} // namespace Engine
