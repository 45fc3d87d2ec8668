/*
 * Drives the sound manager step by step and checks its two music channels, its effect channels and
 * their hold on clips. A request picks a channel and, if the clip is ready and no delay is set,
 * starts it within the call; otherwise the channel stays busy until a later step starts it. Fades,
 * delays and natural ends are worked out at the steps, so many expected values are step counts at
 * 1/64 s each. Tests that loop over cases on one manager first stop what the last case left.
 */
#include "sound/SoundManager.h"

#include "platform/audio/AudioDeviceChoice.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Scene.h"
#include "sound/SoundScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Quelt::SoundManager;
using SoundTesting::Tone;

// 1/64 s steps are exact in binary: fades and delays reach their ends on exact steps.
constexpr double kFrame = 1.0 / 64.0;

/// Clips are immutable and may be shared by runtimes; making the long ones once keeps the suite quick.
std::shared_ptr<const Engine::AudioClip> CachedTone(const std::string& name, double seconds) {
    // Keyed by name alone: the first call for a name fixes its length, and a later call with other
    // seconds gets the same clip.
    static std::map<std::string, std::shared_ptr<const Engine::AudioClip>> made;
    auto& clip = made[name];
    if (!clip) {
        clip = Tone(name, seconds, 0.5f);
    }
    return clip;
}

/// Every behaviour runs without an audio device and on the loopback device: the manager must act the
/// same whether its sources keep their own time or OpenAL mixes them.
class SoundManagerTest : public ::testing::TestWithParam<Engine::AudioDeviceChoice> {
protected:
    SoundManagerTest() {
        // The member initialisers have already built the manager; the device goes in before the
        // first step and before any sound is requested.
        Engine::InstallAudioDevice(rt.Runtime(), GetParam());
        // Slow is provided but left out of the preload list below, so a test can catch it while it
        // is loading.
        for (const auto& [name, seconds] : std::vector<std::pair<std::string, double>>{{"A", 10},
                                                                                       {"B", 10},
                                                                                       {"C", 10},
                                                                                       {"Short", 1},
                                                                                       {"Ten", 10},
                                                                                       {"Se1", 2},
                                                                                       {"Se2", 3},
                                                                                       {"Se3", 4},
                                                                                       {"Se4", 5},
                                                                                       {"Loop1", 1},
                                                                                       {"Loop2", 1},
                                                                                       {"Loop3", 1},
                                                                                       {"Loop4", 1},
                                                                                       {"Tie1", 3},
                                                                                       {"Tie2", 3},
                                                                                       {"Tie3", 3},
                                                                                       {"Tie4", 3},
                                                                                       {"Fresh", 1},
                                                                                       {"Slow", 1}}) {
            loader.Provide(name, CachedTone(name, seconds));
        }
        // Loaded before the tests ask, so that requests play at once unless a test says otherwise.
        for (const char* name : {"A", "B", "C", "Short", "Ten", "Se1", "Se2", "Se3", "Se4", "Loop1", "Loop2",
                                 "Loop3", "Loop4", "Tie1", "Tie2", "Tie3", "Tie4", "Fresh"}) {
            manager.Preload(name, false);
        }
        // Finished loads are taken at a step, so without this one the first request would find its
        // clip still loading.
        Steps(1);
    }

    void Steps(int count, double frameTime = kFrame) { rt.StepFrames(count, frameTime); }

    /// The step (1 = the first after now) after which `done` first holds; 0 when it holds already,
    /// -1 when it does not within `limit` steps.
    int StepsUntil(const std::function<bool()>& done, int limit = 2000, double frameTime = kFrame) {
        // Looking before stepping tells a start within the call (0) from one at the first step
        // (1).
        if (done()) {
            return 0;
        }
        for (int step = 1; step <= limit; ++step) {
            rt.Step(frameTime);
            if (done()) {
                return step;
            }
        }
        return -1;
    }

    const SoundManager::Channel& Bgm(int index) const {
        return manager.BgmChannels()[static_cast<std::size_t>(index)];
    }
    const SoundManager::Channel& Se(int index) const {
        return manager.SeChannels()[static_cast<std::size_t>(index)];
    }
    // There are two music channels, so the current one is the one that is not next: next 1 means
    // channel 0. The reference stays with that channel after a switch, which is how tests follow
    // the old piece.
    const SoundManager::Channel& CurrentBgm() const { return Bgm(1 - manager.NextBgmChannelIndex()); }

