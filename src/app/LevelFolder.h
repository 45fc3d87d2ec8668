#pragma once

#include "game/LevelData.h"
#include "game/LevelDataLoader.h"
#include "platform/core/Result.h"

#include <memory>
#include <string>
#include <string_view>

namespace Engine {
class Log;
class Resources;
} // namespace Engine

namespace App {

/// Where the game reads its level files: the shipped levels of the resource folder, or a level
/// designer's folder anywhere on disk. Both are read by the same loader and its checks; the files of a
/// folder on disk are read through a resource folder rooted at it, so that no entry of its levels.json
/// reaches outside it. Every file is read as it is on disk at the call (a changed file is read again).
class LevelFolder {
public:
    /// The shipped levels: the list `listFile` of `resources` (which must outlive this object) and the
    /// files beside it. Messages name the files as the resource folder does ("Levels/03-sofa.json: ...").
    explicit LevelFolder(Engine::Resources& resources,
                         std::string listFile = std::string(LevelDataLoader::kListFile));
    /// The levels of `directory` (its levels.json). `log` receives the resource folder's own error lines
    /// and must outlive this object. Messages name the files with the folder ("DIR/03-sofa.json: ...").
    LevelFolder(const std::string& directory, Engine::Log& log);
    ~LevelFolder();
    LevelFolder(const LevelFolder&) = delete;
    LevelFolder& operator=(const LevelFolder&) = delete;

    /// Every level of the list, in order; refused entries and files are left out, described in
    /// `errors`. An Error when the list itself cannot be read.
    Engine::Result<LevelDataLoader::Loaded> LoadAll();
    /// One level file, by the name its LevelData::file holds.
    Engine::Result<LevelData> Load(std::string_view file);

    /// How messages name `file` ("DIR/03-sofa.json").
    std::string Shown(std::string_view file) const { return prefix + std::string(file); }

private:
    std::unique_ptr<Engine::Resources> owned;
    Engine::Resources& resources;
    std::string listFile;
    /// Put before every message of the loader, which begins with the file as the resource folder names it.
    std::string prefix;
};

} // namespace App
