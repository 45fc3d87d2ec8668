/*
 * Drives a toggle button through its start call and simulated clicks, then reads back its state
 * and the sprite on its icon. The fixture builds a scene object holding the button and the toggle,
 * with the icon on a child, and wires them together. Each test then calls ManualStart itself,
 * because its arguments decide the case under test.
 */
#include "service/VibrationToggleButton.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::VibrationToggleButton;

std::shared_ptr<const Engine::Sprite> MakeSprite(const char* name) {
    return std::make_shared<Engine::Sprite>(
        name, std::make_shared<Engine::Texture>(name, 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}));
}

class VibrationToggleButtonTest : public ::testing::Test {
protected:
    VibrationToggleButtonTest() {
        Engine::SceneObject& object = runtime.Create("Vibration");
        button = &object.AddComponent<Engine::Button>();
        toggle = &object.AddComponent<VibrationToggleButton>();
        icon = &object.CreateChild("Icon").AddComponent<Engine::Image>();
        toggle->button = button;
        toggle->icon = icon;
        toggle->onSprite = onSprite;
        toggle->offSprite = offSprite;
    }

    // Declared first, so it is built before the constructor body uses it and destroyed after the
    // sprites. The raw pointers below are only borrowed; the fixture never deletes them.
    Testing::TestRuntime runtime;
    std::shared_ptr<const Engine::Sprite> onSprite = MakeSprite("on");
    std::shared_ptr<const Engine::Sprite> offSprite = MakeSprite("off");
    Engine::Button* button = nullptr;
    VibrationToggleButton* toggle = nullptr;
    Engine::Image* icon = nullptr;
};

TEST_F(VibrationToggleButtonTest, AClickFlipsTheStateAndStaysClickedUntilReset) {
    toggle->ManualStart(true, true);
    EXPECT_EQ(icon->Sprite(), onSprite);
    EXPECT_FALSE(toggle->Clicked());
    button->Click();
    EXPECT_TRUE(toggle->Clicked());
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(icon->Sprite(), offSprite);
    // The second click brings the state back from off to on, yet Clicked stays true, so it records
    // that a click happened, not that the state changed.
    button->Click();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(toggle->Clicked()) << "still set: only ResetClicked clears it";
    toggle->ResetClicked();
    EXPECT_FALSE(toggle->Clicked());
    EXPECT_EQ(icon->Sprite(), onSprite);
}

TEST_F(VibrationToggleButtonTest, WithoutAVibratorTheButtonHidesAndTakesNoClicks) {
    toggle->ManualStart(false, true);
    EXPECT_FALSE(toggle->SceneObject().ActiveSelf());
    button->Click();
    EXPECT_FALSE(toggle->Clicked());
    // Both sprites were assigned and the second argument was true, but the icon is still expected
    // to stay empty.
    EXPECT_EQ(icon->Sprite(), nullptr);
}

} // namespace