    // What a channel's source says; a channel without a source fails the test.
    static const Engine::AudioSource& SourceOf(const SoundManager::Channel& channel) {
        // Lives for the whole run so that the returned reference stays valid after the failure is
        // recorded.
        static const Engine::AudioSource none;
        const Engine::AudioSource* source = channel.Source();
        if (source == nullptr) {
            ADD_FAILURE() << "the channel has no source";
            return none;
        }
        return *source;
    }

    // The order counts: the manager is added to a runtime that already has the scripted loader.
    Testing::TestRuntime rt;
    SoundTesting::ScriptedLoader& loader = rt->AddSystem<SoundTesting::ScriptedLoader>(rt.Runtime());
    SoundManager& manager = SoundTesting::AddSoundManager(rt.Runtime());
};

// Parameterised tests are instantiated per suite, so a fixture derived from SoundManagerTest needs
// its own use of this macro, otherwise its tests have no device to run with.
#define DEVICES(Suite)                                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Devices, Suite,                                                                                      \
        ::testing::Values(Engine::AudioDeviceChoice::None, Engine::AudioDeviceChoice::Loopback),             \
        [](const auto& testInfo) { return std::string(Engine::AudioDeviceChoiceName(testInfo.param)); })

DEVICES(SoundManagerTest);

// ---- BGM switch ---------------------------------------------------------------------------------

TEST_P(SoundManagerTest, SamePieceIsIgnored) {
    manager.PlayBgm("A");
    Steps(10);
    const int next = manager.NextBgmChannelIndex();
    const std::int64_t position = SourceOf(CurrentBgm()).TimeSamples();
    // Asks for a half-second fade out. The 40 steps that follow outlast its 32, so a fade that did
    // start would show in the volume.
    manager.PlayBgm("A", 0.f, true, 0.5f);
    EXPECT_EQ(manager.NextBgmChannelIndex(), next);
    Steps(40);
    EXPECT_TRUE(CurrentBgm().Playing());
    EXPECT_EQ(CurrentBgm().Volume(), 0.f) << "no fade";
    EXPECT_GT(SourceOf(CurrentBgm()).TimeSamples(), position) << "no restart";
    EXPECT_EQ(manager.BgmName(), std::optional<std::string_view>("A"));

    manager.PlayBgm("A", 0.f, true, 0.5f, 0.f, 0.f, /*ignoreSame=*/false);
    EXPECT_NE(manager.NextBgmChannelIndex(), next) << "without ignoreSame the same piece switches";
}

// At 1/64 s a step, a 0.5 s fade ends the old piece at step 32. The new one waits fadeOut -
// overlap and starts one step after the wait is used up: 0.5 - 0.25 = 0.25 s is 16 steps, so step
// 17; 0.5 + 0.25 = 0.75 s is 48 steps, so step 49. A wait of zero starts it within the call.
struct SwitchCase {
    const char* label;
    float fadeOut;
    float overlap;
    int oldStops;  // step after which the old piece no longer plays
    int newStarts; // step after which the new piece plays (0: within the call)
};

class BgmSwitch : public SoundManagerTest {
protected:
    static const std::vector<SwitchCase>& Cases() {
        static const std::vector<SwitchCase> cases = {
            {"Defaults", 0.5f, 0.f, 32, 33},        {"CrossFade", 0.5f, 0.5f, 32, 0},
            {"HalfOverlap", 0.5f, 0.25f, 32, 17},   {"LongFade", 1.f, 0.f, 64, 65},
            {"GapOfSilence", 0.5f, -0.25f, 32, 49}, {"NoFade", 0.f, 0.f, 1, 0},
        };
        return cases;
    }
};
DEVICES(BgmSwitch);

