/*
 * Converts input events to and from JSON Lines text, checking strictly on the way in.
 * ReadInputScript loads a file and hands it to ParseInputScript, which splits it into lines, gives
 * each non-blank one to ParseLine and adds the name and line number to an error. ParseLine checks
 * the frame and type first, as the type decides which other members are required and allowed.
 * FormatInputScriptEvent goes the other way. The two directions must agree on the members of each
 * type, so both choose them with IsFinger, IsMouse, IsKey and a test for Focus, and share
 * kTypeNames.
 */
#include "platform/host/window/InputScript.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace Engine {

namespace {

// Read in both directions: ParseLine looks up the type by name, TypeName the name by type. A new
// type needs a row here, the array's size raised, and a place in ParseLine's message of known
// types, which is written out by hand.
constexpr std::array<std::pair<InputScriptEventType, std::string_view>, 9> kTypeNames{{
    {InputScriptEventType::Down, "down"},
    {InputScriptEventType::Move, "move"},
    {InputScriptEventType::Up, "up"},
    {InputScriptEventType::MouseDown, "mouse-down"},
    {InputScriptEventType::MouseMove, "mouse-move"},
    {InputScriptEventType::MouseUp, "mouse-up"},
    {InputScriptEventType::KeyDown, "key-down"},
    {InputScriptEventType::KeyUp, "key-up"},
    {InputScriptEventType::Focus, "focus"},
}};

std::string_view TypeName(InputScriptEventType type) {
    for (const auto& [value, name] : kTypeNames) {
        if (value == type) {
            return name;
        }
    }
    return "?";
}

/// A fraction of the drawable area; a finger or the mouse outside the window gives no event.
Result<float> Fraction(const nlohmann::json& line, const char* member) {
    const auto found = line.find(member);
    if (found == line.end()) {
        return Error{fmt::format("\"{}\" is missing", member)};
    }
    if (!found->is_number()) {
        return Error{fmt::format("\"{}\" must be a number", member)};
    }
    const double value = found->get<double>();
    if (!std::isfinite(value) || value < 0.0 || value > 1.0) {
        return Error{fmt::format("\"{}\" must be a fraction of the window from 0 to 1, not {}", member,
                                 found->dump())};
    }
    return static_cast<float>(value);
}

Result<InputScriptEvent> ParseLine(const std::string& text, long long previousFrame) {
    nlohmann::json line;
    try {
        line = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library's message names the byte; the line number is the caller's.
        std::string what = e.what();
        // Keeps what follows the first colon and space, dropping the library's prefix; a message
        // without one stays whole.
        if (const auto colon = what.find(": "); colon != std::string::npos) {
            what = what.substr(colon + 2);
        }
        return Error{"not JSON: " + what};
    }
    if (!line.is_object()) {
        return Error{"an event is a JSON object"};
    }
    InputScriptEvent event;
    const auto frame = line.find("frame");
    // A float is refused even when whole: 30 passes, 30.0 does not.
    if (frame == line.end() || !frame->is_number_integer() || frame->get<long long>() < 0) {
        return Error{"\"frame\" must be a whole number of 0 or more"};
    }
    event.frame = frame->get<long long>();
    // Equal frames are allowed, so several events can arrive before one frame: 30, 30, 31 passes;
    // 30, 29 does not.
    if (event.frame < previousFrame) {
        return Error{fmt::format("frame {} comes after frame {}: events are in frame order", event.frame,
                                 previousFrame)};
    }
    const auto type = line.find("type");
    if (type == line.end() || !type->is_string()) {
        return Error{"\"type\" must be a string"};
    }
    bool known = false;
    for (const auto& [value, name] : kTypeNames) {
        if (type->get<std::string>() == name) {
            event.type = value;
            known = true;
        }
    }
    if (!known) {
        return Error{
            fmt::format("unknown type {} (down, move, up, mouse-down, mouse-move, mouse-up, key-down, "
                        "key-up, focus)",
                        type->dump())};
    }

    // Collects the names this event may have as each is checked; the loop at the end refuses the
    // others. A branch that reads a new member must add its name here too.
    std::vector<std::string> members{"frame", "type"};
    if (event.IsFinger()) {
        const auto id = line.find("id");
        // The range is tested as long long, before the cast to int could change the value.
        if (id == line.end() || !id->is_number_integer() || id->get<long long>() < INT32_MIN ||
            id->get<long long>() > INT32_MAX) {
            return Error{"a finger's \"id\" must be a whole number"};
        }
        event.id = static_cast<int>(id->get<long long>());
        members.push_back("id");
    }
    if (event.IsFinger() || event.IsMouse()) {
        auto x = Fraction(line, "x");
        if (!x) {
            return x.GetError();
        }
        auto y = Fraction(line, "y");
        if (!y) {
            return y.GetError();
        }
        event.x = *x;
        event.y = *y;
        members.insert(members.end(), {"x", "y"});
    }
    if (event.IsKey()) {
        const auto key = line.find("key");
        if (key == line.end() || !key->is_string()) {
            return Error{"\"key\" must be an SDL key name such as \"Escape\" or \"F3\""};
        }
        event.key = key->get<std::string>();
        // Resolved while parsing, so a misspelt key fails the script with its line number.
        if (!ResolveKeyName(event.key, event.keyCode, event.scanCode)) {
            return Error{fmt::format(
                "unknown key {}: use an SDL key name such as \"Escape\", \"F3\" or \"A\"", key->dump())};
        }
        members.push_back("key");
    }
    if (event.type == InputScriptEventType::Focus) {
        const auto gained = line.find("gained");
        if (gained == line.end() || !gained->is_boolean()) {
            return Error{"\"gained\" must be true or false"};
        }
        event.gained = gained->get<bool>();
        members.push_back("gained");
    }
    // Catches stray members: an "id" on a mouse-down line fails with "id" is not a member of a
    // mouse-down event.
    for (const auto& [name, value] : line.items()) {
        if (std::find(members.begin(), members.end(), name) == members.end()) {
            return Error{fmt::format("\"{}\" is not a member of a {} event", name, TypeName(event.type))};
        }
    }
    return event;
}

} // namespace

