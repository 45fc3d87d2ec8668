/*
 * Opens the debug menu of a started SystemService and works it as a tester would, by clicking its
 * widgets. Effects are then read from the menu's texts, the calls recorded by the fake SDKs, the
 * log and the settings store. The fixture's constructor does the whole start-up in a fixed order,
 * so each test begins with the menu showing. The ad keys and the vibration plugin are registered
 * outside the runtime and have to be taken back after each test. The last test sets up a menu by
 * hand, with no motor in the device.
 */
#include "ads/AdService.h"
#include "ads/CpiTestKit.h"
#include "analytics/AdKeys.h"
#include "analytics/AdjustWrapper.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/sdk/FakeAdSdk.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeAttributionSdk.h"
#include "platform/sdk/FakeReviewService.h"
#include "platform/sdk/VibrationSdk.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "service/DebugMenuBase.h"
#include "service/DebugTemplates.h"
#include "service/FpsView.h"
#include "service/SystemService.h"
#include "service/VibrationToggleButton.h"
#include "service/Vibrator.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::AbTestEntry;
using Quelt::HyperCasual::SystemService;

// Supplies just the interstitial unit id; anything else comes from the base class.
class MenuTestKeys final : public Quelt::AdKeys {
public:
    std::optional<std::string> MaxInterstitialAdUnitId() const override { return "inter-unit"; }
};

Engine::RuntimeSettings Phone() {
    Engine::RuntimeSettings settings;
    settings.display = {1080, 2400, 400.f, {60, 1}};
    // The path is built from a compile-time macro, so the assets are found whatever directory the
    // tests run from.
    settings.resourceDirectory = std::string(MOSQUITO_ASSETS_DIR) + "/Resources";
    return settings;
}

// Profiles made here differ only in their shadow map size, which is enough to tell the three
// quality levels apart.
Engine::RenderProfile Profile(int shadowMap) {
    Engine::RenderProfile profile;
    profile.shadowMapResolution = shadowMap;
    return profile;
}

/// A started hub over the fake SDKs, with two A/B tests, the menu's template and the FPS overlay's,
/// and a vibration plugin that has a motor.
class DebugMenuTest : public ::testing::Test {
public:
    DebugMenuTest() {
        // The fakes go into the runtime before the hub is activated and started, so they are in
        // place when it looks for them.
        runtime->AddSystem<Sdk::FakeAnalyticsSdk>();
        runtime->AddSystem<Sdk::FakeAttributionSdk>();
        review = &runtime->AddSystem<Sdk::FakeReviewService>();
        adSdk = &runtime->AddSystem<Sdk::FakeAdSdk>();
        Quelt::AdKeys::RegisterDerivative<MenuTestKeys>();
        // Vibrator keeps this pointer outside the fixture, so it must be cleared again before the
        // member is destroyed.
        Quelt::HyperCasual::Vibrator::SetPlugin(&vibration, &runtime->Log());
        EXPECT_TRUE(Quelt::RegisterFpsViewTemplate(runtime->Resources()));

        Engine::SceneObject& root = runtime.Create("scene");
        // The tree is built inactive, so that its components do not wake while their references
        // are still unset. It is activated only once the ad service, canvas and menu template are
        // assigned.
        root.SetActive(false);
        Engine::SceneObject& adObject = root.CreateChild("AdService");
        auto& ads = adObject.AddComponent<Quelt::HyperCasual::AdService>();
        ads.emergencyNextButton = &adObject.CreateChild("Next").AddComponent<Engine::Button>();
        Engine::SceneObject& kitObject = root.CreateChild("CpiKit");
        auto& kit = kitObject.AddComponent<Quelt::HyperCasual::CpiTestKit>();
        kit.adjust = &kitObject.CreateChild("Adjust").AddComponent<Quelt::HyperCasual::AdjustWrapper>();
        hub = &root.CreateChild("SystemService").AddComponent<SystemService>();
        hub->resolutionSettings.urpAssets = {Profile(1024), Profile(2048), Profile(4096)};
        hub->adService = &ads;
        Engine::SceneObject& canvasObject = root.CreateChild("ServiceCanvas");
        hub->canvas = &canvasObject.AddComponent<Engine::Canvas>();
        hub->canvasTransform = &canvasObject;
        levelButtons = &canvasObject.CreateChild("LevelButtons");
        hub->levelButtonsRoot = levelButtons;
        hub->debugMenuTemplate = Quelt::MakeDebugMenuTemplate();
        root.SetActive(true);
        // The entries use indexes 0 and 2. The missing 1 is what later shows as a blank line in
        // the menu's list of groups.
        hub->ManualStart(kit,
                         std::vector<std::optional<AbTestEntry>>{AbTestEntry::CreateBool(0, "tutorial"),
                                                                 AbTestEntry(2, "speed", {"slow", "fast"})},
                         {});
        // The fake reports that it is initialised only when told to. The frames stepped afterwards
        // let the hub react before the menu is opened.
        adSdk->CompleteInitialization();
        runtime.StepFrames(3);
        hub->ShowDebugMenu();
        // The argument includes inactive objects. The result can be null if no menu was made,
        // which the first test checks.
        menu = runtime.Scene().FindObjectOfType<Quelt::DebugMenuBase>(true);
    }

