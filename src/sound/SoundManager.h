#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {
class AudioClip;
class AudioClipLoader;
class AudioClipRequest;
class Log;
} // namespace Engine

namespace Quelt {

/// Plays named sounds in two categories: background music (BGM) on a pair of alternating channels
/// with fade-out, fade-in, overlap and reservation of the next piece, and sound effects (SE) on a fixed
/// pool of channels chosen per request. Each channel owns one audio source on a child scene object of
/// its own. Sounds are named by clip name; the clips load asynchronously from the resource folder under
/// `assetRootPath` and are cached by the ClipManager. Every level is in decibels, 0 dB full level.
///
/// Runs only when its owner drives it: ManualStart once, then ManualUpdate(deltaTime) each frame with
/// the frame's unscaled time capped at the engine's maximum. Calls before ManualStart or after
/// Dispose are logged as errors and do nothing. A fade-in ends at the requested level.
class SoundManager : public Engine::Behaviour {
public:
    class Clip;
    class ClipManager;
    class Channel;

    using TimePoint = std::chrono::system_clock::time_point;
    /// Where the channels read the wall clock for their estimated end times.
    using Clock = std::function<TimePoint()>;

    /// Overlap value that turns a BGM request into a reservation.
    static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();
    /// PlaySe's result when nothing was started.
    static constexpr std::int32_t kNoChannel = std::numeric_limits<std::int32_t>::min() + 1;

    /// The running manager: set at the end of ManualStart, cleared when that manager is destroyed.
    static SoundManager* Instance() { return instance; }

    // Settings of the scene, read by ManualStart (the volumes also by every update).
    std::int32_t seChannelCount = 4;
    float masterVolume = 0.f;
    float bgmVolume = 0.f;
    float seVolume = 0.f;
    /// Resource-folder path under which clip names are resolved.
    std::string assetRootPath;
    /// Requests at or below this level are dropped, fade-outs end at it, fades never go below it.
    float silenceDb = -80.f;
    std::int32_t clipCacheSize = 32;

    SoundManager();
    ~SoundManager() override;

    float MasterVolume() const { return masterVolume; }
    void SetMasterVolume(float value) { masterVolume = value; }
    float BgmVolume() const { return bgmVolume; }
    void SetBgmVolume(float value) { bgmVolume = value; }
    float SeVolume() const { return seVolume; }
    void SetSeVolume(float value) { seVolume = value; }
    float SilenceThresholdDb() const { return silenceDb; }
    bool BgmPlaying() const;
    bool BgmLooping() const;
    /// The name of the clip held by the current BGM channel; none when it holds none.
    std::optional<std::string_view> BgmName() const;

    /// Creates the channels (child objects "BgmChannel0", "BgmChannel1", "SeChannel0" …) and the clip
    /// cache, and sets Instance. Once; a second call is logged and ignored.
    void ManualStart();
    void ManualUpdate(float deltaTime);

    /// Switches BGM; does nothing when masterVolume + bgmVolume + volume ≤ silenceDb. An empty name
    /// requests no new piece.
    void PlayBgm(std::string_view name, float volume = 0.f, bool loop = true, float fadeOutDuration = 0.5f,
                 float fadeInDuration = 0.f, float overlapDuration = 0.f, bool ignoreSame = true);
    /// Queues a BGM to follow the current one once that ends.
    void ReserveBgm(std::string_view name, float volume = 0.f, bool loop = true, float fadeInDuration = 0.f,
                    bool ignoreSame = true);
    /// Fades the current BGM out (a BGM switch to no piece, ignored when none is current).
    void StopBgm(float fadeDuration = 0.5f);

    /// Plays an SE; returns the SE channel index used, or kNoChannel when nothing was started.
    std::int32_t PlaySe(std::string_view name, float volume = 0.f, bool loop = false, bool stopSame = true,
                        float pitch = 1.f, float delay = 0.f, bool useNativeAudio = false);
    /// Channel indices outside 0 … seChannelCount − 1 are ignored by these four.
    void SetSePitch(int channelIndex, float pitch);
    void SetSeVolume(int channelIndex, float volume);
    void StopSe(int channelIndex, float fadeDuration = 0.f);
    void StopSe(std::string_view name, float fadeDuration = 0.f);
    void StopAllLoopSe();
    void StopAllSe();
    void StopAll(bool immediately = false);

