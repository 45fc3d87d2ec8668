/*
 * Runs the save command inside the test process and checks its exit status and what it prints. One
 * test fills a settings store in a temporary folder and reads it back through the command; the
 * other needs no data and covers the help text and rejected options.
 */
#include "app/SaveCommand.h"

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDirectory.h"

namespace {

TEST(SaveCommand, AStoredRecordIsShownWithoutTheControlBytesItHolds) {
    Testing::TempDirectory data;
    {
        Engine::Log log;
        // The store and its log live in this inner scope, so they are gone before the command
        // opens the same file.
        Engine::SettingsStore store = Engine::SettingsStore::Open(data / "settings.sqlite", log);
        store.SetInt("levelIndex", 4);
        // Not JSON, so it is shown as stored; and JSON whose text holds an escape.
        store.SetString("Quelt.HyperCasual.SystemService.SaveData", "broken \x1b[2J\x07 record");
        // The stored text holds the six characters of a JSON escape and no raw escape byte.
        // Parsing the record would turn them into that byte, so the output has to be escaped after
        // parsing too.
        store.SetString("Quelt.HyperCasual.CpiTestKit.SaveData", "{\"note\":\"\\u001b[31mred\"}");
        ASSERT_TRUE(store.Save());
    }
    testing::internal::CaptureStdout();
    const int status = App::RunSaveCommand({"--data-dir", data.String()});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_NE(printed.find("levelIndex: 4\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("broken \\u001b[2J\\u0007 record"), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x07'), std::string::npos) << printed;
}

TEST(SaveCommand, HelpAndBadOptions) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(App::RunSaveCommand({"--help"}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--data-dir DIR"), std::string::npos);
    // One capture spans both calls, so both messages are searched in the same text. Help goes to
    // stdout with status 0, bad options to stderr with status 2.
    testing::internal::CaptureStderr();
    EXPECT_EQ(App::RunSaveCommand({"--data-dir"}), 2);
    EXPECT_EQ(App::RunSaveCommand({"--level", "3"}), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("--data-dir needs a value"), std::string::npos) << said;
    EXPECT_NE(said.find("unknown option --level (try mosquito save --help)"), std::string::npos) << said;
}

} // namespace
