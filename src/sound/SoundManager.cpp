/*
 * Plays background music on two alternating channels and sound effects on a pool of channels, with
 * volumes in decibels. ManualStart creates the channels and the clip manager, whose existence
 * marks the object as started; ManualUpdate then has to run regularly to move fades, pauses and
 * reserved music along. Play requests load a clip by name and hand it to a channel.
 * nextBgmChannelIndex names the music channel to be used next, so the current one is the other.
 * Dispose undoes the start, after which requests are ignored again.
 */
#include "sound/SoundManager.h"

#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quelt {

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() {
    // Only its own registration is cleared; another manager that has started since keeps its
    // place.
    if (instance == this) {
        instance = nullptr;
    }
}

// Converts to a linear amplitude factor: 0 dB gives 1, -20 dB gives 0.1.
float SoundManager::FromDecibel(float decibel) {
    return std::pow(10.f, decibel / 20.f);
}

bool SoundManager::BgmPlaying() const {
    return std::any_of(bgmChannels.begin(), bgmChannels.end(), [](const Channel& c) { return c.Playing(); });
}

bool SoundManager::BgmLooping() const {
    // There are two music channels only between ManualStart and Dispose; otherwise there is none
    // to index.
    if (bgmChannels.size() != 2) {
        return false;
    }
    const Channel& current = bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)];
    return current.Playing() && current.Looping();
}

std::optional<std::string_view> SoundManager::BgmName() const {
    if (bgmChannels.size() != 2) {
        return std::nullopt;
    }
    return bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)].ClipName();
}

// Guards the calls that need the clip manager, and logs the name of the ignored operation.
bool SoundManager::Ready(std::string_view operation) {
    if (clipManager) {
        return true;
    }
    Runtime().Log().Error(
        fmt::format("SoundManager on \"{}\": {} before ManualStart or after Dispose is ignored",
                    SceneObject().Name(), operation));
    return false;
}

void SoundManager::ManualStart() {
    if (clipManager) {
        Runtime().Log().Error(fmt::format("SoundManager on \"{}\": ManualStart was called again; ignored",
                                          SceneObject().Name()));
        return;
    }
    bgmChannels.clear();
    bgmChannels.push_back(CreateChannel("BgmChannel0"));
    bgmChannels.push_back(CreateChannel("BgmChannel1"));
    if (seChannelCount < 0) {
        Runtime().Log().Error(
            fmt::format("SoundManager on \"{}\": seChannelCount {} is negative; no SE channels",
                        SceneObject().Name(), seChannelCount));
    }
    seChannels.clear();
    // The clamp matters: a negative count cast to size_t would ask for an enormous reservation.
    // The loop below simply does not run for it.
    seChannels.reserve(static_cast<std::size_t>(std::max(0, seChannelCount)));
    for (std::int32_t i = 0; i < seChannelCount; ++i) {
        seChannels.push_back(CreateChannel(fmt::format("SeChannel{}", i)));
    }
    // Created after the channels, because its presence is what makes Ready answer true.
    clipManager = std::make_unique<ClipManager>(assetRootPath, clipCacheSize,
                                                Engine::AudioClipLoader::Of(Runtime()), Runtime().Log());
    instance = this;
}

// Each channel gets a child object with an audio source of its own, so channels can play at the
// same time.
SoundManager::Channel SoundManager::CreateChannel(std::string channelName) {
    Engine::SceneObject& child = SceneObject().CreateChild(std::move(channelName));
    auto& source = child.AddComponent<Engine::AudioSource>();
    return Channel(source, clock);
}

void SoundManager::ManualUpdate(float deltaTime) {
    if (!clipManager) {
        // This is a per-frame call, so the error is logged once instead of on each update.
        if (!reportedUpdateBeforeStart) {
            reportedUpdateBeforeStart = true;
            Runtime().Log().Error(fmt::format(
                "SoundManager on \"{}\": ManualUpdate before ManualStart or after Dispose does nothing",
                SceneObject().Name()));
        }
        return;
    }
    clipManager->ManualUpdate(deltaTime);
    // The modifiers are read again on each update, so a changed setting also reaches sounds that
    // are already playing.
    const float seModifier = SeModifier();
    for (Channel& channel : seChannels) {
        channel.ManualUpdate(deltaTime, seModifier, silenceDb);
    }
    const float bgmModifier = BgmModifier();
    for (Channel& channel : bgmChannels) {
        channel.ManualUpdate(deltaTime, bgmModifier, silenceDb);
    }
    // Starts reserved music when the old track has ended. If A plays on channel 0 and B is
    // reserved on channel 1, the next index is back at 0; once channel 0 is no longer busy,
    // channel 1 leaves its pause.
    if (bgmReserved && !bgmChannels[static_cast<std::size_t>(nextBgmChannelIndex)].Busy()) {
        bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)].EndPause();
        bgmReserved = false;
    }
}

