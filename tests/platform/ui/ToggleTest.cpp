/*
 * Checks that a Toggle keeps its value, its change notifications and its checkmark in step. The
 * fixture records what the listener receives, so a test can compare the exact sequence of
 * notifications as well as the final value. Changes come from SetIsOn, from its silent variant or
 * from Click, which can be refused.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::Toggle;

class ToggleTest : public ::testing::Test {
protected:
    ToggleTest() {
        toggle = &runtime.Create("toggle").AddComponent<Toggle>();
        // The listener writes into the fixture, so an unexpected or repeated notification shows up
        // as an extra entry.
        toggle->OnValueChanged().AddListener([this](bool on) { notified.push_back(on); });
    }

    Testing::TestRuntime runtime;
    Toggle* toggle = nullptr;
    std::vector<bool> notified;
};

// Four calls make two changes, so the repeated values must leave no entry.
TEST_F(ToggleTest, SetIsOnNotifiesOnlyRealChanges) {
    toggle->SetIsOn(true);
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    toggle->SetIsOn(false);
    EXPECT_EQ(notified, (std::vector<bool>{true, false}));
    EXPECT_FALSE(toggle->IsOn());
}

TEST_F(ToggleTest, SetIsOnWithoutNotifyChangesTheValueSilently) {
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(notified.empty());

    toggle->SetIsOn(true);
    EXPECT_TRUE(notified.empty()) << "the silent change already set it";
    // A silent change suppresses just its own notification; the next real change is reported
    // again.
    toggle->SetIsOn(false);
    EXPECT_EQ(notified, (std::vector<bool>{false}));
}

TEST_F(ToggleTest, ClickFlipsAndNotifiesOnlyWhenInteractable) {
    EXPECT_TRUE(toggle->Click());
    EXPECT_TRUE(toggle->IsOn());

    toggle->SetInteractable(false);
    EXPECT_FALSE(toggle->Click());
    // Made interactable again so that the inactive object is the sole reason for the second
    // refusal.
    toggle->SetInteractable(true);
    toggle->SceneObject().SetActive(false);
    EXPECT_FALSE(toggle->Click());

    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(notified, (std::vector<bool>{true}));
}

TEST_F(ToggleTest, CheckmarkIsShownExactlyWhileOn) {
    auto& checkmark = toggle->SceneObject().CreateChild("checkmark").AddComponent<Engine::Image>();
    // Attaching a graphic applies the current value at once: the toggle is off, so the image is
    // disabled before any change occurs.
    toggle->SetGraphic(&checkmark);
    EXPECT_FALSE(checkmark.Enabled());

    toggle->SetIsOn(true);
    EXPECT_TRUE(checkmark.Enabled());
    // Silent refers to the listeners; the checkmark must still follow.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(checkmark.Enabled());

    Engine::Destroy(checkmark.SceneObject());
    runtime.Step();
    // The toggle is not told about the destruction, yet it must report null and not a stale
    // pointer.
    EXPECT_EQ(toggle->Graphic(), nullptr);
    toggle->Click(); // a destroyed checkmark is simply gone
    EXPECT_TRUE(toggle->IsOn());
}

} // namespace
