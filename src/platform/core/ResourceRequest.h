#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace Engine {

class Resources;

/// An asynchronous load started by Resources::Load...Async. The worker fills it in; the main thread
/// polls IsDone() (typically once a frame) and then reads Asset(). Shared between the caller and the
/// worker, so it stays valid however long the caller keeps it, also after Resources is gone (a load
/// that never ran then reports done with a null asset).
template <class T> class ResourceRequest {
public:
    explicit ResourceRequest(std::string path)
        : path(std::move(path)) {}
    ResourceRequest(const ResourceRequest&) = delete;
    ResourceRequest& operator=(const ResourceRequest&) = delete;

    /// The resource path as requested.
    const std::string& Path() const { return path; }

    /// True once the load has finished, successfully or not. Any thread.
    bool IsDone() const { return done.load(std::memory_order_acquire); }

    /// The loaded asset once IsDone(); null while the load runs and when it failed (missing, refused
    /// or undecodable resource; the two latter are logged by Resources).
    std::shared_ptr<const T> Asset() const { return IsDone() ? asset : nullptr; }

private:
    friend class Resources;

    /// Called once, by the loading thread; publishes the asset before the done flag.
    void Complete(std::shared_ptr<const T> loaded) {
        asset = std::move(loaded);
        done.store(true, std::memory_order_release);
    }

    std::string path;
    std::shared_ptr<const T> asset;
    std::atomic<bool> done{false};
};

} // namespace Engine