    bool IsClipLoading(std::string_view name);
    /// True as soon as one name is loading; false for none.
    bool IsAnyClipLoading(std::span<const std::string> names);
    /// Starts loading without playing; a preloaded clip that nothing holds may be evicted before use.
    void Preload(std::string_view name, bool useNativeAudio);
    void Preload(std::span<const std::string> names, bool useNativeAudio);
    void UnloadUnused();

    /// Releases the channels and the clip cache; a second call does nothing.
    void Dispose();

    /// Replaces the wall clock of the estimated end times (a deterministic host or a test); set it
    /// before the first request. An empty function means the system clock.
    void SetClock(Clock value) { clock = std::move(value); }

    // Read access for diagnostics and tests.
    const std::vector<Channel>& SeChannels() const { return seChannels; }
    const std::vector<Channel>& BgmChannels() const { return bgmChannels; }
    int NextBgmChannelIndex() const { return nextBgmChannelIndex; }
    bool BgmReserved() const { return bgmReserved; }
    /// The clip cache; null before ManualStart and after Dispose.
    ClipManager* ClipCache() const { return clipManager.get(); }

    void OnDestroy() override;

private:
    static inline SoundManager* instance = nullptr;

    /// Linear gain of a level in dB.
    static float FromDecibel(float decibel);

    Channel CreateChannel(std::string channelName);
    void PlayBgmInternal(std::string_view clipName, float volume, bool loop, float fadeOutDuration,
                         float fadeInDuration, float overlapDuration, bool ignoreSame);
    /// False, with an error line naming `operation`, before ManualStart and after Dispose.
    bool Ready(std::string_view operation);
    float SeModifier() const { return masterVolume + seVolume; }
    float BgmModifier() const { return masterVolume + bgmVolume; }

    std::vector<Channel> seChannels;
    std::vector<Channel> bgmChannels;
    int nextBgmChannelIndex = 0;
    std::unique_ptr<ClipManager> clipManager;
    bool bgmReserved = false;
    Clock clock;
    bool reportedUpdateBeforeStart = false;
};

/// One sound asked for by name: its asynchronous load, then its audio data or the reason it failed.
/// Shared by the cache and every channel that plays it; `ReferenceCount` counts those channels.
class SoundManager::Clip {
public:
    /// `loader` and `log` must outlive the clip (they are the runtime's).
    Clip(std::shared_ptr<Engine::AudioClipRequest> loadRequest, std::string name, bool useNativeAudio,
         Engine::AudioClipLoader& loader, Engine::Log& log);
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    /// The clip name as asked for, without the root path.
    const std::string& Name() const { return name; }
    /// Set when loading failed; null otherwise.
    const std::runtime_error* Exception() const { return exception ? &*exception : nullptr; }
    /// This clip's own node in the cache's ranked list.
    std::list<Clip*>::iterator ListNode() const { return listNode; }
    void SetListNode(std::list<Clip*>::iterator node) { listNode = node; }
    /// The loaded sound; null until the load has finished successfully.
    const std::shared_ptr<const Engine::AudioClip>& AudioData() const { return audioData; }

    bool Loading() const { return !audioData && !exception; }
    /// Seconds; 0 while loading or failed.
    float Length() const;
    bool Referenced() const { return referenceCount > 0; }
    std::int32_t ReferenceCount() const { return referenceCount; }

    void Refer() { ++referenceCount; }
    void Release() { --referenceCount; }
    /// Takes the finished load's result: the audio data, or the failure (logged as an exception).
    void ManualUpdate(float deltaTime);
    /// Lets go of the load and its asset; AudioData and Exception stay as they are.
    void Dispose();

private:
    std::int32_t referenceCount = 0;
    std::shared_ptr<Engine::AudioClipRequest> loadRequest;
    bool useNativeAudio;
    std::string name;
    std::optional<std::runtime_error> exception;
    std::list<Clip*>::iterator listNode;
    std::shared_ptr<const Engine::AudioClip> audioData;
    Engine::AudioClipLoader* loader;
    Engine::Log* log;
};

/// The clip cache: one Clip per name, loaded on first request, ranked by how recently each was
/// asked for, with clips that no channel holds unloaded once there are more than `cacheSize`. A
/// repeated request is a hash look-up and a move of the clip's own list node: it allocates nothing.
class SoundManager::ClipManager {
public:
    /// `rootPath` gets one "/" appended unless empty. `loader` and `log` must outlive the cache.
    ClipManager(std::string_view rootPath, std::int32_t cacheSize, Engine::AudioClipLoader& loader,
                Engine::Log& log);
    ~ClipManager();
    ClipManager(const ClipManager&) = delete;
    ClipManager& operator=(const ClipManager&) = delete;

