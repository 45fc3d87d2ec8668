/*
 * Turns a finished load request into audio data or a stored failure by polling it on each
 * ManualUpdate. The clip counts as loading while neither result is set, so the first result taken
 * is final and later updates return at once.
 */
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioClipRequest.h"
#include "platform/core/Log.h"
#include "sound/SoundManager.h"

#include <utility>

namespace Quelt {

SoundManager::Clip::Clip(std::shared_ptr<Engine::AudioClipRequest> loadRequest, std::string name,
                         bool useNativeAudio, Engine::AudioClipLoader& loader, Engine::Log& log)
    : loadRequest(std::move(loadRequest))
    , useNativeAudio(useNativeAudio)
    , name(std::move(name))
    , loader(&loader)
    , log(&log) {}

SoundManager::Clip::~Clip() = default;

float SoundManager::Clip::Length() const {
    return audioData ? audioData->Length() : 0.f;
}

void SoundManager::Clip::ManualUpdate(float) {
    if (!Loading() || !loadRequest || !loadRequest->IsDone()) {
        return;
    }
    const std::shared_ptr<const Engine::Asset> asset = loadRequest->Asset();
    std::string message;
    if (!asset) {
        message = "can't load asset name=" + name;
    } else if (auto clip = std::dynamic_pointer_cast<const Engine::AudioClip>(asset)) {
        audioData = std::move(clip);
        return;
    } else {
        message = "the asset is not AudioClip type=" + std::string(asset->TypeName());
    }
    exception.emplace(message);
    log->Exception(*exception);
}

void SoundManager::Clip::Dispose() {
    // Only a finished load has an asset to hand back, and that includes an asset of the wrong
    // type. Dropping the request afterwards makes a second call do nothing and ends the polling.
    if (loadRequest && loadRequest->IsDone()) {
        if (std::shared_ptr<const Engine::Asset> asset = loadRequest->Asset()) {
            loader->Unload(asset);
        }
    }
    loadRequest.reset();
}

} // namespace Quelt
