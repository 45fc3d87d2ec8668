/*
 * Checks how VirtualJoystick turns touches in screen pixels into a direction of length at most 1,
 * and how it moves its ring and knob. The fixture builds the objects, wires them to the joystick
 * and runs one step, after which the tests call the pointer methods themselves. A press must come
 * before a drag has any effect, and a release returns the stick to zero. Values can also be set
 * from code, but a finger has priority.
 */
#include "platform/ui/VirtualJoystick.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector2;
using Engine::VirtualJoystick;

/// A joystick whose area is the lower half of a 1080 × 2400 screen, with a ring and a knob.
class VirtualJoystickTest : public ::testing::Test {
protected:
    VirtualJoystickTest() {
        runtime->Screen().SetResolution(1080, 2400, true);
        auto& canvasObject = runtime.Create("Canvas");
        canvas = &canvasObject.AddComponent<Engine::Canvas>();
        auto& area = runtime.Create("Joystick", &canvasObject);
        auto& areaRect = area.AddComponent<Engine::RectTransform>();
        areaRect.SetAnchorMin({0.f, 0.f});
        areaRect.SetAnchorMax({1.f, 0.5f});
        // A zero sizeDelta makes the area exactly the anchored span, 1080 × 1200 pixels from the
        // lower-left corner.
        areaRect.SetSizeDelta({0.f, 0.f});
        auto& ring = runtime.Create("Background", &area);
        auto& knob = runtime.Create("Handle", &ring);
        knob.AddComponent<Engine::Image>();
        joystick = &area.AddComponent<VirtualJoystick>();
        joystick->background = &ring.AddComponent<Engine::Image>().RectTransform();
        joystick->handle = knob.GetComponent<Engine::RectTransform>();
        // Runs after the ring and the knob are assigned, so the tests start with a joystick that
        // has been through a frame.
        runtime.Step();
    }
    Engine::SceneObject& Ring() { return joystick->background->SceneObject(); }
    // Returns the world position, which here can be compared directly with touch points in pixels.
    Vector2 KnobAt() {
        const auto p = joystick->handle->Transform().Position();
        return {p.x, p.y};
    }

    Testing::TestRuntime runtime;
    Engine::Canvas* canvas = nullptr;
    VirtualJoystick* joystick = nullptr;
};

TEST_F(VirtualJoystickTest, UntouchedReadsExactlyZeroAndTheRingIsHidden) {
    EXPECT_EQ(joystick->Horizontal(), 0.f);
    EXPECT_EQ(joystick->Vertical(), 0.f);
    EXPECT_FALSE(joystick->IsPressed());
    EXPECT_FALSE(Ring().ActiveSelf());
}

// At scale 1 the radius is 100 pixels, so a drag of (30, 40) reads (0.3, 0.4). A drag of (300,
// 400) is 500 long and is shortened along its direction to (0.6, 0.8); clamping the axes
// separately would give (1, 1).
TEST_F(VirtualJoystickTest, PressDragAndRelease) {
    struct Case {
        Vector2 drag;
        Vector2 expected;
    };
    const Case cases[] = {
        {{50.f, 0.f}, {0.5f, 0.f}},   {{0.f, -100.f}, {0.f, -1.f}},
        {{30.f, 40.f}, {0.3f, 0.4f}}, {{300.f, 400.f}, {0.6f, 0.8f}}, // clamped to the rim
        {{0.f, 0.f}, {0.f, 0.f}},
    };
    // The rounds share one joystick, so each press must also start clean after the previous
    // release.
    for (const Case& c : cases) {
        const Vector2 down{400.f, 600.f};
        ASSERT_TRUE(joystick->PointerDown(down));
        EXPECT_TRUE(joystick->IsPressed());
        EXPECT_TRUE(Ring().ActiveSelf());
        const auto ringAt = Ring().Transform().Position();
        EXPECT_EQ(Vector2(ringAt.x, ringAt.y), down); // the ring appears under the finger
        joystick->Drag(down + c.drag);
        EXPECT_NEAR(joystick->Horizontal(), c.expected.x, 1e-5f);
        EXPECT_NEAR(joystick->Vertical(), c.expected.y, 1e-5f);
        // The knob is drawn at the clamped value times the radius, so it stops at the rim even
        // when the finger goes further.
        const Vector2 knob = KnobAt() - down;
        EXPECT_NEAR(knob.x, c.expected.x * 100.f, 1e-3f);
        EXPECT_NEAR(knob.y, c.expected.y * 100.f, 1e-3f);
        joystick->PointerUp();
        EXPECT_EQ(joystick->Horizontal(), 0.f);
        EXPECT_EQ(joystick->Vertical(), 0.f);
        EXPECT_FALSE(Ring().ActiveSelf());
    }
}

