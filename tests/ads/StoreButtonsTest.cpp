/*
 * Tests the rewarded-ad button, the purchase button and the store without stepping any frames.
 * ManualStart gives a button its callback and id, ManualUpdate sets its look and whether it is
 * locked, and pointer notifications are then sent straight to its handlers. Fired ids collect in a
 * list, which shows both whether a press counted and how often. A derived store supplies products,
 * since the plain store ends in an error state.
 */
#include "ads/PurchaseButton.h"
#include "ads/RewardButton.h"
#include "ads/Store.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Quelt::HyperCasual::PurchaseButton;
using Quelt::HyperCasual::RewardButton;
using Quelt::HyperCasual::Store;

// A locked image is expected to take exactly the tint. Multiplying it into the base colour would
// give 0.3, 0.24, 0.06 and fail the comparisons.
const Engine::Color kTint{0.3f, 0.3f, 0.3f, 1.f};
const Engine::Color kBase{1.f, 0.8f, 0.2f, 1.f};
const Engine::Color kIcon{0.f, 0.5f, 1.f, 1.f};

/// A store whose back end has learned its products (none exists in this build).
class KnownProductsStore : public Store {
public:
    // Stores the products before it reports Ready, so the ready state is not set while they are
    // still missing.
    void Learn(const std::vector<Item>& products) {
        LearnProducts(products);
        SetState(State::Ready);
    }
};

Engine::Image& AddImage(Engine::SceneObject& parent, const std::string& name, Engine::Color color) {
    auto& image = parent.CreateChild(name).AddComponent<Engine::Image>();
    image.SetColor(color);
    return image;
}

/// Sends the pointer notifications of one gesture in the order the event system sends them.
void Gesture(Engine::Behaviour& button, bool drag) {
    // Casting to a reference throws if the button lacks the interface, so a missing handler fails
    // the test instead of being skipped.
    auto& down = dynamic_cast<Engine::IPointerDownHandler&>(button);
    auto& up = dynamic_cast<Engine::IPointerUpHandler&>(button);
    auto& click = dynamic_cast<Engine::IPointerClickHandler&>(button);
    auto& beginDrag = dynamic_cast<Engine::IBeginDragHandler&>(button);
    auto& dragging = dynamic_cast<Engine::IDragHandler&>(button);
    auto& endDrag = dynamic_cast<Engine::IEndDragHandler&>(button);
    Engine::PointerEventData data;
    down.OnPointerDown(data);
    if (drag) {
        beginDrag.OnBeginDrag(data);
        dragging.OnDrag(data);
    }
    up.OnPointerUp(data);
    click.OnPointerClick(data); // the press and the drag are the same object: the click is sent
    if (drag) {
        endDrag.OnEndDrag(data);
    }
}

class RewardButtonTest : public ::testing::Test {
protected:
    RewardButtonTest() {
        Engine::SceneObject& object = runtime.Create("RewardButton");
        button = &object.AddComponent<RewardButton>();
        button->inactiveColorTint = kTint;
        button->baseImage = &AddImage(object, "Base", kBase);
        button->movieIcon = &AddImage(object, "Movie", kIcon);
        button->loadingIcon = &AddImage(object, "Loading", Engine::Color::White());
        button->text = &object.CreateChild("Label").AddComponent<Engine::Text>();
    }
    void Start(bool free, const std::string& text = "") {
        // The fixed id 7 lets tests check that the callback receives the id given here.
        button->ManualStart([this](std::int32_t id) { fired.push_back(id); }, free, text, 7, nullptr);
    }

    Testing::TestRuntime runtime;
    RewardButton* button = nullptr;
    std::vector<std::int32_t> fired;
};

// The fields from free to lockedTint are the inputs of a case; those from base to fires are the
// expected results.
struct RewardLookCase {
    std::string name;
    bool free;
    bool rewardedReady;
    bool pressed;
    bool lockedTint;
    Engine::Color base;
    Engine::Color icon;
    bool spinner;
    bool fires;
};

