// The game as a person's finger reaches it: input scripts played through the window host on SDL's
// offscreen driver, so that every event takes the path of a real finger (SDL's queue, the input
// bridge, Input, the event system, the game), at the resolution the scaling chose.

#include "app/GameScene.h"
#include "game/CommonUIManager.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/PausePanel.h"
#include "platform/core/Runtime.h"
#include "platform/host/window/InputScript.h"
#include "platform/host/window/InputScriptPlayer.h"
#include "platform/host/window/WindowHost.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/VirtualJoystick.h"
#include "service/DebugMenuBase.h"
#include "service/FpsView.h"
#include "service/HiddenCommand.h"
#include "service/SystemService.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 1200;

/// A point of the window as a script names it: fractions of the drawable area, origin top-left.
struct Point {
    float x = 0.f;
    float y = 0.f;
};

class GameSceneWindowInputRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Engine::RuntimeSettings settings;
        // The phone the game is made for; the hub lowers its render resolution at start (250 dpi).
        settings.display = {1080, 2400, 400.f, {60, 1}};
        settings.resourceDirectory = std::string(MOSQUITO_ASSETS_DIR) + "/Resources";
        runtime = std::make_unique<Testing::TestRuntime>(settings);
        Engine::WindowHostSettings host;
        host.window.offscreen = true;
        host.window.vsync = false;
        host.window.fitWidth = kWindowWidth;
        host.window.fitHeight = kWindowHeight;
        host.fixedFrameTime = 1.0 / 60.0;
        auto opened = Engine::WindowHost::Open(runtime->Runtime(), host);
        if (!opened) {
            GTEST_SKIP() << "no offscreen GL ES 3 window can be opened here: " << opened.ErrorMessage();
        }
        window = std::move(opened.Value());
        App::RegisterGameTemplates(runtime->Runtime());
        game = App::BuildGameScene(runtime->Runtime(), {});
        Play("", 5); // the hub starts and sets the render resolution
    }

    /// Plays `script` (JSON Lines; frames counted from this call) through the window for `frames`
    /// frames, calling `each` after every frame, and `rendered` while the frame's pixels can be read.
    void Play(const std::string& script, int frames, const std::function<void(int frame)>& each = {},
              const std::function<void(int frame)>& rendered = {}) {
        auto events = Engine::ParseInputScript(script, "test script");
        ASSERT_TRUE(events) << events.ErrorMessage();
        window->PlayInputScript(std::make_shared<Engine::InputScriptPlayer>(std::move(events.Value())));
        for (int frame = 0; frame < frames; ++frame) {
            ASSERT_TRUE(window->StepFrame([&] {
                if (rendered) {
                    rendered(frame);
                }
            }));
            if (each) {
                each(frame);
            }
        }
    }

    static std::string Event(int frame, const char* type, int id, Point at) {
        return fmt::format(R"({{"frame": {}, "type": "{}", "id": {}, "x": {}, "y": {}}})", frame, type, id,
                           at.x, at.y) +
               "\n";
    }
    static std::string Tap(int frame, int id, Point at) {
        return Event(frame, "down", id, at) + Event(frame + 2, "up", id, at);
    }

    /// Where a canvas element's centre is in the window, as a script names it.
    Point OnWindow(Engine::RectTransform& element) {
        const auto corners = element.WorldCorners();
        const Engine::Screen& screen = runtime->Runtime().Screen();
        const float cx = (corners[0].x + corners[2].x) / 2.f;
        const float cy = (corners[0].y + corners[2].y) / 2.f;
        return {cx / static_cast<float>(screen.Width()), 1.f - cy / static_cast<float>(screen.Height())};
    }

    static Engine::RectTransform& RectOf(Engine::Component* control) {
        Engine::RectTransform* rect =
            control ? control->SceneObject().GetComponent<Engine::RectTransform>() : nullptr;
        if (!rect) {
            throw std::runtime_error("the control or its rectangle is missing");
        }
        return *rect;
    }

    Quelt::DebugMenuBase* DebugMenu() {
        return runtime->Scene().FindObjectOfType<Quelt::DebugMenuBase>(true);
    }

    /// The tap code as taps in the middle of its grid cells (1 2 3 along the bottom row).
    std::string TapCode(int startFrame) {
        std::string script;
        for (char digit : game.systemService->hiddenCommand->password) {
            const int cell = digit - '1';
            const Point at{(static_cast<float>(cell % 3) + 0.5f) / 3.f,
                           1.f - (static_cast<float>(cell / 3) + 0.5f) / 3.f};
            script += Tap(startFrame, 0, at);
            startFrame += 6;
        }
        return script;
    }

    std::unique_ptr<Testing::TestRuntime> runtime;
    std::unique_ptr<Engine::WindowHost> window;
    App::GameScene game;
};