void SoundManager::PlayBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
    // A request that would be inaudible is dropped whole, so the current music plays on.
    if (!Ready("PlayBgm") || BgmModifier() + volume <= silenceDb) {
        return;
    }
    PlayBgmInternal(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::ReserveBgm(std::string_view name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
    if (!Ready("ReserveBgm") || BgmModifier() + volume <= silenceDb) {
        return;
    }
    PlayBgmInternal(name, volume, loop, 0.f, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
    if (!Ready("StopBgm")) {
        return;
    }
    // An empty name means stop without a successor. With ignoreSame set, the call does nothing
    // when BgmName already reports no music.
    PlayBgmInternal({}, 0.f, false, fadeDuration, 0.f, 0.f, true);
}

// Common path for play, reserve and stop: it deals with the current channel, starts the new clip
// on the other one and swaps their roles.
void SoundManager::PlayBgmInternal(std::string_view clipName, float volume, bool loop, float fadeOutDuration,
                                   float fadeInDuration, float overlapDuration, bool ignoreSame) {
    const std::optional<std::string_view> requested =
        clipName.empty() ? std::nullopt : std::optional<std::string_view>(clipName);
    if (ignoreSame && requested == BgmName()) {
        return;
    }
    float fadeOut = fadeOutDuration;
    float overlap = overlapDuration;
    // The marker value means waiting for the current track to end: that track is not stopped, and
    // the new clip is requested in a paused state.
    if (overlapDuration == OverlapDurationUntilEnd) {
        bgmReserved = true;
        overlap = 0.f;
        fadeOut = 0.f;
    } else {
        // An ordinary play or stop cancels an earlier reservation.
        bgmReserved = false;
        Channel& current = bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)];
        if (current.Busy()) {
            current.Stop(fadeOut, silenceDb);
        } else {
            // With nothing playing there is no fade to wait for. A positive overlap is dropped,
            // but a negative one is kept as a silent gap.
            fadeOut = 0.f;
            overlap = std::min(overlap, 0.f);
        }
    }
    if (requested) {
        std::shared_ptr<Clip> clip = clipManager->Load(*requested, false);
        // The start delay is fade-out minus overlap: 1 s and 0.3 s start the new track after 0.7
        // s, and an overlap of -0.5 s after 1.5 s. With an idle channel, -0.5 s gives a delay of
        // 0.5 s.
        bgmChannels[static_cast<std::size_t>(nextBgmChannelIndex)].RequestPlay(
            std::move(clip), volume, BgmModifier(), loop, 1.f, fadeOut - overlap, fadeInDuration, bgmReserved,
            silenceDb, false);
    }
    // The roles swap on a stop as well, so the channel fading out becomes the next one to be used.
    nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

// Picks a channel in this order: with stopSame a busy one already playing this name, then the
// first idle one, then the busy one expected to end soonest, whose sound is replaced. The returned
// index addresses the channel, not the sound, so a later PlaySe may put another sound behind it.
std::int32_t SoundManager::PlaySe(std::string_view name, float volume, bool loop, bool stopSame, float pitch,
                                  float delay, bool useNativeAudio) {
    if (!Ready("PlaySe") || SeModifier() + volume <= silenceDb) {
        return kNoChannel;
    }
    int chosen = -1;
    int firstIdle = -1;
    int earliest = -1;
    TimePoint earliestEnd = TimePoint::max();
    for (std::size_t i = 0; i < seChannels.size(); ++i) {
        Channel& channel = seChannels[i];
        const int index = static_cast<int>(i);
        if (channel.Busy()) {
            if (stopSame && channel.ClipName() == name) {
                channel.StopImmediately();
                chosen = index;
                break;
            }
            if (channel.EstimatedEndTime() < earliestEnd) {
                earliest = index;
                earliestEnd = channel.EstimatedEndTime();
            }
        } else if (firstIdle < 0) {
            firstIdle = index;
        }
    }
    if (chosen < 0) {
        chosen = firstIdle >= 0 ? firstIdle : earliest;
    }
    // Reached when there are no channels, or when all are busy and none has an estimated end below
    // the maximum time.
    if (chosen < 0) {
        return kNoChannel;
    }
    std::shared_ptr<Clip> clip = clipManager->Load(name, useNativeAudio);
    seChannels[static_cast<std::size_t>(chosen)].RequestPlay(std::move(clip), volume, SeModifier(), loop,
                                                             pitch, delay, 0.f, false, silenceDb, false);
    return chosen;
}

// Indexes outside the pool are ignored, here and in the next two methods. Before ManualStart and
// after Dispose the pool is empty, so no index passes.
void SoundManager::SetSePitch(int channelIndex, float pitch) {
    if (channelIndex >= 0 && static_cast<std::size_t>(channelIndex) < seChannels.size()) {
        seChannels[static_cast<std::size_t>(channelIndex)].SetPitch(pitch);
    }
}

void SoundManager::SetSeVolume(int channelIndex, float volume) {
    if (channelIndex >= 0 && static_cast<std::size_t>(channelIndex) < seChannels.size()) {
        seChannels[static_cast<std::size_t>(channelIndex)].SetVolume(volume);
    }
}

void SoundManager::StopSe(int channelIndex, float fadeDuration) {
    if (channelIndex >= 0 && static_cast<std::size_t>(channelIndex) < seChannels.size()) {
        seChannels[static_cast<std::size_t>(channelIndex)].Stop(fadeDuration, silenceDb);
    }
}

// Stops each channel with this name, since the same sound can play on several at once.
void SoundManager::StopSe(std::string_view name, float fadeDuration) {
    for (Channel& channel : seChannels) {
        if (channel.ClipName() == name) {
            channel.Stop(fadeDuration, silenceDb);
        }
    }
}

void SoundManager::StopAllLoopSe() {
    for (Channel& channel : seChannels) {
        if (channel.Looping()) {
            channel.StopImmediately();
        }
    }
}

void SoundManager::StopAllSe() {
    for (Channel& channel : seChannels) {
        channel.StopImmediately();
    }
}

// The flag affects only the music, which stops at once or fades over 0.5 s. Sound effects are cut
// either way.
void SoundManager::StopAll(bool immediately) {
    StopBgm(immediately ? 0.f : 0.5f);
    StopAllSe();
}

// Ready comes first, so the clip manager is not touched before the start.
bool SoundManager::IsClipLoading(std::string_view name) {
    return Ready("IsClipLoading") && clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(std::span<const std::string> names) {
    if (!Ready("IsAnyClipLoading")) {
        return false;
    }
    return std::any_of(names.begin(), names.end(),
                       [this](const std::string& name) { return clipManager->IsLoading(name); });
}

// The loaded clip is not kept here; the clip manager's cache has to hold it until it is played.
void SoundManager::Preload(std::string_view name, bool useNativeAudio) {
    if (Ready("Preload")) {
        clipManager->Load(name, useNativeAudio);
    }
}

void SoundManager::Preload(std::span<const std::string> names, bool useNativeAudio) {
    if (!Ready("Preload")) {
        return;
    }
    for (const std::string& name : names) {
        clipManager->Load(name, useNativeAudio);
    }
}

void SoundManager::UnloadUnused() {
    if (Ready("UnloadUnused")) {
        clipManager->UnloadUnused();
    }
}

// Channels are released before the clip manager whose clips they play. Once it is reset, Ready
// answers false and ManualStart can build everything anew; a second call finds nothing left to do.
void SoundManager::Dispose() {
    for (Channel& channel : bgmChannels) {
        channel.Dispose();
    }
    bgmChannels.clear();
    for (Channel& channel : seChannels) {
        channel.Dispose();
    }
    seChannels.clear();
    if (clipManager) {
        clipManager->Dispose();
        clipManager.reset();
    }
}

// Dispose alone leaves the static instance in place, so it is cleared here, and only if it still
// points to this object.
void SoundManager::OnDestroy() {
    Dispose();
    if (instance == this) {
        instance = nullptr;
    }
}

} // namespace Quelt
