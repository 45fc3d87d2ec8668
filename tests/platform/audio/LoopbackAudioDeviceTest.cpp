/*
 * Checks the device that mixes into memory instead of a sound card: how many frames it mixes, at
 * what level, and what becomes of sources and clip copies over time. Tests give a source a sine of
 * known height, step the runtime so that the device mixes that step's share, then measure the peak
 * of the mix. The device must be in the runtime before a source is made, or the source keeps its
 * own time and does not reach the mix. Mixes are interleaved stereo floats, whether the clip is
 * mono or stereo.
 */
#include "platform/audio/LoopbackAudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

/// A constant-pitch sine, different per channel so that a swap shows: left at `amplitude`, right at
/// half of it for stereo.
std::shared_ptr<const Engine::AudioClip> Sine(int channels, bool asInt16, double seconds, float amplitude,
                                              int frequency = 48000) {
    const auto frames = static_cast<std::size_t>(seconds * frequency);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // 375 Hz at 48 kHz is a period of exactly 128 frames, so frame 32 falls on the crest and
        // the peak is the amplitude itself, with no error from crests between samples.
        const float value =
            static_cast<float>(std::sin(2.0 * std::numbers::pi * 375.0 * static_cast<double>(i) / frequency));
        for (int c = 0; c < channels; ++c) {
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                value * amplitude * (c == 0 ? 1.f : 0.5f);
        }
    }
    if (!asInt16) {
        return std::move(
            Engine::AudioClip::FromSamples("sine", channels, frequency, std::move(samples)).Value());
    }
    // Scaling by 32767 keeps a full-scale 1.0 inside the 16-bit range; 32768 would not fit.
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(),
                   [](float s) { return static_cast<std::int16_t>(std::lround(s * 32767.f)); });
    return std::move(Engine::AudioClip::FromSamples("sine", channels, frequency, std::move(pcm)).Value());
}

/// Peak of one output channel over interleaved stereo frames, skipping the first `skip` frames
/// (OpenAL ramps a new source's gain in over a few samples).
float Peak(const std::vector<float>& mix, int channel, std::size_t skip = 256) {
    float peak = 0.f;
    // The bound asks for a whole stereo pair, so an empty or fully skipped mix gives a peak of 0.
    for (std::size_t i = skip; 2 * i + 1 < mix.size(); ++i) {
        peak = std::max(peak, std::fabs(mix[2 * i + static_cast<std::size_t>(channel)]));
    }
    return peak;
}

class LoopbackAudioDeviceTest : public ::testing::Test {
protected:
    LoopbackAudioDeviceTest() {
        auto opened = Engine::LoopbackAudioDevice::Open(rt.Runtime());
        EXPECT_TRUE(opened) << opened.ErrorMessage();
        device = &rt->AddSystem<Engine::LoopbackAudioDevice>(std::move(opened.Value()));
        source = &rt.Create("Speaker").AddComponent<Engine::AudioSource>();
    }

    Testing::TestRuntime rt;
    Engine::LoopbackAudioDevice* device = nullptr;
    Engine::AudioSource* source = nullptr;
};

TEST_F(LoopbackAudioDeviceTest, MixesExactlyTheFramesTheTimeCovers) {
    // Frame times that do not divide the rate: the fraction left over is carried, never lost.
    const std::vector<double> frameTimes = {1.0 / 60.0, 1.0 / 30.0, 0.0123, 0.0, 1.0 / 7.0, 0.25, 1e-5};
    double time = 0.0;
    std::int64_t total = 0;
    for (int round = 0; round < 50; ++round) {
        for (double frameTime : frameTimes) {
            rt.Step(frameTime);
            time += frameTime;
            // Worked out from the total time, so that lost fractions would show. In the first
            // round the last step, 1e-5 s, is just 0.48 frames, yet it takes the total from
            // 21847.54 to 21848.02 and one frame is mixed.
            const auto expected = static_cast<std::int64_t>(std::floor(time * 48000.0));
            ASSERT_EQ(device->MixedFrames(), expected) << "after " << time << " s";
            // Two floats per frame, for the new frames alone; the step of 0 s must leave an empty
            // mix.
            ASSERT_EQ(static_cast<std::int64_t>(device->LastMix().size()), 2 * (expected - total));
            total = expected;
        }
    }
}