class GameSceneWindowStickRenderTest : public GameSceneWindowInputRenderTest,
                                       public ::testing::WithParamInterface<int> {};

// A finger dragged in the lower half deflects the stick by the finger's own distance, and the knob is
// drawn under the finger, whatever the render resolution.
TEST_P(GameSceneWindowStickRenderTest, AFingerDraggedInTheLowerHalfMovesTheStickAndTheKnobUnderIt) {
    const int renderWidth = GetParam();
    runtime->Runtime().Screen().SetResolution(renderWidth, renderWidth * 2400 / 1080, true);
    Play("", 2);
    Engine::VirtualJoystick& stick = *game.joystick;
    const Point press{0.5f, 0.8f};
    const Point held{0.55f, 0.78f};
    Engine::Gles::PixelImage picture;
    Play(Event(0, "down", 0, press) + Event(2, "move", 0, {0.52f, 0.79f}) + Event(3, "move", 0, held), 6, {},
         [&](int frame) {
             if (frame == 5) {
                 picture = window->Renderer().ReadWindowPixels();
             }
         });
    ASSERT_EQ(runtime->Runtime().Screen().Width(), renderWidth) << "the resolution stayed for the test";

    // The finger moved 5 % of the window's width and 2 % of its height; the stick's radius is its
    // handle range in canvas units, which the canvas scales with the screen's width.
    const Engine::Screen& screen = runtime->Runtime().Screen();
    const float radiusShare = stick.RadiusPixels() / static_cast<float>(screen.Width());
    EXPECT_NEAR(stick.Horizontal(), 0.05f / radiusShare, 0.05f);
    EXPECT_NEAR(stick.Vertical(), 0.02f * 2400.f / 1080.f / radiusShare, 0.05f);

    // The knob in the picture: its centre sits on the finger, and the pixel there is the knob's.
    ASSERT_NE(stick.handle.Get(), nullptr);
    const Point knob = OnWindow(*stick.handle);
    EXPECT_NEAR(knob.x, held.x, 0.01f);
    EXPECT_NEAR(knob.y, held.y, 0.01f);
    const auto pixel = picture.At(static_cast<int>(held.x * static_cast<float>(picture.width)),
                                  static_cast<int>(held.y * static_cast<float>(picture.height)));
    EXPECT_GT(pixel.r, 200);
    EXPECT_GT(pixel.g, 200);
    EXPECT_GT(pixel.b, 200);
    std::filesystem::create_directories(std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures");
    (void)picture.WritePng(
        fmt::format("{}/pictures/window-stick-{}.png", MOSQUITO_TEST_PROGRAM_DIR, renderWidth));

    Play(Event(0, "up", 0, held), 2);
    EXPECT_EQ(stick.Direction(), Engine::Vector2(0.f, 0.f)) << "lifting the finger lets go";
}

// From the resolution scaling's floor (480 px wide) to the native width.
INSTANTIATE_TEST_SUITE_P(RenderWidths, GameSceneWindowStickRenderTest,
                         ::testing::Values(480, 676, 810, 1080));

TEST_F(GameSceneWindowInputRenderTest, TappingTheRetryButtonWhereItIsDrawnRestartsTheLevel) {
    Main& main = *game.main;
    std::vector<std::string> outcomes;
    main.onPassFinished = [&](const char* outcome, const Level&) { outcomes.emplace_back(outcome); };
    const int index = main.LevelIndex();
    Level* first = main.CurrentLevel();
    ASSERT_NE(first, nullptr);
    auto* ui = runtime->Scene().FindObjectOfType<CommonUIManager>();
    ASSERT_NE(ui, nullptr);
    const Point retry = OnWindow(RectOf(ui->_retryButton.Get()));
    Play(Tap(0, 0, retry), 30);
    ASSERT_EQ(outcomes, std::vector<std::string>{"reset"}) << "retry at " << retry.x << ", " << retry.y;
    EXPECT_EQ(main.LevelIndex(), index) << "the same level again";
    EXPECT_NE(main.CurrentLevel(), nullptr);
    EXPECT_NE(main.CurrentLevel(), first) << "a new instance of the level";
}

TEST_F(GameSceneWindowInputRenderTest, TheLevelButtonsReplayAndSkipWhereTheyAreDrawn) {
    Main& main = *game.main;
    std::vector<std::string> outcomes;
    main.onPassFinished = [&](const char* outcome, const Level&) { outcomes.emplace_back(outcome); };
    game.systemService->SetEnableLevelMoveDebug(true);
    Play("", 2);
    auto* prev = runtime->Scene().Find("GameScene/ServiceCanvas/LevelButtons/PrevLevelButton");
    auto* next = runtime->Scene().Find("GameScene/ServiceCanvas/LevelButtons/NextLevelButton");
    ASSERT_TRUE(prev && next);
    const int index = main.LevelIndex();
    Play(Tap(0, 0, OnWindow(*prev->GetComponent<Engine::RectTransform>())), 30);
    EXPECT_EQ(outcomes, std::vector<std::string>{"reset"});
    EXPECT_EQ(main.LevelIndex(), index);
    Play(Tap(0, 0, OnWindow(*next->GetComponent<Engine::RectTransform>())), 150);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"reset", "completed"}));
    EXPECT_EQ(main.LevelIndex(), index + 1) << "skipped to the next level";
}

