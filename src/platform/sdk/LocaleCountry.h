#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Sdk {

/// The country of a POSIX locale name, upper case: "ja_JP.UTF-8" → "JP", "en_us" → "US",
/// "de_DE@euro" → "DE". None for locales that name no country ("C", "POSIX", "C.UTF-8", "en", "")
/// or whose territory is not two or three letters.
std::optional<std::string> CountryFromLocale(std::string_view locale);

/// The country of the process's locale: LC_ALL when it is set and not empty, else LANG. None when
/// neither names a country.
std::optional<std::string> SystemLocaleCountry();

} // namespace Sdk
