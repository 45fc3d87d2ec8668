/*
 * Checks how a locale string is mapped to a language and how one language is chosen from several
 * candidate strings. A table drives the mapping, one row per locale. The selection tests pass the
 * preferred locales and the variables' values as arguments instead of setting the environment, and
 * read back through an optional out-parameter which string decided.
 */
#include "platform/core/Application.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Engine::Application;
using Engine::SystemLanguage;

struct LocaleCase {
    const char* locale;
    // Empty when the locale names no language at all, as "C" does; a real language without an
    // enumerator of its own gives Other, as "de_DE@euro" does.
    std::optional<SystemLanguage> language;
};

class LanguageOfLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageOfLocale, NamesTheLanguageTheLocaleIsIn) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(Application::LanguageOfLocale(c.locale), c.language) << c.locale;
}

// The rows fix these rules: letter case and the choice of "-" or "_" don't matter, and an encoding
// after the dot is ignored. For Chinese a script tag outranks the region, so "zh-Hans-HK" is
// simplified while "zh_HK" is traditional, and a bare "zh" stays the undivided Chinese.
INSTANTIATE_TEST_SUITE_P(Locales, LanguageOfLocale,
                         ::testing::Values(LocaleCase{"ja", SystemLanguage::Japanese},
                                           LocaleCase{"ja_JP.UTF-8", SystemLanguage::Japanese},
                                           LocaleCase{"JA-jp", SystemLanguage::Japanese},
                                           LocaleCase{"en_US.UTF-8", SystemLanguage::English},
                                           LocaleCase{"zh_CN", SystemLanguage::ChineseSimplified},
                                           LocaleCase{"zh-Hans-HK", SystemLanguage::ChineseSimplified},
                                           LocaleCase{"zh_SG.GB2312", SystemLanguage::ChineseSimplified},
                                           LocaleCase{"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
                                           LocaleCase{"zh_HK", SystemLanguage::ChineseTraditional},
                                           LocaleCase{"zh-Hant", SystemLanguage::ChineseTraditional},
                                           LocaleCase{"zh", SystemLanguage::Chinese},
                                           LocaleCase{"ko_KR", SystemLanguage::Korean},
                                           LocaleCase{"de_DE@euro", SystemLanguage::Other},
                                           // "ja" inside another language's region names no Japanese.
                                           LocaleCase{"en_JA", SystemLanguage::English},
                                           LocaleCase{"C", std::nullopt}, LocaleCase{"C.UTF-8", std::nullopt},
                                           LocaleCase{"POSIX", std::nullopt}, LocaleCase{"", std::nullopt}));

TEST(DetectSystemLanguage, ThePreferredLocalesComeFirstThenTheVariablesInTheirOrder) {
    std::string source;
    EXPECT_EQ(
        Application::DetectSystemLanguage({"ja_JP", "en"}, "en_US.UTF-8", nullptr, "en_US.UTF-8", &source),
        SystemLanguage::Japanese);
    EXPECT_EQ(source, "ja_JP");
    // A preferred locale that names no language is passed over.
    EXPECT_EQ(Application::DetectSystemLanguage({"C", "zh_CN"}, nullptr, nullptr, nullptr, &source),
              SystemLanguage::ChineseSimplified);
    // The source is the entry that decided, not the first one tried: "C" was skipped.
    EXPECT_EQ(source, "zh_CN");
    // Without preferred locales: LC_ALL over LC_MESSAGES over LANG, as the C library reads them.
    EXPECT_EQ(Application::DetectSystemLanguage({}, "ja_JP.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8"),
              SystemLanguage::Japanese);
    // An empty LC_ALL counts as unset and lets LC_MESSAGES decide, unlike "C", which ends the
    // search.
    EXPECT_EQ(Application::DetectSystemLanguage({}, "", "zh_CN.UTF-8", "ja_JP.UTF-8"),
              SystemLanguage::ChineseSimplified);
    EXPECT_EQ(Application::DetectSystemLanguage({}, nullptr, nullptr, "ja_JP.UTF-8", &source),
              SystemLanguage::Japanese);
    EXPECT_EQ(source, "ja_JP.UTF-8");
}

TEST(DetectSystemLanguage, EnglishWhenNothingNamesALanguage) {
    // Filled beforehand so that the check for empty below proves the call clears the string when
    // no locale decided.
    std::string source = "stale";
    EXPECT_EQ(Application::DetectSystemLanguage({}, nullptr, nullptr, nullptr, &source),
              SystemLanguage::English);
    EXPECT_TRUE(source.empty());
    // LC_ALL=C overrides a Japanese LANG: the C locale speaks no language, so English.
    EXPECT_EQ(Application::DetectSystemLanguage({}, "C", nullptr, "ja_JP.UTF-8"), SystemLanguage::English);
}

} // namespace
