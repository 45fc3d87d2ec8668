/*
 * Loads resources on a worker thread and turns sound files into decoded clips. LoadAsync queues a
 * request, Run loads it through Resources, decodes it when it turns out to be AudioData, and
 * completes the request, with null after a failure. Errors go through ReportError, which passes
 * them from the worker to the main thread's dispatcher.
 */
#include "platform/audio/AudioClipLoader.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/AudioData.h"
#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"

#include <fmt/format.h>

#include <exception>
#include <system_error>
#include <utility>

namespace Engine {

// The thread that constructs the loader is taken as the main thread; ReportError compares against
// it.
AudioClipLoader::AudioClipLoader(Resources& resources, Log& log, Dispatcher* mainThread)
    : resources(resources)
    , log(log)
    , mainThread(mainThread)
    , mainThreadId(std::this_thread::get_id()) {}

AudioClipLoader::~AudioClipLoader() = default;

AudioClipLoader& AudioClipLoader::Of(Runtime& runtime) {
    if (auto* existing = runtime.GetSystem<AudioClipLoader>()) {
        return *existing;
    }
    return runtime.AddSystem<AudioClipLoader>(runtime.Resources(), runtime.Log(), &runtime.Dispatcher());
}

std::shared_ptr<AudioClipRequest> AudioClipLoader::LoadAsync(std::string_view path) {
    auto request = std::make_shared<AudioClipRequest>(std::string(path));
    // Both callbacks hold the request, so it survives a caller that drops it. An abandoned load
    // still completes, with null, so that a caller polling IsDone() does not wait forever.
    auto posted = worker.Post(
        {.run = [this, request] { Run(*request); }, .abandon = [request] { request->Complete(nullptr); }});
    if (!posted) {
        ReportError(fmt::format("Audio: cannot start the clip loading thread ({}); loading \"{}\" on the "
                                "calling thread instead",
                                posted.ErrorMessage(), path));
        Run(*request);
    }
    return request;
}

void AudioClipLoader::Unload(const std::shared_ptr<const Asset>& asset) {
    if (!asset || dynamic_cast<const AudioClip*>(asset.get()) != nullptr) {
        return;
    }
    resources.UnloadAsset(asset);
}

std::size_t AudioClipLoader::PendingCount() const {
    return worker.Pending();
}

void AudioClipLoader::Run(AudioClipRequest& request) {
    std::shared_ptr<const Asset> result;
    try {
        std::shared_ptr<const Asset> asset = resources.Load(request.Path());
        if (const auto* data = dynamic_cast<const AudioData*>(asset.get())) {
            auto decoded = AudioClip::Decode(data->Name(), data->Bytes());
            // The decoded clip replaces the file's bytes; keeping both would hold the sound twice.
            resources.UnloadAsset(asset);
            if (decoded) {
                result = std::move(decoded.Value());
            } else {
                ReportError(fmt::format("Audio: cannot load the clip \"{}\": {}", request.Path(),
                                        decoded.ErrorMessage()));
            }
        } else {
            result = std::move(asset);
        }
    } catch (...) {
        // Whatever the load throws ends here, so the request below is completed in this case too.
        ReportError(fmt::format("Audio: loading \"{}\" failed: {}", request.Path(),
                                DescribeException(std::current_exception())));
        result = nullptr;
    }
    request.Complete(std::move(result));
}

void AudioClipLoader::ReportError(std::string text) {
    if (mainThread != nullptr && std::this_thread::get_id() != mainThreadId) {
        // Captures the log and not the loader, so the posted line does not depend on the loader
        // still existing when it runs.
        mainThread->Post([&target = log, line = std::move(text)] { target.Error(line); });
        return;
    }
    log.Error(text);
}

} // namespace Engine
