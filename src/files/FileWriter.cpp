#include "files/FileWriter.h"

#include <exception>
#include <utility>

namespace Quelt {

FileWriter::FileWriter(Engine::FileSystem& fileSystem)
    : fileSystem(fileSystem)
    , self(std::make_shared<FileWriter*>(this)) {}

FileWriter::~FileWriter() {
    if (queue.empty()) {
        return;
    }
    // The front item is already with the file system; hand over the rest so that no requested save
    // is lost. The file system works in order, so they still land after it, in request order.
    queue.pop();
    while (!queue.empty()) {
        Item& item = queue.front();
        fileSystem.WriteAsync(std::move(item.path), std::move(item.bytes), {});
        queue.pop();
    }
}

void FileWriter::SaveAsync(std::string path, const std::string& text, CompleteCallback onComplete) {
    SaveAsync(std::move(path), Bytes(text.begin(), text.end()), std::move(onComplete));
}

void FileWriter::SaveAsync(std::string path, Bytes bytes, CompleteCallback onComplete) {
    queue.push(Item{std::move(path), std::move(bytes), std::move(onComplete)});
    if (queue.size() == 1) {
        Process();
    }
}

void FileWriter::LoadBinaryAsync(Engine::FileSystem& fileSystem, std::string path, LoadCallback onComplete) {
    fileSystem.ReadAsync(std::move(path), std::move(onComplete));
}

void FileWriter::Process() {
    // The item stays at the front until its callback has run; the file system takes its own copy of
    // the content.
    const Item& item = queue.front();
    std::weak_ptr<FileWriter*> alive = self;
    fileSystem.WriteAsync(item.path, item.bytes, [alive](std::optional<Engine::Error> error) {
        FileWriter* writer = nullptr;
        if (const std::shared_ptr<FileWriter*> locked = alive.lock()) {
            writer = *locked;
        }
        // No lock is held from here on, so a callback that destroys the writer is seen as such.
        if (writer != nullptr) {
            writer->OnWritten(std::move(error));
        }
    });
}

void FileWriter::OnWritten(std::optional<Engine::Error> error) {
    const std::weak_ptr<FileWriter*> alive = self;
    const CompleteCallback onComplete = std::move(queue.front().onComplete);
    std::exception_ptr thrown;
    if (onComplete) {
        try {
            onComplete(std::move(error));
        } catch (...) {
            // A failing callback must not stall the writes queued behind it; the exception goes on
            // to the dispatcher, which reports it, once the queue has moved on.
            thrown = std::current_exception();
        }
    }
    // The callback may have destroyed this writer, which then handed the remaining items over.
    if (!alive.expired()) {
        queue.pop();
        if (!queue.empty()) {
            Process();
        }
    }
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

} // namespace Quelt