TEST_P(BgmSwitch, OldPieceFadesOutAndNewOneBeginsAfterFadeOutMinusOverlap) {
    for (const SwitchCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        // Clears the previous case; a stop without a fade takes effect at the next step, not
        // within the call.
        manager.StopBgm(0.f);
        Steps(2);
        manager.PlayBgm("A");
        Steps(4);
        const SoundManager::Channel& old = CurrentBgm();
        ASSERT_TRUE(old.Playing());
        manager.PlayBgm("B", 0.f, true, c.fadeOut, 0.f, c.overlap);
        const SoundManager::Channel& fresh = CurrentBgm();
        ASSERT_NE(&fresh, &old);
        EXPECT_EQ(manager.BgmName(), std::optional<std::string_view>("B"));
        int oldStops = -1;
        // A piece without a wait is already playing here and would otherwise be counted as
        // starting at step 1.
        int newStarts = fresh.Playing() ? 0 : -1;
        for (int step = 1; step <= 200 && (oldStops < 0 || newStarts < 0); ++step) {
            Steps(1);
            if (oldStops < 0 && !old.Playing()) {
                oldStops = step;
            }
            if (newStarts < 0 && fresh.Playing()) {
                newStarts = step;
            }
            if (c.fadeOut == 0.5f && step == 16 && old.Playing()) {
                EXPECT_FLOAT_EQ(old.Volume(), -40.f) << "half way from 0 dB to the silence threshold";
                EXPECT_NEAR(SourceOf(old).Volume(), 0.01f, 1e-6f);
            }
        }
        EXPECT_EQ(oldStops, c.oldStops);
        EXPECT_EQ(newStarts, c.newStarts);
        EXPECT_EQ(old.Clip(), nullptr) << "a stopped channel lets go of its clip";
    }
}

TEST_P(SoundManagerTest, WithNothingBusyTheNewPieceStartsAtOnceOrAfterTheGap) {
    struct Case {
        float overlap;
        int starts;
    };
    // With no old piece the fade out adds no wait and a positive overlap has nothing to overlap.
    // Only a negative overlap counts: 0.25 s is 16 steps, so the piece starts at step 17.
    for (const Case& c : {Case{0.f, 0}, Case{0.3f, 0}, Case{-0.25f, 17}, Case{-0.5f, 33}}) {
        SCOPED_TRACE(c.overlap);
        manager.StopBgm(0.f);
        Steps(2);
        ASSERT_FALSE(manager.BgmPlaying());
        manager.PlayBgm("A", 0.f, true, 0.5f, 0.f, c.overlap);
        EXPECT_EQ(StepsUntil([&] { return CurrentBgm().Playing(); }), c.starts);
    }
}

TEST_P(SoundManagerTest, ThirdSwitchWithinOneFadeCutsTheFadingPiece) {
    manager.PlayBgm("A");
    Steps(4);
    const SoundManager::Channel& first = CurrentBgm();
    manager.PlayBgm("B");
    const SoundManager::Channel& second = CurrentBgm();
    // Eight of the 32 fade steps: the first piece still plays and the second has not begun.
    Steps(8);
    ASSERT_TRUE(first.Playing()) << "still fading";
    manager.PlayBgm("C");
    EXPECT_EQ(&CurrentBgm(), &first) << "the channel still fading from the first piece is reused";
    EXPECT_EQ(first.ClipName(), std::optional<std::string_view>("C"));
    EXPECT_FALSE(first.Playing()) << "the first piece is cut at once";
    EXPECT_FALSE(SourceOf(first).IsPlaying());
    EXPECT_TRUE(second.Busy()) << "the second piece still waits for its turn, now to fade out";
    EXPECT_EQ(manager.BgmName(), std::optional<std::string_view>("C"));
    // The wait is counted from this switch: 32 steps of fade, then the start.
    EXPECT_EQ(StepsUntil([&] { return first.Playing(); }), 33);
}

TEST_P(SoundManagerTest, StopBgmClearsTheNameButPlaysUntilTheFadeEnds) {
    manager.PlayBgm("A");
    Steps(4);
    EXPECT_TRUE(manager.BgmLooping());
    // The name goes at once while the sound fades over the default 0.5 s, 32 steps.
    manager.StopBgm();
    EXPECT_EQ(manager.BgmName(), std::nullopt);
    EXPECT_TRUE(manager.BgmPlaying());
    EXPECT_FALSE(manager.BgmLooping()) << "the current channel is the idle one";
    EXPECT_EQ(StepsUntil([&] { return !manager.BgmPlaying(); }), 32);

    const int next = manager.NextBgmChannelIndex();
    manager.StopBgm();
    EXPECT_EQ(manager.NextBgmChannelIndex(), next) << "stopping when nothing is current changes nothing";
}

