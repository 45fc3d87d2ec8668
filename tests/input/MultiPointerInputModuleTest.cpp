/*
 * Checks how the input module turns touches and mouse state into pointer events on UI elements:
 * which element gets a press, when a move becomes a drag, how fingers stay apart and what focus
 * and disabled components change. The tests build a PointerScene, place images with buttons,
 * toggles or recorders on its canvases, change the input state and step a frame so that the module
 * processes it. Results are read from click counters or from the recorders' logs, where the order
 * of lines matters. Table-driven tests build a new scene for each row, so no press or click count
 * carries over.
 */
#include "input/MultiPointerInputModule.h"

#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PointerTestScene.h"

namespace {

using Engine::Vector2;
using PointerTest::DragRecorder;
using PointerTest::PointerScene;
using PointerTest::Recorder;
using Strings = std::vector<std::string>;

// One frame with a finger pressed at `at`, then one with it lifted.
void Tap(PointerScene& scene, int finger, Vector2 at) {
    // Press and lift fall into separate frames. When this returns, the frame that handles the
    // release has run, so the caller can check clicks at once.
    scene.Input().TouchDown(finger, at);
    scene.Step();
    scene.Input().TouchUp(finger);
    scene.Step();
}

// secondOrder counts only when sameCanvas is false, since otherwise both images lie on the first
// canvas.
struct OverlapCase {
    std::string name;
    int firstOrder;
    int secondOrder;
    bool sameCanvas;
    std::string winner;
};

TEST(MultiPointerInputModule, TheTopElementOfOverlappingOnesGetsThePress) {
    const std::vector<OverlapCase> cases = {
        {"higher sorting order of two canvases wins", 0, 10, false, "second"},
        {"higher sorting order wins in either creation order", 10, 0, false, "first"},
        {"in one canvas the element drawn later wins", 0, 0, true, "second"},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        PointerScene scene;
        Engine::Canvas& firstCanvas = scene.AddCanvas("canvas1", c.firstOrder);
        Engine::Canvas& secondCanvas = c.sameCanvas ? firstCanvas : scene.AddCanvas("canvas2", c.secondOrder);
        // The first image covers 100 to 400 on both axes and the second 200 to 500, so (250, 250)
        // lies in both and (150, 150) only in the first.
        auto& first = PointerScene::AddImage(firstCanvas.SceneObject(), "first", 100, 100, 300, 300);
        auto& second = PointerScene::AddImage(secondCanvas.SceneObject(), "second", 200, 200, 300, 300);
        auto& firstButton = first.SceneObject().AddComponent<Engine::Button>();
        auto& secondButton = second.SceneObject().AddComponent<Engine::Button>();
        Strings clicks;
        firstButton.OnClick().AddListener([&] { clicks.push_back("first"); });
        secondButton.OnClick().AddListener([&] { clicks.push_back("second"); });

        Tap(scene, 0, {250, 250}); // where both overlap
        Tap(scene, 0, {150, 150}); // only the first
        // The second tap is a control: it shows that the first button works when nothing covers
        // it, so a missing first click means it lost to the other.
        EXPECT_EQ(clicks, (Strings{c.winner, "first"}));
    }
}

TEST(MultiPointerInputModule, APressOnAChildReachesTheHandlerOnItsParent) {
    PointerScene scene;
    Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
    auto& panel = PointerScene::AddImage(canvas.SceneObject(), "panel", 0, 0, 600, 600);
    auto& recorder = panel.SceneObject().AddComponent<Recorder>();
    // The icon has no handler of its own. It covers 100 to 200 on both axes, so the press at (150,
    // 150) hits it and has to travel up to the panel's recorder.
    PointerScene::AddChildImage(panel, "icon", 100, 100, 100, 100);

    // Finger 3 without fingers 0 to 2 shows that touch ids need not start at zero.
    Tap(scene, 3, {150, 150});
    EXPECT_EQ(*recorder.log, (Strings{"panel:enter", "panel:down", "panel:up", "panel:click", "panel:exit"}));
}

TEST(MultiPointerInputModule, ATouchPressedAndReleasedInOneFrameGetsTheWholeSequenceInOrder) {
    PointerScene scene;
    Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
    auto& recorder = PointerScene::AddImage(canvas.SceneObject(), "target", 0, 0, 500, 500)
                         .SceneObject()
                         .AddComponent<Recorder>();
    // Both calls come before the step, so the module first sees this touch when it has already
    // ended. It must still send enter and down first, or a quick tap on a slow frame would be
    // lost.
    scene.Input().TouchDown(0, {100, 100});
    scene.Input().TouchUp(0);
    scene.Step();
    EXPECT_EQ(*recorder.log,
              (Strings{"target:enter", "target:down", "target:up", "target:click", "target:exit"}));
}

// One row of the drag table: the total distance moved along x in pixels, and what button and panel
// should log apart from enter and exit.
struct DragCase {
    std::string name;
    float move;
    Strings buttonEvents;
    Strings panelEvents;
};

TEST(MultiPointerInputModule, AMoveWithinTheDpiScaledDragThresholdIsAClickAndBeyondItADrag) {
    // 10 pixels at 160 dpi: 25 pixels on this 400 dpi phone.
    const std::vector<DragCase> cases = {
        {"no movement", 0.f, {"button:down", "button:up", "button:click"}, {}},
        {"within the threshold", 24.f, {"button:down", "button:up", "button:click"}, {}},
        {"beyond the threshold",
         26.f,
         {"button:down", "button:up"},
         {"panel:begin-drag", "panel:drag", "panel:drop", "panel:end-drag"}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        PointerScene scene;
        EXPECT_FLOAT_EQ(scene.eventSystem->PixelDragThreshold(), 25.f);
        Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
        auto& panelImage = PointerScene::AddImage(canvas.SceneObject(), "panel", 0, 0, 1000, 1000);
        auto& panel = panelImage.SceneObject().AddComponent<DragRecorder>();
        auto& buttonImage = PointerScene::AddChildImage(panelImage, "button", 100, 100, 400, 400);
        // The button handles clicks but not drags, so a drag that starts on it goes to its parent
        // panel. The button then still gets its up, but no click.
        auto& button = buttonImage.SceneObject().AddComponent<Recorder>();
        // Both recorders write to the panel's log; the loop below separates the lines again by
        // object name.
        button.log = panel.log;
        Strings buttonEvents;
        Strings panelEvents;

        scene.Input().TouchDown(0, {200, 200});
        scene.Step();
        // The distance is covered in two halves, to show that it is measured from the press and
        // not between frames. In the 26-pixel case each step is 13, below the threshold of 25, and
        // only the total crosses it.
        scene.Input().TouchMove(0, {200 + c.move / 2, 200});
        scene.Step();
        scene.Input().TouchMove(0, {200 + c.move, 200});
        scene.Step();
        // The finger does not move in the frame of the release, so the drag case expects a single
        // drag line.
        scene.Input().TouchUp(0);
        scene.Step();
        for (const std::string& line : *panel.log) {
            // rfind with position 0 can match only at the start, so this asks whether the line
            // begins with the prefix. Enter and exit are left out because the table is about
            // clicks and drags. The split loses the order between the two objects and keeps it
            // within each.
            if (line.rfind("button:", 0) == 0 && line != "button:enter" && line != "button:exit") {
                buttonEvents.push_back(line);
            } else if (line.rfind("panel:", 0) == 0 && line != "panel:enter" && line != "panel:exit") {
                panelEvents.push_back(line);
            }
        }
        EXPECT_EQ(buttonEvents, c.buttonEvents);
        EXPECT_EQ(panelEvents, c.panelEvents);
    }
}

TEST(MultiPointerInputModule, TwoFingersOnTwoButtonsEachGetTheirOwnDownAndUp) {
    PointerScene scene;
    Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
    auto& left = PointerScene::AddImage(canvas.SceneObject(), "left", 0, 0, 400, 400)
                     .SceneObject()
                     .AddComponent<Recorder>();
    auto& right = PointerScene::AddImage(canvas.SceneObject(), "right", 600, 0, 400, 400)
                      .SceneObject()
                      .AddComponent<Recorder>();
    // The common log makes the order between the two fingers visible.
    right.log = left.log;

    scene.Input().TouchDown(0, {100, 100});
    scene.Input().TouchDown(1, {700, 100});
    scene.Step();
    // The events come finger by finger: the first gets its enter and down before the second gets
    // any.
    EXPECT_EQ(*left.log, (Strings{"left:enter", "left:down", "right:enter", "right:down"}));

    left.log->clear();
    // The finger pressed last is lifted first. The log must hold only lines of the right button,
    // which shows that the held left press is not disturbed.
    scene.Input().TouchUp(1);
    scene.Step();
    EXPECT_EQ(*left.log, (Strings{"right:up", "right:click", "right:exit"}));

    left.log->clear();
    scene.Input().TouchUp(0);
    scene.Step();
    EXPECT_EQ(*left.log, (Strings{"left:up", "left:click", "left:exit"}));
}

TEST(MultiPointerInputModule, TheMouseIsUsedOnlyInFramesWithoutTouches) {
    PointerScene scene;
    Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
    auto& button = PointerScene::AddImage(canvas.SceneObject(), "button", 0, 0, 400, 400)
                       .SceneObject()
                       .AddComponent<Engine::Button>();
    int clicks = 0;
    button.OnClick().AddListener([&] { ++clicks; });
    Engine::Input& input = scene.Input();

    // First the plain mouse click, as proof that the button can be clicked at this position.
    input.SetMousePosition({100, 100});
    input.SetMouseButton(Engine::MouseButton::Left, true);
    scene.Step();
    input.SetMouseButton(Engine::MouseButton::Left, false);
    scene.Step();
    EXPECT_EQ(clicks, 1) << "no touches: the mouse clicks";

    // An indirect touch elsewhere still counts as a touch: the mouse is not processed at all.
    input.TouchDown(5, {900, 2000}, Engine::TouchType::Indirect);
    // The touch is not lifted, so the frame of the press and the frame of the release both contain
    // one, and the count stays at 1.
    input.SetMouseButton(Engine::MouseButton::Left, true);
    scene.Step();
    input.SetMouseButton(Engine::MouseButton::Left, false);
    scene.Step();
    EXPECT_EQ(clicks, 1);
}

TEST(MultiPointerInputModule, ASecondMouseClickWithinThreeTenthsOfASecondCountsTwo) {
    // The two gaps lie on either side of the limit: 0.25 s continues the count to 2, 0.35 s starts
    // again at 1.
    for (const auto& [gap, expected] : std::vector<std::pair<double, int>>{{0.25, 2}, {0.35, 1}}) {
        SCOPED_TRACE(gap);
        PointerScene scene;
        Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
        auto& recorder = PointerScene::AddImage(canvas.SceneObject(), "target", 0, 0, 400, 400)
                             .SceneObject()
                             .AddComponent<Recorder>();
        Engine::Input& input = scene.Input();
        input.SetMousePosition({100, 100});
        input.SetMouseButton(Engine::MouseButton::Left, true);
        scene.Step(0.05);
        input.SetMouseButton(Engine::MouseButton::Left, false);
        // The step of 0.05 s and this one add up to the time from the first press to the second.
        // For a gap of 0.25 that is 0.05 + 0.20.
        scene.Step(gap - 0.05);
        input.SetMouseButton(Engine::MouseButton::Left, true);
        scene.Step(0.05);
        input.SetMouseButton(Engine::MouseButton::Left, false);
        scene.Step();
        // The recorder keeps the count of its latest click, so this is the value sent with the
        // second one.
        EXPECT_EQ(recorder.lastClickCount, expected);
    }
}

// One row of the focus table; clicks is the number expected from a single tap.
struct FocusCase {
    std::string name;
    Engine::PlatformFamily family;
    bool focused;
    int clicks;
};

TEST(MultiPointerInputModule, WithoutFocusADesktopIgnoresInputAndAPhoneDoesNot) {
    const std::vector<FocusCase> cases = {
        {"desktop with focus", Engine::PlatformFamily::Linux, true, 1},
        {"desktop without focus", Engine::PlatformFamily::Linux, false, 0},
        {"editor without focus", Engine::PlatformFamily::Editor, false, 0},
        {"android without focus", Engine::PlatformFamily::Android, false, 1},
        {"iphone without focus", Engine::PlatformFamily::IPhone, false, 1},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        PointerScene scene(c.family);
        Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
        auto& button = PointerScene::AddImage(canvas.SceneObject(), "button", 0, 0, 400, 400)
                           .SceneObject()
                           .AddComponent<Engine::Button>();
        int clicks = 0;
        button.OnClick().AddListener([&] { ++clicks; });
        // Focus changes only after the scene has run its first frame, so the module is already
        // active and the rows test how it processes input, not how it starts.
        scene.Input().SetFocus(c.focused);
        Tap(scene, 0, {100, 100});
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(MultiPointerInputModule, LosingFocusOnADesktopReleasesADragInProgress) {
    // The same steps run on both families, with the mouse on the phone too, since no touch is
    // present there.
    for (const auto family : {Engine::PlatformFamily::Linux, Engine::PlatformFamily::Android}) {
        const bool desktop = family == Engine::PlatformFamily::Linux;
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        PointerScene scene(family);
        Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
        auto& dragged = PointerScene::AddImage(canvas.SceneObject(), "panel", 0, 0, 1000, 1000)
                            .SceneObject()
                            .AddComponent<DragRecorder>();
        Engine::Input& input = scene.Input();
        input.SetMousePosition({100, 100});
        input.SetMouseButton(Engine::MouseButton::Left, true);
        scene.Step();
        // 200 pixels are far beyond the threshold of 25, so the drag begins in the next step.
        input.SetMousePosition({300, 100});
        scene.Step();
        ASSERT_EQ(dragged.log->back(), "panel:drag");
        // Start and first move of the drag are removed, so the log below holds only what follows
        // the loss of focus.
        dragged.log->clear();

        // The first step without focus has no movement, so whatever it logs comes from the loss of
        // focus itself. The move after it shows whether the pointer is still followed.
        input.SetFocus(false);
        scene.Step();
        input.SetMousePosition({400, 100});
        scene.Step();
        if (desktop) {
            // The press and the drag are the same object, so the release clicks it as any release would.
            EXPECT_EQ(*dragged.log, (Strings{"panel:up", "panel:click", "panel:end-drag"}))
                << "released at the module step; nothing after it while unfocused";
        } else {
            // The phone keeps the drag: the step without movement logs nothing and the move to x =
            // 400 logs one drag.
            EXPECT_EQ(*dragged.log, (Strings{"panel:drag"}));
        }
    }
}

// One way to block the button. block gets the image, the button and the recorder of the same
// object; recorderHears tells whether the recorder should still get events.
struct BlockedCase {
    std::string name;
    std::function<void(Engine::Image&, Engine::Button&, Recorder&)> block;
    bool recorderHears;
};

TEST(MultiPointerInputModule, DisabledAndNonInteractableElementsReceiveNothing) {
    const std::vector<BlockedCase> cases = {
        {"button not interactable",
         [](Engine::Image&, Engine::Button& b, Recorder&) { b.SetInteractable(false); }, true},
        {"button disabled", [](Engine::Image&, Engine::Button& b, Recorder&) { b.SetEnabled(false); }, true},
        {"handler disabled",
         [](Engine::Image&, Engine::Button& b, Recorder& r) {
             // The image stays enabled and can still be hit, but neither handler on the object is
             // left to take the event.
             b.SetEnabled(false);
             r.SetEnabled(false);
         },
         false},
        {"graphic disabled", [](Engine::Image& i, Engine::Button&, Recorder&) { i.SetEnabled(false); },
         false},
        {"not a raycast target",
         [](Engine::Image& i, Engine::Button&, Recorder&) { i.SetRaycastTarget(false); }, false},
        {"object inactive",
         [](Engine::Image& i, Engine::Button&, Recorder&) { i.SceneObject().SetActive(false); }, false},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.name);
        PointerScene scene;
        Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
        auto& image = PointerScene::AddImage(canvas.SceneObject(), "button", 0, 0, 400, 400);
        auto& button = image.SceneObject().AddComponent<Engine::Button>();
        button.SetTargetGraphic(&image);
        // The recorder sits beside the button and tells two outcomes apart: the object was hit but
        // its button refused, or the object was not hit at all.
        auto& recorder = image.SceneObject().AddComponent<Recorder>();
        int clicks = 0;
        button.OnClick().AddListener([&] { ++clicks; });
        // Applied once everything is wired and before the first press, so no row blocks an element
        // in the middle of a press.
        c.block(image, button, recorder);

        scene.Input().TouchDown(0, {100, 100});
        scene.Step();
        EXPECT_FALSE(button.IsPressed()) << "no pressed look";
        scene.Input().TouchUp(0);
        scene.Step();
        EXPECT_EQ(clicks, 0);
        // The log must be empty exactly when the recorder should hear nothing.
        EXPECT_EQ(recorder.log->empty(), !c.recorderHears);
    }
}

TEST(MultiPointerInputModule, AButtonShowsItsPressedLookWhileHeldAndATogglesFlipsOnClick) {
    PointerScene scene;
    Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
    auto& image = PointerScene::AddImage(canvas.SceneObject(), "button", 0, 0, 400, 400);
    auto& button = image.SceneObject().AddComponent<Engine::Button>();
    // The pressed look is a tint on this graphic, which is why the test can read it from the
    // image's colour.
    button.SetTargetGraphic(&image);
    auto& toggle = PointerScene::AddImage(canvas.SceneObject(), "toggle", 500, 0, 400, 400)
                       .SceneObject()
                       .AddComponent<Engine::Toggle>();

    scene.Input().TouchDown(0, {100, 100});
    scene.Step();
    EXPECT_EQ(button.CurrentSelectionState(), Engine::Selectable::SelectionState::Pressed);
    EXPECT_EQ(image.Color(), button.colors.pressedColor);
    // The button ends at y = 400, so y = 1000 is outside it while the finger stays down.
    scene.Input().TouchMove(0, {100, 1000}); // off the button: the pressed look goes
    scene.Step();
    EXPECT_FALSE(button.IsPressed());
    scene.Input().TouchUp(0);
    scene.Step();
    // Lifting the finger outside must not bring the pressed colour back.
    EXPECT_NE(image.Color(), button.colors.pressedColor);

    // x = 600 lies on the toggle, which covers 500 to 900. Two taps are needed to see it go on and
    // then off again.
    Tap(scene, 0, {600, 100});
    EXPECT_TRUE(toggle.IsOn());
    Tap(scene, 0, {600, 100});
    EXPECT_FALSE(toggle.IsOn());
}

} // namespace
