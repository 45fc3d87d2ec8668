/*
 * Checks how a country code is taken from a locale name, and which environment variable supplies
 * that name. The first test passes names directly; the second changes the process environment and
 * puts it back afterwards.
 */
#include "platform/sdk/LocaleCountry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct LocaleCase {
    std::string locale;
    std::optional<std::string> country;
};

TEST(LocaleCountry, CountryComesFromTheTerritoryOfTheLocaleName) {
    // Text after "." or "@" is ignored and lower case is raised, so "en_gb.utf8" gives GB. Only
    // two letters count as a country: "419", "ABCD" and an empty territory give none.
    const std::vector<LocaleCase> cases = {
        {"ja_JP.UTF-8", "JP"},     {"en_US", "US"},     {"zh_CN.GB2312", "CN"},   {"de_DE@euro", "DE"},
        {"en_gb.utf8", "GB"},      {"C", std::nullopt}, {"POSIX", std::nullopt},  {"C.UTF-8", std::nullopt},
        {"en", std::nullopt},      {"", std::nullopt},  {"es_419", std::nullopt}, {"en_", std::nullopt},
        {"xx_ABCD", std::nullopt},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Sdk::CountryFromLocale(c.locale), c.country);
    }
}

/// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied before the change, since the pointer from getenv may not outlive
        // it. A null value removes the variable.
        saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // Goes backwards because a variable can be set more than once. LC_ALL is saved three times
        // in the test below, and only the first entry holds the value from before the test; going
        // forwards would end on the empty one.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(LocaleCountry, LcAllOverridesLangAndAnEmptyLcAllIsSkipped) {
    ScopedEnvironment environment;
    environment.Set("LANG", "ja_JP.UTF-8");
    environment.Set("LC_ALL", "fr_FR.UTF-8");
    EXPECT_EQ(Sdk::SystemLocaleCountry(), "FR");
    environment.Set("LC_ALL", "");
    EXPECT_EQ(Sdk::SystemLocaleCountry(), "JP");
    environment.Set("LC_ALL", nullptr);
    environment.Set("LANG", "C.UTF-8");
    EXPECT_EQ(Sdk::SystemLocaleCountry(), std::nullopt);
}

} // namespace