TEST_P(SoundManagerTest, ReservedPieceFollowsTheStepAfterThePlayingPieceEnds) {
    // Played without a loop so that it ends by itself, which is what releases the reservation.
    manager.PlayBgm("Short", 0.f, /*loop=*/false);
    const SoundManager::Channel& playing = CurrentBgm();
    Steps(2);
    manager.ReserveBgm("B");
    const SoundManager::Channel& reserved = CurrentBgm();
    EXPECT_TRUE(manager.BgmReserved());
    EXPECT_EQ(manager.BgmName(), std::optional<std::string_view>("B"));
    EXPECT_TRUE(playing.Playing()) << "a reservation leaves the playing piece alone";
    EXPECT_TRUE(reserved.Busy());
    EXPECT_FALSE(reserved.Playing());

    const int ended = StepsUntil([&] { return !playing.Playing(); });
    ASSERT_GT(ended, 0);
    EXPECT_FALSE(reserved.Playing());
    EXPECT_FALSE(manager.BgmReserved()) << "released in the step the piece ended";
    // Release and start fall in separate steps, so the reserved piece begins one step after the
    // old one ended.
    Steps(1);
    EXPECT_TRUE(reserved.Playing());
    EXPECT_TRUE(manager.BgmLooping());
}

TEST_P(SoundManagerTest, ReservationWithNothingPlayingIsReleasedAtOnceAndStartsNextStep) {
    // The first step finds nothing playing and releases the reservation, the second starts the
    // piece.
    manager.ReserveBgm("B");
    EXPECT_TRUE(manager.BgmReserved());
    EXPECT_FALSE(CurrentBgm().Playing());
    Steps(1);
    EXPECT_FALSE(manager.BgmReserved());
    EXPECT_FALSE(CurrentBgm().Playing());
    Steps(1);
    EXPECT_TRUE(CurrentBgm().Playing());
}

TEST_P(SoundManagerTest, FadeInStopsAtTheRequestedLevel) {
    // The rise goes from -80 dB to the requested -6 dB, 74 dB in 64 steps. Half way that is -80 +
    // 37 = -43 dB.
    manager.PlayBgm("A", -6.f, true, 0.5f, /*fadeIn=*/1.f);
    const SoundManager::Channel& channel = CurrentBgm();
    EXPECT_TRUE(channel.Playing());
    Steps(32);
    EXPECT_FLOAT_EQ(channel.Volume(), -43.f);
    Steps(32);
    EXPECT_FLOAT_EQ(channel.Volume(), -6.f);
    Steps(64);
    EXPECT_FLOAT_EQ(channel.Volume(), -6.f) << "the level holds instead of rising on to 0 dB";
    EXPECT_NEAR(SourceOf(channel).Volume(), std::pow(10.f, -6.f / 20.f), 1e-6f);
}

// ---- Levels -------------------------------------------------------------------------------------

TEST_P(SoundManagerTest, RequestsAtOrBelowTheSilenceThresholdAreDropped) {
    struct Case {
        float master;
        float category;
        float volume;
        bool dropped;
    };
    // What counts is the sum of master, category and request, and -80 itself is already dropped: 0
    // - 100 + 20 = -80 is dropped although the request is loud, while 10 - 50 - 39 = -79 plays.
    for (const Case& c :
         {Case{0.f, 0.f, -80.f, true}, Case{0.f, 0.f, -79.5f, false}, Case{-40.f, -40.f, 0.f, true},
          Case{10.f, -50.f, -39.f, false}, Case{0.f, -100.f, 20.f, true}}) {
        SCOPED_TRACE(testing::Message() << c.master << " + " << c.category << " + " << c.volume);
        // Also clears the music name; otherwise the next request for A would be ignored as the
        // same piece.
        manager.StopAll(true);
        Steps(2);
        manager.SetMasterVolume(c.master);
        manager.SetBgmVolume(c.category);
        manager.SetSeVolume(c.category);
        const int next = manager.NextBgmChannelIndex();
        manager.PlayBgm("A", c.volume);
        // An accepted music request switches channels, so an unchanged index shows that it was
        // dropped.
        EXPECT_EQ(manager.NextBgmChannelIndex() == next, c.dropped);
        EXPECT_EQ(manager.PlaySe("Se1", c.volume) == SoundManager::kNoChannel, c.dropped);
    }
}

