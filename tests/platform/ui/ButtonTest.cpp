/*
 * Checks when a button click reaches its listeners and what happens when a listener changes the
 * button during the click. Clicks are made directly through `Click()`, whose result tells whether
 * the button accepted the click, and listeners append to `calls` or raise a counter so that both
 * order and number can be compared. A frame is stepped only where deferred destruction has to take
 * effect.
 */
#include "platform/ui/Button.h"

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::Button;

class ButtonTest : public ::testing::Test {
protected:
    Button& MakeButton() { return runtime.Create("button").AddComponent<Button>(); }

    Testing::TestRuntime runtime;
    std::vector<std::string> calls;
};

TEST_F(ButtonTest, ClickCallsTheListenersThatAreAdded) {
    Button& button = MakeButton();
    // The returned id is the key for removing this one listener later.
    const Engine::ListenerId first = button.OnClick().AddListener([&] { calls.push_back("first"); });
    button.OnClick().AddListener([&] { calls.push_back("second"); });

    EXPECT_TRUE(button.Click());
    button.OnClick().RemoveListener(first);
    EXPECT_TRUE(button.Click());
    button.OnClick().RemoveAllListeners();
    // A click without listeners still succeeds: the result depends on the state of the button, not
    // on whether anything was called.
    EXPECT_TRUE(button.Click());

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

// One way of making a button unclickable; `block` is applied to a button that is otherwise ready.
struct BlockerCase {
    std::string name;
    std::function<void(Button&)> block;
};

TEST_F(ButtonTest, ClickDoesNothingUnlessInteractableActiveAndEnabled) {
    const std::vector<BlockerCase> cases = {
        {"not interactable", [](Button& b) { b.SetInteractable(false); }},
        {"disabled", [](Button& b) { b.SetEnabled(false); }},
        {"inactive object", [](Button& b) { b.SceneObject().SetActive(false); }},
        {"inactive parent",
         [](Button& b) {
             // The button's own object stays active here; it is blocked because its parent is
             // inactive.
             auto& parent = b.Runtime().Scene().CreateObject("parent");
             b.SceneObject().SetParent(&parent);
             parent.SetActive(false);
         }},
    };
    for (const BlockerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh button for each row, so that one block cannot hide the effect of the next.
        Button& button = MakeButton();
        int clicks = 0;
        button.OnClick().AddListener([&] { ++clicks; });
        c.block(button);
        EXPECT_FALSE(button.IsInteractable());
        EXPECT_FALSE(button.Click());
        EXPECT_EQ(clicks, 0);
    }
}

TEST_F(ButtonTest, InteractableAgainClicksAgain) {
    Button& button = MakeButton();
    int clicks = 0;
    button.OnClick().AddListener([&] { ++clicks; });
    button.SetInteractable(false);
    // Ignored while not interactable and not saved up: the later click counts 1, not 2.
    button.Click();
    button.SetInteractable(true);
    button.Click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ListenerThatRemovesItselfRunsOnceAndTheOthersStillRun) {
    Button& button = MakeButton();
    // Declared first and captured by reference, because the id is known only after AddListener
    // returns, while the listener reads it at click time.
    Engine::ListenerId once = Engine::kNoListener;
    once = button.OnClick().AddListener([&] {
        calls.push_back("once");
        button.OnClick().RemoveListener(once);
    });
    // Must still be called in the click during which the listener before it removes itself.
    button.OnClick().AddListener([&] { calls.push_back("always"); });

    button.Click();
    button.Click();

    EXPECT_EQ(calls, (std::vector<std::string>{"once", "always", "always"}));
}

TEST_F(ButtonTest, ListenerThatDestroysTheButtonLetsTheClickFinish) {
    Button& button = MakeButton();
    // Lets the test ask whether the button still exists without touching the object.
    Engine::Ref<Button> ref = button;
    button.OnClick().AddListener([&] {
        calls.push_back("destroyer");
        Engine::Destroy(button.SceneObject());
    });
    button.OnClick().AddListener([&] { calls.push_back("after"); });

    // Destroy takes effect with the frame, so the button is still there for the second listener;
    // after the step `ref` is empty.
    EXPECT_TRUE(button.Click());
    runtime.Step();

    EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "after"}));
    EXPECT_FALSE(ref);
}

TEST_F(ButtonTest, ListenerThatTearsDownTheSceneAtOnceEndsTheClickSafely) {
    Button& button = MakeButton();
    Engine::Ref<Button> ref = button;
    // Unlike Destroy, this frees the objects during the click itself, so the remaining listener
    // must be skipped. From here on the test uses `ref` and not `button`.
    button.OnClick().AddListener([&] { runtime.Scene().DestroyAll(); });
    button.OnClick().AddListener([&] { calls.push_back("after"); });

    button.Click();

    EXPECT_FALSE(ref);
    EXPECT_TRUE(calls.empty()) << "listeners of a freed button must not run";
}

} // namespace
