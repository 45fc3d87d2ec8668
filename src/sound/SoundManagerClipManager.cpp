/*
 * Keeps clips by name in a map that shares their ownership, and in a list of plain pointers
 * ordered by last request, newest first. Load enters a new clip into both and Unload takes it out
 * of both; each clip stores its own list position, so neither has to search the list. ManualUpdate
 * polls the loads first and then evicts from the back, so a clip whose load has just finished can
 * go in the same call.
 */
#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioClipRequest.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Quelt {

SoundManager::ClipManager::ClipManager(std::string_view rootPath, std::int32_t cacheSize,
                                       Engine::AudioClipLoader& loader, Engine::Log& log)
    : cacheSize(cacheSize)
    , rootPath(rootPath)
    , loader(&loader)
    , log(&log) {
    if (!this->rootPath.empty()) {
        this->rootPath += '/';
    }
}

SoundManager::ClipManager::~ClipManager() = default;

std::shared_ptr<SoundManager::Clip> SoundManager::ClipManager::Load(std::string_view name,
                                                                    bool useNativeAudio) {
    if (const auto found = clips.find(name); found != clips.end()) {
        Clip& clip = *found->second;
        // Splicing moves the node without invalidating iterators, so the position stored in the
        // clip stays right. A cached clip keeps the useNativeAudio it was created with.
        rankedClips.splice(rankedClips.begin(), rankedClips, clip.ListNode());
        return found->second;
    }
    std::string path = rootPath;
    path += name;
    auto clip =
        std::make_shared<Clip>(loader->LoadAsync(path), std::string(name), useNativeAudio, *loader, *log);
    clips.emplace(std::string(name), clip);
    rankedClips.push_front(clip.get());
    clip->SetListNode(rankedClips.begin());
    return clip;
}

bool SoundManager::ClipManager::IsLoading(std::string_view name) const {
    const auto found = clips.find(name);
    return found != clips.end() && found->second->Loading();
}

float SoundManager::ClipManager::GetClipLength(std::string_view name) const {
    const auto found = clips.find(name);
    return found != clips.end() ? found->second->Length() : 0.f;
}

void SoundManager::ClipManager::TryUnload(std::string_view name) {
    const auto found = clips.find(name);
    if (found == clips.end()) {
        return;
    }
    Clip& clip = *found->second;
    clip.Release();
    if (clip.ReferenceCount() <= 0 && !clip.Loading()) {
        Unload(clip);
    }
}

void SoundManager::ClipManager::UnloadUnused() {
    for (auto node = rankedClips.begin(); node != rankedClips.end();) {
        Clip& clip = **node;
        // Step on first, because Unload erases this clip's node.
        ++node;
        if (clip.ReferenceCount() <= 0 && !clip.Loading()) {
            Unload(clip);
        }
    }
}

void SoundManager::ClipManager::ManualUpdate(float deltaTime) {
    for (Clip* clip : rankedClips) {
        clip->ManualUpdate(deltaTime);
    }
    const auto capacity = static_cast<std::size_t>(std::max(0, cacheSize));
    if (rankedClips.size() <= capacity) {
        return;
    }
    // Clips that are held or loading are passed over, so the cache can stay above capacity. With
    // capacity 2 and loaded clips A, B, C, D from newest to oldest, of which only D is held, D
    // stays, C and B go, and A and D remain.
    auto node = std::prev(rankedClips.end());
    while (rankedClips.size() > capacity) {
        const bool front = node == rankedClips.begin();
        const auto previous = front ? rankedClips.end() : std::prev(node);
        Clip& clip = **node;
        if (clip.ReferenceCount() <= 0 && !clip.Loading()) {
            Unload(clip);
        }
        if (front) {
            break;
        }
        node = previous;
    }
}

void SoundManager::ClipManager::Dispose() {
    for (Clip* clip : rankedClips) {
        clip->Dispose();
    }
    rankedClips.clear();
    clips.clear();
}

// The callers check references and loading first; nothing here does. The clip may be destroyed by
// the time this returns, so the caller must not use its reference afterwards.
void SoundManager::ClipManager::Unload(Clip& clip) {
    // Keeps the clip alive until it is disposed: the dictionary may hold its last owner.
    std::shared_ptr<Clip> keep;
    if (const auto found = clips.find(clip.Name()); found != clips.end()) {
        keep = std::move(found->second);
        clips.erase(found);
    }
    rankedClips.erase(clip.ListNode());
    clip.Dispose();
}

} // namespace Quelt