TEST_P(SoundManagerTest, VolumesTakeEffectOnPlayingChannelsAtTheNextUpdate) {
    manager.PlayBgm("A", -3.f);
    const int se = manager.PlaySe("Se4", -6.f);
    Steps(2);
    manager.SetMasterVolume(-10.f);
    manager.SetBgmVolume(-2.f);
    manager.SetSeVolume(-4.f);
    // Setting a volume does not touch the channel yet: until the next step it keeps its old level.
    EXPECT_FLOAT_EQ(CurrentBgm().Volume(), -3.f);
    Steps(1);
    // -10 master - 2 music - 3 request = -15 dB; the effect below gets -10 - 4 - 6 = -20 dB, a
    // linear 0.1.
    EXPECT_FLOAT_EQ(CurrentBgm().Volume(), -15.f);
    EXPECT_FLOAT_EQ(Se(se).Volume(), -20.f);
    EXPECT_NEAR(SourceOf(Se(se)).Volume(), 0.1f, 1e-6f);
    // The silence threshold is applied to requests, not to sounds already under way.
    manager.SetMasterVolume(-200.f);
    Steps(1);
    EXPECT_TRUE(Se(se).Playing()) << "lowering the volumes does not stop what plays";

    manager.SetSeVolume(se, -30.f);
    manager.SetMasterVolume(0.f);
    manager.SetSeVolume(0.f);
    Steps(1);
    EXPECT_FLOAT_EQ(Se(se).Volume(), -30.f);
}

// ---- SE channel choice --------------------------------------------------------------------------

TEST_P(SoundManagerTest, SameNameReplacesAPlayingSoundBeforeAnIdleChannel) {
    EXPECT_EQ(manager.PlaySe("Se1"), 0);
    EXPECT_EQ(manager.PlaySe("Se2"), 1);
    // Frees channel 0, so the next request has a choice between an idle channel and the one
    // already playing Se2.
    manager.StopSe(0);
    Steps(3);
    ASSERT_FALSE(Se(0).Busy());
    EXPECT_EQ(manager.PlaySe("Se2"), 1);
    EXPECT_FALSE(Se(0).Busy());
    EXPECT_EQ(SourceOf(Se(1)).TimeSamples(), 0) << "the sound starts over";
    EXPECT_EQ(manager.PlaySe("Se2", 0.f, false, /*stopSame=*/false), 0) << "without stopSame it plays again";
    EXPECT_TRUE(Se(1).Playing());
}

TEST_P(SoundManagerTest, BusyChannelsGiveWayByEarliestEstimatedEnd) {
    struct Case {
        const char* label;
        std::vector<const char*> names; // what the four channels play, requested in index order
        std::vector<int> stepsBefore;   // steps run before each request
        int chosen;
    };
    // When all four are busy, the sound due to end first is replaced. In EndTimeNotLengthDecides
    // the 4 s Se3 has run 160 steps, 2.5 s, when the 2 s Se1 begins, so it has 1.5 s left and
    // gives way. A channel waiting for its clip goes before the playing ones, and a looping one is
    // no candidate.
    for (const Case& c : {
             Case{"ShortestLeftGoesFirst", {"Se4", "Se1", "Se3", "Se2"}, {0, 0, 0, 0}, 1},
             Case{"TiesGoToTheLowestIndex", {"Tie1", "Tie2", "Tie3", "Tie4"}, {0, 0, 0, 0}, 0},
             Case{"EndTimeNotLengthDecides", {"Se3", "Se1", "Se2", "Se4"}, {0, 160, 0, 0}, 0},
             Case{"LoopsAreNeverTaken", {"Loop1", "Se4", "Loop2", "Se3"}, {0, 0, 0, 0}, 3},
             Case{"StillLoadingIsTakenFirst", {"Se1", "Se2", "Slow", "Se3"}, {0, 0, 0, 0}, 2},
         }) {
        SCOPED_TRACE(c.label);
        manager.StopAllSe();
        // Matters for Slow alone: the other names were loaded by the fixture and come from the
        // cache.
        loader.completeAtOnce = false;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            Steps(c.stepsBefore[i]);
            ASSERT_EQ(manager.PlaySe(c.names[i], 0.f, std::string_view(c.names[i]).starts_with("Loop")),
                      static_cast<int>(i));
        }
        const auto previous = Se(c.chosen).Clip();
        EXPECT_EQ(manager.PlaySe("Fresh"), c.chosen);
        EXPECT_EQ(Se(c.chosen).ClipName(), std::optional<std::string_view>("Fresh"));
        EXPECT_TRUE(Se(c.chosen).Playing());
        EXPECT_EQ(previous->ReferenceCount(), 0) << "the sound taken over let go of its clip";
        for (int other = 0; other < 4; ++other) {
            if (other != c.chosen) {
                EXPECT_TRUE(Se(other).Busy()) << "channel " << other;
            }
        }
        loader.FinishAll();
    }
}