TEST_F(RewardButtonTest, LooksFreeNeedsAnAdLoadingAndPressed) {
    // Being free or having an ad ready unlocks the button; being pressed locks it even then. The
    // locked tint is a matter of looks: it colours the base while the movie icon shows, yet the
    // button still fires, and a free button ignores it.
    const std::vector<RewardLookCase> cases = {
        {"free, no ad ready", true, false, false, false, kBase, kIcon, false, true},
        {"needs an ad, one is ready", false, true, false, false, kBase, kIcon, false, true},
        {"needs an ad, none ready: loading", false, false, false, false, kTint, kTint, true, false},
        {"pressed: locked without spinner", true, true, true, false, kTint, kTint, false, false},
        {"locked tint while the movie icon shows", false, true, false, true, kTint, kIcon, false, true},
        {"locked tint but free", true, true, false, true, kBase, kIcon, false, true},
    };
    for (const RewardLookCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one button, and earlier ones may have hidden the icon or tinted the
        // images, so both are restored before ManualStart.
        button->movieIcon->SceneObject().SetActive(true);
        button->useInactiveColorWhenLocked = c.lockedTint;
        button->baseImage->SetColor(kBase);
        button->movieIcon->SetColor(kIcon);
        Start(c.free);
        button->SetPressed(c.pressed);
        fired.clear();

        button->ManualUpdate(c.rewardedReady, 0.25f);
        EXPECT_EQ(button->Free(), c.free);
        EXPECT_EQ(button->movieIcon->SceneObject().ActiveSelf(), !c.free);
        EXPECT_EQ(button->baseImage->Color(), c.base);
        EXPECT_EQ(button->movieIcon->Color(), c.icon);
        EXPECT_EQ(button->loadingIcon->Enabled(), c.spinner);
        // A gesture sends both a press and a click, so comparing with a single 7 also proves that
        // the button does not fire twice.
        Gesture(*button, false);
        EXPECT_EQ(fired, c.fires ? std::vector<std::int32_t>{7} : std::vector<std::int32_t>{});
    }
}

TEST_F(RewardButtonTest, TheSpinnerTurnsOnceASecond) {
    Start(false);
    button->ManualUpdate(false, 0.25f);
    // A quarter of a second gives 90 degrees and half a second 180, which is 360 degrees a second.
    // The button stays in its loading state because it is not free and no ad is ready.
    EXPECT_NEAR(button->loadingIcon->Transform().LocalEulerAngles().z, 90.f, 1e-3f);
    button->ManualUpdate(false, 0.25f);
    EXPECT_NEAR(button->loadingIcon->Transform().LocalEulerAngles().z, 180.f, 1e-3f);
}

