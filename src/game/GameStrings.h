#pragma once

#include "platform/core/Application.h"

#include <map>
#include <string>
#include <string_view>

namespace Engine {
class Log;
class Resources;
} // namespace Engine

/// The level UI's words in the player's language, read from the resource folder's strings file of
/// that language ("Strings/ja.json"; English for every language without a file of its own). English
/// is built in: a word the file lacks, or a file that is missing or broken, keeps its English
/// (logged with the file and the key), so the level UI never shows an empty label.
struct GameStrings {
    std::string levelComplete = "LEVEL COMPLETE";
    /// "{number}" stands for the level's number.
    std::string levelNumber = "Level {number}";
    std::string paused = "PAUSED";
    std::string resume = "Resume";
    std::string sound = "Sound";
    std::string vibration = "Vibration";
    /// A level's name as the level data gives it → its name in this language.
    std::map<std::string, std::string, std::less<>> levelNames;

    /// The strings file for a language: "Strings/en.json", "Strings/ja.json" or "Strings/zh.json"
    /// (Simplified Chinese; Traditional Chinese reads English, as the no-connection window does).
    static std::string FileFor(Engine::SystemLanguage language);
    /// The strings of `language`; what the file lacks stays English.
    static GameStrings Load(Engine::Resources& resources, Engine::Log& log, Engine::SystemLanguage language);

    /// "Level 12" in this language.
    std::string LevelNumber(int number) const;
    /// The level's name in this language: its translation when the file has one, otherwise as given.
    std::string LevelName(std::string_view name) const;
};
