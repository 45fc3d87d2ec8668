/*
 * Checks a store of pointer states that is fed from two sides: OnDown and OnUp report presses and
 * releases, and UpdatePositions takes over the handler's pointer list once a frame. See puts a
 * pointer into that list and EndFrame runs the steps that close a frame, in a fixed order. The
 * tests follow positions, deltas and pressed flags over several frames, with a clock they move
 * themselves to order the presses.
 */
#include "input/PointerState.h"

#include "input/FullScreenInputHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "PointerTestScene.h"

namespace {

using Engine::Vector2;
using Quelt::FullScreenInputHandler;
using Quelt::PointerState;

// The tolerance lets expected values be written rounded, such as 1.1111 for 1200 / 1080.
void ExpectNear(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

/// A pointer state on a 1080 × 2400 phone fed by a full-screen handler, with a clock the test moves.
class PointerStateTest : public ::testing::Test {
protected:
    PointerStateTest()
        : runtime(PointerTest::PointerScene::Settings())
        , state(runtime->Screen(), [this] { return now; }) {
        handler = &runtime.Create("Input").AddComponent<FullScreenInputHandler>();
        handler->receiver = &runtime.Create("Receiver");
    }

    // The raycast results are dropped; what counts is that the handler now lists the pointer for
    // this frame.
    void See(int id, Vector2 position) {
        Engine::PointerEventData data;
        data.pointerId = id;
        data.position = position;
        std::vector<Engine::RaycastResult> results;
        handler->Raycast(data, results);
    }
    /// The end of a frame: the state takes the handler's list, then the handler forgets stale ones.
    void EndFrame() {
        // The state must read the list before the handler prunes it. A pointer that vanished is
        // therefore still present in this frame and missing only in the next.
        state.UpdatePositions(*handler);
        handler->ManualLateUpdate();
        runtime.Step();
    }

    Testing::TestRuntime runtime;
    // Members are initialised in order of declaration, so the clock has a value before state is
    // built. The callback reads this field at each call, so changing it moves the state's time.
    Quelt::IPointer::Timestamp now = std::chrono::system_clock::now();
    PointerState state;
    FullScreenInputHandler* handler = nullptr;
};

TEST_F(PointerStateTest, DeltasAndNormalizedPositionsOnATallPhone) {
    EXPECT_FALSE(state.AnyDown());
    EXPECT_FALSE(state.NewestNormalizedPointer().has_value());

    See(0, {540, 1200});
    state.OnDown(0, {540, 1200});
    const Quelt::IPointer& pointer = state.GetPointers()[0];
    ExpectNear(pointer.NormalizedScreenPosition(), {0.5f, 1.1111f}); // 1080 is the shorter side
    ExpectNear(pointer.ScreenPositionDelta(), {0, 0});
    ExpectNear(pointer.DownScreenPositionDelta(), {0, 0});
    EndFrame();
    ExpectNear(pointer.ScreenPositionDelta(), {0, 0}); // a press starts with every delta zero

    // 108 pixels are a tenth of the shorter side, so the normalised delta is 108 / 1080 = 0.1 on
    // both axes.
    See(0, {648, 1308});
    EndFrame();
    ExpectNear(state.GetPointers()[0].ScreenPositionDelta(), {108, 108});
    ExpectNear(state.GetPointers()[0].NormalizedScreenPositionDelta(), {0.1f, 0.1f});
    See(0, {756, 1200});
    EndFrame();
    // Since the press, x went from 540 to 756, which is 216 pixels or 0.2. y went up 108 and back,
    // so its total is 0 while its delta for this frame is -0.1.
    const Quelt::IPointer& moved = state.GetPointers()[0];
    ExpectNear(moved.PrevScreenPosition(), {648, 1308});
    ExpectNear(moved.DownScreenPositionDelta(), {216, 0});
    ExpectNear(moved.DownNormalizedScreenPositionDelta(), {0.2f, 0.f});
    ExpectNear(state.NormalizedPointerDeltaSum(), {0.1f, -0.1f});

    // The finger is still down; the distance since the press now counts from where it is.
    state.ResetDownPointers();
    ExpectNear(state.GetPointers()[0].DownScreenPositionDelta(), {0, 0});
}

TEST_F(PointerStateTest, ThePerFrameListReleasesVanishedPressesAndLeavesUnpressedOnesReleased) {
    See(0, {100, 100});
    See(1, {900, 100});
    // Only finger 0 gets a press event. Finger 1 is known from the raycast alone.
    state.OnDown(0, {100, 100});
    EndFrame();
    ASSERT_EQ(state.GetPointers().size(), 2u);
    EXPECT_TRUE(state.GetPointers()[0].Down());
    EXPECT_FALSE(state.GetPointers()[1].Down()) << "seen but never pressed";
    ExpectNear(state.GetPointers()[1].ScreenPosition(), {900, 100});

    See(1, {910, 100}); // finger 0 vanished without an up event
    EndFrame();
    EXPECT_TRUE(state.GetPointers()[0].Down()) << "the handler forgets it only at this frame's late step";
    See(1, {920, 100});
    EndFrame();
    // Finger 0 was pruned at the end of the last frame and is now missing from the list, which
    // releases it. Its entry stays at index 0.
    EXPECT_FALSE(state.GetPointers()[0].Down());
    EXPECT_FALSE(state.AnyDown());
    ExpectNear(state.GetPointers()[0].ScreenPosition(), {100, 100}); // an unreported pointer keeps its place
}

TEST_F(PointerStateTest, TheNewestPressWinsAndTheSumsFollowTheirRules) {
    See(0, {100, 100});
    See(1, {300, 100});
    state.OnDown(0, {100, 100});
    // The later timestamp is what makes finger 1 the newer press.
    now += std::chrono::milliseconds(100);
    state.OnDown(1, {300, 100});
    ExpectNear(*state.NewestNormalizedPointer(), Vector2(300, 100) / 1080.f);

    EndFrame();
    See(0, {110, 100});
    See(1, {310, 100});
    EndFrame();
    // Both fingers moved 10 pixels. The pixel version returns 10, that of finger 0, while the
    // normalised one adds up to 20 / 1080.
    ExpectNear(state.DownPointerDeltaSum(), {10, 0}); // the first pressed pointer's delta, not a sum
    ExpectNear(state.DownNormalizedPointerDeltaSum(), Vector2(20, 0) / 1080.f);

    state.OnUp(1);
    // With finger 1 up, finger 0 is the newest press left, and its current x of 110 is reported,
    // not the 100 where it was pressed.
    ExpectNear(*state.NewestNormalizedPointer(), Vector2(110, 100) / 1080.f);
    state.OnUp(7); // never pressed: a released entry, nothing else changes
    // The entries are finger 0, the released finger 1 and the new one for id 7.
    EXPECT_EQ(state.GetPointers().size(), 3u);
    EXPECT_FALSE(state.GetPointers()[2].Down());
    EXPECT_TRUE(state.AnyDown());
}

} // namespace
