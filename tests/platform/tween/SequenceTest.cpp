/*
 * Checks how a Sequence lays tweens, pauses and callbacks on one timeline and how it plays, loops,
 * nests and ends. The tests chain the timeline together first and then step the runtime by hand
 * with Frames or Seconds, so game time moves only by known amounts and values can be compared at
 * chosen moments. The building has to be finished before the first step, because a started
 * sequence refuses changes. Callbacks write into locals captured by reference, which the test
 * reads between steps. The second half runs one parameterised test over several ways an owning
 * scene object can go away.
 */
#include "platform/tween/Sequence.h"

#include "platform/core/Scene.h"
#include "platform/render/Material.h"
#include "platform/tween/Tweening.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TweenTestSupport.h"

namespace {

using Engine::Color;
using Engine::Ease;
using Engine::LoopType;
using Engine::Material;
using Engine::Sequence;
using Engine::Tween;
using Engine::Vector3;
namespace Tweening = Engine::Tweening;
using TweenTest::ExpectColor;
using TweenTest::ExpectVector;

// Adds a second object so that the effects of two tweens can be told apart. `other` can be created
// from `runtime` here because the base class, which holds the runtime, is constructed first.
class SequenceTestCase : public TweenTest::TweenFixture {
protected:
    Engine::SceneObject& other = runtime.Create("Other");
};

TEST_F(SequenceTestCase, AppendRunsInSeriesJoinInParallelAndIntervalsWait) {
    // Append starts at the current end and Join starts together with the tween appended before it.
    // The timeline is therefore: move and scale from 0 to 1 s, pause until 1.5 s, second move from
    // 1.5 to 2.5 s.
    Sequence sequence =
        Tweening::CreateSequence(Runtime())
            .Append(Tweening::Move(Target().Transform(), {2.f, 0.f, 0.f}, 1.f).SetEase(Ease::Linear))
            .Join(Tweening::Scale(other.Transform(), {3.f, 3.f, 3.f}, 1.f).SetEase(Ease::Linear))
            .AppendInterval(0.5f)
            .Append(Tweening::Move(other.Transform(), {0.f, 4.f, 0.f}, 1.f).SetEase(Ease::Linear));
    EXPECT_FLOAT_EQ(sequence.Duration(), 2.5f);

    Seconds(0.5);
    // Both parallel tweens are linear and half done: x is 0 + 2 · 0.5 = 1 and the scale is 1 + (3
    // - 1) · 0.5 = 2.
    ExpectVector(Target().Transform().Position(), {1.f, 0.f, 0.f});
    ExpectVector(other.Transform().LocalScale(), {2.f, 2.f, 2.f});
    ExpectVector(other.Transform().Position(), {0.f, 0.f, 0.f});

    Seconds(0.75); // 1.25 s: in the interval
    ExpectVector(Target().Transform().Position(), {2.f, 0.f, 0.f});
    ExpectVector(other.Transform().LocalScale(), {3.f, 3.f, 3.f});
    ExpectVector(other.Transform().Position(), {0.f, 0.f, 0.f});

    Seconds(0.75); // 2.0 s: half way through the last tween, which started from where `other` was then
    ExpectVector(other.Transform().Position(), {0.f, 2.f, 0.f});
    Seconds(0.5);
    ExpectVector(other.Transform().Position(), {0.f, 4.f, 0.f});
    EXPECT_FALSE(sequence.IsActive());
}

TEST_F(SequenceTestCase, CallbacksAndInsertTakeTheirPlaceOnTheTimeline) {
    std::vector<double> calls;
    auto now = [&] { calls.push_back(Runtime().Time().TimeSinceStart()); };
    // Insert and InsertCallback take a time on the timeline, not an offset from its end. The
    // callbacks sit at 0, 0.5 and 0.2 s, so the one added last fires second. The inserted move
    // runs from 1 to 1.5 s, past the appended end at 0.5 s, and must lengthen the sequence to be
    // played at all.
    Tweening::CreateSequence(Runtime())
        .AppendCallback(now)
        .Append(Tweening::To(Runtime(), 0.f, 1.f, 0.5f, [](float) {}))
        .AppendCallback(now)
        .Insert(1.f, Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 0.5f))
        .InsertCallback(0.2f, now);
    Frames(20, 0.1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NEAR(calls[0], 0.1, 1e-6); // the first phase it runs in
    EXPECT_NEAR(calls[1], 0.2, 1e-6);
    EXPECT_NEAR(calls[2], 0.5, 1e-6);
    EXPECT_EQ(Target().Transform().Position().x, 1.f);
}

// The bite: hip scale and two skin colours in parallel, a pause, five incremental loops.
TEST_F(SequenceTestCase, FiveIncrementalLoopsLandOnEachStepAndEndAtSixSeconds) {
    auto skinA = Material::Create("SkinA", Color::White());
    auto skinB = Material::Create("SkinB", Color::White());
    Engine::SceneObject& hip = Target();
    int completed = 0;
    double completedAt = -1.0;
    std::vector<float> hipAtLoopEnd;
    Sequence sequence = Tweening::CreateSequence(Runtime());
    // One loop lasts 1 s of tweens plus the 0.2 s pause, so five loops take 6 s. Each loop adds
    // the same change again: +0.2 to the scale, -0.2 to red and green.
    sequence.Append(Tweening::Scale(hip.Transform(), Engine::Math::kOne * 1.2f, 1.f).SetEase(Ease::Linear))
        .Join(TweenTest::MaterialColor(Runtime(), skinA, {0.8f, 0.8f, 1.f, 1.f}, 1.f).SetEase(Ease::Linear))
        .Join(TweenTest::MaterialColor(Runtime(), skinB, {0.8f, 0.8f, 1.f, 1.f}, 1.f).SetEase(Ease::Linear))
        .AppendInterval(0.2f)
        .SetLoops(5, LoopType::Incremental)
        .OnStepComplete([&] { hipAtLoopEnd.push_back(hip.Transform().LocalScale().x); })
        .OnComplete([&] {
            ++completed;
            completedAt = Runtime().Time().TimeSinceStart();
        });

    const double start = Runtime().Time().TimeSinceStart();
    // Each round stops about 0.1 s before a loop end, in the middle of the pause. For k = 3 that
    // is 3.5 s, where the scale must be 1.6 and red 0.4.
    for (int k = 1; k <= 5; ++k) {
        // Inside loop k's pause the values already stand at start + k · change.
        while (Runtime().Time().TimeSinceStart() - start < 1.2 * k - 0.1) {
            runtime.Step(TweenTest::kFrame);
        }
        const float expectedScale = 1.f + 0.2f * static_cast<float>(k);
        const float expectedRed = 1.f - 0.2f * static_cast<float>(k);
        ExpectVector(hip.Transform().LocalScale(), Engine::Math::kOne * expectedScale, 1e-5f);
        ExpectColor(skinA->Color(), {expectedRed, expectedRed, 1.f, 1.f}, 1e-5f);
        ExpectColor(skinB->Color(), {expectedRed, expectedRed, 1.f, 1.f}, 1e-5f);
        // Blue starts at 1 and has 1 as its target, so its change is zero and repeated loops must
        // not let it drift: hence the exact comparison.
        EXPECT_EQ(skinA->Color().b, 1.f);
    }
    EXPECT_EQ(completed, 0);
    // The 7 s limit makes a sequence that never completes fail the test instead of hanging it.
    while (completed == 0 && Runtime().Time().TimeSinceStart() - start < 7.0) {
        runtime.Step(TweenTest::kFrame);
    }
    EXPECT_EQ(completed, 1);
    // Completed in the first frame at or after 6 s, not a frame later.
    EXPECT_GE(completedAt - start, 6.0 - 1e-5);
    // The 1e-5 allows for rounding in the summed frame times on both bounds.
    EXPECT_LT(completedAt - start, 6.0 + TweenTest::kFrame - 1e-5);
    // Asserted rather than expected, since the loop below indexes five entries.
    ASSERT_EQ(hipAtLoopEnd.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        // The step callback must see the finished loop's end value before the next loop moves it:
        // 1.2 for the first entry, 2.0 for the fifth.
        EXPECT_NEAR(hipAtLoopEnd[k], 1.2f + 0.2f * static_cast<float>(k), 1e-5f) << k;
    }
    EXPECT_NEAR(skinA->Color().r, 0.f, 1e-5f);
    // Two more seconds, longer than a whole loop, would expose a sixth loop or a second
    // OnComplete.
    Frames(120);
    EXPECT_EQ(completed, 1);
    ExpectVector(hip.Transform().LocalScale(), Engine::Math::kOne * 2.f, 1e-5f);
}

TEST_F(SequenceTestCase, RestartLoopsPlayFromTheStartValuesAgain) {
    std::vector<float> starts;
    Tweening::CreateSequence(Runtime())
        .Append(Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 0.5f).SetEase(Ease::Linear))
        .Append(Tweening::Scale(other.Transform(), {2.f, 2.f, 2.f}, 0.5f).SetEase(Ease::Linear))
        .SetLoops(3, LoopType::Restart)
        .OnStepComplete([&] { starts.push_back(other.Transform().LocalScale().x); });
    Frames(12, 0.1); // 1.2 s: 0.2 s into the second loop
    // The move takes the first 0.5 s of each 1 s loop, so 0.2 s into the second loop it stands at
    // 0.2 / 0.5 = 0.4.
    EXPECT_NEAR(Target().Transform().Position().x, 0.4f, 1e-5f);
    // The scale tween has its turn only from 0.5 s into the loop, yet its value must already be
    // back at the start when the loop begins.
    EXPECT_EQ(other.Transform().LocalScale().x, 1.f); // rewound, not left at 2
    Frames(20, 0.1);
    EXPECT_EQ(Target().Transform().Position().x, 1.f);
    EXPECT_EQ(other.Transform().LocalScale().x, 2.f);
    // Despite its name the list holds values at loop ends: OnStepComplete runs before the rewind,
    // so each entry is 2 and not 1.
    EXPECT_EQ(starts, (std::vector<float>{2.f, 2.f, 2.f}));
}

