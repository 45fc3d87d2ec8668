// The game takes its language from the system it runs on: a run under a Japanese or Chinese locale
// says so in its log, and one under the C locale speaks English.

#include "app/GameHost.h"
#include "app/Options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/ReadFileBytes.h"
#include "support/TempDirectory.h"

namespace {

struct LocaleRun {
    const char* name;
    const char* lang;
    const char* language;
};

class SystemLanguageRun : public ::testing::TestWithParam<LocaleRun> {
protected:
    // Each test case runs in a process of its own, so the environment it sets stays its own.
    void SetUp() override {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
            unsetenv(variable);
        }
        setenv("LANG", GetParam().lang, 1);
    }
};

TEST_P(SystemLanguageRun, TheRunSpeaksTheLanguageOfTheSystemsLocale) {
    Testing::TempDirectory data;
    App::Options options;
    options.headless = true;
    options.dataDirectory = data.String();
    options.frames = 5;
    ASSERT_EQ(App::RunGame(options), 0);
    const auto bytes = Testing::ReadFileBytes(data / "mosquito.log");
    ASSERT_TRUE(bytes) << "no log file";
    const std::string log(bytes->begin(), bytes->end());
    EXPECT_NE(log.find(std::string("System language: ") + GetParam().language), std::string::npos)
        << "LANG=" << GetParam().lang << "\n"
        << log.substr(0, 600);
}

INSTANTIATE_TEST_SUITE_P(Locales, SystemLanguageRun,
                         ::testing::Values(LocaleRun{"Japanese", "ja_JP.UTF-8", "Japanese"},
                                           LocaleRun{"Chinese", "zh_CN.UTF-8", "ChineseSimplified"},
                                           LocaleRun{"Taiwan", "zh_TW.UTF-8", "ChineseTraditional"},
                                           LocaleRun{"C", "C", "English"}),
                         [](const ::testing::TestParamInfo<LocaleRun>& named) {
                             return std::string(named.param.name);
                         });

} // namespace
