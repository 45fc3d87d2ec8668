/*
 * Finds files below one folder, decodes them into shared assets and keeps the results in a cache.
 * LoadKind drives a load: it looks in the cache, has Resolve pick and check a file, has Decode
 * read it, then stores the result; an untyped load picks the file first, since the extension
 * decides the cache key. The asynchronous calls run the same path as worker jobs and hand the
 * result over through a request. The cache mutex covers single lookups and changes, not file work.
 * Templates live in a separate map without a lock.
 */
#include "platform/core/Resources.h"

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/fs/FileSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <stb/stb_image.h>
#include <system_error>
#include <utility>
#include <vector>

namespace Engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTextExtensions[] = {".txt", ".json", ".bytes", ".csv"};
constexpr std::string_view kImageExtensions[] = {".png", ".jpg", ".jpeg"};
constexpr std::string_view kAudioExtensions[] = {".wav", ".ogg", ".flac"};
constexpr std::string_view kSettingsExtensions[] = {".json"};
// The union of the text, image and audio lists, in order of preference. LoadKind treats an
// extension found in neither the text nor the image list as audio, so an extension added here must
// be added to its own list too.
constexpr std::string_view kAnyExtensions[] = {".txt", ".json", ".bytes", ".csv", ".png",
                                               ".jpg", ".jpeg", ".wav",   ".ogg", ".flac"};

bool Contains(std::span<const std::string_view> list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Changes ASCII letters only, so the result does not depend on the locale: ".PNG" becomes ".png"
// and other bytes stay as they are. The extension lists are lower case and Contains compares
// exactly.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

/// What makes `path` unusable as a resource path, or none when it is a relative path of plain
/// segments that cannot climb out of the folder by its spelling.
std::optional<std::string> PathProblem(std::string_view path) {
    if (path.empty()) {
        return "it is empty";
    }
    // Joining a folder with an absolute path by operator/ drops the folder, so such a path would
    // replace canonicalRoot instead of extending it.
    if (path.front() == '/') {
        return "it is absolute; resource paths are relative to the resource folder";
    }
    // The loop below splits at '/' only, so on a platform that also separates with backslashes a
    // ".." could hide inside one segment.
    if (path.find('\\') != std::string_view::npos) {
        return "it contains a backslash; resource paths are separated by '/'";
    }
    // System calls that take C strings stop at the first NUL, so the name opened could be shorter
    // than the name checked here.
    if (path.find('\0') != std::string_view::npos) {
        return "it contains a NUL character";
    }
    std::size_t start = 0;
    while (true) {
        // With no further '/', find gives npos and min turns that into the path's length, which
        // marks the last segment. For "a/" the second round has start and end both 2, so a
        // trailing slash counts as an empty segment.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty()) {
            return "it has an empty segment";
        }
        if (segment == "." || segment == "..") {
            return fmt::format("it has a \"{}\" segment; resource paths stay inside the resource folder",
                               segment);
        }
        if (end == path.size()) {
            return std::nullopt;
        }
        start = end + 1;
    }
}

/// True when the canonical `file` lies below the canonical `folder`.
bool IsInside(const fs::path& file, const fs::path& folder) {
    // Compares whole path components, not characters: for the folder /a/b, the file /a/b/c passes,
    // while /a/bc differs at the second name and fails. The folder itself also fails, because
    // nothing of the file is left after the match.
    const auto [folderEnd, fileRest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end() && fileRest != file.end();
}

} // namespace

Resources::Resources(std::string root, Log& log, Dispatcher* mainThread)
    : root(std::move(root))
    , log(log)
    , mainThread(mainThread)
    , mainThreadId(std::this_thread::get_id()) {
    // The parameter has been moved from by now, so the member has to be named through this.
    if (this->root.empty()) {
        return;
    }
    std::error_code error;
    fs::path real = fs::canonical(this->root, error);
    if (!error) {
        // canonical only proves that the path exists; a plain file given as the root is turned
        // into an error here, so that both cases share the report below.
        const bool folder = fs::is_directory(real, error);
        if (!error && !folder) {
            error = std::make_error_code(std::errc::not_a_directory);
        }
    }
    if (error) {
        log.Error(fmt::format("Resources: the resource folder \"{}\" cannot be used ({}); no resource "
                              "files will be found",
                              this->root, error.message()));
        // canonicalRoot stays empty, which Resolve takes as having no folder: later loads come
        // back as missing without a further log line.
        return;
    }
    canonicalRoot = std::move(real);
}