    // The body runs before the members are destroyed, so the plugin pointer is withdrawn while the
    // fake still exists, and the next test starts without leftovers.
    ~DebugMenuTest() override {
        Quelt::AdKeys::UnregisterDerivative<MenuTestKeys>();
        Quelt::HyperCasual::Vibrator::SetPlugin(nullptr, nullptr);
    }

    int AdCalls(const std::string& name) const {
        int count = 0;
        for (const auto& call : adSdk->Calls()) {
            count += call.name == name ? 1 : 0;
        }
        return count;
    }

    // Null until the overlay is first switched on. A hidden overlay is still found, because
    // inactive objects are included.
    Quelt::HyperCasual::FpsView* Overlay() {
        return runtime.Scene().FindObjectOfType<Quelt::HyperCasual::FpsView>(true);
    }

    // Declared before the runtime, so it is built earlier and destroyed later; nothing the runtime
    // does while shutting down can meet a dead plugin.
    Sdk::FakeVibrationSdk vibration;
    Testing::TestRuntime runtime{Phone()};
    Sdk::FakeReviewService* review = nullptr;
    Sdk::FakeAdSdk* adSdk = nullptr;
    SystemService* hub = nullptr;
    Engine::SceneObject* levelButtons = nullptr;
    Quelt::DebugMenuBase* menu = nullptr;
};

TEST_F(DebugMenuTest, ShowsTheVersionsTheResolutionAndTheFirstSixGroups) {
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Visible());
    EXPECT_EQ(menu->versionsText->GetText(),
              "app: " + runtime->Application().version +
                  "\nbuild: 0\nengine: " + Quelt::DebugMenuBase::EngineVersion());
    const Engine::Screen& screen = runtime->Screen();
    EXPECT_EQ(menu->resolutionText->GetText(), std::to_string(screen.Width()) + " x " +
                                                   std::to_string(screen.Height()) + " " +
                                                   fmt::format("{}", hub->ScreenDpi()) + "dpi");
    const auto values = hub->GetAbTestValueList();
    // Both optionals are checked before they are dereferenced below. The expected text takes its
    // values from the hub, so the test does not depend on which group was picked.
    ASSERT_TRUE(values.GetTestGroupRawValue(0) && values.GetTestGroupRawValue(2));
    EXPECT_EQ(menu->testGroupText->GetText(), "0: " + *values.GetTestGroupRawValue(0) + "\n1: \n2: " +
                                                  *values.GetTestGroupRawValue(2) + "\n3: \n4: \n5: \n");
    EXPECT_FALSE(menu->fpsToggle->IsOn());
    EXPECT_FALSE(menu->lvMoveToggle->IsOn());
    EXPECT_EQ(Overlay(), nullptr) << "the overlay is made only when switched on";
}

TEST_F(DebugMenuTest, TheFpsAndLevelButtonTogglesSwitchWhatTheySay) {
    // The sequence is on, off, on: the first click creates the overlay, the second hides it and
    // the third must show the same one. The toggles act within the click, so no frame is stepped
    // in between.
    menu->fpsToggle->Click();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_TRUE(Overlay()->Visible());
    menu->fpsToggle->Click();
    EXPECT_FALSE(Overlay()->Visible());
    menu->fpsToggle->Click();
    EXPECT_TRUE(Overlay()->Visible());
    EXPECT_EQ(runtime.Scene().FindObjectsOfType<Quelt::HyperCasual::FpsView>(true).size(), 1u)
        << "switching on again reuses the overlay";

    EXPECT_FALSE(levelButtons->ActiveSelf());
    menu->lvMoveToggle->Click();
    EXPECT_TRUE(levelButtons->ActiveSelf());
    menu->lvMoveToggle->Click();
    EXPECT_FALSE(levelButtons->ActiveSelf());
}

// A pointer to a member lets the table name a button without having a menu at hand; it is applied
// to the fixture's menu in the loop. The check receives the fixture as an argument, so the lambdas
// capture nothing.
struct ButtonCase {
    const char* name;
    Engine::Ref<Engine::Button> Quelt::DebugMenuBase::*button;
    std::function<void(DebugMenuTest&)> check;
};