TEST_F(SequenceTestCase, AFrameLongerThanALoopStillVisitsEveryLoopEnd) {
    std::vector<float> ends;
    float value = 0.f;
    // Each loop lasts 0.1 s, so one 0.3 s frame covers three of them. The setter has to be called
    // with each loop's end value before that loop's callback, or the list would show the last
    // value three times.
    Tweening::CreateSequence(Runtime())
        .Append(Tweening::To(Runtime(), 0.f, 1.f, 0.1f, [&](float v) { value = v; }))
        .SetLoops(4, LoopType::Incremental)
        .OnStepComplete([&] { ends.push_back(value); });
    Frames(1, 0.3); // first phase: 0.3 s, three loops at once
    EXPECT_EQ(ends, (std::vector<float>{1.f, 2.f, 3.f}));
    // Only one loop is left, so the remaining frame time must not produce a fifth entry.
    Frames(1, 0.3);
    EXPECT_EQ(ends, (std::vector<float>{1.f, 2.f, 3.f, 4.f}));
}

TEST_F(SequenceTestCase, KillingASequenceStopsItsTweens) {
    int completed = 0;
    // The handle is kept after the tween is handed to the sequence, so that the test can see the
    // child end together with its parent.
    Tween child = Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 1.f);
    Sequence sequence = Tweening::CreateSequence(Runtime()).Append(child).OnComplete([&] { ++completed; });
    Frames(10);
    const float x = Target().Transform().Position().x;
    sequence.Kill();
    // 100 frames are about 1.7 s, more than the whole move would have needed, so a child still
    // running on its own would have changed x.
    Frames(100);
    EXPECT_EQ(Target().Transform().Position().x, x);
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST_F(SequenceTestCase, ADestroyedTargetDropsItsTweenAndTheSequenceGoesOn) {
    int completed = 0;
    Tweening::CreateSequence(Runtime())
        .Append(Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 1.f))
        .Join(Tweening::Move(other.Transform(), {0.f, 1.f, 0.f}, 1.f))
        .OnComplete([&] { ++completed; });
    Frames(10);
    Engine::Destroy(Target());
    // With the first 10 frames this makes about 1.17 s, past the 1 s timeline. The surviving move
    // must reach its end and OnComplete must still fire, even though the first tween is gone.
    Frames(60);
    EXPECT_EQ(other.Transform().Position().y, 1.f);
    EXPECT_EQ(completed, 1);
}

