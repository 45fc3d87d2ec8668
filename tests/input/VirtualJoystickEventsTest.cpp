/*
 * Scripts fingers on a simulated phone and checks the values a joystick gives to game code. The
 * fixture puts the joystick on a clear image and steps once; after that the test sets a touch,
 * steps the scene and reads the joystick, in that order, since the checks read what the step made
 * of the touch.
 */
#include "platform/ui/VirtualJoystick.h"

#include <gtest/gtest.h>

#include "PointerTestScene.h"

namespace {

using PointerTest::PointerScene;

/// The joystick over the lower half of the phone, with a transparent image as its touch surface.
class VirtualJoystickEventsTest : public ::testing::Test {
protected:
    VirtualJoystickEventsTest() {
        Engine::Canvas& canvas = scene.AddCanvas("Canvas", 0);
        Engine::Image& surface = PointerScene::AddImage(canvas.SceneObject(), "Joystick", 0, 0, 1080, 1200);
        surface.SetColor(Engine::Color::Clear());
        joystick = &surface.SceneObject().AddComponent<Engine::VirtualJoystick>();
        // A drag of 100 is full deflection, so 10 units read as 0.1 and 100 units as 1.
        joystick->handleRange = 100.f;
        scene.Step();
    }

    PointerScene scene;
    Engine::VirtualJoystick* joystick = nullptr;
};

TEST_F(VirtualJoystickEventsTest, AScriptedPressDragAndReleaseMoveItsValues) {
    scene.Input().TouchDown(0, {300, 600});
    scene.Step();
    EXPECT_TRUE(joystick->IsPressed());
    EXPECT_EQ(joystick->Horizontal(), 0.f);

    scene.Input().TouchMove(0, {310, 600}); // below the drag threshold: the stick still follows
    scene.Step();
    EXPECT_NEAR(joystick->Horizontal(), 0.1f, 1e-5f);

    scene.Input().TouchMove(0, {300, 700});
    scene.Step();
    EXPECT_NEAR(joystick->Horizontal(), 0.f, 1e-5f);
    EXPECT_NEAR(joystick->Vertical(), 1.f, 1e-5f);

    scene.Input().TouchUp(0);
    scene.Step();
    EXPECT_FALSE(joystick->IsPressed());
    EXPECT_EQ(joystick->Horizontal(), 0.f);
    EXPECT_EQ(joystick->Vertical(), 0.f);

    scene.Input().TouchDown(1, {300, 1800}); // above its area
    scene.Step();
    // Had the press been taken, this drag of 100 would read as 1; it began outside, so the stick
    // stays at rest.
    scene.Input().TouchMove(1, {400, 1800});
    scene.Step();
    EXPECT_FALSE(joystick->IsPressed());
    EXPECT_EQ(joystick->Horizontal(), 0.f);
}

} // namespace
