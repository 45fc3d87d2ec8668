/*
 * Checks that start-up rehearsals leave the game's own drawing unchanged, that failing parts are
 * reported by name, and that the renderer's hook runs ahead of its first draw. The first two tests
 * build a StartupRehearsals on the shared offscreen window and call Finish before they read the
 * failures and count log lines. Both then step the fixture's renderer to show that it still draws.
 * The last test uses no rehearsals and drives the hook alone.
 */
#include "platform/host/window/StartupRehearsals.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gles/StartupRehearsal.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <atomic>
#include <string>
#include <vector>

#include "GlesTestSupport.h"
#include "RenderScenes.h"

namespace {

using Engine::StartupRehearsals;
using Engine::Gles::RehearsalPart;
using GlesTest::GlesFixture;
using GlesTest::OffscreenContext;

class GlesStartupRehearsalTest : public GlesFixture {
protected:
    /// A still frame with every pass the rehearsals stand in for: a shadowed cube on a plane, a
    /// see-through box and a text.
    void BuildStillScene() {
        RenderScenes::BuildCubeOnPlane(runtime->Runtime());
        auto& glass = runtime->Create("Glass");
        glass.Transform().SetPosition({1.5f, 0.5f, 0.f});
        Engine::MeshRenderer::AddPrimitive(
            glass, Engine::PrimitiveType::Cube,
            Engine::Material::Create("Glass", {0.3f, 0.6f, 1.f, 0.5f}, Engine::Shader::Transparent));
        // The label is created as a child of the canvas, so the canvas has to exist first. This
        // text gives the frame the UI draw calls that the pixel test asks for.
        auto& canvas = runtime->Create("Canvas");
        canvas.AddComponent<Engine::Canvas>();
        auto& label = runtime->Create("Label", &canvas);
        auto& text = label.AddComponent<Engine::Text>();
        text.RectTransform().SetSizeDelta({200.f, 60.f});
        text.SetText("Level 1");
        text.SetFontSize(30);
    }
};

TEST_F(GlesStartupRehearsalTest, EveryPartRunsOnItsOwnThreadAndTheGamesFramesStayAsTheyWere) {
    BuildStillScene();
    Frame();
    const auto before = renderer->ReadWindowPixels();
    {
        Engine::Gles::GlesRendererSettings settings; // a game's, whose scene holds a skinned mesh
        settings.prepareSkinning = true;
        StartupRehearsals rehearsals(OffscreenContext::Get().Window(), settings,
                                     Engine::Gles::kRehearsalParts, runtime->Runtime().Log());
        EXPECT_EQ(rehearsals.Running(), Engine::Gles::kRehearsalParts.size());
        rehearsals.Finish();
        // The message is evaluated only when the check fails, so front() is not reached on an
        // empty list.
        EXPECT_TRUE(rehearsals.Failures().empty()) << rehearsals.Failures().front();
    }
    // The 5 is written out: a new entry in kRehearsalParts changes this text and the expected
    // `ran` count in the next test.
    EXPECT_EQ(runtime.get()->CountLines(Engine::LogType::Log, "5 start-up rehearsals took"), 1);
    // Each part's time is told, so that the one a cold start waits for can be seen.
    for (const RehearsalPart part : Engine::Gles::kRehearsalParts) {
        EXPECT_EQ(runtime.get()->CountLines(Engine::LogType::Log,
                                            std::string(Engine::Gles::RehearsalPartName(part)) + " "),
                  1)
            << Engine::Gles::RehearsalPartName(part);
    }
    // The game's context is current here again, and its frame is drawn as before, pixel for pixel.
    Frame();
    const auto after = renderer->ReadWindowPixels();
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_TRUE(after.rgba == before.rgba);
    // Guards the comparison above: two equal pictures would prove little if shadows and UI were
    // missing from both.
    EXPECT_EQ(renderer->FrameStats().shadowDrawCalls > 0 && renderer->FrameStats().uiDrawCalls > 0, true);
}

TEST_F(GlesStartupRehearsalTest, AFailedPartIsLoggedWithItsReasonAndTheOthersStillRun) {
    // Atomic because the parts run on several threads; declared before `rehearsals`, so it
    // outlives the callback that refers to it.
    std::atomic<int> ran{0};
    StartupRehearsals rehearsals(OffscreenContext::Get().Window(), {}, Engine::Gles::kRehearsalParts,
                                 runtime->Runtime().Log(), [&](RehearsalPart part) -> Engine::Result<void> {
                                     ++ran;
                                     if (part == RehearsalPart::Ui) {
                                         return Engine::Error{"shader \"ui\" does not link: 0:3: error"};
                                     }
                                     if (part == RehearsalPart::Opaque) {
                                         // Thrown inside a part, this must end up as that part's
                                         // failure, with the exception's text as the reason;
                                         // escaping a thread, it would end the program.
                                         throw std::runtime_error("out of memory");
                                     }
                                     return {};
                                 });
    rehearsals.Finish();
    rehearsals.Finish(); // once only
    EXPECT_EQ(ran.load(), 5);
    // Compared in order: opaque meshes come before UI, whichever thread ends first.
    const std::vector<std::string> expected{"opaque meshes: out of memory",
                                            "UI: shader \"ui\" does not link: 0:3: error"};
    EXPECT_EQ(rehearsals.Failures(), expected);
    // A second report from the repeated Finish would make these counts 2.
    EXPECT_EQ(runtime.get()->CountLines(
                  Engine::LogType::Error,
                  "the rehearsal of the UI failed: shader \"ui\" does not link: 0:3"),
              1);
    EXPECT_EQ(runtime.get()->CountLines(Engine::LogType::Error, "the rehearsal of the opaque meshes failed"),
              1);
    // The summary names the failed parts as failed, not with a time they did not take.
    EXPECT_EQ(runtime.get()->CountLines(Engine::LogType::Log, "opaque meshes failed, transparent meshes "), 1);
    EXPECT_EQ(runtime.get()->CountLines(Engine::LogType::Log, "UI failed, skinning "), 1);
    // The game draws on.
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    Frame();
    EXPECT_GT(renderer->FrameStats().sceneDrawCalls, 0);
}

TEST_F(GlesStartupRehearsalTest, TheFirstFrameWaitsForTheStartUpWorkOnceBeforeItDraws) {
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    int waits = 0;
    // Starts at -1 so that a hook that never ran differs from one that saw 0 draw calls.
    int drawnBeforeWait = -1;
    renderer->SetBeforeFirstDraw([&] {
        ++waits;
        drawnBeforeWait = renderer->FrameStats().drawCalls;
    });
    Frame();
    Frame();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(drawnBeforeWait, 0);
    // Shows that the 0 was read early, not in a scene that draws nothing.
    EXPECT_GT(renderer->FrameStats().drawCalls, 0);
}

} // namespace