Resources::~Resources() = default;

std::shared_ptr<const TextAsset> Resources::LoadText(std::string_view path) {
    // The unchecked cast relies on the cache key holding the kind: what Decode makes for
    // Kind::Text is a TextAsset, and it is stored under that kind only. The other typed loads
    // depend on the same pairing.
    return std::static_pointer_cast<const TextAsset>(LoadKind(Kind::Text, path));
}

std::shared_ptr<const Texture> Resources::LoadTexture(std::string_view path) {
    return std::static_pointer_cast<const Texture>(LoadKind(Kind::Texture, path));
}

std::shared_ptr<const Sprite> Resources::LoadSprite(std::string_view path) {
    return std::static_pointer_cast<const Sprite>(LoadKind(Kind::Sprite, path));
}

std::shared_ptr<const AudioData> Resources::LoadAudioData(std::string_view path) {
    return std::static_pointer_cast<const AudioData>(LoadKind(Kind::Audio, path));
}

std::shared_ptr<const SettingsAsset> Resources::LoadSettings(std::string_view path) {
    return std::static_pointer_cast<const SettingsAsset>(LoadKind(Kind::Settings, path));
}

std::shared_ptr<const Asset> Resources::Load(std::string_view path) {
    return LoadKind(Kind::Any, path);
}

// Returns the cached asset or loads and stores it. The mutex is not held between the lookup and
// the store, so a slow decode does not block other threads, but two of them may decode the same
// file. Failures are not cached, so the next call tries the file again.
std::shared_ptr<const Asset> Resources::LoadKind(Kind kind, std::string_view path) {
    if (kind == Kind::Any) {
        const Resolution resolution = Resolve(path, kAnyExtensions);
        if (resolution.outcome != Resolution::Outcome::Found) {
            return nullptr;
        }
        // The result is cached under the kind of the file, not under Any, so Load and LoadText on
        // the same path can share one object. A .json file counts as text here; only LoadSettings
        // parses it.
        const Kind fileKind = Contains(kTextExtensions, resolution.extension)    ? Kind::Text
                              : Contains(kImageExtensions, resolution.extension) ? Kind::Texture
                                                                                 : Kind::Audio;
        if (auto cached = FindCached(fileKind, path)) {
            return cached;
        }
        auto asset = Decode(fileKind, resolution);
        return asset ? StoreCached(fileKind, path, std::move(asset)) : nullptr;
    }

    if (auto cached = FindCached(kind, path)) {
        return cached;
    }
    if (kind == Kind::Sprite) {
        // Goes through the cache for the texture as well, so the sprite and LoadTexture share one
        // object. FindCached has released the mutex by now, which lets this nested call lock it
        // again.
        auto texture = std::static_pointer_cast<const Texture>(LoadKind(Kind::Texture, path));
        if (!texture) {
            return nullptr;
        }
        return StoreCached(Kind::Sprite, path, std::make_shared<const Sprite>(texture->Name(), texture));
    }

    std::span<const std::string_view> extensions;
    switch (kind) {
    case Kind::Text:
        extensions = kTextExtensions;
        break;
    case Kind::Texture:
        extensions = kImageExtensions;
        break;
    case Kind::Audio:
        extensions = kAudioExtensions;
        break;
    case Kind::Settings:
        extensions = kSettingsExtensions;
        break;
    // Both kinds have returned above; they are listed so that the switch names each Kind.
    case Kind::Sprite:
    case Kind::Any:
        return nullptr;
    }
    const Resolution resolution = Resolve(path, extensions);
    if (resolution.outcome != Resolution::Outcome::Found) {
        return nullptr;
    }
    auto asset = Decode(kind, resolution);
    return asset ? StoreCached(kind, path, std::move(asset)) : nullptr;
}

