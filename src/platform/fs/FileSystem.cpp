/*
 * Carries out whole-file reads and writes, either blocking or as queued jobs whose outcome returns
 * through the Dispatcher. WriteAsync and ReadAsync wrap WriteFile and ReadFile in a job for
 * Enqueue; RunWorker then takes the jobs in order, or Enqueue runs them itself when there is no
 * worker. The mutex guards the queue and the flags that change, and is released while a job runs.
 * A write builds a temporary file, flushes and closes it, renames it over the target and flushes
 * the folder; that order is what protects the old content.
 */
#include "platform/fs/FileSystem.h"

#include "platform/core/Dispatcher.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Engine {

namespace {

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

Error WriteError(const std::string& path, std::string_view step, int error) {
    return Error{"Could not write '" + path + "': " + std::string(step) + ": " + Reason(error)};
}

Error ReadError(const std::string& path, std::string_view step, int error) {
    return Error{"Could not read '" + path + "': " + std::string(step) + ": " + Reason(error)};
}

/// A file descriptor closed when it goes out of scope, for the paths that leave early.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    /// Closes now and returns the errno of a failed close, 0 on success.
    int Close() {
        const int result = ::close(fd);
        // Forgotten even if the close failed: Linux frees the number anyway, and it may already
        // belong to a file another thread opened, so the destructor must not close it again.
        fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd;
};

/// A name in the target's folder that no other writer uses: hidden, derived from the target's name
/// (shortened so that it stays within the file-name limit), the process id and a counter.
std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<std::uint64_t> counter{0};
    const std::size_t slash = path.rfind('/');
    // For /data/save.json in process 42 the first name is /data/.save.json.tmp.42.0. The same
    // folder means the same file system, which rename requires.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Leaves room for the additions: 200 bytes plus at most 37 for the dots, "tmp", process id and
    // counter stay below the usual limit of 255.
    constexpr std::size_t kMaxNamePart = 200;
    if (name.size() > kMaxNamePart) {
        name.resize(kMaxNamePart);
    }
    return folder + "." + name + ".tmp." + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1));
}

// "save.json" gives ".", "/save.json" gives "/", and "/data/save.json" gives "/data".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// Makes the rename itself durable. Best effort: by now the target already holds the new content for
/// every reader, so reporting a failure here would tell the caller the write failed when it did not;
/// some file systems also refuse to flush folders at all.
void FlushFolder(const std::string& path) {
    Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) {
        ::fsync(folder.Get());
    }
}

/// Writes the temporary file completely and flushes it; on failure it is removed again.
std::optional<Error> WriteTemporary(const std::string& path, const std::string& temporary,
                                    std::span<const std::uint8_t> bytes) {
    // O_EXCL makes an existing file of that name an error instead of overwriting it. The mode,
    // narrowed by the umask, is what a new target ends up with.
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.Valid()) {
        return WriteError(path, "cannot create the temporary file '" + temporary + "'", errno);
    }
    // Keeps the first failure: later steps are skipped, but the close and the removal still
    // happen.
    std::optional<Error> error;
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::fchmod(file.Get(), target.st_mode & 07777) != 0) {
        error = WriteError(path, "cannot copy the permissions to '" + temporary + "'", errno);
    }
    if (!error) {
        if (const int failure =
                FileSystem::WriteAll(file.Get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
            failure != 0) {
            error = WriteError(path, "cannot write '" + temporary + "'", failure);
        }
    }
    // Must come before the rename, or a crash could leave the target's name on content that never
    // reached the disk.
    if (!error && ::fsync(file.Get()) != 0) {
        error = WriteError(path, "cannot flush '" + temporary + "'", errno);
    }
    // The close runs even after an earlier error. Its own failure counts, as some file systems
    // report a failed write only here.
    if (const int failure = file.Close(); !error && failure != 0) {
        error = WriteError(path, "cannot close '" + temporary + "'", failure);
    }
    if (error) {
        ::unlink(temporary.c_str());
    }
    return error;
}

} // namespace

FileSystem::FileSystem(Dispatcher& dispatcher, bool threaded)
    : dispatcher(dispatcher)
    , threaded(threaded) {
    // Started in the body, once every member the worker uses has been constructed.
    if (threaded) {
        worker = std::thread([this] { RunWorker(); });
    }
}

FileSystem::~FileSystem() {
    {
        // Setting the flag under the mutex keeps the worker from missing it between testing its
        // condition and falling asleep.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (worker.joinable()) {
        worker.join();
    }
}