// Fingers carry id, x and y, the mouse x and y, keys a name; Focus is in none of the three groups.
bool InputScriptEvent::IsFinger() const {
    return type == InputScriptEventType::Down || type == InputScriptEventType::Move ||
           type == InputScriptEventType::Up;
}

bool InputScriptEvent::IsMouse() const {
    return type == InputScriptEventType::MouseDown || type == InputScriptEventType::MouseMove ||
           type == InputScriptEventType::MouseUp;
}

bool InputScriptEvent::IsKey() const {
    return type == InputScriptEventType::KeyDown || type == InputScriptEventType::KeyUp;
}

// Both codes are left untouched when the name is unknown. The scan code is looked up first because
// SDL can do that without its video running, and the key code is derived from it when SDL's key
// map gives none.
bool ResolveKeyName(const std::string& name, std::int32_t& keyCode, std::int32_t& scanCode) {
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        return false;
    }
    SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) {
        // Before SDL's video starts (a headless run) its key map is empty; these are the keys whose
        // codes are characters in SDL's default map, every other key's code is its scan code's.
        switch (scancode) {
        case SDL_SCANCODE_RETURN:
            key = SDLK_RETURN;
            break;
        case SDL_SCANCODE_ESCAPE:
            key = SDLK_ESCAPE;
            break;
        case SDL_SCANCODE_BACKSPACE:
            key = SDLK_BACKSPACE;
            break;
        case SDL_SCANCODE_TAB:
            key = SDLK_TAB;
            break;
        case SDL_SCANCODE_SPACE:
            key = SDLK_SPACE;
            break;
        case SDL_SCANCODE_DELETE:
            key = SDLK_DELETE;
            break;
        default:
            // F3, for example, stands for no character, so its key code is the scan code with
            // SDL's mask bit set.
            key = SDL_SCANCODE_TO_KEYCODE(scancode);
            break;
        }
    }
    keyCode = static_cast<std::int32_t>(key);
    scanCode = static_cast<std::int32_t>(scancode);
    return true;
}

Result<std::vector<InputScriptEvent>> ParseInputScript(std::string_view text, const std::string& name) {
    std::vector<InputScriptEvent> events;
    std::istringstream lines{std::string(text)};
    std::string line;
    long long number = 0;
    long long previousFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        // getline splits at the newline only; a file with Windows line ends leaves a carriage
        // return.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        auto event = ParseLine(line, previousFrame);
        if (!event) {
            return Error{fmt::format("{}:{}: {}", name, number, event.ErrorMessage())};
        }
        previousFrame = event->frame;
        events.push_back(std::move(event.Value()));
    }
    return events;
}

Result<std::vector<InputScriptEvent>> ReadInputScript(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Error{fmt::format("{}: cannot be read", path)};
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Tests the file, not `text`: inserting an empty file sets the fail bit of `text`, yet an
    // empty script is valid and gives no events.
    if (file.bad()) {
        return Error{fmt::format("{}: cannot be read", path)};
    }
    return ParseInputScript(text.str(), path);
}

std::string FormatInputScriptEvent(const InputScriptEvent& event) {
    std::string line = fmt::format(R"({{"frame": {}, "type": "{}")", event.frame, TypeName(event.type));
    if (event.IsFinger()) {
        line += fmt::format(R"(, "id": {})", event.id);
    }
    if (event.IsFinger() || event.IsMouse()) {
        // Six places keep a position to a thousandth of a pixel on any phone.
        line += fmt::format(R"(, "x": {:.6f}, "y": {:.6f})", event.x, event.y);
    }
    if (event.IsKey()) {
        // dump adds the quotes and any escapes, needed for names such as the backslash key's.
        line += ", \"key\": " + nlohmann::json(event.key).dump();
    }
    if (event.type == InputScriptEventType::Focus) {
        line += event.gained ? R"(, "gained": true)" : R"(, "gained": false)";
    }
    return line + "}";
}

} // namespace Engine