    /// The clip for `name`, created and loading if it was not cached, moved to the front of the
    /// ranking either way; never changes its reference count.
    std::shared_ptr<Clip> Load(std::string_view name, bool useNativeAudio);
    /// False for a name not in the cache.
    bool IsLoading(std::string_view name) const;
    /// 0 for a name not in the cache.
    float GetClipLength(std::string_view name) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(clips.size()); }
    /// Drops one reference of a cached clip and unloads it when no reference is left and it is not loading.
    void TryUnload(std::string_view name);
    /// Unloads every clip that no channel holds and that is not loading.
    void UnloadUnused();
    /// Advances the loads, then evicts from the least recently asked-for end while over capacity.
    void ManualUpdate(float deltaTime);
    void Dispose();

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    void Unload(Clip& clip);

    std::unordered_map<std::string, std::shared_ptr<Clip>, NameHash, std::equal_to<>> clips;
    std::list<Clip*> rankedClips;
    std::int32_t cacheSize;
    std::string rootPath;
    Engine::AudioClipLoader* loader;
    Engine::Log* log;
};

/// One playback channel: an audio source with a requested clip, a delay, a fade and a level.
class SoundManager::Channel {
public:
    /// `clock` is the manager's and must outlive the channel.
    Channel(Engine::AudioSource& source, const Clock& clock);

    /// The source was told to play and the channel has not stopped since.
    bool Playing() const { return playing; }
    /// The clip this channel holds one reference on; null when none.
    const std::shared_ptr<SoundManager::Clip>& Clip() const { return clip; }
    /// The requested volume clamped to at most 0 dB.
    float BaseVolume() const { return baseVolume; }
    /// The last total level written to the source.
    float Volume() const { return volume; }
    /// When the current sound is expected to end; TimePoint::max() for a looping sound.
    TimePoint EstimatedEndTime() const { return estimatedEndTime; }
    bool Busy() const { return playRequested || playing; }
    std::optional<std::string_view> ClipName() const;
    bool Looping() const;
    /// The channel's source; null once its object is gone.
    Engine::AudioSource* Source() const { return source.Get(); }

    void RequestPlay(std::shared_ptr<SoundManager::Clip> requested, float requestedVolume,
                     float volumeModifier, bool loop, float pitch, float requestedDelay, float fadeDuration,
                     bool startWithPaused, float silenceDb, bool useNativeAudio);
    void ManualUpdate(float deltaTime, float volumeModifier, float silenceDb);
    /// Fades out from the level it is at to silenceDb over `fadeDuration` (0 or less: at the next
    /// step), then stops; a sound already at or below silenceDb stops at once.
    void Stop(float fadeDuration, float silenceDb);
    void StopImmediately();
    void EndPause() { paused = false; }
    void SetPitch(float pitch);
    void SetVolume(float value) { fadedVolume = value; }
    /// Releases the clip reference without stopping the source, then destroys the source's object.
    void Dispose();

private:
    void TryPlay(float deltaTime);
    void UpdateVolume(float volumeModifier);
    TimePoint Now() const;

    bool playing = false;
    std::shared_ptr<SoundManager::Clip> clip;
    float baseVolume = 0.f;
    float volume = 0.f;
    TimePoint estimatedEndTime{};
    Engine::Ref<Engine::AudioSource> source;
    bool playRequested = false;
    bool actuallyStarted = false;
    float delay = 0.f;
    float fadeSpeed = 0.f;
    float fadedVolume = 0.f;
    bool paused = false;
    const Clock* clock;
    Engine::Log* log;
    bool reportedLostSource = false;
};

} // namespace Quelt