TEST_F(GameSceneWindowInputRenderTest, TheTapCodeOpensTheDebugMenuAndItsFpsToggleShowsTheOverlay) {
    Play(TapCode(0), 9 * 6 + 4);
    Quelt::DebugMenuBase* menu = DebugMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Visible());
    const Engine::Ref<Engine::Toggle> fpsToggle = menu->fpsToggle;
    Engine::Toggle* toggle = fpsToggle.Get();
    ASSERT_NE(toggle, nullptr);
    const auto* fpsBefore = runtime->Scene().FindObjectOfType<Quelt::HyperCasual::FpsView>(true);
    EXPECT_TRUE(fpsBefore == nullptr || !fpsBefore->Visible());
    Play(Tap(0, 0, OnWindow(RectOf(toggle))), 6);
    EXPECT_TRUE(toggle->IsOn());
    const auto* fps = runtime->Scene().FindObjectOfType<Quelt::HyperCasual::FpsView>(true);
    ASSERT_NE(fps, nullptr);
    EXPECT_TRUE(fps->Visible());
}

TEST_F(GameSceneWindowInputRenderTest, TheStickFollowsTheFirstFingerWhileASecondTapsAButton) {
    Main& main = *game.main;
    std::vector<std::string> outcomes;
    main.onPassFinished = [&](const char* outcome, const Level&) { outcomes.emplace_back(outcome); };
    auto* ui = runtime->Scene().FindObjectOfType<CommonUIManager>();
    ASSERT_NE(ui, nullptr);
    const Point retry = OnWindow(RectOf(ui->_retryButton.Get()));
    Engine::VirtualJoystick& stick = *game.joystick;
    float duringTap = 0.f;
    Play(Event(0, "down", 0, {0.5f, 0.8f}) + Event(2, "move", 0, {0.55f, 0.8f}) + Tap(4, 1, retry), 8,
         [&](int frame) {
             if (frame == 5) {
                 duringTap = stick.Horizontal();
             }
         });
    EXPECT_GT(duringTap, 0.3f) << "the second finger does not take the stick";
    EXPECT_GT(stick.Horizontal(), 0.3f) << "the first finger still holds it";
    Play("", 20);
    EXPECT_EQ(outcomes, std::vector<std::string>{"reset"}) << "the second finger's tap pressed the button";
}

