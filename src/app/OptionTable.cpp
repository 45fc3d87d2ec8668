/*
 * Applies a command line through a table of option rows and prints the same table as help, so
 * parsing and help can't drift apart. ParseArguments walks the arguments from left to right, finds
 * the row, picks the value's text and passes it to the row's store, which checks it and writes it
 * to the caller's target. Targets captured by reference must therefore outlive the rows.
 */
#include "app/OptionTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace App {
namespace {

/// "0.001", "10", "3600": the bound as a reader writes it.
std::string BoundText(double bound) {
    // Default stream formatting drops trailing zeros, where std::to_string would give "0.001000".
    // It keeps six significant digits, so a bound of 1000000 would read "1e+06".
    std::ostringstream text;
    text << bound;
    return text.str();
}

const OptionRow* FindRow(const std::vector<OptionRow>& rows, std::string_view name) {
    for (const OptionRow& row : rows) {
        // The alias test skips rows without one; otherwise an empty argument would match the first
        // of them.
        if (row.name == name || (!row.alias.empty() && row.alias == name)) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

OptionRow Flag(std::string name, std::string help, std::function<void()> set, std::string alias) {
    // The empty value name is what marks a flag for ParseArguments and OptionHelp.
    return {std::move(name),
            {},
            std::move(help),
            OptionValue{[set = std::move(set)](const std::string&) {
                            set();
                            return true;
                        },
                        {},
                        {}},
            std::move(alias)};
}

OptionRow Valued(std::string name, std::string valueName, std::string help, OptionValue value) {
    return {std::move(name), std::move(valueName), std::move(help), std::move(value)};
}

OptionValue RealNumber(std::function<void(double)> keep, double min, double max, bool minIncluded,
                       std::string expected) {
    std::string range = minIncluded ? BoundText(min) + " to " + BoundText(max)
                                    : "above " + BoundText(min) + ", at most " + BoundText(max);
    return {[=](const std::string& text) {
                if (text.empty()) {
                    return false;
                }
                char* end = nullptr;
                const double value = std::strtod(text.c_str(), &end);
                // strtod stops at the first character it can't use, so the end check refuses
                // "1.5s". It also reads "nan" and "inf", and "1e999" overflows to infinity;
                // isfinite refuses these, and NaN would otherwise pass the range comparisons.
                if (end != text.c_str() + text.size() || !std::isfinite(value) || value > max ||
                    (minIncluded ? value < min : value <= min)) {
                    return false;
                }
                keep(value);
                return true;
            },
            std::move(expected), std::move(range)};
}

OptionValue Text(std::string& target, std::string expected) {
    return {[&target](const std::string& text) {
                if (text.empty()) {
                    return false;
                }
                target = text;
                return true;
            },
            std::move(expected),
            {}};
}

bool ParsedArguments::Has(std::string_view name) const {
    return std::find(given.begin(), given.end(), name) != given.end();
}

Engine::Result<ParsedArguments> ParseArguments(const std::vector<OptionRow>& rows,
                                               const std::vector<std::string>& arguments,
                                               std::string_view helpHint) {
    ParsedArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--name=value" only for options spelt with two dashes; a bare "=" elsewhere is no option.
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        // For "--seed=7" `equals` is 6, which gives the name "--seed" and the text "7". Without an
        // equals sign it is npos, and substr returns the whole argument.
        const std::string name = argument.substr(0, equals);
        const OptionRow* row = FindRow(rows, name);
        if (row == nullptr) {
            return Engine::Error{"unknown option " + argument + " (" + std::string(helpHint) + ")"};
        }
        std::string text;
        if (row->valueName.empty()) {
            if (equals != std::string::npos) {
                return Engine::Error{"option " + row->name + " takes no value"};
            }
        } else if (equals != std::string::npos) {
            text = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like: "--frames --headless" tries
            // "--headless" as the count, which the store refuses. Advancing `i` keeps it from
            // being parsed as an option too.
            text = arguments[++i];
        } else {
            return Engine::Error{"option " + row->name + " needs a value"};
        }
        // Values are stored at once, so options before a refused one have already taken effect,
        // and of a repeated option the last value stays.
        if (!row->value.store(text)) {
            std::string message = "option " + row->name + ": \"" + text + "\" is not " + row->value.expected;
            if (!row->value.range.empty()) {
                message += " (" + row->value.range + ")";
            }
            return Engine::Error{message};
        }
        parsed.given.push_back(row->name);
    }
    return parsed;
}

std::string OptionHelp(const std::vector<OptionRow>& rows) {
    std::size_t width = 0;
    for (const OptionRow& row : rows) {
        width = std::max(width, row.name.size() + (row.valueName.empty() ? 0 : row.valueName.size() + 1));
    }
    std::string help;
    for (const OptionRow& row : rows) {
        std::string left = row.name + (row.valueName.empty() ? "" : " " + row.valueName);
        // This only pads, since `width` is the widest left column: "--frames N" counts 8 + 1 + 1 =
        // 10.
        left.resize(width, ' ');
        help += "  " + left + "  " + row.help;
        if (!row.value.range.empty()) {
            help += " [" + row.value.range + "]";
        }
        help += '\n';
    }
    return help;
}

} // namespace App
