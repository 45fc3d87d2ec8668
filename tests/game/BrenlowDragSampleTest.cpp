/*
 * Sends touches through the event system and checks how far the sample turns its target. A touch
 * passes from the input module to the full-screen handler and on to the sample, which turns the
 * target in the fixed step. A press or release shows after one frame, but a move needs two. The
 * single test runs both drags in one scene, so the state has to be reset between them.
 */
#include "game/BrenlowDragSample.h"

#include "input/FullScreenInputHandler.h"
#include "input/MultiPointerInputModule.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

/// A 1080 × 2400 phone whose whole screen drags `target` through the event system.
class BrenlowDragSampleTest : public ::testing::Test {
protected:
    // The handler's receiver is the object that also carries the sample, so press, drag and
    // release all arrive there.
    BrenlowDragSampleTest()
        : runtime(Phone()) {
        Engine::SceneObject& events = runtime.Create("EventSystem");
        events.AddComponent<Engine::EventSystem>();
        events.AddComponent<Quelt::HyperCasual::MultiPointerInputModule>();
        target = &runtime.Create("Target");
        Engine::SceneObject& receiver = runtime.Create("Receiver");
        auto& handler = receiver.AddComponent<Quelt::FullScreenInputHandler>();
        handler.receiver = &receiver;
        sample = &receiver.AddComponent<BrenlowDragSample>();
        sample->inputHandler = &handler;
        sample->rotateTargetObject = target;
        sample->rotateSpeed = 90.f;
        // One frame passes before a test sends its first touch, so the components have already
        // been through an update.
        runtime.Step(0.02);
    }
    static Engine::RuntimeSettings Phone() {
        Engine::RuntimeSettings settings;
        settings.display = {1080, 2400, 400.f, {}};
        return settings;
    }
    Engine::Input& Input() { return Engine::Input::Of(runtime.Runtime()); }
    // One fixed step per frame, after the frame's pointer events.
    void Frame() { runtime.Step(0.02); }

    Testing::TestRuntime runtime;
    Engine::SceneObject* target = nullptr;
    BrenlowDragSample* sample = nullptr;
};

TEST_F(BrenlowDragSampleTest, AHorizontalDragTurnsAboutWorldYAndAVerticalOneAboutWorldX) {
    Input().TouchDown(0, {540, 1200});
    Frame();
    ASSERT_TRUE(sample->PointerDown());
    Input().TouchMove(0, {540 + 108, 1200}); // +0.1 normalized to the right
    Frame();
    Frame(); // the fixed step of this frame runs before its event system: the move shows now
    const Engine::Vector3 forward = target->Transform().Forward();
    EXPECT_NEAR(Engine::Math::Angle(forward, Engine::Math::kForward), 9.f, 1e-3f) << "0.1 × 90 degrees";
    EXPECT_LT(forward.x, 0.f) << "a drag to the right turns about −Y";
    EXPECT_NEAR(forward.y, 0.f, 1e-5f);
    EXPECT_NEAR(sample->DragDistance(), 0.1f, 1e-5f);

    // The finger is still down here. The sample must act on the change since the last frame, not
    // on the offset from the press, or the target would keep turning.
    const Engine::Quaternion before = target->Transform().Rotation();
    Frame(); // no movement: nothing turns, nothing is added
    EXPECT_NEAR(Engine::Math::Angle(before, target->Transform().Rotation()), 0.f, 1e-3f);
    EXPECT_NEAR(sample->DragDistance(), 0.1f, 1e-5f);

    // Releasing sets the drag distance back to exactly zero, so the next drag starts its own
    // count.
    Input().TouchUp(0);
    Frame();
    EXPECT_FALSE(sample->PointerDown());
    EXPECT_EQ(sample->DragDistance(), 0.f);

    // Back to no rotation, so that the second angle can again be measured from the forward axis.
    target->Transform().SetRotation(Engine::Math::kIdentity);
    Input().TouchDown(1, {540, 1200});
    Frame();
    // The vertical move is divided by the screen's width as well: 216 / 1080 = 0.2, and 0.2 × 90 =
    // 18 degrees. Dividing by the height would give 8.1.
    Input().TouchMove(1, {540, 1200 + 216});
    Frame();
    Frame();
    const Engine::Vector3 up = target->Transform().Forward();
    EXPECT_NEAR(Engine::Math::Angle(up, Engine::Math::kForward), 18.f, 1e-3f);
    EXPECT_NEAR(up.x, 0.f, 1e-5f);
}

} // namespace