TEST_P(SoundManagerTest, AllLoopingReturnsTheSentinelAndStopsNothing) {
    for (const char* name : {"Loop1", "Loop2", "Loop3", "Loop4"}) {
        manager.PlaySe(name, 0.f, /*loop=*/true);
    }
    Steps(2);
    EXPECT_EQ(manager.PlaySe("Fresh"), SoundManager::kNoChannel);
    EXPECT_EQ(SoundManager::kNoChannel, -2147483647);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Se(i).Playing());
        EXPECT_TRUE(SourceOf(Se(i)).IsPlaying());
        // An end time at the far end of the clock marks a sound that does not end by itself.
        EXPECT_EQ(Se(i).EstimatedEndTime(), SoundManager::TimePoint::max());
    }
    EXPECT_EQ(manager.ClipCache()->IsLoading("Fresh"), false) << "nothing was even asked for";
}

TEST_P(SoundManagerTest, ChannelIndicesOutOfRangeAreIgnored) {
    manager.PlaySe("Se1");
    manager.PlaySe("Se2");
    Steps(2);
    // kNoChannel is ignored like the rest, so a caller can pass on the result of a dropped request
    // without checking it.
    for (int index : {-1, 4, 100, SoundManager::kNoChannel}) {
        manager.SetSePitch(index, 2.f);
        manager.SetSeVolume(index, -50.f);
        manager.StopSe(index);
    }
    Steps(2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Se(i).Playing());
        EXPECT_EQ(Se(i).Volume(), 0.f);
        EXPECT_EQ(SourceOf(Se(i)).Pitch(), 1.f);
    }
    manager.SetSePitch(1, 2.f);
    // Pitch reaches the source within the call, unlike the master and category volumes, which wait
    // for a step.
    EXPECT_EQ(SourceOf(Se(1)).Pitch(), 2.f);
}

TEST_P(SoundManagerTest, StoppingBySoundNameLoopsOrAll) {
    manager.PlaySe("Loop1", 0.f, true);
    manager.PlaySe("Se1");
    manager.PlaySe("Loop2", 0.f, true);
    // A second copy of Se1 on channel 3, so that stopping by name has two channels to find.
    manager.PlaySe("Se1", 0.f, false, /*stopSame=*/false);
    Steps(1);
    manager.StopSe("Se1", 0.25f);
    EXPECT_TRUE(Se(1).Playing());
    EXPECT_EQ(StepsUntil([&] { return !Se(1).Playing() && !Se(3).Playing(); }), 16) << "-80 dB in 0.25 s";
    EXPECT_TRUE(Se(0).Playing());

    // Channel 1 is idle again and is the lowest such index, so Se2 lands there as the sound that
    // does not loop.
    manager.PlaySe("Se2");
    manager.StopAllLoopSe();
    EXPECT_FALSE(Se(0).Playing());
    EXPECT_FALSE(Se(2).Playing());
    EXPECT_TRUE(Se(1).Playing());
    manager.StopAllSe();
    EXPECT_FALSE(Se(1).Playing());
}