TEST_F(SequenceTestCase, ChangesAfterTheStartAndBadAppendsAreRefused) {
    Tween loose = Tweening::To(Runtime(), 0.f, 1.f, 1.f, [](float) {});
    Sequence first = Tweening::CreateSequence(Runtime()).Append(loose);
    // A tween can belong to one sequence only. This append, the sequence appended to itself and
    // the empty handle are each refused with a warning and leave the duration at 0.
    Sequence second = Tweening::CreateSequence(Runtime()).Append(loose); // already in `first`
    second.Append(second);
    second.Append(Tween{});
    EXPECT_EQ(second.Duration(), 0.f);
    Frames(1);
    // The frame before has started `first`, so this is the fourth refusal and its length stays 1
    // s.
    first.AppendInterval(3.f);
    EXPECT_EQ(first.Duration(), 1.f);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "Sequence:"), 4);
}

TEST_F(SequenceTestCase, NestedSequencesPlayInsideTheirParent) {
    Sequence inner =
        Tweening::CreateSequence(Runtime())
            .Append(Tweening::Move(Target().Transform(), {1.f, 0.f, 0.f}, 0.5f).SetEase(Ease::Linear))
            .Append(Tweening::Move(Target().Transform(), {1.f, 1.f, 0.f}, 0.5f).SetEase(Ease::Linear));
    int completed = 0;
    // The pause shifts the inner sequence to 0.5 to 1.5 s. After 1 s its first move has just
    // ended, and after 1.5 s both the inner and the outer sequence are done.
    Tweening::CreateSequence(Runtime()).AppendInterval(0.5f).Append(inner).OnComplete([&] { ++completed; });
    Frames(10, 0.1);
    ExpectVector(Target().Transform().Position(), {1.f, 0.f, 0.f});
    Frames(5, 0.1);
    ExpectVector(Target().Transform().Position(), {1.f, 1.f, 0.f});
    EXPECT_EQ(completed, 1);
}

} // namespace

