/*
 * Plays a real sound file through the manager and measures the mix that comes out. The fixture
 * writes a full-scale tone before any load and installs the loopback device; a test then preloads
 * the clip, steps frames until it has arrived, starts playback and captures frames. Since time
 * moves with the steps, each measurement also advances the playback and its fades.
 */
#include "platform/audio/AudioDeviceChoice.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/LoopbackAudioDevice.h"
#include "sound/SoundManager.h"
#include "sound/SoundScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Quelt::SoundManager;

// A binary fraction, so 32 steps add up to exactly 0.5 s and a fade ends on a whole step.
constexpr double kFrame = 1.0 / 64.0;

Engine::RuntimeSettings WithResources(std::string folder) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = std::move(folder);
    return settings;
}

/// The whole path a game sound takes: a sound file in the resource folder, the clip cache's
/// asynchronous load and decode, the manager's channels, OpenAL's loopback mix.
class SoundManagerLoopbackTest : public ::testing::Test {
protected:
    SoundManagerLoopbackTest() {
        std::filesystem::create_directories(folder.Path() / "Sounds");
        // A full-scale sine: the mix's peak is then the channel's linear gain.
        const auto tone = SoundTesting::Tone("Tone", 2.0, 1.f);
        // EXPECT because a fatal assertion returns from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(Engine::AudioFileWriter::Write(folder / "Sounds/Tone.wav", *tone,
                                                   Engine::AudioFileFormat::WavFloat));
        device = dynamic_cast<Engine::LoopbackAudioDevice*>(
            Engine::InstallAudioDevice(rt.Runtime(), Engine::AudioDeviceChoice::Loopback));
        EXPECT_NE(device, nullptr);
    }

    SoundManager& Manager() {
        return SoundTesting::AddSoundManager(rt.Runtime(),
                                             [](SoundManager& m) { m.assetRootPath = "Sounds"; });
    }

    /// Steps frames until the clip has arrived from the loader's worker.
    void WaitForLoad(SoundManager& manager, const std::string& name) {
        // The load runs on a real thread, so the limit is wall-clock time, while the steps let the
        // manager pick up the result.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (manager.IsClipLoading(name) && std::chrono::steady_clock::now() < deadline) {
            rt.Step(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_FALSE(manager.IsClipLoading(name));
    }

    /// Peak of both speakers over the next `frames` frames (after OpenAL's first few ramp samples).
    std::pair<float, float> Peaks(int frames) {
        device->StartCapture();
        rt.StepFrames(frames, kFrame);
        const std::vector<float> mix = device->TakeCapture();
        float left = 0.f;
        float right = 0.f;
        // The mix interleaves left and right, so frame i sits at 2 * i and 2 * i + 1. An empty or
        // short capture skips the loop and gives 0 for both.
        for (std::size_t i = 128; 2 * i + 1 < mix.size(); ++i) {
            left = std::max(left, std::fabs(mix[2 * i]));
            right = std::max(right, std::fabs(mix[2 * i + 1]));
        }
        return {left, right};
    }

    // The folder is declared first because the runtime's settings take its path, and so it also
    // outlives the runtime.
    Testing::TempDirectory folder;
    Testing::TestRuntime rt{WithResources(folder.String())};
    Engine::LoopbackAudioDevice* device = nullptr;
};

float Gain(float decibel) {
    // -20 dB gives 0.1 and -6 dB gives about 0.501.
    return std::pow(10.f, decibel / 20.f);
}

TEST_F(SoundManagerLoopbackTest, MusicIsMixedAtItsLevelAndGoesSilentAfterTheFade) {
    SoundManager& manager = Manager();
    manager.Preload("Tone", false);
    WaitForLoad(manager, "Tone");
    manager.PlayBgm("Tone", -6.f);
    ASSERT_TRUE(manager.BgmPlaying());

    const auto [left, right] = Peaks(16);
    EXPECT_NEAR(left, 0.5f, 0.005f) << "-6 dB is about half the amplitude";
    EXPECT_NEAR(right, Gain(-6.f), 0.002f);

    manager.StopBgm(0.5f);
    float previous = left;
    // Four windows of 8 steps cover the 32 steps of the 0.5 s fade exactly, so the music has ended
    // when the loop is over.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const float level = Peaks(8).first;
        EXPECT_LT(level, previous) << "the fade goes down in every eighth of a second";
        previous = level;
    }
    EXPECT_FALSE(manager.BgmPlaying());
    const auto [afterLeft, afterRight] = Peaks(8);
    EXPECT_EQ(afterLeft, 0.f);
    EXPECT_EQ(afterRight, 0.f);
}

TEST_F(SoundManagerLoopbackTest, EffectLevelAddsMasterCategoryAndRequest) {
    struct Case {
        float master;
        float category;
        float volume;
    };
    SoundManager& manager = Manager();
    manager.Preload("Tone", false);
    WaitForLoad(manager, "Tone");
    // Decibels add up: -3 - 3 - 14 is -20 dB, a gain of 0.1, the same as -20 dB from the master
    // volume alone.
    for (const Case& c :
         {Case{0.f, 0.f, 0.f}, Case{0.f, -6.f, -6.f}, Case{-3.f, -3.f, -14.f}, Case{-20.f, 0.f, 0.f}}) {
        SCOPED_TRACE(testing::Message() << c.master << " + " << c.category << " + " << c.volume);
        manager.SetMasterVolume(c.master);
        manager.SetSeVolume(c.category);
        manager.PlaySe("Tone", c.volume);
        rt.Step(kFrame);
        EXPECT_NEAR(Peaks(8).first, Gain(c.master + c.category + c.volume), 0.003f);
        manager.StopAllSe();
        rt.Step(kFrame);
    }
}

} // namespace