struct LevelCase {
    const char* label;
    int channels;
    bool asInt16;
    float amplitude;
    float volume;
};

// Takes the parameter interface and not TestWithParam, because the fixture already derives from
// Test and a second Test base would be ambiguous.
class LoopbackLevel : public LoopbackAudioDeviceTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoopbackLevel, SourcePlaysAtItsLevelStraightToTheSpeakers) {
    const LevelCase& c = GetParam();
    source->SetClip(Sine(c.channels, c.asInt16, 1.0, c.amplitude));
    source->SetVolume(c.volume);
    source->Play();
    // Capture starts before the first step so that it holds all ten: 10 * 750 = 7500 frames.
    device->StartCapture();
    rt.StepFrames(10, 1.0 / 64.0);
    const std::vector<float> mix = device->TakeCapture();
    ASSERT_EQ(mix.size(), 2u * 7500u);
    // MonoInt16Quarter gives 0.8 * 0.25 = 0.2 on both sides. StereoInt16Half gives 0.5 left and
    // 0.25 right, as the sine is made with its right channel at half height.
    const float left = c.amplitude * c.volume;
    // A mono clip goes to both speakers at its own level; a stereo clip's channels keep their sides.
    const float right = c.channels == 1 ? left : left * 0.5f;
    EXPECT_NEAR(Peak(mix, 0), left, 2e-3f);
    EXPECT_NEAR(Peak(mix, 1), right, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopbackLevel,
                         ::testing::Values(LevelCase{"MonoFloatFull", 1, false, 1.f, 1.f},
                                           LevelCase{"MonoFloatHalf", 1, false, 1.f, 0.5f},
                                           LevelCase{"MonoInt16Quarter", 1, true, 0.8f, 0.25f},
                                           LevelCase{"StereoFloat", 2, false, 0.9f, 1.f},
                                           LevelCase{"StereoInt16Half", 2, true, 1.f, 0.5f}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(LoopbackAudioDeviceTest, StoppedAndFinishedSourcesAreSilent) {
    source->SetClip(Sine(1, false, 0.05, 1.f)); // 2400 frames: over within the second frame
    source->Play();
    rt.StepFrames(2, 1.0 / 64.0);
    // Nothing is skipped: this is the second step's mix, and the gain ramp of a new source lies in
    // the first.
    EXPECT_GT(Peak(std::vector<float>(device->LastMix().begin(), device->LastMix().end()), 0, 0), 0.5f);
    rt.StepFrames(2, 1.0 / 64.0); // ends inside the fourth frame's mix
    // Three steps cover 2250 of the 2400 frames and the fourth plays the last 150. That mix still
    // holds the clip's tail, so silence is measured one step later.
    EXPECT_FALSE(source->IsPlaying());
    rt.Step(1.0 / 64.0);
    EXPECT_EQ(device->PlayingSourceCount(), 0u);
    const std::vector<float> after(device->LastMix().begin(), device->LastMix().end());
    EXPECT_EQ(Peak(after, 0, 0), 0.f);

    // A finished source can be played again. Looping makes sure that the silence measured at the
    // end comes from Stop and not from the clip running out.
    source->SetLoop(true);
    source->Play();
    rt.StepFrames(2, 1.0 / 64.0);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    rt.Step(1.0 / 64.0);
    const std::vector<float> stopped(device->LastMix().begin(), device->LastMix().end());
    EXPECT_EQ(Peak(stopped, 0, 0), 0.f);
}

TEST_F(LoopbackAudioDeviceTest, ClipCopiesGoWithTheirClips) {
    source->SetClip(Sine(1, false, 0.5, 1.f));
    source->Play();
    rt.Step(1.0 / 64.0);
    EXPECT_EQ(device->BufferCount(), 1u);
    source->SetClip(Sine(2, true, 0.5, 1.f)); // the first clip's last holder lets go
    source->Play();
    // 70 steps are a little over a second. The count comes to 1 and not 0 because the source still
    // holds the second clip.
    rt.StepFrames(70, 1.0 / 64.0); // the device looks for unused copies now and then
    EXPECT_EQ(device->BufferCount(), 1u);
}

TEST_F(LoopbackAudioDeviceTest, ResetKeepsSourcesPlayingAndChangesTheRate) {
    source->SetClip(Sine(1, false, 2.0, 1.f));
    source->Play();
    rt.StepFrames(4, 1.0 / 64.0);
    ASSERT_TRUE(device->Reset({.sampleRate = 32000}));
    EXPECT_EQ(device->Configuration().sampleRate, 32000);
    rt.StepFrames(4, 1.0 / 64.0);
    // At 32000 Hz a step of 1/64 s is 500 frames. The count starts again at a reset; carried on,
    // it would be 3000 + 2000.
    EXPECT_EQ(device->MixedFrames(), 4 * 500);
    EXPECT_TRUE(source->IsPlaying());
    // The clip is at 48 kHz and the mix now at 32 kHz, where a period is about 85.3 frames, so
    // crests can fall between mixed frames. The tolerance is wider for that.
    EXPECT_NEAR(Peak(std::vector<float>(device->LastMix().begin(), device->LastMix().end()), 0, 0), 1.f,
                2e-2f);

    auto refused = device->Reset({.sampleRate = 1000});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.ErrorMessage().find("1000 Hz"), std::string::npos);
    EXPECT_EQ(device->Configuration().sampleRate, 32000);
}

TEST(LoopbackAudioDevice, RefusesARateOutOfRange) {
    Testing::TestRuntime rt;
    auto opened = Engine::LoopbackAudioDevice::Open(rt.Runtime(), {.sampleRate = 4000});
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.ErrorMessage().find("4000 Hz"), std::string::npos);
}

TEST(LoopbackAudioDevice, DevicesOfTwoRuntimesMixOnlyTheirOwnSources) {
    Testing::TestRuntime first;
    Testing::TestRuntime second;
    auto& firstDevice = first->AddSystem<Engine::LoopbackAudioDevice>(
        std::move(Engine::LoopbackAudioDevice::Open(first.Runtime()).Value()));
    auto& secondDevice = second->AddSystem<Engine::LoopbackAudioDevice>(
        std::move(Engine::LoopbackAudioDevice::Open(second.Runtime()).Value()));
    auto& loud = first.Create("Loud").AddComponent<Engine::AudioSource>();
    auto& quiet = second.Create("Quiet").AddComponent<Engine::AudioSource>();
    loud.SetClip(Sine(1, false, 1.0, 1.f));
    quiet.SetClip(Sine(1, false, 1.0, 1.f));
    quiet.SetVolume(0.25f);
    loud.Play();
    quiet.Play();
    // The steps of the two runtimes are interleaved, so the devices take turns at mixing. Were a
    // source to reach the wrong device, the peaks would no longer be 1 and 0.25.
    first.Step(1.0 / 64.0);
    second.Step(1.0 / 64.0);
    first.Step(1.0 / 64.0);
    second.Step(1.0 / 64.0);
    auto copy = [](const Engine::LoopbackAudioDevice& d) {
        return std::vector<float>(d.LastMix().begin(), d.LastMix().end());
    };
    EXPECT_NEAR(Peak(copy(firstDevice), 0, 0), 1.f, 2e-3f);
    EXPECT_NEAR(Peak(copy(secondDevice), 0, 0), 0.25f, 2e-3f);
}

TEST(LoopbackAudioDevice, SourceMadeBeforeTheDeviceKeepsItsOwnTime) {
    Testing::TestRuntime rt;
    // Opening and adding are separate steps, which leaves room to make a source while the device
    // is open but not yet in the runtime.
    auto opened = Engine::LoopbackAudioDevice::Open(rt.Runtime());
    ASSERT_TRUE(opened);
    auto& source = rt.Create("Speaker").AddComponent<Engine::AudioSource>();
    // The source woke before the device was in the runtime: it keeps its own time.
    auto& device = rt->AddSystem<Engine::LoopbackAudioDevice>(std::move(opened.Value()));
    source.SetClip(Sine(1, false, 1.0, 1.f));
    source.Play();
    rt.StepFrames(3, 1.0 / 64.0);
    EXPECT_TRUE(source.IsPlaying());
    // Three steps of 750 frames come from the source's own clock, while the device reports no
    // source playing.
    EXPECT_EQ(source.TimeSamples(), 3 * 750);
    EXPECT_EQ(device.PlayingSourceCount(), 0u);
}

} // namespace