TEST_F(VirtualJoystickTest, PressesOutsideTheAreaAreIgnored) {
    EXPECT_FALSE(joystick->PointerDown({400.f, 2000.f})); // upper half
    EXPECT_FALSE(joystick->IsPressed());
    // The refused press left nothing held, so this drag must have no effect, although it moves 100
    // pixels.
    joystick->Drag({500.f, 2000.f});
    EXPECT_EQ(joystick->Horizontal(), 0.f);
}

TEST_F(VirtualJoystickTest, TheRangeScalesWithTheCanvasAndTheDeadZoneReadsZero) {
    canvas->SetScaleFactor(2.f);
    // Doubling the canvas scale doubles the radius from 100 to 200 without another step.
    EXPECT_EQ(joystick->RadiusPixels(), 200.f);
    joystick->deadZone = 0.2f;
    ASSERT_TRUE(joystick->PointerDown({500.f, 500.f}));
    joystick->Drag({540.f, 500.f}); // 40 px of 200: 0.2, inside the dead zone
    EXPECT_EQ(joystick->Horizontal(), 0.f);
    // 100 of 200 pixels reads 0.5: values beyond the dead zone are not rescaled, which would have
    // given (0.5 - 0.2) / 0.8 = 0.375.
    joystick->Drag({600.f, 500.f});
    EXPECT_NEAR(joystick->Horizontal(), 0.5f, 1e-5f);
}

// An input longer than 1 is scaled to unit length, (3, 4) / 5 = (0.6, 0.8), while a shorter one
// passes unchanged.
TEST_F(VirtualJoystickTest, AnAutopilotSetsTheValueClampedAndAFingerTakesOver) {
    joystick->SetInput({3.f, 4.f});
    EXPECT_NEAR(joystick->Horizontal(), 0.6f, 1e-6f);
    EXPECT_NEAR(joystick->Vertical(), 0.8f, 1e-6f);
    joystick->SetInput({0.f, -0.5f});
    EXPECT_EQ(joystick->Direction(), (Vector2{0.f, -0.5f}));
    ASSERT_TRUE(joystick->PointerDown({300.f, 300.f}));
    // The press discards the value set from code, so the stick starts from its centre.
    EXPECT_EQ(joystick->Direction(), (Vector2{0.f, 0.f}));
    joystick->SetInput({1.f, 0.f}); // ignored while the finger holds the stick
    EXPECT_EQ(joystick->Horizontal(), 0.f);
    joystick->PointerUp();
    joystick->SetInput({0.25f, 0.f});
    joystick->ClearInput();
    EXPECT_EQ(joystick->Horizontal(), 0.f);
    EXPECT_EQ(joystick->Vertical(), 0.f);
}

// The drag of 100 pixels holds the stick fully to the right. No PointerUp() follows, so disabling
// has to release the stick itself, or the last direction would stay in force.
TEST_F(VirtualJoystickTest, DisablingWhileHeldReleases) {
    ASSERT_TRUE(joystick->PointerDown({300.f, 300.f}));
    joystick->Drag({400.f, 300.f});
    joystick->SetEnabled(false);
    EXPECT_FALSE(joystick->IsPressed());
    EXPECT_EQ(joystick->Horizontal(), 0.f);
}

} // namespace
