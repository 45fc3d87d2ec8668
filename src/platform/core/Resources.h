#pragma once

#include "platform/core/Asset.h"
#include "platform/core/AudioData.h"
#include "platform/core/BackgroundWorker.h"
#include "platform/core/ObjectTemplate.h"
#include "platform/core/ResourceRequest.h"
#include "platform/core/SettingsAsset.h"
#include "platform/core/Sprite.h"
#include "platform/core/TextAsset.h"
#include "platform/core/Texture.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace Engine {

class Dispatcher;
class Log;

/// The runtime's resource folder (assets/Resources for the game) and its registry of object templates.
///
/// Resource paths are relative, '/'-separated and name a file without its extension:
/// "Quelt/buildVersion" finds "Quelt/buildVersion.txt". Each kind of asset tries its extensions in
/// a fixed order, and the first existing file wins:
///   text      .txt .json .bytes .csv
///   image     .png .jpg .jpeg          (textures and sprites)
///   audio     .wav .ogg .flac
///   settings  .json
///   any       all of the above in that order (text first), an image giving a Texture
/// A path may also name the file with one of its kind's extensions ("Quelt/buildVersion.txt"); that
/// exact file is tried first. A path never leaves the folder: absolute paths, empty, "." or ".."
/// segments, backslashes, and files whose real location (symbolic links resolved) lies outside the
/// folder are refused with an error line naming the path, and the load returns null. A resource that
/// does not exist returns null without a log line; the caller decides whether that is an error.
///
/// Loaded assets are cached by (kind, path as given): loading the same path again returns the same
/// object until UnloadUnusedAssets or UnloadAsset drops it. The load calls may be used from any
/// thread; the template registry is for the main thread (the thread that created this object).
class Resources {
public:
    /// `root` is the resource folder; empty for none, so that only registered templates are found.
    /// `log` receives the error lines and must outlive this object. Errors met on the loading thread
    /// are posted to `mainThread` when one is given (it must outlive this object, and its posted work
    /// must run while `log` is alive), so that the main-thread log stream sees them; without it they
    /// reach only the log's file, stderr echo and counters.
    Resources(std::string root, Log& log, Dispatcher* mainThread = nullptr);
    /// Stops the loading thread after the load it is running; requests still queued complete with a
    /// null asset.
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    /// The resource folder as given to the constructor.
    const std::string& Root() const { return root; }

    /// Synchronous loads; each returns the cached or newly loaded asset, or null (see the class note).
    /// A file that cannot be read or decoded (no valid image, no JSON object) logs an error naming it.
    std::shared_ptr<const TextAsset> LoadText(std::string_view path);
    std::shared_ptr<const Texture> LoadTexture(std::string_view path);
    /// The sprite shares the texture that LoadTexture gives for the same path.
    std::shared_ptr<const Sprite> LoadSprite(std::string_view path);
    std::shared_ptr<const AudioData> LoadAudioData(std::string_view path);
    std::shared_ptr<const SettingsAsset> LoadSettings(std::string_view path);
    /// The first file of any kind at `path`.
    std::shared_ptr<const Asset> Load(std::string_view path);

    /// Asynchronous loads: they return at once and run, one after another in the order asked for, on
    /// a loading thread owned by this object (started with the first of them). A path already in the
    /// cache gives a request that is done at once. Results are the same objects the synchronous loads
    /// return.
    std::shared_ptr<ResourceRequest<TextAsset>> LoadTextAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<Texture>> LoadTextureAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<Sprite>> LoadSpriteAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<AudioData>> LoadAudioDataAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<SettingsAsset>> LoadSettingsAsync(std::string_view path);
    std::shared_ptr<ResourceRequest<Asset>> LoadAsync(std::string_view path);

    /// Drops every cached asset that nobody else holds (a finished request counts as a holder), also
    /// the textures of sprites dropped in the same call. Returns how many assets were dropped.
    int UnloadUnusedAssets();
    /// Drops `asset` from the cache, so that the next load of its path reads the file again; holders
    /// keep their object. Returns false when the cache did not hold it.
    bool UnloadAsset(const std::shared_ptr<const Asset>& asset);

    /// Registers the template built by code under a resource path (for example
    /// "Quelt/Prefabs/FpsView"); templates are separate from the files of the folder. A later
    /// registration under the same path replaces the earlier one and logs a warning. A path that is
    /// not a valid resource path, or an empty template, is refused with an error; returns false then.
    bool RegisterTemplate(std::string path, ObjectTemplate objectTemplate);
    /// The template registered under `path`, or null. The pointer stays valid as long as this object;
    /// it then shows whatever template was registered under the path last.
    const ObjectTemplate* FindTemplate(std::string_view path) const;
    bool HasTemplate(std::string_view path) const { return FindTemplate(path) != nullptr; }

private:
    enum class Kind { Text, Texture, Sprite, Audio, Settings, Any };

    struct CacheKey {
        Kind kind;
        std::string path;
        // Spelled out: not every platform's std::string has a three-way comparison yet.
        bool operator==(const CacheKey&) const = default;
        bool operator<(const CacheKey& other) const {
            return kind != other.kind ? kind < other.kind : path < other.path;
        }
    };

    /// Where a path led: a file (with the extension that matched and the asset's name), nowhere, or
    /// refused (already logged).
    struct Resolution {
        enum class Outcome { Found, Missing, Refused } outcome = Outcome::Missing;
        std::filesystem::path file;
        std::string relativeFile;
        std::string extension;
        std::string name;

        static Resolution Refused() {
            Resolution refused;
            refused.outcome = Outcome::Refused;
            return refused;
        }
    };

    using Job = BackgroundWorker::Job;

    std::shared_ptr<const Asset> LoadKind(Kind kind, std::string_view path);
    std::shared_ptr<const Asset> LoadFile(Kind kind, std::string_view path, const Resolution& resolution);
    std::shared_ptr<const Asset> Decode(Kind kind, const Resolution& resolution);
    Resolution Resolve(std::string_view path, std::span<const std::string_view> extensions);
    std::optional<Resolution> TryCandidate(std::string_view path, const std::filesystem::path& file,
                                           std::string relativeFile, std::string extension, std::string name);

    std::shared_ptr<const Asset> FindCached(Kind kind, std::string_view path) const;
    std::shared_ptr<const Asset> StoreCached(Kind kind, std::string_view path,
                                             std::shared_ptr<const Asset> asset);

    template <class T> std::shared_ptr<ResourceRequest<T>> StartAsync(Kind kind, std::string_view path);
    void Enqueue(Job job);

    void ReportError(std::string text);

    std::string root;
    /// The folder with every symbolic link resolved; empty when there is none.
    std::filesystem::path canonicalRoot;
    Log& log;
    Dispatcher* mainThread;
    std::thread::id mainThreadId;

    mutable std::mutex cacheMutex;
    std::map<CacheKey, std::shared_ptr<const Asset>> cache;

    std::map<std::string, ObjectTemplate, std::less<>> templates;

    /// Last: it stops (and abandons what is queued) before the cache and the log go.
    BackgroundWorker worker;
};

} // namespace Engine