namespace {

using Engine::Sequence;
namespace Tweening = Engine::Tweening;

// A sequence that belongs to a scene object ends with it, whatever its tweens change (here a value no
// scene object holds): silently, and from the frame in which the object's destruction is asked for.
struct OwnerCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    std::function<void(Engine::SceneObject& owner)> end; // what happens to the owner mid-sequence
    bool endsTheSequence;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failure would print the struct's raw bytes.
void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << c.name;
}

class SequenceOwner : public TweenTest::TweenFixture, public testing::WithParamInterface<OwnerCase> {};

TEST_P(SequenceOwner, EndsTheSequenceWhenTheOwnerIsDestroyed) {
    Engine::SceneObject& level = runtime.Create("Level");
    Engine::SceneObject& owner = runtime.Create("Owner", &level);
    float value = 0.f;
    int completed = 0;
    Sequence sequence = Tweening::CreateSequence(Runtime())
                            .SetOwner(owner)
                            .Append(Tweening::To(Runtime(), 0.f, 1.f, 1.f, [&](float v) { value = v; }))
                            .AppendInterval(0.5f)
                            .OnComplete([&] { ++completed; });
    // 20 frames are a third of a second, well inside the 1 s tween, so the value is still changing
    // when the owner's fate is decided.
    Frames(20);
    GetParam().end(owner);
    const float before = value;
    Frames(1);
    if (GetParam().endsTheSequence) {
        EXPECT_EQ(value, before) << "no change after the destruction was asked for";
    }
    // Enough for the full 1.5 s timeline, so a sequence that was not ended has time to complete
    // and reach 1.
    Frames(120);
    EXPECT_EQ(sequence.IsActive(), false);
    EXPECT_EQ(completed, GetParam().endsTheSequence ? 0 : 1);
    EXPECT_EQ(value, GetParam().endsTheSequence ? before : 1.f);
}

// The last case is the counterpart of the others: deactivating the owner alone must leave the
// sequence running to its end. The parent case shows that destroying an ancestor counts as
// destroying the owner.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceOwner,
    testing::Values(OwnerCase{"OwnerDestroyed", [](Engine::SceneObject& o) { Engine::Destroy(o); }, true},
                    OwnerCase{"ParentDestroyed",
                              [](Engine::SceneObject& o) {
                                  o.Parent()->SetActive(false);
                                  Engine::Destroy(*o.Parent());
                              },
                              true},
                    OwnerCase{"OwnerOnlyDeactivated", [](Engine::SceneObject& o) { o.SetActive(false); },
                              false}),
    [](const testing::TestParamInfo<OwnerCase>& param) { return std::string(param.param.name); });

} // namespace
