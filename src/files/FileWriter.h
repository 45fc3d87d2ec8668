#pragma once

#include "platform/core/Result.h"
#include "platform/fs/FileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

namespace Quelt {

/// Writes whole files asynchronously, one at a time and strictly in the order they were requested,
/// and reports each outcome through a callback instead of throwing; also reads whole files.
///
/// Every continuation (the callback, the removal of the finished item and the start of the next
/// write) runs on the main thread through the file system's Dispatcher, which is where this writer
/// must be used from; the queue is touched only there and needs no lock. C++ has no ambient
/// synchronization context, so the file system (and with it the Dispatcher) is passed in explicitly
/// and must outlive the writer.
///
/// Each write replaces the target as a whole (see Engine::FileSystem::WriteFile): a crash mid-write
/// leaves the previous content, never a partial file.
class FileWriter {
public:
    using Bytes = std::vector<std::uint8_t>;
    /// Receives none on success, otherwise what went wrong.
    using CompleteCallback = std::function<void(std::optional<Engine::Error> error)>;
    /// Receives (content or none, error or none); see Engine::FileSystem::ReadCallback.
    using LoadCallback = std::function<void(std::optional<Bytes> bytes, std::optional<Engine::Error> error)>;

    /// One requested write. The item at the front of the queue is the one being written.
    struct Item {
        /// Target file path.
        std::string path;
        /// The complete new file content.
        Bytes bytes;
        /// May be empty.
        CompleteCallback onComplete;
    };

    explicit FileWriter(Engine::FileSystem& fileSystem);
    /// Writes that were requested but not finished are still carried out by the file system, in order,
    /// but their callbacks are not called any more.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    /// Saves `text` as UTF-8 without a byte-order mark (the string's bytes as they are).
    void SaveAsync(std::string path, const std::string& text, CompleteCallback onComplete);
    /// Queues the write and returns at once; the first item of an idle writer starts at once.
    void SaveAsync(std::string path, Bytes bytes, CompleteCallback onComplete);

    /// Reads the whole file at `path` and calls `onComplete` (which may be empty) on the main thread.
    /// Returns at once; failures reach the callback, none are thrown.
    static void LoadBinaryAsync(Engine::FileSystem& fileSystem, std::string path, LoadCallback onComplete);

    /// Writes requested and not yet reported back, the one in flight included.
    std::size_t Pending() const { return queue.size(); }

private:
    void Process();
    void OnWritten(std::optional<Engine::Error> error);

    Engine::FileSystem& fileSystem;
    std::queue<Item> queue;
    /// Lets a continuation that arrives after the writer was destroyed see that, and do nothing.
    std::shared_ptr<FileWriter*> self;
};

} // namespace Quelt
