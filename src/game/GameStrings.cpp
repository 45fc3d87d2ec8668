/*
 * Loads the level UI's words by overwriting built-in English defaults one at a time, so a failure
 * costs no more than the text it touches. Load picks the file through FileFor, then checks the
 * asset, the JSON syntax and the root's type before it reads any key. LevelNumber and LevelName
 * afterwards answer from the loaded members without touching the file again.
 */
#include "game/GameStrings.h"

#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/TextAsset.h"

#include <nlohmann/json.hpp>

#include <utility>

std::string GameStrings::FileFor(Engine::SystemLanguage language) {
    switch (language) {
    case Engine::SystemLanguage::Japanese:
        return "Strings/ja.json";
    case Engine::SystemLanguage::Chinese:
    case Engine::SystemLanguage::ChineseSimplified:
        return "Strings/zh.json";
    default:
        return "Strings/en.json";
    }
}

GameStrings GameStrings::Load(Engine::Resources& resources, Engine::Log& log, Engine::SystemLanguage language) {
    GameStrings strings;
    const std::string file = FileFor(language);
    const std::shared_ptr<const Engine::TextAsset> asset = resources.LoadText(file);
    if (!asset) {
        log.Error("GameStrings: " + file + " is missing; the level UI speaks English");
        return strings;
    }
    nlohmann::json root;
    // parse throws on malformed text; catching it here lets a broken file end in English instead
    // of stopping the load.
    try {
        root = nlohmann::json::parse(asset->Text());
    } catch (const nlohmann::json::parse_error& e) {
        log.Error("GameStrings: " + file + " is not valid JSON (" + e.what() + "); the level UI speaks English");
        return strings;
    }
    if (!root.is_object()) {
        log.Error("GameStrings: " + file + " is not a JSON object; the level UI speaks English");
        return strings;
    }
    // Each key is paired with a pointer into `strings`, so a new word needs a member with an
    // English default and a row here.
    const std::pair<const char*, std::string*> words[] = {
        {"levelComplete", &strings.levelComplete}, {"levelNumber", &strings.levelNumber},
        {"paused", &strings.paused},               {"resume", &strings.resume},
        {"sound", &strings.sound},                 {"vibration", &strings.vibration}};
    for (const auto& [key, member] : words) {
        const auto found = root.find(key);
        // The order matters: `found` may be dereferenced only after the end test, and get_ref
        // throws unless the value is a string. An empty text is refused like a missing one.
        if (found == root.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
            log.Error("GameStrings: " + file + " has no text \"" + key + "\"; it stays \"" + *member + "\"");
            continue;
        }
        *member = found->get<std::string>();
    }
    // A file without "levelNames" is accepted silently, unlike one that lacks a word above.
    if (const auto names = root.find("levelNames"); names != root.end()) {
        if (!names->is_object()) {
            log.Error("GameStrings: " + file + ": \"levelNames\" is not an object; level names stay as given");
        } else {
            for (const auto& [name, translated] : names->items()) {
                // A bad entry is skipped alone; the other names are still taken.
                if (translated.is_string() && !translated.get_ref<const std::string&>().empty()) {
                    strings.levelNames[name] = translated.get<std::string>();
                } else {
                    log.Error("GameStrings: " + file + ": the name of level \"" + name +
                              "\" is not a text; it stays as given");
                }
            }
        }
    }
    return strings;
}

std::string GameStrings::LevelNumber(int number) const {
    std::string text = levelNumber;
    constexpr std::string_view kPlace = "{number}";
    // In "Level {number}" the place is found at 6 and its 8 characters give way to "12", making
    // "Level 12". Just the first place is filled, and a text without one is returned unchanged.
    if (const std::size_t at = text.find(kPlace); at != std::string::npos) {
        text.replace(at, kPlace.size(), std::to_string(number));
    }
    return text;
}

std::string GameStrings::LevelName(std::string_view name) const {
    // The map's transparent comparator allows a lookup by string_view without building a string;
    // the match is exact, including case.
    if (const auto found = levelNames.find(name); found != levelNames.end()) {
        return found->second;
    }
    return std::string(name);
}
