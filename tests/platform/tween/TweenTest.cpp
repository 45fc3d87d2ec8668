/*
 * Checks single tweens: where they end, when they complete, and how easing, delay, loops, pausing
 * and killing change that. The tests create a tween through Tweening, step the runtime frame by
 * frame and compare the tweened value, the callback counts and the state of the Tween handle. A
 * tween made between frames receives the whole time of the next frame, while one made during a
 * frame's Update or tween phase gets none of that frame's time. Several frame counts below depend
 * on this difference.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Scene.h"
#include "platform/render/Material.h"
#include "platform/tween/Tweening.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TweenTestSupport.h"

namespace {

using Engine::Color;
using Engine::Ease;
using Engine::LoopType;
using Engine::Material;
using Engine::Quaternion;
using Engine::Tween;
using Engine::Vector3;
namespace Tweening = Engine::Tweening;
using TweenTest::ExpectColor;
using TweenTest::ExpectVector;

class TweenTestCase : public TweenTest::TweenFixture {};

TEST_F(TweenTestCase, TweensOfEachKindEndExactlyOnTheirTarget) {
    auto material = Material::Create("Skin", Color::White());
    // A start other than zero shows that the tweens head for an absolute target and do not add it
    // to the start.
    Target().Transform().SetPosition({1.f, 1.f, 1.f});
    const Quaternion turn = Engine::Math::Euler(0.f, 90.f, 0.f);
    Tweening::Move(Target().Transform(), {3.f, -2.f, 0.5f}, 1.f);
    Tweening::Scale(Target().Transform(), {1.2f, 1.2f, 1.2f}, 1.f);
    Tweening::Rotate(Target().Transform(), turn, 1.f);
    TweenTest::MaterialColor(Runtime(), material, {0.8f, 0.8f, 1.f, 1.f}, 1.f);

    Frames(30);
    // OutQuad by default: more than half way at half time.
    EXPECT_GT(Target().Transform().Position().x, 2.f);

    Frames(30);
    // Compared without tolerance: the last step must land on the target itself, not on a rounded
    // interpolation of it.
    EXPECT_EQ(Target().Transform().Position(), (Vector3{3.f, -2.f, 0.5f}));
    EXPECT_EQ(Target().Transform().LocalScale(), (Vector3{1.2f, 1.2f, 1.2f}));
    // The rotation is compared by the angle between the two, since different quaternion components
    // can stand for the same rotation.
    EXPECT_NEAR(Engine::Math::Angle(Target().Transform().Rotation(), turn), 0.f, 0.01f);
    EXPECT_EQ(material->Color(), (Color{0.8f, 0.8f, 1.f, 1.f}));
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTestCase, LinearMoveIsHalfWayAtHalfTime) {
    Tweening::Move(Target().Transform(), {2.f, 0.f, 0.f}, 1.f).SetEase(Ease::Linear);
    Frames(30);
    ExpectVector(Target().Transform().Position(), {1.f, 0.f, 0.f});
}

TEST_F(TweenTestCase, RotationTakesTheShorterArc) {
    Target().Transform().SetRotation(Engine::Math::Euler(0.f, 170.f, 0.f));
    // -170° is the same direction as 190°, which lies 20° from the start at 170°.
    const Quaternion end = Engine::Math::Euler(0.f, -170.f, 0.f);
    Tweening::Rotate(Target().Transform(), end, 1.f).SetEase(Ease::Linear);
    Frames(30);
    // Half way along the 20° arc through 180°, not the 340° one through 0°.
    EXPECT_NEAR(Engine::Math::Angle(Target().Transform().Rotation(), Engine::Math::Euler(0.f, 180.f, 0.f)),
                0.f, 0.05f);
}

TEST_F(TweenTestCase, OnCompleteFiresOnceInTheFrameTheDurationIsReached) {
    int completed = 0;
    Tween tween =
        Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 0.5f).OnComplete([&] { ++completed; });
    // Four frames make 0.4 s of the 0.5 s, so the fifth has to be the one that completes it.
    Frames(4, 0.1);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(tween.IsActive());
    Frames(1, 0.1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween.IsActive());
    Frames(10, 0.1);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTestCase, FrameTimesThatSumJustShortOfTheDurationStillCompleteInTime) {
    // Three frames of 0.1 s add up to a hair less than 0.3 s in floating point.
    int completed = 0;
    float value = 0.f;
    // The float 0.3f is about 0.300000012, slightly more than three double steps of 0.1. An exact
    // comparison of the two would wait for a fourth frame, so the tween needs some slack at its
    // end.
    Tweening::To(Runtime(), 0.f, 1.f, 0.3f, [&](float v) { value = v; }).OnComplete([&] { ++completed; });
    Frames(3, 0.1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(value, 1.f);
}

TEST_F(TweenTestCase, ATweenMadeInUpdateCountsFromThatFrame) {
    // Creates the tween from inside a frame's Update, which the test body cannot do as it runs
    // between frames.
    struct Starter : Engine::Behaviour {
        std::function<void()> make;
        void Update() override {
            if (make) {
                make();
                // Cleared so that later updates do not make another tween and count further
                // completions.
                make = nullptr;
            }
        }
    };
    int completed = 0;
    auto& starter = Target().AddComponent<Starter>();
    starter.make = [&] {
        Tweening::To(Runtime(), 0.f, 1.f, 0.5f, [](float) {}).OnComplete([&] { ++completed; });
    };
    Frames(5, 0.1); // made in the first of these frames: 0.4 s have passed since
    EXPECT_EQ(completed, 0);
    // The sixth frame brings the tween to 0.5 s. Had the frame that made it counted as well, it
    // would have completed one frame earlier.
    Frames(1, 0.1);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTestCase, DelayWaitsAndTheStartIsReadWhenTheTweenStarts) {
    Tween tween =
        Tweening::Move(Target().Transform(), {10.f, 0.f, 0.f}, 1.f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(3, 0.1);
    EXPECT_EQ(Target().Transform().Position().x, 0.f);
    Target().Transform().SetPosition({4.f, 0.f, 0.f}); // moved during the delay
    Frames(2, 0.1);                                    // the delay ends
    // Five frames of delay and five of movement have passed: x is 4 + (10 - 4) · 0.5 = 7.
    Frames(5, 0.1);
    EXPECT_NEAR(Target().Transform().Position().x, 7.f, 1e-4f); // half way from 4, not from 0
    Frames(5, 0.1);
    EXPECT_EQ(Target().Transform().Position().x, 10.f);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTestCase, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
    int completed = 0;
    Tween stopped =
        Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 1.f).OnComplete([&] { ++completed; });
    Frames(10);
    const Vector3 at = Target().Transform().Position();
    stopped.Kill();
    EXPECT_FALSE(stopped.IsActive());
    // 60 more frames would have finished the 1 s move had it still been running.
    Frames(60);
    EXPECT_EQ(Target().Transform().Position(), at);
    EXPECT_EQ(completed, 0);

    Tween finished =
        Tweening::Scale(Target().Transform(), {3.f, 3.f, 3.f}, 1.f).OnComplete([&] { ++completed; });
    Frames(2);
    // With true the value jumps to its target and OnComplete fires at once, inside this call and
    // without another frame.
    finished.Kill(true);
    EXPECT_EQ(Target().Transform().LocalScale(), (Vector3{3.f, 3.f, 3.f}));
    EXPECT_EQ(completed, 1);
    finished.Kill(true); // inert now
    // Setters on an ended handle must do nothing yet still return something to chain on.
    finished.SetEase(Ease::InQuad).SetLoops(3);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTestCase, ADestroyedTargetEndsItsTweenSilently) {
    int completed = 0;
    int updates = 0;
    Tween tween = Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 1.f)
                      .OnComplete([&] { ++completed; })
                      .OnUpdate([&] { ++updates; });
    Frames(5);
    Engine::Destroy(Target());
    Frames(1); // the object still exists in this frame; it goes at its end
    Frames(100);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(completed, 0);
    // Five updates come from the frames before the destruction. One more is allowed, but not
    // required, in the frame at whose end the object goes.
    EXPECT_LE(updates, 6);
}

struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    // The value after the last loop, for a tween from 0 to 2. An even number of yoyo loops
    // finishes on the way back at 0, and three incremental loops add up to 3 · 2 = 6.
    float expectedEnd;
};

TEST_F(TweenTestCase, LoopsEndWhereTheirTypeSays) {
    const LoopCase cases[] = {
        {"restart", LoopType::Restart, 3, 2.f},
        {"yoyo even", LoopType::Yoyo, 2, 0.f},
        {"yoyo odd", LoopType::Yoyo, 3, 2.f},
        {"incremental", LoopType::Incremental, 3, 6.f},
    };
    for (const LoopCase& c : cases) {
        // No case ends at -1, so a setter that was never called cannot pass by chance.
        float value = -1.f;
        int steps = 0;
        Tween tween = Tweening::To(Runtime(), 0.f, 2.f, 0.5f, [&](float v) { value = v; })
                          .SetLoops(c.loops, c.type)
                          .OnStepComplete([&] { ++steps; });
        // One loop is 0.5 s, or five frames of 0.1 s, so this steps just long enough for all loops
        // and shows that no extra frame is needed.
        Frames(c.loops * 5, 0.1);
        EXPECT_EQ(value, c.expectedEnd) << c.name;
        EXPECT_EQ(steps, c.loops) << c.name;
        EXPECT_FALSE(tween.IsActive()) << c.name;
    }
}

TEST_F(TweenTestCase, IncrementalLoopEndsAreExactOnStartPlusKChanges) {
    std::vector<float> ends;
    float value = 0.f;
    Tweening::To(Runtime(), 1.f, 1.2f, 1.f, [&](float v) { value = v; })
        .SetLoops(5, LoopType::Incremental)
        .SetEase(Ease::Linear)
        .OnStepComplete([&] { ends.push_back(value); });
    Frames(400);
    ASSERT_EQ(ends.size(), 5u);
    for (int k = 1; k <= 5; ++k) {
        // The change is computed as 1.2f - 1.f because in float this is not the same number as
        // 0.2f. Each end is checked against the start plus k times the change, so rounding must
        // not build up from loop to loop.
        EXPECT_FLOAT_EQ(ends[static_cast<std::size_t>(k - 1)], 1.f + (1.2f - 1.f) * static_cast<float>(k))
            << k;
    }
}

TEST_F(TweenTestCase, InfiniteLoopsRunUntilKilledAndCompleteEndsTheCurrentLoop) {
    float value = 0.f;
    int completed = 0;
    Tween tween = Tweening::To(Runtime(), 0.f, 1.f, 0.5f, [&](float v) { value = v; })
                      .SetLoops(-1, LoopType::Incremental)
                      .SetEase(Ease::Linear)
                      .OnComplete([&] { ++completed; });
    Frames(12, 0.1); // 1.2 s: in the third loop
    EXPECT_TRUE(tween.IsActive());
    // A tween without an end has no total length and reports -1 instead.
    EXPECT_EQ(tween.Duration(true), -1.f);
    tween.Complete();
    // At 1.2 s the third loop, from 1.0 to 1.5 s, is running. Completing it gives three changes of
    // 1, whereas a tween looping forever has no final value to jump to.
    EXPECT_EQ(value, 3.f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTestCase, CallbacksMayMakeAndKillTweensDuringThePhase) {
    float a = 0.f;
    float b = 0.f;
    float c = 0.f;
    Tween victim = Tweening::To(Runtime(), 0.f, 1.f, 1.f, [&](float v) { c = v; });
    // At 0.2 s this callback ends one tween and adds another while the system is still working
    // through its tweens, so neither change may disturb that pass.
    Tweening::To(Runtime(), 0.f, 1.f, 0.2f, [&](float v) { a = v; }).OnComplete([&] {
        victim.Kill();
        Tweening::To(Runtime(), 0.f, 5.f, 0.2f, [&](float v) { b = v; }).SetEase(Ease::Linear);
    });
    Frames(2, 0.1);
    EXPECT_EQ(a, 1.f);
    EXPECT_FALSE(victim.IsActive());
    // Read back rather than computed, as the test does not fix whether the victim still moved in
    // the frame that killed it.
    const float frozen = c;
    Frames(1, 0.1); // the new tween moves from the next phase on
    // The new tween has had one frame of 0.1 s out of its 0.2 s, so it is at 5 · 0.5 = 2.5.
    EXPECT_NEAR(b, 2.5f, 1e-4f);
    Frames(1, 0.1);
    EXPECT_EQ(b, 5.f);
    EXPECT_EQ(c, frozen);
}

TEST_F(TweenTestCase, ACallbackKillingItsOwnTweenStopsIt) {
    int updates = 0;
    // Declared first and captured by reference, so that the callback sees the handle assigned
    // below; a copy taken there would still be empty. The callback first runs in Frames, after the
    // assignment.
    Tween self;
    self = Tweening::To(Runtime(), 0.f, 1.f, 1.f, [](float) {}).OnUpdate([&] {
        ++updates;
        self.Kill();
    });
    Frames(10);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(self.IsActive());
}

TEST_F(TweenTestCase, ZeroDurationCompletesInItsFirstPhase) {
    int completed = 0;
    // Elapsed time divided by duration has no meaning at zero length, so the tween must go
    // straight to its end value.
    Tweening::Move(Target().Transform(), {5.f, 0.f, 0.f}, 0.f).OnComplete([&] { ++completed; });
    Frames(1);
    EXPECT_EQ(Target().Transform().Position().x, 5.f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTestCase, PausedTweensWaitAndTheirRecordsAreReused) {
    Tween paused = Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 0.5f).Pause();
    Frames(60);
    EXPECT_EQ(Target().Transform().Position().x, 0.f);
    EXPECT_TRUE(paused.IsActive());
    EXPECT_FALSE(paused.IsPlaying());
    paused.Play();
    // One frame more than the 30 that 0.5 s needs, which leaves room for rounding.
    Frames(31);
    EXPECT_EQ(Target().Transform().Position().x, 1.f);

    // Each tween lasts 0.05 s and gets five frames, about 0.083 s, so it is over before the next
    // is made. The pool must hand its record out again; without reuse it would grow to about 50.
    for (int i = 0; i < 50; ++i) {
        Tweening::To(Runtime(), 0.f, 1.f, 0.05f, [](float) {});
        Frames(5);
    }
    EXPECT_LE(Tweens().PoolSize(), 3u);
}

TEST_F(TweenTestCase, AColourTweenWithoutAGetterOrASetterIsRefused) {
    // A null getter or setter is caught when the tween is made, not when it first runs: the handle
    // comes back inactive and an error is logged, without a single frame being stepped.
    const Tween noGetter = Tweening::Color(
        Runtime(), nullptr, [](const Color&) {}, Color::Blue(), 1.f);
    const Tween noSetter = Tweening::Color(
        Runtime(), [] { return Color::White(); }, nullptr, Color::Blue(), 1.f);
    EXPECT_FALSE(noGetter.IsActive());
    EXPECT_FALSE(noSetter.IsActive());
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "no colour to read or set"), 2);
}

} // namespace