void FileSystem::WriteAsync(std::string path, Bytes bytes, WriteCallback onComplete) {
    Enqueue([this, path = std::move(path), bytes = std::move(bytes),
             onComplete = std::move(onComplete)]() mutable {
        std::optional<Error> error = WriteFile(path, bytes);
        // Without a callback the outcome is dropped, a failure included.
        if (onComplete) {
            dispatcher.Post(
                [onComplete = std::move(onComplete), error = std::move(error)] { onComplete(error); });
        }
    });
}

void FileSystem::ReadAsync(std::string path, ReadCallback onComplete) {
    Enqueue([this, path = std::move(path), onComplete = std::move(onComplete)]() mutable {
        ReadOutcome outcome = ReadFile(path);
        if (onComplete) {
            // The content is moved into the callback rather than copied, so the posted function
            // can be run only once.
            dispatcher.Post([onComplete = std::move(onComplete), outcome = std::move(outcome)]() mutable {
                onComplete(std::move(outcome.bytes), std::move(outcome.error));
            });
        }
    });
}

std::optional<Error> FileSystem::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path.empty()) {
        return WriteError(path, "the path is empty", ENOENT);
    }
    const std::string temporary = TemporaryPathFor(path);
    // WriteTemporary has already removed its file when it returns an error.
    if (std::optional<Error> error = WriteTemporary(path, temporary, bytes)) {
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first because unlink may overwrite errno.
        const int failure = errno;
        ::unlink(temporary.c_str());
        return WriteError(path, "cannot replace it with '" + temporary + "'", failure);
    }
    FlushFolder(path);
    return std::nullopt;
}

int FileSystem::WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is treated as a failure; trying again could loop forever.
        if (count <= 0) {
            return count == 0 ? EIO : errno;
        }
        // If 4 of 10 bytes were written, the next round starts at the fifth with 6 left.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

FileSystem::ReadOutcome FileSystem::ReadFile(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        return {std::nullopt, ReadError(path, "cannot open it", errno)};
    }
    // Asks the open descriptor, not the path, so the size belongs to this file even if another is
    // renamed over the path meanwhile.
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        return {std::nullopt, ReadError(path, "cannot get its size", errno)};
    }
    // Opening a directory read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(status.st_mode)) {
        return {std::nullopt, ReadError(path, "cannot open it", EISDIR)};
    }
    Bytes bytes;
    try {
        bytes.resize(static_cast<std::size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        return {std::nullopt,
                ReadError(path, "cannot hold " + std::to_string(status.st_size) + " bytes", ENOMEM)};
    }
    std::size_t filled = 0;
    // Reads up to the size taken above; bytes appended since then are left out.
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int failure = errno;
            bytes.resize(filled);
            return {std::move(bytes), ReadError(path, "cannot read it", failure)};
        }
        if (count == 0) {
            break; // The file shrank since it was sized; hand over what it holds now.
        }
        filled += static_cast<std::size_t>(count);
    }
    // Cuts off the unread rest: a file sized at 100 bytes that ends after 60 yields 60.
    bytes.resize(filled);
    return {std::move(bytes), std::nullopt};
}

bool FileSystem::FileExists(const std::string& path) {
    struct stat status {};
    // Any failure of stat gives false, so a path that cannot be reached looks the same as a
    // missing one.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool FileSystem::DirectoryExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void FileSystem::Enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
        // Reached when a running job requests another. Leaving it in the queue keeps the order and
        // avoids running one job inside another.
        if (!threaded && runningHere) {
            return; // the call that runs a job now takes this one in turn
        }
        runningHere = !threaded;
    }
    if (threaded) {
        wake.notify_one();
        return;
    }
    std::unique_lock lock(mutex);
    while (!jobs.empty()) {
        std::function<void()> next = std::move(jobs.front());
        jobs.pop_front();
        // Released during the job, because a job that requests more work locks this mutex again in
        // Enqueue.
        lock.unlock();
        next();
        lock.lock();
    }
    // Cleared under the same lock that found the queue empty, so a request from another thread is
    // either taken by the loop or runs its own.
    runningHere = false;
}

void FileSystem::RunWorker() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            // The condition is tested before sleeping and after each wake-up, so an early
            // notification is not lost and a spurious one does no harm.
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty()) {
                return; // Stopping, and everything queued before is done.
            }
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Runs outside the lock, so callers can queue more work during slow I/O.
        job();
    }
}

} // namespace Engine