TEST_P(SoundManagerTest, AStopAlwaysEndsTheSoundAlsoFromAtOrBelowTheThreshold) {
    struct Case {
        float seVolume;
        float volume;
        float fade;
        int steps; // until the channel is idle
    };
    // With the effects volume raised, a base level at or below -80 dB is still heard.
    for (const Case& c : {Case{10.f, -80.f, 0.25f, 0}, Case{10.f, -80.f, 0.f, 0}, Case{10.f, -85.f, 0.25f, 0},
                          Case{0.f, -20.f, 0.f, 1}, Case{0.f, -20.f, 0.25f, 16}}) {
        SCOPED_TRACE(testing::Message()
                     << c.seVolume << " dB effects, " << c.volume << " dB, fade " << c.fade);
        manager.StopAll(true);
        Steps(2);
        manager.SetSeVolume(c.seVolume);
        // Looping, so the sound can't run out and only the stop can end it.
        const int se = manager.PlaySe("Se4", c.volume, true);
        ASSERT_NE(se, SoundManager::kNoChannel);
        Steps(1);
        ASSERT_TRUE(Se(se).Playing());
        manager.StopSe(se, c.fade);
        // A base level at or below -80 dB has no distance left to fade and ends within the call,
        // whatever the fade time. From -20 dB a zero fade needs one step and 0.25 s needs 16.
        EXPECT_EQ(StepsUntil([&] { return !Se(se).Playing(); }, 120), c.steps);
        // No fall over no time, as with -80 dB and fade 0, would be 0 / 0 if worked out as a rate.
        EXPECT_FALSE(std::isnan(Se(se).Volume()));
    }
    manager.SetSeVolume(0.f);
}

TEST_P(SoundManagerTest, StopAllEndsMusicWhoseBaseLevelIsAtTheThreshold) {
    // 20 - 80 = -60 dB lets the piece play although its own level is already where a fade would
    // end.
    manager.SetBgmVolume(20.f);
    manager.PlayBgm("A", -80.f);
    Steps(2);
    ASSERT_TRUE(manager.BgmPlaying());
    manager.StopAll(false);
    EXPECT_NE(StepsUntil([&] { return !manager.BgmPlaying(); }, 120), -1);
}

TEST_P(SoundManagerTest, StopAllFadesTheMusicUnlessImmediate) {
    for (const bool immediately : {false, true}) {
        manager.PlayBgm(immediately ? "B" : "A");
        manager.PlaySe("Se1");
        Steps(2);
        manager.StopAll(immediately);
        EXPECT_FALSE(Se(0).Playing());
        // Immediate still takes one step for music, whereas the effect has stopped within the
        // call.
        EXPECT_EQ(StepsUntil([&] { return !manager.BgmPlaying(); }), immediately ? 1 : 32);
    }
}

TEST_P(SoundManagerTest, DelayIsTestedBeforeEachStepIsSubtracted) {
    struct Case {
        float delay;
        double frameTime;
        int starts;
    };
    // A step first tests whether the delay is used up and only then subtracts. With 0.25 s and
    // steps of 0.1 s the delay goes 0.25, 0.15, 0.05, -0.05 and the fourth step starts the sound;
    // zero or less starts it within the call.
    for (const Case& c : {Case{0.25f, 0.125, 3}, Case{0.25f, 0.1, 4}, Case{0.5f, kFrame, 33},
                          Case{0.f, kFrame, 0}, Case{-1.f, kFrame, 0}}) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " steps of " << c.frameTime);
        manager.StopAllSe();
        const int channel = manager.PlaySe("Se1", 0.f, false, true, 1.f, c.delay);
        ASSERT_EQ(channel, 0);
        EXPECT_TRUE(Se(0).Busy());
        EXPECT_EQ(StepsUntil([&] { return Se(0).Playing(); }, 100, c.frameTime), c.starts);
    }
}

TEST_P(SoundManagerTest, SoundThatEndsByItselfReleasesItsClip) {
    const int channel = manager.PlaySe("Ten");
    // Held by the test so the count can still be read after the channel has let go.
    const auto clip = Se(channel).Clip();
    EXPECT_EQ(clip->ReferenceCount(), 1);
    // 10 s at 750 frames a step: the source has played it all when the 641st step looks.
    EXPECT_EQ(StepsUntil([&] { return !Se(channel).Playing(); }, 1000), 641);
    EXPECT_FALSE(Se(channel).Busy());
    EXPECT_EQ(Se(channel).Clip(), nullptr);
    EXPECT_EQ(clip->ReferenceCount(), 0);
    const int cached = manager.ClipCache()->Count();
    // Unloads clips without a reference, Ten among them now that its count is 0.
    manager.UnloadUnused();
    EXPECT_LT(manager.ClipCache()->Count(), cached);
    EXPECT_EQ(manager.ClipCache()->GetClipLength("Ten"), 0.f) << "unloaded once nothing holds it";
}

