#pragma once

#include <string>
#include <string_view>

namespace App {

/// `text` made harmless for a terminal: stored text (an event name, a saved record) may hold control
/// bytes that a terminal would obey (ESC sequences that rewrite the screen, BEL). Control characters
/// (C0, DEL and the C1 range) become `\u00XX`, which also reads back in a JSON string, and a byte that
/// is not part of valid UTF-8 becomes `\xXX`. Newlines are kept when `keepNewlines` (multi-line
/// output), escaped otherwise (one line per record).
std::string TerminalSafe(std::string_view text, bool keepNewlines = false);

} // namespace App
