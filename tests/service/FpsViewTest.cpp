/*
 * Checks the frame-rate overlay made from its registered template, with the real baked atlas as
 * its font. The fixture creates a disabled hub and a canvas, registers the template, then
 * instantiates it under the canvas. The tests show the view with that hub, step frames of known
 * length and compare the text, so each expected string follows from the frame times alone.
 */
#include "service/FpsView.h"

#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "service/DebugTemplates.h"
#include "service/DebugText.h"
#include "service/SystemService.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::FpsView;

Engine::RuntimeSettings Phone() {
    Engine::RuntimeSettings settings;
    settings.display = {1080, 2400, 400.f, {60, 1}};
    // Points at the real asset directory, as the font atlas has to load from there.
    settings.resourceDirectory = std::string(MOSQUITO_ASSETS_DIR) + "/Resources";
    return settings;
}

/// The overlay from its template, shown with a hub that is not started (its record's defaults: dpi 0,
/// one sample, no cascades), which stays disabled so that only the overlay runs.
class FpsViewTest : public ::testing::Test {
protected:
    FpsViewTest() {
        Engine::SceneObject& hubObject = runtime.Create("SystemService");
        hub = &hubObject.AddComponent<Quelt::HyperCasual::SystemService>();
        hub->SetEnabled(false);
        Engine::SceneObject& canvas = runtime.Create("Canvas");
        canvas.AddComponent<Engine::Canvas>();
        // Registration has to come before the lookup below, whose result is dereferenced at once.
        EXPECT_TRUE(Quelt::RegisterFpsViewTemplate(runtime->Resources()));
        Engine::SceneObject& made =
            runtime->Instantiate(*runtime->Resources().FindTemplate("Quelt/Prefabs/FpsView"), &canvas, false);
        view = made.GetComponent<FpsView>();
    }

    const std::string& Shown() const { return view->text->Text(); }

    Testing::TestRuntime runtime{Phone()};
    Quelt::HyperCasual::SystemService* hub = nullptr;
    FpsView* view = nullptr;
};

TEST_F(FpsViewTest, TheTemplateDrawsWithTheBakedAtlasAndStartsHidden) {
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->text);
    EXPECT_FALSE(view->Visible());
    ASSERT_NE(view->text->MainTexture(), nullptr);
    // 256 by 512 is 16 columns of 16 and 16 rows of 32, the cell size of the glyph quads.
    EXPECT_EQ(view->text->MainTexture()->Width(), 256);
    EXPECT_EQ(view->text->MainTexture()->Height(), 512);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error), 0);
}

TEST_F(FpsViewTest, ASteadySixtyFramesPerSecondShowsSixtyOnBothLines) {
    view->Show(*hub);
    // With a new frame weighing 0.05, whatever the averages started from shrinks by 0.95 per
    // frame. After 600 frames less than 1e-13 of it is left, so both lines read a plain 60.0.
    runtime.StepFrames(600, 1.0 / 60.0);
    EXPECT_EQ(Shown(), "AVG: 60.0\nSPK: 60.0\n1080x2400(0)\nadT: 0.0\naa1 cs0");
}

TEST_F(FpsViewTest, OneSlowFrameLowersTheSpikeLineFarMoreThanTheAverage) {
    view->Show(*hub);
    runtime.StepFrames(600, 1.0 / 60.0);
    runtime.Step(0.1);
    // frameTime = 0.95 / 60 + 0.05 × 0.1 → 48.0 fps; the eighth-power mean is dominated by the slow
    // frame: 1 / (0.95 / 60^8 + 0.05 × 0.1^8)^(1/8) → 14.5 fps.
    EXPECT_EQ(Shown().substr(0, 20), "AVG: 48.0\nSPK: 14.5\n");
}

TEST_F(FpsViewTest, TheAveragesRunWhileHiddenAndTheTextFreezes) {
    view->Show(*hub);
    runtime.Step(1.0 / 30.0);
    const std::string frozen = Shown();
    view->Hide();
    EXPECT_FALSE(view->Visible());
    runtime.StepFrames(600, 1.0 / 60.0);
    // The text stays as it was when the view was hidden although 600 frames have passed, while the
    // average below has moved on to 1/60.
    EXPECT_EQ(Shown(), frozen);
    EXPECT_NEAR(view->frameTime, 1.f / 60.f, 1e-6f);
    view->Show(*hub);
    runtime.Step(1.0 / 60.0);
    // One visible frame is enough to read 60.0, because the average had already settled while the
    // view was hidden.
    EXPECT_EQ(Shown().substr(0, 10), "AVG: 60.0\n");
}

} // namespace