// The focus rule of the desktop: a drag in progress is let go when the window loses focus; the game
// pauses (its clock stands, the panel shows) and goes on when the focus comes back, and input reaches
// it again.
TEST_F(GameSceneWindowInputRenderTest, AFocusLossLetsGoOfTheStickPausesTheGameAndItsReturnResumesIt) {
    ASSERT_NE(game.pausePanel.Get(), nullptr);
    PausePanel& pause = *game.pausePanel;
    Engine::VirtualJoystick& stick = *game.joystick;
    bool focusedWhileAway = true;
    bool pausedWhileAway = false;
    bool panelWhileAway = false;
    float heldBefore = 0.f;
    double clockAway = -1.0;
    Play(Event(0, "down", 0, {0.5f, 0.8f}) + Event(2, "move", 0, {0.55f, 0.8f}) +
             R"({"frame": 4, "type": "focus", "gained": false})"
             "\n",
         12, [&](int frame) {
             if (frame == 3) {
                 heldBefore = stick.Horizontal();
             }
             if (frame == 6) {
                 focusedWhileAway = runtime->Runtime().Application().isFocused;
                 pausedWhileAway = pause.IsPaused();
                 panelWhileAway = pause.panel && pause.panel->ActiveInHierarchy();
                 clockAway = runtime->Runtime().Time().TimeSinceStart();
             }
         });
    EXPECT_GT(heldBefore, 0.3f);
    EXPECT_FALSE(focusedWhileAway) << "the focus event reached the application";
    EXPECT_TRUE(pausedWhileAway) << "the game paused";
    EXPECT_TRUE(panelWhileAway) << "the pause panel shows";
    EXPECT_EQ(runtime->Runtime().Time().TimeSinceStart(), clockAway) << "the game clock stood still";
    EXPECT_EQ(stick.Direction(), Engine::Vector2(0.f, 0.f)) << "the drag was let go";

    Play(Event(0, "up", 0, {0.55f, 0.8f}) +
             R"({"frame": 1, "type": "focus", "gained": true})"
             "\n" +
             Event(3, "down", 0, {0.5f, 0.8f}) + Event(5, "move", 0, {0.45f, 0.8f}),
         8);
    EXPECT_TRUE(runtime->Runtime().Application().isFocused);
    EXPECT_FALSE(pause.IsPaused()) << "the pause the focus loss began ended with its return";
    EXPECT_GT(runtime->Runtime().Time().TimeSinceStart(), clockAway) << "the game clock runs again";
    EXPECT_LT(stick.Horizontal(), -0.3f) << "with the focus back the stick follows a finger again";
}

/// The shipped example scripts, read from the repository as a user would pass them to --input.
std::string ExampleScript(const char* name) {
    const std::filesystem::path path =
        std::filesystem::path(MOSQUITO_ASSETS_DIR).parent_path() / "examples" / "input" / name;
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(GameSceneWindowInputRenderTest, TheTapCodeExampleScriptOpensTheDebugMenu) {
    const std::string script = ExampleScript("debug-menu.jsonl");
    ASSERT_FALSE(script.empty());
    auto events = Engine::ParseInputScript(script, "debug-menu.jsonl");
    ASSERT_TRUE(events) << events.ErrorMessage();
    Play(script, static_cast<int>(events->back().frame) + 4);
    ASSERT_NE(DebugMenu(), nullptr);
    EXPECT_TRUE(DebugMenu()->Visible());
}

} // namespace