TEST_P(SoundManagerTest, FailedClipIsNeverPlayed) {
    EXPECT_EQ(manager.PlaySe("Missing"), 0) << "still loading: the channel waits for it";
    EXPECT_TRUE(Se(0).Busy());
    Steps(1);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Exception, "can't load asset name=Missing"), 1);
    EXPECT_FALSE(Se(0).Busy()) << "a waiting channel whose clip failed falls idle";
    EXPECT_EQ(Se(0).ClipName(), std::optional<std::string_view>("Missing"))
        << "and keeps its clip until reused";

    // Se1 takes the idle channel 0 and all four are busy; its 2 s are the shortest, so the next
    // request picks channel 0.
    for (const char* name : {"Se1", "Se2", "Se3", "Se4"}) {
        manager.PlaySe(name, 0.f, false, true);
    }
    Steps(1);
    // The failure is known by now, so the manager keeps the running sound and the log gets no
    // second entry.
    EXPECT_EQ(manager.PlaySe("Missing"), 0) << "the chosen index is returned all the same";
    EXPECT_TRUE(Se(0).Playing());
    EXPECT_EQ(Se(0).ClipName(), std::optional<std::string_view>("Se1"))
        << "the channel goes on with its sound";
    EXPECT_EQ(rt.CountLines(Engine::LogType::Exception), 1);
}

// ---- Lifecycle ----------------------------------------------------------------------------------

TEST_P(SoundManagerTest, ChannelsAreChildObjectsAtTheManagersOrigin) {
    Engine::SceneObject& owner = manager.SceneObject();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < owner.ChildCount(); ++i) {
        Engine::SceneObject& child = owner.Child(i);
        names.push_back(child.Name());
        EXPECT_NE(child.GetComponent<Engine::AudioSource>(), nullptr) << child.Name();
        EXPECT_EQ(child.Transform().LocalPosition(), Engine::Vector3(0.f, 0.f, 0.f));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel1",
                                               "SeChannel2", "SeChannel3"}));
    EXPECT_EQ(SoundManager::Instance(), &manager);
}

TEST_P(SoundManagerTest, SeChannelCountComesFromTheSettings) {
    Testing::TestRuntime other;
    other->AddSystem<SoundTesting::ScriptedLoader>(other.Runtime());
    // The callback runs before the channels are made, so the count set here decides how many there
    // are.
    auto& six = SoundTesting::AddSoundManager(other.Runtime(), [](SoundManager& m) { m.seChannelCount = 6; });
    EXPECT_EQ(six.SeChannels().size(), 6u);
    EXPECT_EQ(six.SceneObject().Find("SeChannel5") != nullptr, true);
    EXPECT_EQ(SoundManager::Instance(), &six) << "the last manager started";
}

TEST_P(SoundManagerTest, DestroyingTheManagerReleasesEverything) {
    manager.PlayBgm("A");
    manager.PlaySe("Se1");
    Steps(2);
    // Read while the channel still exists; afterwards only this handle can show that the reference
    // was given back.
    const auto bgmClip = CurrentBgm().Clip();
    Engine::Destroy(manager.SceneObject());
    Steps(1);
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_EQ(rt.Scene().Find("Sound"), nullptr);
    EXPECT_EQ(bgmClip->ReferenceCount(), 0);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error), 0);
}

TEST_P(SoundManagerTest, DisposeTwiceIsHarmlessAndLaterCallsAreReported) {
    manager.PlaySe("Se1");
    manager.Dispose();
    manager.Dispose();
    EXPECT_EQ(manager.ClipCache(), nullptr);
    EXPECT_TRUE(manager.SeChannels().empty());
    // This step makes the manager's update report its use after Dispose, the first of the three
    // messages counted below.
    Steps(1);
    EXPECT_EQ(rt.Scene().Find("Sound/SeChannel0"), nullptr) << "the channel objects are destroyed";
    EXPECT_EQ(manager.PlaySe("Se1"), SoundManager::kNoChannel);
    manager.PlayBgm("A");
    EXPECT_FALSE(manager.BgmPlaying());
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error, "after Dispose"), 3)
        << "PlaySe, PlayBgm, and the update once";
    // The update reports once only, so three more steps add nothing.
    Steps(3);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error, "after Dispose"), 3);
}

} // namespace