TEST_F(DebugMenuTest, EachButtonDoesWhatItsHandlerSays) {
    // All cases share one menu and run in this order. Close comes last because it hides the menu
    // that the other cases click on.
    const std::vector<ButtonCase> cases{
        {"mediation debugger", &Quelt::DebugMenuBase::mediationDebuggerButton,
         [](DebugMenuTest& t) {
             EXPECT_EQ(t.AdCalls("ShowMediationDebugger"), 1);
             EXPECT_EQ(t.runtime.CountLines(Engine::LogType::Log, "Show MediationDebugger"), 1);
         }},
        {"creative debugger", &Quelt::DebugMenuBase::creativeDebuggerButton,
         [](DebugMenuTest& t) {
             EXPECT_EQ(t.AdCalls("ShowCreativeDebugger"), 1);
             EXPECT_EQ(t.runtime.CountLines(Engine::LogType::Log, "Show CreativeDebugger"), 1);
         }},
        {"review request", &Quelt::DebugMenuBase::inAppReviewButton,
         [](DebugMenuTest& t) { EXPECT_EQ(t.review->Requests().size(), 1u); }},
        {"reset of the save data", &Quelt::DebugMenuBase::resetSaveDataButton,
         [](DebugMenuTest& t) {
             EXPECT_EQ(t.runtime.CountLines(Engine::LogType::Warning, "SaveData has been reseted. REBOOT"),
                       1);
             // Read again after the reset, since the groups may have changed or be gone; a missing
             // one counts as blank. The menu has to show what the hub now holds, not what it
             // showed before.
             const auto values = t.hub->GetAbTestValueList();
             EXPECT_EQ(t.menu->testGroupText->GetText(),
                       "0: " + values.GetTestGroupRawValue(0).value_or("") +
                           "\n1: \n2: " + values.GetTestGroupRawValue(2).value_or("") + "\n3: \n4: \n5: \n");
         }},
        {"close", &Quelt::DebugMenuBase::closeButton,
         [](DebugMenuTest& t) { EXPECT_FALSE(t.menu->Visible()); }},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE((menu->*c.button)) << "the template has the button";
        // The parentheses are needed: without them the call would bind to c.button before the
        // member pointer is applied. Click returning true means that the button took the click.
        EXPECT_TRUE((menu->*c.button)->Click());
        // One frame passes before the check, so a handler that waits for the next update has had
        // its turn.
        runtime.Step();
        c.check(*this);
    }
}

TEST_F(DebugMenuTest, TheResolutionLineFollowsTheScreenOnlyEverySixtyFourthFrame) {
    runtime->Screen().SetResolution(500, 1000, true);
    // A frame's Update sees the count of the frames before it.
    while (runtime->Time().FrameCount() % 64 != 0) {
        runtime.Step();
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        ASSERT_EQ(menu->resolutionText->GetText().rfind("500 x 1000", 0), std::string::npos)
            << "frame " << runtime->Time().FrameCount();
    }
    runtime.Step();
    // The trailing space closes the height, so that 500 x 10000 would not pass as a match.
    EXPECT_EQ(menu->resolutionText->GetText().rfind("500 x 1000 ", 0), 0u) << menu->resolutionText->GetText();
}

TEST_F(DebugMenuTest, TheVibrationSwitchIsStoredAndVibratesWhenTurnedOn) {
    ASSERT_TRUE(menu->vibrationButton);
    ASSERT_TRUE(hub->VibrationEnabled());
    // The click is followed by a step because the switch only notes it and the change is made in
    // the next frame.
    menu->vibrationButton->button->Click();
    runtime.Step();
    EXPECT_FALSE(hub->VibrationEnabled());
    // Looks at the saved text itself, which shows that the setting was written to the store and
    // not just changed in memory.
    EXPECT_NE(runtime->SettingsStore()
                  .GetString(SystemService::saveDataStoreKey, "")
                  .find("\"vibrationEnabled\":false"),
              std::string::npos);
    EXPECT_TRUE(vibration.requests.empty()) << "switched off: no vibration";
    menu->vibrationButton->button->Click();
    runtime.Step();
    EXPECT_TRUE(hub->VibrationEnabled());
    // The comparison covers the whole list, so a second request or a different length would fail
    // as well.
    EXPECT_EQ(vibration.requests, std::vector<std::int64_t>{16}) << "one weak vibration as feedback";
    // The noted click has been used up, so the following frame does not toggle the setting again.
    EXPECT_FALSE(menu->vibrationButton->Clicked());
}

TEST(DebugMenuWithoutVibrator, TheVibrationSwitchIsHidden) {
    Sdk::FakeVibrationSdk plugin;
    // Set before the menu is started, because ManualStart decides there whether the switch is
    // shown.
    plugin.hasVibrator = false;
    Testing::TestRuntime runtime{Phone()};
    Quelt::HyperCasual::Vibrator::SetPlugin(&plugin, &runtime->Log());
    Engine::SceneObject& hubObject = runtime.Create("SystemService");
    auto& hub = hubObject.AddComponent<SystemService>();
    // This hub is never started; it is disabled and serves only as the reference that the menu's
    // ManualStart takes.
    hub.SetEnabled(false);
    // The template is instantiated directly, because no hub is running to do it through
    // ShowDebugMenu.
    Engine::SceneObject& made = runtime->Instantiate(Quelt::MakeDebugMenuTemplate(), nullptr, false);
    auto* menu = made.GetComponent<Quelt::DebugMenuBase>();
    ASSERT_NE(menu, nullptr);
    menu->ManualStart(hub);
    EXPECT_FALSE(menu->Visible()) << "the menu starts hidden";
    // The switch's whole object is inactive, so neither its picture nor its button remains.
    EXPECT_FALSE(menu->vibrationButton->SceneObject().ActiveSelf());
    // The plugin is a local variable, so the pointer to it is dropped before it goes out of scope.
    Quelt::HyperCasual::Vibrator::SetPlugin(nullptr, nullptr);
}

} // namespace
