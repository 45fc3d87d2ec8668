#pragma once

#include "platform/core/Asset.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace Engine {

/// An asynchronous load of a resource of any type, where a sound file arrives decoded as an AudioClip
/// and any other file as the asset Resources makes of it (a TextAsset, a Texture). Shared between the
/// caller, who polls IsDone() on the main thread (typically once a frame), and the loader's worker,
/// which completes it once; it stays valid however long the caller keeps it.
class AudioClipRequest {
public:
    explicit AudioClipRequest(std::string path)
        : path(std::move(path)) {}
    AudioClipRequest(const AudioClipRequest&) = delete;
    AudioClipRequest& operator=(const AudioClipRequest&) = delete;

    /// The resource path as requested.
    const std::string& Path() const { return path; }

    /// True once the load has finished, successfully or not. Any thread.
    bool IsDone() const { return done.load(std::memory_order_acquire); }

    /// The loaded asset once IsDone(); null while the load runs and when it failed (a missing
    /// resource, or a sound file that could not be decoded, which the loader logs).
    std::shared_ptr<const Engine::Asset> Asset() const { return IsDone() ? asset : nullptr; }

    /// Publishes the result; called once, by whoever carries out the load (the loader's worker, or a
    /// test's scripted loader). A second call is ignored.
    void Complete(std::shared_ptr<const Engine::Asset> loaded) {
        bool expected = false;
        if (!completing.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            return;
        }
        asset = std::move(loaded);
        done.store(true, std::memory_order_release);
    }

private:
    std::string path;
    std::shared_ptr<const Engine::Asset> asset;
    std::atomic<bool> completing{false};
    std::atomic<bool> done{false};
};

} // namespace Engine
