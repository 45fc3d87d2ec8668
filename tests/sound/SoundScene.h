#pragma once

// Scene builders shared by the sound tests and the sound benchmark: a scripted clip loader, tone
// clips, and a sound manager driven once per frame the way the system service drives it.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioClipRequest.h"
#include "platform/core/Runtime.h"
#include "sound/SoundManager.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace SoundTesting {

/// A sine tone of `seconds` at `amplitude`, mono unless `channels` says otherwise.
inline std::shared_ptr<const Engine::AudioClip> Tone(std::string name, double seconds, float amplitude = 1.f,
                                                     int frequency = 48000, int channels = 1,
                                                     double pitchHz = 375.0) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * frequency));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * pitchHz * static_cast<double>(i) / frequency;
        const float value = amplitude * static_cast<float>(std::sin(phase));
        for (int c = 0; c < channels; ++c) {
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
        }
    }
    return std::move(
        Engine::AudioClip::FromSamples(std::move(name), channels, frequency, std::move(samples)).Value());
}

/// A clip loader whose loads the test decides: each path gets the asset provided for it (a missing
/// path gets null), at once or when the test completes it. Records every path asked for and every
/// asset let go of.
class ScriptedLoader : public Engine::AudioClipLoader {
public:
    explicit ScriptedLoader(Engine::Runtime& runtime)
        : AudioClipLoader(runtime.Resources(), runtime.Log(), &runtime.Dispatcher()) {}

    void Provide(const std::string& path, std::shared_ptr<const Engine::Asset> asset) {
        assets[path] = std::move(asset);
    }

    std::shared_ptr<Engine::AudioClipRequest> LoadAsync(std::string_view path) override {
        auto request = std::make_shared<Engine::AudioClipRequest>(std::string(path));
        requested.emplace_back(path);
        if (completeAtOnce) {
            Complete(*request);
        } else {
            pending.push_back(request);
        }
        return request;
    }

    void Unload(const std::shared_ptr<const Engine::Asset>& asset) override { unloaded.push_back(asset); }

    /// Finishes the held-back load of `path` (the first one still pending).
    void Finish(std::string_view path) {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->Path() == path) {
                Complete(**it);
                pending.erase(it);
                return;
            }
        }
    }
    void FinishAll() {
        for (auto& request : pending) {
            Complete(*request);
        }
        pending.clear();
    }

    bool completeAtOnce = true;
    std::vector<std::string> requested;
    std::vector<std::shared_ptr<const Engine::Asset>> unloaded;

private:
    void Complete(Engine::AudioClipRequest& request) {
        const auto found = assets.find(request.Path());
        request.Complete(found != assets.end() ? found->second : nullptr);
    }

    std::map<std::string, std::shared_ptr<const Engine::Asset>, std::less<>> assets;
    std::vector<std::shared_ptr<Engine::AudioClipRequest>> pending;
};

/// Drives a sound manager the way the system service does: ManualUpdate with the frame's unscaled
/// time capped at the maximum frame time, in Update.
class SoundDriver : public Engine::Component {
public:
    void Update() override {
        if (manager != nullptr) {
            const auto& time = Runtime().Time();
            manager->ManualUpdate(std::min(time.UnscaledDeltaTime(), time.MaximumDeltaTime()));
        }
    }
    Quelt::SoundManager* manager = nullptr;
};

/// A wall clock that follows the runtime's unscaled time, so that estimated end times are exact.
inline Quelt::SoundManager::Clock RuntimeClock(Engine::Runtime& runtime) {
    return [&runtime] {
        return Quelt::SoundManager::TimePoint{} +
               std::chrono::duration_cast<Quelt::SoundManager::TimePoint::duration>(
                   std::chrono::duration<double>(runtime.Time().UnscaledTime()));
    };
}

/// A started sound manager on object "Sound" with the runtime clock and a driver; `configure` may
/// change its settings before ManualStart.
template <class Configure>
Quelt::SoundManager& AddSoundManager(Engine::Runtime& runtime, Configure&& configure) {
    auto& object = runtime.Scene().CreateObject("Sound");
    auto& manager = object.AddComponent<Quelt::SoundManager>();
    manager.SetClock(RuntimeClock(runtime));
    configure(manager);
    manager.ManualStart();
    object.AddComponent<SoundDriver>().manager = &manager;
    return manager;
}

inline Quelt::SoundManager& AddSoundManager(Engine::Runtime& runtime) {
    return AddSoundManager(runtime, [](Quelt::SoundManager&) {});
}

} // namespace SoundTesting
