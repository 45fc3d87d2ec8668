/*
 * Passes level reads on to LevelDataLoader and puts the folder's name before its error messages.
 * For the shipped levels the prefix is empty, so their messages stay as the loader wrote them.
 */
#include "app/LevelFolder.h"

#include "platform/core/Resources.h"

#include <utility>

namespace App {
namespace {

std::string WithSlash(const std::string& directory) {
    return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

} // namespace

LevelFolder::LevelFolder(Engine::Resources& resources, std::string listFile)
    : resources(resources)
    , listFile(std::move(listFile)) {}

// `resources` refers to the object held by `owned`, so `owned` must stay declared before it in the
// class: members are initialised in declaration order.
LevelFolder::LevelFolder(const std::string& directory, Engine::Log& log)
    : owned(std::make_unique<Engine::Resources>(directory, log))
    , resources(*owned)
    , listFile("levels.json")
    , prefix(WithSlash(directory)) {}

// Defined here because unique_ptr needs the complete Engine::Resources type to delete it, and the
// header only declares it.
LevelFolder::~LevelFolder() = default;

Engine::Result<LevelDataLoader::Loaded> LevelFolder::LoadAll() {
    auto loaded = LevelDataLoader::LoadAll(resources, listFile);
    if (!loaded) {
        return Engine::Error{prefix + loaded.ErrorMessage()};
    }
    for (std::string& error : loaded->errors) {
        error = prefix + error;
    }
    return loaded;
}

Engine::Result<LevelData> LevelFolder::Load(std::string_view file) {
    auto level = LevelDataLoader::Load(resources, file);
    if (!level) {
        return Engine::Error{prefix + level.ErrorMessage()};
    }
    return level;
}

} // namespace App
