/*
 * Carries one sound at a time through an audio source. RequestPlay takes a reference on a clip and
 * arms the channel; each ManualUpdate then waits out the delay and the load, starts the source,
 * moves the fade and writes the level, until a stop or the end of the sound gives the clip back.
 * Levels add up in decibels and become linear gain only when written to the source. The sign of
 * fadeSpeed steers the fade: positive rises to the requested level, negative falls and ends in a
 * stop, zero holds.
 */
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "sound/SoundManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Quelt {

// Keeps the address of the manager's clock, not a copy, so a clock set on the manager later also
// applies to channels that already exist.
SoundManager::Channel::Channel(Engine::AudioSource& source, const Clock& clock)
    : source(source)
    , clock(&clock)
    , log(&source.Runtime().Log()) {}

SoundManager::TimePoint SoundManager::Channel::Now() const {
    return *clock ? (*clock)() : std::chrono::system_clock::now();
}

std::optional<std::string_view> SoundManager::Channel::ClipName() const {
    if (!clip) {
        return std::nullopt;
    }
    // The view points into the clip's own string, so it must not outlive the clip.
    return std::string_view(clip->Name());
}

bool SoundManager::Channel::Looping() const {
    const Engine::AudioSource* audio = source.Get();
    return audio != nullptr && audio->Loop();
}

void SoundManager::Channel::RequestPlay(std::shared_ptr<SoundManager::Clip> requested, float requestedVolume,
                                        float volumeModifier, bool loop, float pitch, float requestedDelay,
                                        float fadeDuration, bool startWithPaused, float silenceDb, bool) {
    if (!requested || requested->Exception() != nullptr) {
        return; // a failed clip is never played; the channel goes on with what it was doing
    }
    StopImmediately();
    baseVolume = volume = std::min(requestedVolume, 0.f);
    Engine::AudioSource* audio = source.Get();
    if (audio != nullptr) {
        audio->SetLoop(loop);
        audio->SetPitch(pitch);
    }
    clip = std::move(requested);
    clip->Refer();
    playRequested = true;
    if (fadeDuration == 0.f) {
        fadeSpeed = 0.f;
        fadedVolume = requestedVolume;
    } else {
        // In dB per second: a request for -20 dB over 2 s with silence at -80 dB gives (-20 + 80)
        // / 2 = 30, starting from -80.
        fadeSpeed = (requestedVolume - silenceDb) / fadeDuration;
        fadedVolume = silenceDb;
    }
    if (audio != nullptr) {
        audio->SetVolume(FromDecibel(fadedVolume + volumeModifier));
    }
    delay = requestedDelay;
    paused = startWithPaused;
    // Read before the first step, which may already let go of the clip.
    const double length = static_cast<double>(clip->Length());
    // A step of no time lets a loaded, undelayed and unpaused sound start within the request
    // instead of at the next update.
    ManualUpdate(0.f, volumeModifier, silenceDb);
    if (loop) {
        estimatedEndTime = TimePoint::max();
    } else {
        estimatedEndTime =
            Now() + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(length));
    }
}

void SoundManager::Channel::ManualUpdate(float deltaTime, float volumeModifier, float silenceDb) {
    if (paused) {
        return;
    }
    if (playRequested) {
        TryPlay(deltaTime);
    }
    if (!playing) {
        return;
    }
    // An infinite speed is applied as it is, because infinity times a zero deltaTime would be NaN;
    // the clamps below bring the level back to a finite bound.
    if (fadeSpeed != 0.f) {
        // An instant fade (duration 0) completes at the next step even when that step has no time.
        const float change = std::isinf(fadeSpeed) ? fadeSpeed : fadeSpeed * deltaTime;
        float level = fadedVolume + change;
        if (level < silenceDb) {
            level = silenceDb;
        } else if (fadeSpeed > 0.f) {
            // A fade-in ends at the requested level.
            level = std::min(level, baseVolume);
            if (level >= baseVolume) {
                fadeSpeed = 0.f;
            }
        } else {
            level = std::min(level, 0.f);
        }
        fadedVolume = level;
        if (fadeSpeed < 0.f && level <= silenceDb) {
            StopImmediately();
        }
    }
    UpdateVolume(volumeModifier);
}

void SoundManager::Channel::TryPlay(float deltaTime) {
    // The delay is tested before this step is taken off it, so 0.1 s with steps of 0.06 s goes to
    // 0.04, then to -0.02, and the sound starts on the third step. It also runs down while the
    // clip loads, so the two waits overlap.
    const float before = delay;
    delay = before - deltaTime;
    if (before > 0.f) {
        return;
    }
    if (clip->Loading()) {
        return;
    }
    playRequested = false;
    if (!clip->AudioData()) {
        return; // failed: idle, still holding the clip until the next request, stop or dispose
    }
    Engine::AudioSource* audio = source.Get();
    if (audio == nullptr) {
        if (!reportedLostSource) {
            reportedLostSource = true;
            log->Error(
                fmt::format("SoundManager: a channel's audio source was destroyed from outside; \"{}\" and "
                            "later sounds of the channel are not played",
                            clip->Name()));
        }
        return;
    }
    audio->SetClip(clip->AudioData());
    audio->Play();
    playing = true;
}

void SoundManager::Channel::UpdateVolume(float volumeModifier) {
    Engine::AudioSource* audio = source.Get();
    if (audio != nullptr && audio->IsPlaying()) {
        const float total = fadedVolume + volumeModifier;
        if (total != volume) {
            volume = total;
            audio->SetVolume(FromDecibel(total));
        }
        // A source counts as started once it has moved past sample 0; until then, one that does
        // not report playback is not mistaken for a sound that ran out.
        if (!actuallyStarted && audio->TimeSamples() != 0) {
            actuallyStarted = true;
        }
    } else if (actuallyStarted) {
        StopImmediately(); // the sound ran out
    }
}

void SoundManager::Channel::Stop(float fadeDuration, float silenceDb) {
    // A stop always ends the sound: it fades down from where it is now, or ends at once when it is
    // already at or below the threshold (no fade could go down from there).
    if (!(fadedVolume > silenceDb)) {
        StopImmediately();
        return;
    }
    // The negative sign is what makes ManualUpdate stop the sound at the bottom: from -20 dB to
    // -80 dB over 2 s is -30 dB per second.
    fadeSpeed = fadeDuration > 0.f ? (silenceDb - fadedVolume) / fadeDuration
                                   : -std::numeric_limits<float>::infinity();
}

// The clip pointer is cleared together with its reference, so a repeated call cannot lower the
// count twice. Fade speed and level stay as they were; RequestPlay sets both anew.
void SoundManager::Channel::StopImmediately() {
    if (Engine::AudioSource* audio = source.Get()) {
        audio->Stop();
    }
    if (clip) {
        clip->Release();
        clip.reset();
    }
    playRequested = false;
    actuallyStarted = false;
    playing = false;
}

void SoundManager::Channel::SetPitch(float pitch) {
    if (Engine::AudioSource* audio = source.Get()) {
        audio->SetPitch(pitch);
    }
}

void SoundManager::Channel::Dispose() {
    if (clip) {
        clip->Release();
        clip.reset();
    }
    if (Engine::AudioSource* audio = source.Get()) {
        Engine::Destroy(audio->SceneObject());
    }
    source.Reset();
}

} // namespace Quelt