// Reads the resolved file and builds the asset for a concrete kind. Each failure is logged with
// the relative file name and gives null, which LoadKind passes on without storing it.
std::shared_ptr<const Asset> Resources::Decode(Kind kind, const Resolution& resolution) {
    FileSystem::ReadOutcome read = FileSystem::ReadFile(resolution.file.string());
    if (read.error || !read.bytes) {
        ReportError(fmt::format("Resources: cannot read the resource file \"{}\": {}",
                                resolution.relativeFile, read.error ? read.error->message : "no content"));
        return nullptr;
    }
    std::vector<std::uint8_t> bytes = std::move(*read.bytes);

    switch (kind) {
    case Kind::Text:
        return std::make_shared<const TextAsset>(resolution.name, std::move(bytes));
    case Kind::Audio:
        return std::make_shared<const AudioData>(resolution.name, resolution.extension, std::move(bytes));
    case Kind::Texture: {
        // The decoder takes the length as an int, so a larger file has to be stopped before the
        // cast below.
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
            ReportError(fmt::format("Resources: the image \"{}\" cannot be decoded: it is {}",
                                    resolution.relativeFile, bytes.empty() ? "empty" : "too large"));
            return nullptr;
        }
        int width = 0;
        int height = 0;
        int channels = 0;
        // STBI_rgb_alpha asks for four channels per pixel whatever the file holds; channels
        // receives the file's own count and does not describe the returned buffer.
        stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                                 &height, &channels, STBI_rgb_alpha);
        if (decoded == nullptr) {
            const char* reason = stbi_failure_reason();
            ReportError(fmt::format("Resources: the image \"{}\" cannot be decoded: {}",
                                    resolution.relativeFile,
                                    reason != nullptr ? reason : "unknown image format"));
            return nullptr;
        }
        // Widened before multiplying, so that the product is not computed in int. A 2 by 3 image
        // gives 2 * 3 * 4 = 24 bytes.
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        std::vector<std::uint8_t> pixels(decoded, decoded + size);
        // The pixels have been copied into the vector; the decoder's buffer must be released with
        // its own function.
        stbi_image_free(decoded);
        return std::make_shared<const Texture>(resolution.name, width, height, std::move(pixels));
    }
    case Kind::Settings: {
        nlohmann::json data;
        try {
            data = nlohmann::json::parse(bytes.begin(), bytes.end());
        } catch (const nlohmann::json::exception& error) {
            ReportError(fmt::format("Resources: the settings file \"{}\" is not valid JSON: {}",
                                    resolution.relativeFile, error.what()));
            return nullptr;
        }
        // Valid JSON may also be an array or a bare value: "[1]" parses, but is refused here as an
        // array.
        if (!data.is_object()) {
            ReportError(fmt::format("Resources: the settings file \"{}\" holds a JSON {}, not an object",
                                    resolution.relativeFile, data.type_name()));
            return nullptr;
        }
        return std::make_shared<const SettingsAsset>(resolution.name, std::move(data));
    }
    case Kind::Sprite:
    case Kind::Any:
        break;
    }
    return nullptr;
}

// Picks the file for a path: first the exact name if it ends in an accepted extension, then the
// path with each extension appended in list order. A refused candidate ends the search just as a
// found one does, so a later extension cannot hide the refusal.
Resources::Resolution Resources::Resolve(std::string_view path,
                                         std::span<const std::string_view> extensions) {
    if (const std::optional<std::string> problem = PathProblem(path)) {
        ReportError(fmt::format("Resources: refused the resource path \"{}\": {}", path, *problem));
        return Resolution::Refused();
    }
    // The default Resolution is Missing, so without a usable folder a load returns null quietly.
    if (canonicalRoot.empty()) {
        return {};
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);

    // A path that already carries one of the kind's extensions names its file exactly.
    const std::size_t dot = fileName.rfind('.');
    // A dot at the start of the name does not begin an extension. For "v1.2" the ending ".2" is in
    // no list, so the search goes on below with names such as "v1.2.txt".
    if (dot != std::string_view::npos && dot > 0) {
        std::string extension = Lower(fileName.substr(dot));
        if (Contains(extensions, extension)) {
            // The path keeps its own spelling for the file lookup, while the extension passed on
            // is lower case, as LoadKind needs it to choose a kind. The asset's name loses the
            // extension, so "a/b.txt" and "a/b" both give the name "b".
            if (auto found = TryCandidate(path, canonicalRoot / path, std::string(path), std::move(extension),
                                          std::string(fileName.substr(0, dot)))) {
                return std::move(*found);
            }
        }
    }
    for (const std::string_view extension : extensions) {
        std::string relative = std::string(path) + std::string(extension);
        const fs::path file = canonicalRoot / relative;
        if (auto found = TryCandidate(path, file, std::move(relative), std::string(extension),
                                      std::string(fileName))) {
            return std::move(*found);
        }
    }
    return {};
}

