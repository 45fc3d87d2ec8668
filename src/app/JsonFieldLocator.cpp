/*
 * Turns a field path into the byte offset of that field's value in JSON text. Steps cuts the path
 * into keys and indices, and JsonFieldOffset follows them one by one with a single Walker. The
 * walker's cursor `at` is shared by its methods and only moves forward, so each step starts at the
 * value the previous step found. A step that cannot be followed ends the walk with the nearest
 * place already reached.
 */
#include "app/JsonFieldLocator.h"

#include <string>
#include <vector>

namespace App {
namespace {

// One step of a field's path: a member's key, or an element's index.
struct Step {
    std::string key;
    std::optional<std::size_t> index;
};

// "surroundings[3].size[1]" gives four steps: key surroundings, index 3, key size, index 1. An
// empty path gives no steps, which later means the root value. A malformed path such as "a[",
// "a[]", "a[x]", "a..b" or "a." gives none.
std::optional<std::vector<Step>> Steps(std::string_view field) {
    std::vector<Step> steps;
    std::size_t i = 0;
    while (i < field.size()) {
        if (field[i] == '[') {
            const std::size_t close = field.find(']', i);
            if (close == std::string_view::npos || close == i + 1) {
                return std::nullopt;
            }
            std::size_t index = 0;
            for (std::size_t d = i + 1; d < close; ++d) {
                if (field[d] < '0' || field[d] > '9') {
                    return std::nullopt;
                }
                index = index * 10 + static_cast<std::size_t>(field[d] - '0');
            }
            steps.push_back({{}, index});
            i = close + 1;
            continue;
        }
        if (field[i] == '.') {
            ++i;
        }
        const std::size_t end = field.find_first_of(".[", i);
        const std::size_t stop = end == std::string_view::npos ? field.size() : end;
        if (stop == i) {
            return std::nullopt;
        }
        steps.push_back({std::string(field.substr(i, stop - i)), std::nullopt});
        i = stop;
    }
    return steps;
}

// A reader over JSON text that skips values and reads keys; enough to walk to a place in a text that
// the JSON parser has already accepted.
class Walker {
public:
    explicit Walker(std::string_view text)
        : text(text) {}

    std::size_t at = 0;

    void SkipSpace() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }
    bool Peek(char c) {
        SkipSpace();
        return at < text.size() && text[at] == c;
    }
    // A string literal's content with its escapes left as written (keys of level files are plain).
    std::optional<std::string> ReadString() {
        SkipSpace();
        if (at >= text.size() || text[at] != '"') {
            return std::nullopt;
        }
        std::string out;
        // On success the cursor ends just past the closing quote. An unterminated string gives
        // none with the cursor at the end of the text.
        for (++at; at < text.size(); ++at) {
            // Both characters of an escape are taken together, so an escaped quote does not end
            // the string.
            if (text[at] == '\\' && at + 1 < text.size()) {
                out += text[at++];
                out += text[at];
            } else if (text[at] == '"') {
                ++at;
                return out;
            } else {
                out += text[at];
            }
        }
        return std::nullopt;
    }
    // Moves the cursor just past one value of any kind; false when the text ends first.
    bool SkipValue() {
        SkipSpace();
        if (at >= text.size()) {
            return false;
        }
        if (text[at] == '"') {
            return ReadString().has_value();
        }
        if (text[at] == '{' || text[at] == '[') {
            // Braces and brackets share one counter, which is enough for text that is already well
            // formed: [1,{"a":2}] goes 1, 2, 1, 0 and stops after the last bracket.
            int depth = 0;
            while (at < text.size()) {
                const char c = text[at];
                // Strings are skipped whole, so that a bracket inside one does not change the
                // depth.
                if (c == '"') {
                    if (!ReadString()) {
                        return false;
                    }
                    continue;
                }
                depth += (c == '{' || c == '[') ? 1 : (c == '}' || c == ']') ? -1 : 0;
                ++at;
                if (depth == 0) {
                    return true;
                }
            }
            return false;
        }
        // Numbers, true, false and null have no closing mark, so they run up to a separator, which
        // is left for the caller to read.
        while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' && text[at] != ' ' &&
               text[at] != '\n' && text[at] != '\r' && text[at] != '\t') {
            ++at;
        }
        return true;
    }

private:
    std::string_view text;
};

} // namespace

std::optional<std::size_t> JsonFieldOffset(std::string_view text, std::string_view field) {
    const auto steps = Steps(field);
    if (!steps) {
        return std::nullopt;
    }
    Walker walker(text);
    walker.SkipSpace();
    // The fallback answer starts as the root value, or none for blank text, and moves deeper with
    // each step that succeeds.
    std::optional<std::size_t> found = walker.at < text.size() ? std::optional(walker.at) : std::nullopt;
    for (const Step& step : *steps) {
        const std::size_t container = walker.at;
        bool reached = false;
        // A key step needs an object and an index step an array. On a mismatch neither branch
        // runs, and the value itself is reported below.
        if (!step.index && walker.Peek('{')) {
            ++walker.at;
            while (!walker.Peek('}')) {
                const auto key = walker.ReadString();
                if (!key || !walker.Peek(':')) {
                    return found;
                }
                ++walker.at;
                // Keys are compared as written in the text, and the first of two equal keys wins.
                // The cursor stays on the value for the next step.
                if (*key == step.key) {
                    walker.SkipSpace();
                    found = walker.at;
                    reached = true;
                    break;
                }
                if (!walker.SkipValue()) {
                    return found;
                }
                if (walker.Peek(',')) {
                    ++walker.at;
                }
            }
        } else if (step.index && walker.Peek('[')) {
            ++walker.at;
            for (std::size_t i = 0; !walker.Peek(']'); ++i) {
                // In [10,20], index 1 skips 10 and its comma and stops at offset 4. An index past
                // the end meets the closing bracket with `reached` still false.
                if (i == *step.index) {
                    walker.SkipSpace();
                    found = walker.at;
                    reached = true;
                    break;
                }
                if (!walker.SkipValue()) {
                    return found;
                }
                if (walker.Peek(',')) {
                    ++walker.at;
                }
            }
        }
        if (!reached) {
            // For {"a":{"b":1}} and the path "a.c", the result is 5, where the object held by a
            // begins.
            return container < text.size() ? std::optional(container) : found;
        }
    }
    return found;
}

} // namespace App
