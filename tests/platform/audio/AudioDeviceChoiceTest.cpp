/*
 * Checks which sound device a runtime gets for a given choice, and how audio settings are read and
 * reset through the runtime. A test installs a device into a fresh runtime and looks at the
 * returned pointer, the system registered there and the log. What the automatic choice yields
 * depends on the machine, so its checks branch on whether the device is silent. A runtime keeps
 * the first device it was given.
 */
#include "platform/audio/AudioDeviceChoice.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/LoopbackAudioDevice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/TestRuntime.h"

namespace {

TEST(AudioDeviceChoice, ParsesTheCommandLineSpelling) {
    struct Case {
        const char* text;
        std::optional<Engine::AudioDeviceChoice> expected;
    };
    for (const Case& c : {Case{"auto", Engine::AudioDeviceChoice::Automatic},
                          Case{"output", Engine::AudioDeviceChoice::Output},
                          Case{"loopback", Engine::AudioDeviceChoice::Loopback},
                          Case{"none", Engine::AudioDeviceChoice::None}, Case{"Auto", std::nullopt},
                          Case{"", std::nullopt}, Case{"null", std::nullopt}}) {
        // Spelling is exact and case counts: "Auto" and the empty text give no value. Known words
        // must also survive the way back through the name function.
        EXPECT_EQ(Engine::ParseAudioDeviceChoice(c.text), c.expected) << c.text;
        if (c.expected) {
            EXPECT_EQ(Engine::AudioDeviceChoiceName(*c.expected), c.text);
        }
    }
}

TEST(AudioDeviceChoice, AutomaticNeverPrintsAndSaysOnceWhenSoundIsSilent) {
    Testing::TestRuntime rt;
    ::testing::internal::CaptureStderr();
    Engine::AudioDevice* device =
        Engine::InstallAudioDevice(rt.Runtime(), Engine::AudioDeviceChoice::Automatic);
    rt.StepFrames(3);
    // Capture ends before the first check, so a failing assertion cannot leave it switched on for
    // later tests.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(rt->GetSystem<Engine::AudioDevice>(), device);
    const int silentNotes = rt.CountLines(Engine::LogType::Warning, "sound is silent");
    if (device->Silent()) {
        EXPECT_EQ(device->Kind(), "loopback");
        EXPECT_EQ(silentNotes, 1);
    } else {
        EXPECT_EQ(silentNotes, 0);
    }
    // The rule runs one way: without an output the device must be silent, but an output that is
    // available may still fail to open, so silence is allowed then.
    if (!Engine::SoundOutputAvailable()) {
        EXPECT_TRUE(device->Silent()) << "no sound card or server here, yet a real output was opened";
    }
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error), 0);
}

TEST(AudioDeviceChoice, LoopbackAndNoneAreWhatTheySay) {
    Testing::TestRuntime withLoopback;
    Engine::AudioDevice* device =
        Engine::InstallAudioDevice(withLoopback.Runtime(), Engine::AudioDeviceChoice::Loopback);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<Engine::LoopbackAudioDevice*>(device), nullptr);
    // Loopback is silent too, but here it was asked for, so no warning is due.
    EXPECT_EQ(withLoopback.CountLines(Engine::LogType::Warning), 0);

    Testing::TestRuntime withNone;
    EXPECT_EQ(Engine::InstallAudioDevice(withNone.Runtime(), Engine::AudioDeviceChoice::None), nullptr);
    EXPECT_EQ(withNone->GetSystem<Engine::AudioDevice>(), nullptr);
}

TEST(AudioDeviceChoice, ASecondDeviceIsRefused) {
    Testing::TestRuntime rt;
    Engine::AudioDevice* first =
        Engine::InstallAudioDevice(rt.Runtime(), Engine::AudioDeviceChoice::Loopback);
    Engine::AudioDevice* second =
        Engine::InstallAudioDevice(rt.Runtime(), Engine::AudioDeviceChoice::Automatic);
    // The second call hands back the device already there, although another choice was asked for,
    // and logs one error that names its kind.
    EXPECT_EQ(second, first);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error, "already has the loopback device"), 1);
}

TEST(AudioSettings, ResetWithTheCurrentConfigurationRecoversTheOutput) {
    Testing::TestRuntime rt;
    Engine::InstallAudioDevice(rt.Runtime(), Engine::AudioDeviceChoice::Loopback, {.sampleRate = 44100});
    const Engine::AudioConfiguration current = Engine::AudioSettings::GetConfiguration(rt.Runtime());
    EXPECT_EQ(current.sampleRate, 44100);
    EXPECT_TRUE(Engine::AudioSettings::Reset(rt.Runtime(), current));
    EXPECT_EQ(Engine::AudioSettings::GetConfiguration(rt.Runtime()), current);
}

TEST(AudioSettings, WithoutADeviceThereIsNothingToResetButBadValuesStillFail) {
    Testing::TestRuntime rt;
    // With no device, the configuration read is a default-made one and a reset to defaults
    // succeeds. The rate is checked all the same: 0 Hz is refused with an error.
    EXPECT_EQ(Engine::AudioSettings::GetConfiguration(rt.Runtime()), Engine::AudioConfiguration{});
    EXPECT_TRUE(Engine::AudioSettings::Reset(rt.Runtime(), {}));
    auto refused = Engine::AudioSettings::Reset(rt.Runtime(), {.sampleRate = 0});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.ErrorMessage().find("0 Hz"), std::string::npos);
}

} // namespace
