/*
 * Checks that a runtime whose log file cannot be opened still delivers its messages, by capturing
 * stderr around the runtime's whole life.
 */
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDirectory.h"

namespace {

TEST(RuntimeLogFile, LogThatCannotOpenItsFileWritesToStderrInstead) {
    Testing::TempDirectory folder;
    Engine::RuntimeSettings settings;
    settings.logFile = folder / "no-such-folder/mosquito.log"; // a missing folder fails even for root
    testing::internal::CaptureStderr();
    {
        // Destroyed before the capture is read, so output written during shutdown is included too.
        Engine::Runtime runtime(settings);
        runtime.Log().Error("the save failed");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no-such-folder/mosquito.log"), std::string::npos) << said;
    EXPECT_NE(said.find("the save failed"), std::string::npos) << said;
}

} // namespace
