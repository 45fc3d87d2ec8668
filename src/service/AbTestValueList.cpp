/*
 * Reads typed values out of a list of "prefix_value" strings. Every typed getter goes through
 * TryGetTestGroupStringValue, which finds the text by index and strips the prefix, and then
 * through ToBool, ToInt or ToFloat where needed. The overloads differ in their fallback: an
 * explicit default, or the entry's own first value. The list is reached through a pointer and read
 * anew on each call, so changes to it show at once.
 */
#include "service/AbTestValueList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace Quelt::HyperCasual {
namespace {

std::string Trimmed(const std::string& text) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
    // The base of the reverse iterator points just past the last non-blank character. For text
    // that is all blanks, begin lands at the end and end at the start, hence the comparison below.
    auto end = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

} // namespace

std::optional<std::string> AbTestValueList::GetTestGroupRawValue(int index) const {
    // A null list reads the same as an index out of range: no value.
    if (!values || index < 0 || static_cast<std::size_t>(index) >= values->size()) {
        return std::nullopt;
    }
    return (*values)[static_cast<std::size_t>(index)];
}

bool AbTestValueList::TryGetTestGroupStringValue(std::optional<std::string>& value, int index,
                                                 const std::string& prefix) const {
    // Cleared first, so a failed lookup cannot leave the caller with a value from an earlier one.
    value.reset();
    const auto raw = GetTestGroupRawValue(index);
    // The underscore is part of the match: prefix "speed" accepts "speed_2" and yields "2", but
    // refuses "speedy_2". A stored "speed_" succeeds with an empty value.
    const std::string head = prefix + "_";
    if (!raw || raw->rfind(head, 0) != 0) {
        return false;
    }
    value = raw->substr(head.size());
    return true;
}

bool AbTestValueList::HasTestGroupValue(const AbTestEntry& entry) const {
    std::optional<std::string> value;
    return TryGetTestGroupStringValue(value, entry.index, entry.prefix);
}

std::string AbTestValueList::GetTestGroupStringValue(int index, const std::string& prefix,
                                                     const std::string& defaultValue) const {
    std::optional<std::string> value;
    return TryGetTestGroupStringValue(value, index, prefix) ? *value : defaultValue;
}

std::string AbTestValueList::GetTestGroupStringValue(const AbTestEntry& entry) const {
    return GetTestGroupStringValue(entry.index, entry.prefix,
                                   entry.values.empty() ? std::string() : entry.values[0]);
}

// For a non-null entry only its index and prefix are used; the fallback is defaultValue, not the
// entry's first value.
std::string AbTestValueList::GetTestGroupStringValue(const AbTestEntry* entry,
                                                     const std::string& defaultValue) const {
    return entry ? GetTestGroupStringValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

bool AbTestValueList::GetTestGroupBoolValue(int index, const std::string& prefix, bool defaultValue) const {
    std::optional<std::string> value;
    return TryGetTestGroupStringValue(value, index, prefix) ? ToBool(value, defaultValue) : defaultValue;
}

// The entry's first value is used only when nothing is stored for the test. Stored text that is
// neither "on" nor "off" gives false, even if the first value is "on".
bool AbTestValueList::GetTestGroupBoolValue(const AbTestEntry& entry) const {
    std::optional<std::string> value;
    if (TryGetTestGroupStringValue(value, entry.index, entry.prefix)) {
        return ToBool(value, false);
    }
    return entry.values.empty() ? false : ToBool(entry.values[0], false);
}

bool AbTestValueList::GetTestGroupBoolValue(const AbTestEntry* entry, bool defaultValue) const {
    return entry ? GetTestGroupBoolValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

int AbTestValueList::GetTestGroupIntValue(int index, const std::string& prefix, int defaultValue) const {
    std::optional<std::string> value;
    return TryGetTestGroupStringValue(value, index, prefix) ? ToInt(value, defaultValue) : defaultValue;
}

// As with the bool form, a stored value that does not parse gives 0; the entry's first value, say
// "5", counts only when no value is stored.
int AbTestValueList::GetTestGroupIntValue(const AbTestEntry& entry) const {
    std::optional<std::string> value;
    if (TryGetTestGroupStringValue(value, entry.index, entry.prefix)) {
        return ToInt(value, 0);
    }
    return entry.values.empty() ? 0 : ToInt(entry.values[0], 0);
}

int AbTestValueList::GetTestGroupIntValue(const AbTestEntry* entry, int defaultValue) const {
    return entry ? GetTestGroupIntValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

float AbTestValueList::GetTestGroupFloatValue(int index, const std::string& prefix,
                                              float defaultValue) const {
    std::optional<std::string> value;
    return TryGetTestGroupStringValue(value, index, prefix) ? ToFloat(value, defaultValue) : defaultValue;
}

// Falls back in the same two ways: 0 for stored text that does not parse, the entry's first value
// for a test with nothing stored.
float AbTestValueList::GetTestGroupFloatValue(const AbTestEntry& entry) const {
    std::optional<std::string> value;
    if (TryGetTestGroupStringValue(value, entry.index, entry.prefix)) {
        return ToFloat(value, 0.f);
    }
    return entry.values.empty() ? 0.f : ToFloat(entry.values[0], 0.f);
}

float AbTestValueList::GetTestGroupFloatValue(const AbTestEntry* entry, float defaultValue) const {
    return entry ? GetTestGroupFloatValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

// Unlike the number conversions, this does not trim, so " on" with a leading blank gives
// defaultValue.
bool AbTestValueList::ToBool(const std::optional<std::string>& value, bool defaultValue) {
    if (!value || value->empty()) {
        return defaultValue;
    }
    std::string lower = *value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "on") {
        return true;
    }
    if (lower == "off") {
        return false;
    }
    return defaultValue;
}

int AbTestValueList::ToInt(const std::optional<std::string>& value, int defaultValue) {
    if (!value || value->empty()) {
        return defaultValue;
    }
    std::string text = Trimmed(*value);
    // std::from_chars accepts a leading minus but not a plus, so the plus is removed first.
    if (!text.empty() && text[0] == '+') {
        text.erase(0, 1);
    }
    int number = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, number);
    // The whole text must be consumed, so "12px" gives defaultValue, as does a number too large
    // for int.
    return error == std::errc() && ptr == end && !text.empty() ? number : defaultValue;
}

float AbTestValueList::ToFloat(const std::optional<std::string>& value, float defaultValue) {
    if (!value || value->empty()) {
        return defaultValue;
    }
    std::string text = Trimmed(*value);
    if (!text.empty() && text[0] == '+') {
        text.erase(0, 1);
    }
    float number = 0.f;
    const char* end = text.data() + text.size();
    // std::from_chars ignores the locale: "1.5" parses anywhere, while "1,5" stops at the comma
    // and fails the end check below. Exponents such as "1e3" are accepted.
    auto [ptr, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && ptr == end && !text.empty() ? number : defaultValue;
}

} // namespace Quelt::HyperCasual