TEST_F(RewardButtonTest, OutsideClickModeAPressFiresAtOnce) {
    Start(true, "Get 100");
    EXPECT_EQ(button->text->GetText(), "Get 100");
    button->ManualUpdate(false, 0.f);
    Engine::PointerEventData data;
    button->OnPointerDown(data);
    EXPECT_EQ(fired, (std::vector<std::int32_t>{7})) << "before any release";
    // The click that ends the same gesture must not fire a second time.
    button->OnPointerClick(data);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(RewardButtonTest, InClickModeADragCancelsTheClickAndGoesToTheOwner) {
    Start(true);
    std::vector<std::string> drags;
    // Moves the firing from the press to the click, so a drag has time to cancel it. The two
    // callbacks pass the drag on to the owner.
    button->EnableClick([&](Engine::PointerEventData&) { drags.push_back("begin"); },
                        [&](Engine::PointerEventData&) { drags.push_back("end"); });
    button->ManualUpdate(true, 0.f);
    Gesture(*button, true);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(drags, (std::vector<std::string>{"begin", "end"}));
    // A plain gesture after the drag fires again, so the cancellation lasts for one gesture only.
    Gesture(*button, false);
    EXPECT_EQ(fired, (std::vector<std::int32_t>{7}));
}

TEST_F(RewardButtonTest, AButtonInactiveInTheHierarchyNeverFires) {
    Start(true);
    button->ManualUpdate(true, 0.f);
    Engine::SceneObject& parent = runtime.Create("Screen");
    button->SceneObject().SetParent(&parent);
    // The button's own object stays active and just its parent is switched off, so a check of the
    // button's own flag would miss this case.
    parent.SetActive(false);
    Engine::PointerEventData data;
    button->OnPointerDown(data);
    EXPECT_TRUE(fired.empty());
}

class PurchaseButtonTest : public ::testing::Test {
protected:
    PurchaseButtonTest() {
        store = &runtime.Create("Store").AddComponent<KnownProductsStore>();
        Engine::SceneObject& object = runtime.Create("PurchaseButton");
        button = &object.AddComponent<PurchaseButton>();
        button->inactiveColorTint = kTint;
        button->baseImage = &AddImage(object, "Base", kBase);
        button->loadingIcon = &AddImage(object, "Loading", Engine::Color::White());
        button->priceText = &object.CreateChild("Price").AddComponent<Engine::Text>();
        // The button is bound to its store and product before the store knows any products; later
        // updates have to pick up what it learns.
        button->ManualStart([this](std::int32_t index) { fired.push_back(index); }, store, "coins_100", 3,
                            nullptr);
    }

    Testing::TestRuntime runtime;
    KnownProductsStore* store = nullptr;
    PurchaseButton* button = nullptr;
    std::vector<std::int32_t> fired;
};

TEST_F(PurchaseButtonTest, LoadsUntilThePriceIsKnownThenShowsIt) {
    store->ManualStart({}, {}, false);
    button->ManualUpdate(0.1f);
    EXPECT_TRUE(button->Loading());
    EXPECT_EQ(button->priceText->GetText(), "");
    EXPECT_EQ(button->baseImage->Color(), kTint);
    EXPECT_TRUE(button->loadingIcon->Enabled());
    Gesture(*button, false);
    EXPECT_TRUE(fired.empty()) << "a product the store does not know ignores presses";

    Store::Item other("coins_500", true);
    other.priceString = "¥480";
    // The store is now Ready, but the button must wait for its own product and not for the store's
    // state.
    store->Learn({other});
    button->ManualUpdate(0.1f);
    EXPECT_TRUE(button->Loading()) << "the store knows products, but not this one";

    Store::Item coins("coins_100", true);
    coins.priceString = "¥120";
    store->Learn({coins, other});
    button->ManualUpdate(0.1f);
    EXPECT_FALSE(button->Loading());
    EXPECT_EQ(button->priceText->GetText(), "¥120");
    EXPECT_EQ(button->baseImage->Color(), kBase);
    EXPECT_FALSE(button->loadingIcon->Enabled());
    Gesture(*button, false);
    EXPECT_EQ(fired, (std::vector<std::int32_t>{3}));

    button->SetPressed(true);
    button->ManualUpdate(0.1f);
    EXPECT_EQ(button->baseImage->Color(), kTint);
    EXPECT_FALSE(button->loadingIcon->Enabled()) << "pressed: locked, no spinner";
    Gesture(*button, false);
    EXPECT_EQ(fired.size(), 1u);
    // Reset clears the pressed lock at once: the next gesture fires without another ManualUpdate.
    button->Reset();
    Gesture(*button, false);
    EXPECT_EQ(fired.size(), 2u);
}

TEST(Store, HasNoBackEndSoEveryPurchaseEndsAtOnceWithoutSuccess) {
    Testing::TestRuntime runtime;
    auto& store = runtime.Create("Store").AddComponent<Store>();
    EXPECT_EQ(store.CurrentState(), Store::State::NotInitialized);
    int completions = 0;
    const std::vector<Store::Item> items = {Store::Item("coins_100", true)};
    store.ManualStart(
        items, [&](const Store::Result&) { ++completions; }, true);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "Store.ManualStart consumeDebug=True"), 1);
    EXPECT_EQ(store.CurrentState(), Store::State::Error);
    EXPECT_FALSE(store.ItemsReady());
    // In the error state the store counts as busy as well as not ready.
    EXPECT_TRUE(store.Busy());
    // Passing an item to ManualStart does not make it known; GetItem returns null until products
    // have been learned.
    EXPECT_EQ(store.GetItem("coins_100"), nullptr);

    bool ended = false;
    // The store and the flag are parameters and not captures: a coroutine keeps its parameters in
    // its own frame, while captures would live in the temporary lambda, which is gone after this
    // statement.
    store.StartRoutine([](Store& s, bool& done) -> Engine::Routine {
        co_await s.CoBuy("coins_100");
        done = true;
    }(store, ended));
    EXPECT_TRUE(ended) << "in the frame it started";
    EXPECT_FALSE(store.LastPurchaseSucceeded());
    // The failed purchase ends without calling the completion callback, so callers have to look at
    // LastPurchaseSucceeded.
    EXPECT_EQ(completions, 0);
}

} // namespace
