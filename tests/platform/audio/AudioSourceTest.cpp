/*
 * Checks the position, playing state and settings a sound source reports to game code, once with
 * no device and once on the loopback device. A small component on the same object records the
 * source during its updates, and the tests compare the records with positions worked out from
 * frame time and pitch. An update runs before that step's sound is mixed, so record i shows the
 * position after i whole steps. Direct calls between steps see the latest state.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioDeviceChoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

// 1/64 s is exact in binary and 750 frames at 48 kHz, so the expected positions are exact numbers.
constexpr double kFrame = 1.0 / 64.0;
// 48000 / 64 = 750; a change to the rate or to kFrame must change this too.
constexpr std::int64_t kFramesPerStep = 750;

// The level is constant because these tests look at positions and not at sound. With the rate
// fixed at 48 kHz, pitch 1 moves one clip frame per mixed frame.
std::shared_ptr<const Engine::AudioClip> Clip(std::int64_t frames, int channels = 1) {
    std::vector<float> samples(static_cast<std::size_t>(frames * channels), 0.25f);
    return std::move(Engine::AudioClip::FromSamples("clip", channels, 48000, std::move(samples)).Value());
}

/// What game code sees of a source in its Update: the sound manager reads sources there.
class Probe : public Engine::Component {
public:
    void Update() override {
        playing.push_back(source->IsPlaying());
        samples.push_back(source->TimeSamples());
    }
    // Must be set before the first step, as Update reads it without a check.
    Engine::AudioSource* source = nullptr;
    std::vector<bool> playing;
    std::vector<std::int64_t> samples;
};

/// Every case runs without a device (the source keeps its own time) and on the loopback device
/// (OpenAL mixes and reports): both must tell game code the same.
class AudioSourceTest : public ::testing::TestWithParam<Engine::AudioDeviceChoice> {
protected:
    AudioSourceTest() {
        // The device goes in before the source is added: a source made earlier keeps its own time,
        // and the loopback runs would then not test the device.
        device = Engine::InstallAudioDevice(rt.Runtime(), GetParam());
        auto& object = rt.Create("Speaker");
        source = &object.AddComponent<Engine::AudioSource>();
        probe = &object.AddComponent<Probe>();
        probe->source = source;
    }

    void Steps(int count) { rt.StepFrames(count, kFrame); }

    Testing::TestRuntime rt;
    Engine::AudioDevice* device = nullptr;
    Engine::AudioSource* source = nullptr;
    Probe* probe = nullptr;
};

struct PlaybackCase {
    const char* label;
    std::int64_t clipFrames;
    float pitch;
    bool loop;
    int steps;
};

class AudioSourcePlayback : public AudioSourceTest {};

TEST_P(AudioSourcePlayback, PositionFollowsTheMixedTime) {
    for (const PlaybackCase& c :
         {PlaybackCase{"plain", 20000, 1.f, false, 32}, PlaybackCase{"fast", 20000, 2.f, false, 20},
          PlaybackCase{"slow", 3000, 0.5f, false, 12}, PlaybackCase{"loop", 2000, 1.f, true, 12},
          PlaybackCase{"fastLoop", 2000, 1.5f, true, 12}}) {
        SCOPED_TRACE(c.label);
        // The records restart so that index i is step i of this case.
        probe->playing.clear();
        probe->samples.clear();
        source->SetClip(Clip(c.clipFrames));
        source->SetPitch(c.pitch);
        source->SetLoop(c.loop);
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_EQ(source->TimeSamples(), 0);
        Steps(c.steps);
        bool ended = false;
        for (int i = 0; i < c.steps; ++i) {
            // At pitch 2 the position after 14 steps is 14 * 750 * 2 = 21000, past the 20000
            // frames, so the clip counts as ended from step 14 on and reads 0. A looping clip
            // wraps: pitch 1.5 after 3 steps is 3375, which reads as 1375 in 2000 frames.
            const auto position = static_cast<std::int64_t>(static_cast<double>(i * kFramesPerStep) *
                                                            static_cast<double>(c.pitch));
            ended = ended || (!c.loop && position >= c.clipFrames);
            ASSERT_EQ(probe->playing[static_cast<std::size_t>(i)], !ended) << "step " << i;
            const std::int64_t expected = ended ? 0 : c.loop ? position % c.clipFrames : position;
            ASSERT_EQ(probe->samples[static_cast<std::size_t>(i)], expected) << "step " << i;
        }
        source->Stop();
    }
}

TEST_P(AudioSourcePlayback, StopRewindsAndPlayRestarts) {
    source->SetClip(Clip(48000));
    source->Play();
    Steps(4);
    EXPECT_EQ(probe->samples.back(), 3 * kFramesPerStep);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->TimeSamples(), 0);
    Steps(2);
    EXPECT_FALSE(probe->playing.back());
    source->Play();
    Steps(3);
    EXPECT_TRUE(probe->playing.back());
    EXPECT_EQ(probe->samples.back(), 2 * kFramesPerStep);
    // Read directly after the third step, the source is one step further than the last record:
    // 2250 frames against 1500.
    EXPECT_FLOAT_EQ(source->Time(), static_cast<float>(3 * kFramesPerStep) / 48000.f);
}

TEST_P(AudioSourcePlayback, PitchChangeKeepsThePositionReached) {
    source->SetClip(Clip(48000));
    source->Play();
    Steps(3); // 1500 frames mixed by the start of the fourth step
    source->SetPitch(2.f);
    Steps(3);
    // The sixth update sees three steps at pitch 1 and two at pitch 2: 2250 + 3000 = 5250 frames.
    // A position worked out anew from the whole time and the current pitch would give 7500.
    EXPECT_EQ(probe->samples.back(), 3 * kFramesPerStep + 2 * 2 * kFramesPerStep);
}

TEST_P(AudioSourcePlayback, NewClipStopsTheSource) {
    source->SetClip(Clip(48000));
    source->Play();
    Steps(2);
    source->SetClip(Clip(48000));
    EXPECT_FALSE(source->IsPlaying());
    Steps(2);
    EXPECT_FALSE(probe->playing.back());
}

TEST_P(AudioSourcePlayback, DisablingStops) {
    source->SetClip(Clip(48000));
    source->Play();
    Steps(2);
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    // Enabling again must not resume what disabling stopped.
    source->SetEnabled(true);
    Steps(2);
    EXPECT_FALSE(probe->playing.back());
}

TEST_P(AudioSourcePlayback, RefusedPlaysAreReported) {
    source->Play(); // no clip
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(rt.CountLines(Engine::LogType::Warning, "without a clip"), 1);

    source->SetClip(Clip(4800));
    // A clip is set by now, so the inactive object is the one reason left to refuse.
    source->SceneObject().SetActive(false);
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(rt.CountLines(Engine::LogType::Warning, "inactive or disabled"), 1);
}

TEST_P(AudioSourcePlayback, SettingsAreCheckedAndClamped) {
    struct Case {
        float volume;
        float expectedVolume;
        float pitch;
        float expectedPitch;
        int warnings;
    };
    int warnings = 0;
    for (const Case& c :
         {Case{0.5f, 0.5f, 1.5f, 1.5f, 0}, Case{2.f, 1.f, 20.f, Engine::AudioSource::kMaxPitch, 1},
          Case{-1.f, 0.f, 0.f, Engine::AudioSource::kMinPitch, 1},
          Case{std::nanf(""), 0.f, std::nanf(""), Engine::AudioSource::kMinPitch, 2}}) {
        source->SetVolume(c.volume);
        source->SetPitch(c.pitch);
        EXPECT_EQ(source->Volume(), c.expectedVolume);
        EXPECT_EQ(source->Pitch(), c.expectedPitch);
        // Log lines add up over the cases, so the totals are 0, 1, 2 and 4. Volume and pitch both
        // out of range cost one warning together; NaN in both costs two and lands on the lower
        // limits.
        warnings += c.warnings;
        EXPECT_EQ(rt.CountLines(Engine::LogType::Warning), warnings);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioSourcePlayback,
                         ::testing::Values(Engine::AudioDeviceChoice::None,
                                           Engine::AudioDeviceChoice::Loopback),
                         [](const auto& testInfo) {
                             return std::string(Engine::AudioDeviceChoiceName(testInfo.param));
                         });

} // namespace