// Has three results: nullopt means there is no such file and the next extension may be tried,
// Refused means the file exists but must not be used, and Found carries what Decode needs.
std::optional<Resources::Resolution> Resources::TryCandidate(std::string_view path, const fs::path& file,
                                                             std::string relativeFile, std::string extension,
                                                             std::string name) {
    std::error_code error;
    // Follows symbolic links, and gives false for a directory or when the status cannot be read,
    // so these count as missing.
    if (!fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    // The spelling check in PathProblem cannot see symbolic links, so the containment test needs
    // the resolved location.
    fs::path real = fs::canonical(file, error);
    if (error) {
        ReportError(fmt::format("Resources: cannot resolve the resource path \"{}\" ({}): {}", path,
                                relativeFile, error.message()));
        return Resolution::Refused();
    }
    if (!IsInside(real, canonicalRoot)) {
        ReportError(fmt::format("Resources: refused the resource path \"{}\": its file \"{}\" leads outside "
                                "the resource folder, to {}",
                                path, relativeFile, real.string()));
        return Resolution::Refused();
    }
    // Decode opens the resolved path that was just tested; relativeFile serves the messages.
    return Resolution{.outcome = Resolution::Outcome::Found,
                      .file = std::move(real),
                      .relativeFile = std::move(relativeFile),
                      .extension = std::move(extension),
                      .name = std::move(name)};
}

// Returns a copy of the shared pointer made under the lock, so the asset survives if another
// thread drops the entry right after. The path is compared as given: "a" and "a.txt" are two
// entries, even when they lead to the same file.
std::shared_ptr<const Asset> Resources::FindCached(Kind kind, std::string_view path) const {
    std::lock_guard lock(cacheMutex);
    const auto found = cache.find(CacheKey{kind, std::string(path)});
    return found != cache.end() ? found->second : nullptr;
}

std::shared_ptr<const Asset> Resources::StoreCached(Kind kind, std::string_view path,
                                                    std::shared_ptr<const Asset> asset) {
    std::lock_guard lock(cacheMutex);
    // Two threads may have loaded the same resource at once; the first to store it wins, so that every
    // caller sees one object.
    return cache.try_emplace(CacheKey{kind, std::string(path)}, std::move(asset)).first->second;
}

template <class T>
std::shared_ptr<ResourceRequest<T>> Resources::StartAsync(Kind kind, std::string_view path) {
    // The request keeps its own copy of the path. The job reads it from there, because the
    // caller's string_view may no longer be valid when the job runs.
    auto request = std::make_shared<ResourceRequest<T>>(std::string(path));
    // Nothing is stored under Any, and the real kind is known only after looking at the files, so
    // that lookup is left to the worker.
    if (kind != Kind::Any) {
        if (auto cached = FindCached(kind, path)) {
            request->Complete(std::static_pointer_cast<const T>(std::move(cached)));
            return request;
        }
    }
    Enqueue(Job{.run =
                    [this, request, kind] {
                        std::shared_ptr<const Asset> asset;
                        try {
                            asset = LoadKind(kind, request->Path());
                        } catch (...) {
                            // The exception ends here and asset stays null, so Complete below
                            // still runs; otherwise a caller polling IsDone would wait forever.
                            ReportError(fmt::format("Resources: loading \"{}\" failed: {}", request->Path(),
                                                    DescribeException(std::current_exception())));
                        }
                        request->Complete(std::static_pointer_cast<const T>(std::move(asset)));
                    },
                .abandon = [request] { request->Complete(nullptr); }});
    return request;
}

std::shared_ptr<ResourceRequest<TextAsset>> Resources::LoadTextAsync(std::string_view path) {
    return StartAsync<TextAsset>(Kind::Text, path);
}

std::shared_ptr<ResourceRequest<Texture>> Resources::LoadTextureAsync(std::string_view path) {
    return StartAsync<Texture>(Kind::Texture, path);
}

std::shared_ptr<ResourceRequest<Sprite>> Resources::LoadSpriteAsync(std::string_view path) {
    return StartAsync<Sprite>(Kind::Sprite, path);
}

std::shared_ptr<ResourceRequest<AudioData>> Resources::LoadAudioDataAsync(std::string_view path) {
    return StartAsync<AudioData>(Kind::Audio, path);
}

std::shared_ptr<ResourceRequest<SettingsAsset>> Resources::LoadSettingsAsync(std::string_view path) {
    return StartAsync<SettingsAsset>(Kind::Settings, path);
}

std::shared_ptr<ResourceRequest<Asset>> Resources::LoadAsync(std::string_view path) {
    return StartAsync<Asset>(Kind::Any, path);
}

void Resources::Enqueue(Job job) {
    // Copied before the job is moved into Post, so that the load can still run here when posting
    // fails. The request is then already done when the caller receives it.
    std::function<void()> run = job.run;
    if (auto posted = worker.Post(std::move(job)); !posted) {
        ReportError(fmt::format("Resources: cannot start the loading thread ({}); loading on the "
                                "calling thread instead",
                                posted.ErrorMessage()));
        run();
    }
}

int Resources::UnloadUnusedAssets() {
    std::lock_guard lock(cacheMutex);
    int dropped = 0;
    // Dropping a sprite releases its texture, which the next pass can then drop as well.
    bool droppedAny = true;
    while (droppedAny) {
        droppedAny = false;
        for (auto entry = cache.begin(); entry != cache.end();) {
            // A count of one means that only the cache holds the asset. FindCached needs the same
            // mutex, so no new holder can come from the cache meanwhile. Keys sort by kind,
            // textures before sprites: for an unused sprite and its texture, the first pass drops
            // the sprite, the second the texture, the third finds nothing, and the result is 2.
            if (entry->second.use_count() == 1) {
                entry = cache.erase(entry);
                ++dropped;
                droppedAny = true;
            } else {
                ++entry;
            }
        }
    }
    return dropped;
}

bool Resources::UnloadAsset(const std::shared_ptr<const Asset>& asset) {
    if (!asset) {
        return false;
    }
    std::lock_guard lock(cacheMutex);
    for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
        // Searches by object, since the caller does not give the key. Each decoded object is
        // stored under one key, so the first match is the only one. A sprite's texture is an entry
        // of its own and stays.
        if (entry->second == asset) {
            cache.erase(entry);
            return true;
        }
    }
    return false;
}

