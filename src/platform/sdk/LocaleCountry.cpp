/*
 * Derives an upper-case country code from a POSIX locale name, either one passed in or the one in
 * the process environment. The parsing works on the text alone and does not check that the code
 * belongs to a real country.
 */
#include "platform/sdk/LocaleCountry.h"

#include <cstdlib>

namespace Sdk {

namespace {
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

std::optional<std::string> CountryFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = locale.find_first_of(".@");
    const std::string_view head = locale.substr(0, end);
    const std::size_t separator = head.find('_');
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view territory = head.substr(separator + 1);
    if (territory.size() < 2 || territory.size() > 3) {
        return std::nullopt;
    }
    std::string country;
    for (const char c : territory) {
        // Digits pass the length test but fail here, so "es_419" gives no country.
        if (!IsAsciiLetter(c)) {
            return std::nullopt;
        }
        country.push_back(ToUpper(c));
    }
    return country;
}

std::optional<std::string> SystemLocaleCountry() {
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            // The first variable with a value decides, even when it names no country: LC_ALL "C"
            // gives none although LANG may be "de_DE".
            return CountryFromLocale(value);
        }
    }
    return std::nullopt;
}

} // namespace Sdk
