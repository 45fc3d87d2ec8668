#pragma once

#include <string>

namespace Engine {

/// `text` with its ASCII letters in upper case and every other byte as it was, whatever the C
/// locale says (country codes, identifiers).
inline std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace Engine
