#include "app/GameScene.h"
#include "input/FullScreenInputHandler.h"
#include "platform/core/Runtime.h"
#include "platform/host/HeadlessHost.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/VirtualJoystick.h"
#include "service/DebugMenuBase.h"
#include "service/HiddenCommand.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

/// Stands in for the game's own pointer controller: counts the presses the screen-wide receiver gets.
class PressCounter : public Engine::Behaviour,
                     public Engine::IPointerDownHandler,
                     public Engine::IPointerUpHandler {
public:
    int downs = 0;
    int ups = 0;
    void OnPointerDown(Engine::PointerEventData&) override { ++downs; }
    void OnPointerUp(Engine::PointerEventData&) override { ++ups; }
};

Engine::RuntimeSettings Phone() {
    Engine::RuntimeSettings settings;
    settings.display = {1080, 2400, 400.f, {}};
    return settings;
}

class GameSceneInputTest : public ::testing::Test {
protected:
    GameSceneInputTest() {
        App::RegisterGameTemplates(runtime.Runtime());
        scene = App::BuildGameScene(runtime.Runtime(), {});
        Engine::SceneObject& controller = runtime.Create("GameController");
        counter = &controller.AddComponent<PressCounter>();
        controller.AddComponent<Quelt::FullScreenInputHandler>().receiver = &controller;
        runtime.StepFrames(5);
    }

    Quelt::DebugMenuBase* DebugMenu() { return runtime.Scene().FindObjectOfType<Quelt::DebugMenuBase>(true); }

    /// Presses for two frames and lifts at `at`, through the headless host's input script.
    void Tap(Engine::Vector2 at) {
        Engine::HeadlessRunSettings run;
        run.frames = 3;
        run.beforeFrame = [at](Engine::Runtime& r, long long frame) {
            Engine::Input& input = Engine::Input::Of(r);
            if (frame == 0) {
                input.TouchDown(0, at);
            } else if (frame == 2) {
                input.TouchUp(0);
            }
        };
        // Run steps the frames; its closing Quit only flushes the store, and the frames go on after it.
        for (long long frame = 0; frame < run.frames; ++frame) {
            run.beforeFrame(runtime.Runtime(), frame);
            runtime.Step();
        }
    }

    /// A point in the lower-left quarter of a code cell: clear of the controls centred on the screen.
    static Engine::Vector2 CellPoint(char digit) {
        const int cell = digit - '1';
        return {(static_cast<float>(cell % 3) + 0.25f) * 360.f,
                (static_cast<float>(cell / 3) + 0.25f) * 800.f};
    }

    Testing::TestRuntime runtime{Phone()};
    App::GameScene scene;
    PressCounter* counter = nullptr;
};

TEST_F(GameSceneInputTest, TheTapCodeOpensTheDebugMenuWhileTheGameKeepsGettingItsPresses) {
    // The joystick's area takes the presses of the lower half; here the whole screen is the game's.
    auto* area = scene.joystick->SceneObject().GetComponent<Engine::Image>();
    ASSERT_NE(area, nullptr);
    area->SetRaycastTarget(false);
    const std::string code = scene.systemService->hiddenCommand->password;
    ASSERT_EQ(code.size(), 9u) << "the scene sets a nine-tap code";
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        Tap(CellPoint(code[i]));
    }
    EXPECT_TRUE(DebugMenu() == nullptr || !DebugMenu()->Visible()) << "not before the last tap";
    Tap(CellPoint(code.back()));
    ASSERT_NE(DebugMenu(), nullptr);
    EXPECT_TRUE(DebugMenu()->Visible());
    EXPECT_EQ(counter->downs, 9) << "the hidden command takes no press from the game";
    EXPECT_EQ(counter->ups, 9);

    // A wrong tap in between breaks the code; repeating it opens the menu again.
    DebugMenu()->Hide();
    for (char digit : code) {
        Tap(CellPoint(digit == '1' ? '2' : '1'));
    }
    EXPECT_FALSE(DebugMenu()->Visible());
    for (char digit : code) {
        Tap(CellPoint(digit));
    }
    EXPECT_TRUE(DebugMenu()->Visible());
}

TEST_F(GameSceneInputTest, APressAndDragOnTheJoystickAreaMovesTheStick) {
    Engine::VirtualJoystick& stick = *scene.joystick;
    const auto* handle = stick.handle.Get();
    ASSERT_NE(handle, nullptr);
    // Down in the lower half (display pixels, y up), then dragged up and to the right, then lifted.
    const Engine::Vector2 start{540.f, 600.f};
    const Engine::Vector2 moves[] = {{560.f, 620.f}, {640.f, 700.f}, {740.f, 800.f}};
    Engine::Input& input = Engine::Input::Of(runtime.Runtime());
    input.TouchDown(0, start);
    runtime.Step();
    EXPECT_EQ(stick.Direction(), Engine::Vector2(0.f, 0.f)) << "a press alone does not steer";
    for (const Engine::Vector2& to : moves) {
        input.TouchMove(0, to);
        runtime.Step();
    }
    EXPECT_GT(stick.Horizontal(), 0.5f);
    EXPECT_GT(stick.Direction().y, 0.5f);
    EXPECT_GT(handle->AnchoredPosition().x, 10.f) << "the knob follows the finger";
    input.TouchUp(0);
    runtime.Step();
    EXPECT_EQ(stick.Direction(), Engine::Vector2(0.f, 0.f)) << "lifting the finger lets go";

    // The same gesture in the upper half is not the stick's.
    input.TouchDown(0, {540.f, 1800.f});
    runtime.Step();
    input.TouchMove(0, {740.f, 2000.f});
    runtime.Step();
    EXPECT_EQ(stick.Direction(), Engine::Vector2(0.f, 0.f));
    input.TouchUp(0);
    runtime.Step();
}

TEST_F(GameSceneInputTest, TheLevelButtonsAreClickedThroughTheEventSystem) {
    scene.systemService->SetEnableLevelMoveDebug(true);
    runtime.StepFrames(2);
    Engine::SceneObject* nextObject =
        runtime.Scene().Find("GameScene/ServiceCanvas/LevelButtons/NextLevelButton");
    ASSERT_NE(nextObject, nullptr);
    auto* next = nextObject->GetComponent<Engine::Button>();
    auto* nextRect = nextObject->GetComponent<Engine::RectTransform>();
    ASSERT_TRUE(next && nextRect);
    int clicks = 0;
    next->OnClick().AddListener([&] { ++clicks; });
    const auto corners = nextRect->WorldCorners();
    // The canvas works in pixels of the render resolution, which the hub has lowered; the host writes
    // pixels of the display.
    const Engine::Screen& screen = runtime->Screen();
    ASSERT_LT(screen.Width(), 1080) << "the resolution scaling acted, so the conversion is tested";
    const Engine::Vector2 toDisplay{1080.f / static_cast<float>(screen.Width()),
                                    2400.f / static_cast<float>(screen.Height())};
    const Engine::Vector2 centre =
        Engine::Vector2{(corners[0].x + corners[2].x) / 2.f, (corners[0].y + corners[2].y) / 2.f} * toDisplay;

    const int downsBefore = counter->downs;
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter->downs, downsBefore) << "the button, on a canvas, ranks above the screen-wide receiver";

    scene.systemService->SetEnableLevelMoveDebug(false);
    runtime.StepFrames(2);
    Tap(centre);
    EXPECT_EQ(clicks, 1) << "hidden buttons take nothing";
}

} // namespace
