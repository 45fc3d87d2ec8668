#pragma once

#include "platform/core/Result.h"

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace App {

/// How an option's value is read: `store` takes the text and keeps it, or returns false to refuse it.
/// `expected` names what a valid value is ("a frame count") and `range` its bounds ("0 or more"), both
/// for the refusal and for the help text.
struct OptionValue {
    std::function<bool(const std::string& text)> store;
    std::string expected;
    std::string range;
};

/// One option of a command. A flag has no value name and its `value.store` receives an empty text.
struct OptionRow {
    std::string name;      // "--frames"
    std::string valueName; // "N" in the help; empty for a flag
    std::string help;      // what it does, with its default
    OptionValue value;
    std::string alias = {}; // a second spelling ("-h"), flags only
};

/// A flag: `set` runs when it is given.
OptionRow Flag(std::string name, std::string help, std::function<void()> set, std::string alias = {});

/// An option with a value.
OptionRow Valued(std::string name, std::string valueName, std::string help, OptionValue value);

/// A whole number from `min` (and at most `max` when given), handed to `keep`.
template <class T>
OptionValue WholeNumber(std::function<void(T)> keep, T min, std::optional<T> max, std::string expected) {
    std::string range =
        max ? std::to_string(min) + " to " + std::to_string(*max) : std::to_string(min) + " or more";
    return {[=](const std::string& text) {
                T value{};
                const char* end = text.data() + text.size();
                const auto [ptr, error] = std::from_chars(text.data(), end, value);
                if (text.empty() || error != std::errc() || ptr != end || value < min ||
                    (max && value > *max)) {
                    return false;
                }
                keep(value);
                return true;
            },
            std::move(expected), std::move(range)};
}

/// A finite real number within [min, max] (above `min` when `minIncluded` is false), handed to `keep`.
OptionValue RealNumber(std::function<void(double)> keep, double min, double max, bool minIncluded,
                       std::string expected);

/// Any text that is not empty.
OptionValue Text(std::string& target, std::string expected);

/// What a command line held, once its options are applied.
struct ParsedArguments {
    /// The names of the options given, in their order (the alias is reported by its name).
    std::vector<std::string> given;

    bool Has(std::string_view name) const;
};

/// Applies `arguments` through `rows`: `--name value` and `--name=value` for an option with a value,
/// `--name` for a flag. The Error names the option that was unknown, lacked its value or had a bad
/// one; `helpHint` ends the message for an unknown option ("try --help").
Engine::Result<ParsedArguments> ParseArguments(const std::vector<OptionRow>& rows,
                                               const std::vector<std::string>& arguments,
                                               std::string_view helpHint);

/// The help lines of `rows`, aligned, each value's range at its end.
std::string OptionHelp(const std::vector<OptionRow>& rows);

} // namespace App