bool Resources::RegisterTemplate(std::string path, ObjectTemplate objectTemplate) {
    if (const std::optional<std::string> problem = PathProblem(path)) {
        log.Error(fmt::format("Resources: refused to register a template under \"{}\": {}", path, *problem));
        return false;
    }
    if (!objectTemplate) {
        log.Error(fmt::format("Resources: refused to register an empty template under \"{}\"", path));
        return false;
    }
    // Replacing assigns to the existing map node, so pointers handed out by FindTemplate stay
    // valid and show the new template.
    const auto [entry, inserted] = templates.insert_or_assign(std::move(path), std::move(objectTemplate));
    if (!inserted) {
        // Reads the path from the map entry, because the parameter was offered for moving.
        log.Warning(fmt::format("Resources: the template registered under \"{}\" replaces an earlier one",
                                entry->first));
    }
    return true;
}

const ObjectTemplate* Resources::FindTemplate(std::string_view path) const {
    // The map's transparent comparison takes the string_view directly, without building a string.
    const auto found = templates.find(path);
    return found != templates.end() ? &found->second : nullptr;
}

void Resources::ReportError(std::string text) {
    if (mainThread != nullptr && std::this_thread::get_id() != mainThreadId) {
        // Captures the log and the text but not this, so a line still queued in the dispatcher
        // does not depend on this object being alive.
        mainThread->Post([&target = log, line = std::move(text)] { target.Error(line); });
        return;
    }
    log.Error(text);
}

} // namespace Engine
