#include "app/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace App {
namespace {

/// `\u00XX` for a control character: valid in a JSON string as well.
void AppendCodePointEscape(std::string& out, std::uint32_t codePoint) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(codePoint));
    out += text;
}

/// `\xXX` for a byte that is not text.
void AppendByteEscape(std::string& out, unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
    out += text;
}

/// The length of the valid UTF-8 sequence at the start of `text` and its code point; 0 when the
/// first byte does not begin one (a stray continuation byte, a truncated or overlong sequence).
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0u) != 0x80u) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3fu);
    }
    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return codePoint < minimum || codePoint > 0x10ffff || surrogate ? 0 : length;
}

} // namespace

std::string TerminalSafe(std::string_view text, bool keepNewlines) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const unsigned char first = static_cast<unsigned char>(text[0]);
        if (first < 0x80) {
            if ((first < 0x20 && !(keepNewlines && first == '\n')) || first == 0x7f) {
                AppendCodePointEscape(out, first);
            } else {
                out += static_cast<char>(first);
            }
            text.remove_prefix(1);
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(text, codePoint);
        if (length == 0) {
            AppendByteEscape(out, first);
            text.remove_prefix(1);
        } else if (codePoint <= 0x9f) { // the C1 controls (8-bit CSI and the like)
            AppendCodePointEscape(out, codePoint);
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

} // namespace App
