#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Engine {

/// Kinds of log line, in the order engines traditionally number them.
enum class LogType { Error, Assert, Warning, Log, Exception };

/// The engine log. Lines go to the optional log file and the stderr echo, from any thread. The log
/// stream's subscribers receive the lines written on the main thread (the thread that created the
/// log) as they are written; lines from other threads reach only the file and stderr.
///
/// The file is buffered: information lines collect in memory and reach the file at Flush(), which
/// the runtime calls at the end of every frame and at quit, while a warning, error or exception
/// flushes at once (with everything before it). The trade: a process killed mid-frame loses at most
/// that frame's information lines, never a failure report, and a game that logs a line per physics
/// step does not pay a write per line. The stderr echo is written at once. Owned by the Runtime.
///
/// Each line of the file starts with its UTC time. An information line that comes again while it is
/// still coming (a diagnostic written every physics step of a contact, for each body part touched) is
/// written once; when a few frames pass without it (the spell ends), or the file is closed, one line
/// says how many more times it came. Warnings and failures are always written. The file
/// stays under
/// a set size: once it would pass it, it is renamed to `<file>.1` (replacing an older one) and a new
/// file begins, so the log takes at most about twice that size.
class Log {
public:
    /// Receives (text, stack trace, kind). The trace is empty for plain information lines.
    using Listener =
        std::function<void(const std::string& text, const std::string& stackTrace, LogType type)>;
    using ListenerId = std::uint32_t;

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Info(std::string_view text);
    void Warning(std::string_view text);
    void Error(std::string_view text);

    /// Logs a caught exception with the stack trace of the point where it was thrown (when the
    /// engine saw it thrown) or of the caller. Call it from a catch block or with an exception_ptr.
    void Exception(std::exception_ptr exception);
    void Exception(const std::exception& exception);

    /// A line of any kind with an explicit trace.
    void Write(LogType type, std::string_view text, std::string_view stackTrace = {});

    ListenerId Subscribe(Listener listener);
    void Unsubscribe(ListenerId id);

    struct FileSettings {
        /// The size at which the file is renamed to `<file>.1` and a new one begins.
        std::size_t maxBytes = 1024 * 1024;
    };

    /// Appends every line to this file (created with its folder's existing permissions). Returns
    /// false and keeps logging elsewhere when the file cannot be opened, or when a symbolic link or
    /// anything but a regular file is in its place (nothing is written through a link).
    bool OpenFile(const std::string& path, FileSettings fileSettings);
    bool OpenFile(const std::string& path) { return OpenFile(path, FileSettings{}); }
    /// Ends a frame: writes the buffered lines to the file, with the count of each repeated line
    /// whose spell ended. Also done at destruction.
    void Flush();
    /// Echo every line to stderr as well.
    void SetEcho(bool echo);
    bool Echo() const;

    /// Lines written so far, by kind; lets tests and tools check that a failure was reported.
    int Count(LogType type) const;

    static const char* TypeName(LogType type);

    /// A line of the file without its leading time ("[Info] text"), for readers of the file; a line
    /// without a time is returned as it is.
    static std::string_view WithoutTime(std::string_view fileLine);
    /// The time a line of the file was written, in milliseconds since the Unix epoch; none for a
    /// line without a time (written before lines had one).
    static std::optional<std::int64_t> TimeOf(std::string_view fileLine);

private:
    void Deliver(const std::string& text, const std::string& stackTrace, LogType type);
    void WriteSinks(LogType type, std::string_view text, std::string_view stackTrace);
    // The helpers below run under sinkMutex.
    void AppendEntry(LogType type, std::string_view text, std::string_view stackTrace);
    /// Writes the count of each repeated line whose spell ended (all of them when `all`).
    void EndSpells(bool all);
    void WritePending();
    void Rotate();
    void CloseFile();

    std::thread::id mainThread;
    mutable std::mutex sinkMutex;
    int fileDescriptor = -1;
    std::string filePath;
    FileSettings settings;
    std::size_t fileBytes = 0; // the size of the file, with what is pending
    std::string pending;       // lines that wait for the next flush
    std::string entry;         // the line being written to the sinks, reused
    /// An information line written in one of the last few frames, and how many more times it came
    /// since it was written.
    struct Spell {
        std::string text;
        long long more = 0;
        bool seen = true; // in the frame that is running
        int framesMissed = 0;
    };
    std::vector<Spell> spells;
    // The texts handed to subscribers, reused while no delivery is running (main thread only).
    std::string deliveredText;
    std::string deliveredTrace;
    bool echo = false;
    int counts[5] = {};

    struct Subscription {
        ListenerId id;
        Listener listener;
    };
    std::vector<Subscription> listeners;
    ListenerId nextListenerId = 1;
    int delivering = 0;
};

/// A text for an exception_ptr: the what() of a std::exception, or a note for other thrown types.
std::string DescribeException(std::exception_ptr exception);

} // namespace Engine
