#pragma once

#include "platform/core/Result.h"
#include "platform/core/WorkerThreads.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Engine {

class Dispatcher;

/// File-system queries and asynchronous whole-file I/O for one runtime.
///
/// The asynchronous calls return at once; one worker thread owned by this object performs them one
/// after another in the order they were requested, and each callback is posted to the Dispatcher, so
/// it runs on the main thread at the frame's dispatch point, never on the worker and never inside the
/// call that requested it. The Dispatcher must outlive this object. The destructor finishes all
/// queued work and joins the worker; callbacks of work finished then are posted and run at the next
/// RunPending, so whatever they capture must still be alive by then.
///
/// Without a worker thread (a platform that has none, or asked for) each job runs inside the call
/// that requests it, still one after another in the order requested, and its callback is posted
/// the same way, so callers see the same order and results.
///
/// Failures are returned as Error values naming the path and the operating system's reason; nothing
/// is thrown to the caller or from the worker.
class FileSystem {
public:
    using Bytes = std::vector<std::uint8_t>;
    using TimePoint = std::chrono::system_clock::time_point;
    /// Receives none on success, otherwise what went wrong.
    using WriteCallback = std::function<void(std::optional<Error> error)>;
    /// Receives the content and none on success. On failure the error is set and the content is none
    /// when the file could not be opened or sized; a read that fails after that hands over the bytes
    /// read so far together with the error.
    using ReadCallback = std::function<void(std::optional<Bytes> bytes, std::optional<Error> error)>;

    /// The outcome of a synchronous read, in the same shape the read callback receives.
    struct ReadOutcome {
        std::optional<Bytes> bytes;
        std::optional<Error> error;
    };

    /// `threaded` false performs the work on the requesting thread instead of a worker.
    explicit FileSystem(Dispatcher& dispatcher, bool threaded = WorkerThreads::Available());
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    /// Replaces the file at `path` with `bytes` (see WriteFile) on the worker, then posts
    /// `onComplete` (which may be empty). Returns at once.
    void WriteAsync(std::string path, Bytes bytes, WriteCallback onComplete);

    /// Reads the whole file at `path` (see ReadFile) on the worker, then posts `onComplete` (which may
    /// be empty). Returns at once.
    void ReadAsync(std::string path, ReadCallback onComplete);

    /// Replaces the file at `path` with `bytes`, safe against crashes: the bytes go to a new temporary
    /// file in the same folder, which is flushed to the disk and only then renamed over the target, so
    /// the target always holds either its complete old content or the complete new one. An existing
    /// target keeps its permission bits. On failure the temporary file is removed and the target is
    /// untouched; only a crash can leave the hidden temporary file (".<name>.tmp.<pid>.<n>") behind.
    /// No folders are created: a missing folder fails with the system's error. Blocking; any thread.
    static std::optional<Error> WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

    /// Writes all of `bytes` to the open file `fd`, going on after short writes and interrupted calls.
    /// Returns 0, or the errno of the write that failed (EIO for one that wrote nothing).
    static int WriteAll(int fd, std::string_view bytes);

    /// Reads the whole regular file at `path`. Blocking; any thread.
    static ReadOutcome ReadFile(const std::string& path);

    /// True when `path` names a regular file (symbolic links followed).
    static bool FileExists(const std::string& path);
    /// True when `path` names a directory (symbolic links followed).
    static bool DirectoryExists(const std::string& path);

    /// The birth time of the directory at `path`, to the file system's precision. None when the file
    /// system does not record birth times; an Error when `path` cannot be examined or is not a
    /// directory.
    static Result<std::optional<TimePoint>> DirectoryCreationTime(const std::string& path);

private:
    void Enqueue(std::function<void()> job);
    void RunWorker();

    Dispatcher& dispatcher;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    const bool threaded;
    bool runningHere = false; // without a worker: a job runs on the requesting thread now
    std::thread worker;
};

} // namespace Engine
