/*
 * Builds the ad card, the banner strips and the debugger panel as object trees under one canvas
 * that is created on demand. Each Show method checks whether its tree is still alive, has the
 * matching Build method make it if not, then writes the new content and activates the root; hiding
 * only deactivates it. Button listeners are registered once per build and look up the stored
 * callback at click time, so a later Show call can change what a click does without touching the
 * listeners. The scene may destroy the objects, so they are held through refs that are tested
 * before a tree is reused.
 */
#include "platform/sdk/LocalAdNetworkViews.h"

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <utility>

namespace Sdk {

namespace {

constexpr float kBannerHeight = 50.f;
constexpr float kBannerCreativeWidth = 320.f;

// The defaults stretch an element over its whole parent: the anchors span 0 to 1 and the size
// delta adds nothing. When both anchors meet in a point, sizeDelta is the element's full size
// instead, as with the 56 by 40 close buttons.
struct Placement {
    Engine::Vector2 anchorMin{0.f, 0.f};
    Engine::Vector2 anchorMax{1.f, 1.f};
    Engine::Vector2 sizeDelta{0.f, 0.f};
    Engine::Vector2 pivot{0.5f, 0.5f};
    Engine::Vector2 position{0.f, 0.f};
};

// ShowBanner later fetches the RectTransform added here and uses it without a null check, so
// elements have to be made through this function.
Engine::SceneObject& MakeElement(Engine::SceneObject& parent, std::string name, const Placement& placement) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin(placement.anchorMin);
    rect.SetAnchorMax(placement.anchorMax);
    rect.SetPivot(placement.pivot);
    rect.SetSizeDelta(placement.sizeDelta);
    rect.SetAnchoredPosition(placement.position);
    return object;
}

Engine::Text& MakeText(Engine::SceneObject& parent, std::string name, const Placement& placement,
                       int fontSize, Engine::TextAnchor alignment, const Engine::Color& color) {
    auto& text = MakeElement(parent, std::move(name), placement).AddComponent<Engine::Text>();
    text.SetFontSize(fontSize);
    text.SetAlignment(alignment);
    text.SetColor(color);
    // Labels lie on top of the buttons they belong to; keeping them out of hit testing lets a
    // click on the words reach the button.
    text.SetRaycastTarget(false);
    return text;
}

/// A button with a plain background and a centred label.
Engine::Button& MakeButton(Engine::SceneObject& parent, std::string name, const Placement& placement,
                           const Engine::Color& background, std::string label) {
    Engine::SceneObject& object = MakeElement(parent, std::move(name), placement);
    object.AddComponent<Engine::Image>().SetColor(background);
    auto& button = object.AddComponent<Engine::Button>();
    // The empty placement makes the label fill the button, so the centred text follows whatever
    // size the button has.
    MakeText(object, "Label", {}, 18, Engine::TextAnchor::MiddleCenter, Engine::Color::White())
        .SetText(std::move(label));
    return button;
}

/// Anchors of a banner strip: a full-width row at the top, middle or bottom of the screen.
float RowAnchor(BannerPosition position) {
    // The result is a vertical anchor, with 1 at the top edge and 0 at the bottom. Bottom
    // positions break out to the final return. There is no default label, so a compiler can warn
    // when an enumerator is added but not handled.
    switch (position) {
    case BannerPosition::TopLeft:
    case BannerPosition::TopCenter:
    case BannerPosition::TopRight:
        return 1.f;
    case BannerPosition::CenterLeft:
    case BannerPosition::Centered:
    case BannerPosition::CenterRight:
        return 0.5f;
    case BannerPosition::BottomLeft:
    case BannerPosition::BottomCenter:
    case BannerPosition::BottomRight:
        break;
    }
    return 0.f;
}

/// Where the 320-point creative sits within the strip.
float ColumnAnchor(BannerPosition position) {
    // The same scheme as RowAnchor, but horizontal, and the values that break out fall back to the
    // centre.
    switch (position) {
    case BannerPosition::TopLeft:
    case BannerPosition::CenterLeft:
    case BannerPosition::BottomLeft:
        return 0.f;
    case BannerPosition::TopRight:
    case BannerPosition::CenterRight:
    case BannerPosition::BottomRight:
        return 1.f;
    case BannerPosition::TopCenter:
    case BannerPosition::Centered:
    case BannerPosition::BottomCenter:
        break;
    }
    return 0.5f;
}

void Invoke(const std::function<void()>& callback) {
    // Calling an empty std::function throws, so a missing callback is skipped. The copy matters,
    // for example, when a close callback calls HideCard, which clears onCardClose while that very
    // function is still running.
    if (callback) {
        // A copy: the callback may replace the stored one while it runs.
        const std::function<void()> call = callback;
        call();
    }
}

} // namespace

// Creates no scene objects; the canvas appears with the first card, banner or debugger panel.
LocalAdNetworkViews::LocalAdNetworkViews(Engine::Runtime& runtime, int sortingOrder)
    : runtime(runtime)
    , sortingOrder(sortingOrder) {}

Engine::SceneObject& LocalAdNetworkViews::CanvasRoot() {
    // An object being destroyed can still be reached through its ref, so that state is tested too;
    // otherwise new children would be attached to a dying canvas and vanish with it.
    if (Engine::SceneObject* existing = canvasRoot.Get(); existing && !existing->IsDestroying()) {
        return *existing;
    }
    Engine::SceneObject& root = runtime.Scene().CreateObject("LocalAdNetwork");
    auto& canvas = root.AddComponent<Engine::Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    const float dpi = runtime.Screen().Dpi();
    // At 320 dpi the factor is 2, so the 50-point banner is 100 pixels high. A screen that reports
    // no positive dpi gets a factor of 1. The factor is worked out only when the canvas is
    // created.
    canvas.SetScaleFactor(dpi > 0.f ? dpi / 160.f : 1.f);
    canvasRoot = root;
    return root;
}

void LocalAdNetworkViews::BuildCard() {
    Engine::SceneObject& root = MakeElement(CanvasRoot(), "AdCard", {});
    root.AddComponent<Engine::Image>().SetColor({0.f, 0.f, 0.f, 0.92f}); // blocks the game's input too
    card = root;

    // Covers the middle 84% of the card's width and 62% of its height, leaving the top strip free
    // for the countdown and the close button.
    Engine::SceneObject& creativeObject =
        MakeElement(root, "Creative", {.anchorMin = {0.08f, 0.2f}, .anchorMax = {0.92f, 0.82f}});
    creative = creativeObject.AddComponent<Engine::Image>();
    cardButton = creativeObject.AddComponent<Engine::Button>();
    // The listener reads onCardClick when the click happens, so it needs registering only once per
    // build although each ShowCard brings a new callback.
    cardButton->OnClick().AddListener([this] { Invoke(onCardClick); });
    networkName = MakeText(creativeObject, "Network", {.anchorMin = {0.f, 0.8f}}, 28,
                           Engine::TextAnchor::MiddleCenter, Engine::Color::Black());
    headline = MakeText(creativeObject, "Headline", {.anchorMin = {0.05f, 0.2f}, .anchorMax = {0.95f, 0.75f}},
                        22, Engine::TextAnchor::MiddleCenter, Engine::Color::Black());

    // Both anchors and the pivot sit on the top-left corner, so the position is an inset: 16
    // points to the right and, as y grows upwards, 16 points down. The close button mirrors this
    // at the top right.
    countdown = MakeText(root, "Countdown",
                         {.anchorMin = {0.f, 1.f},
                          .anchorMax = {0.f, 1.f},
                          .sizeDelta = {160.f, 40.f},
                          .pivot = {0.f, 1.f},
                          .position = {16.f, -16.f}},
                         18, Engine::TextAnchor::MiddleLeft, Engine::Color::White());
    closeButton = MakeButton(root, "Close",
                             {.anchorMin = {1.f, 1.f},
                              .anchorMax = {1.f, 1.f},
                              .sizeDelta = {56.f, 40.f},
                              .pivot = {1.f, 1.f},
                              .position = {-16.f, -16.f}},
                             {0.2f, 0.2f, 0.2f, 0.9f}, "X");
    closeButton->OnClick().AddListener([this] { Invoke(onCardClose); });
}

void LocalAdNetworkViews::ShowCard(const Card& content, std::function<void()> onClick,
                                   std::function<void()> onClose) {
    // Only the root is tested. BuildCard sets the root and its parts together, which is why the
    // parts are used below without tests of their own.
    if (!card || card->IsDestroying()) {
        BuildCard();
    }
    // If a card is already showing, its callbacks are replaced without being run.
    onCardClick = std::move(onClick);
    onCardClose = std::move(onClose);
    creative->SetColor(content.creativeColor);
    networkName->SetText(content.networkName);
    headline->SetText(content.headline);
    card->SetActive(true);
}

void LocalAdNetworkViews::SetCountdown(std::string text) {
    // Before the first card is built the text is dropped. ShowCard and HideCard leave the
    // countdown alone, so a reused card shows the previous text until this is called again.
    if (countdown) {
        countdown->SetText(std::move(text));
    }
}

void LocalAdNetworkViews::HideCard() {
    if (card) {
        card->SetActive(false);
    }
    // Clearing the callbacks releases whatever they captured, and Invoke then ignores a click that
    // still arrives. The object tree stays for the next ShowCard.
    onCardClick = nullptr;
    onCardClose = nullptr;
}

Engine::Button* LocalAdNetworkViews::CardButton() const {
    // A hidden card still has its button, so a non-null result does not mean that the card is
    // visible.
    return cardButton.Get();
}
Engine::Button* LocalAdNetworkViews::CloseButton() const {
    return closeButton.Get();
}
Engine::Text* LocalAdNetworkViews::CountdownText() const {
    return countdown.Get();
}
Engine::Text* LocalAdNetworkViews::DebuggerText() const {
    return debuggerBody.Get();
}

bool LocalAdNetworkViews::CardVisible() const {
    return card && card->ActiveInHierarchy();
}

LocalAdNetworkViews::Banner& LocalAdNetworkViews::BuildBanner(const std::string& adUnitId) {
    // Makes the entry on first use or reuses the one whose strip was destroyed. References into a
    // std::map survive later insertions, so the returned Banner stays valid when other units are
    // added.
    Banner& banner = banners[adUnitId];
    // The empty placements of the strip and its creative are temporary; ShowBanner sets the real
    // layout right after the build.
    Engine::SceneObject& root = MakeElement(CanvasRoot(), "Banner " + adUnitId, {});
    banner.root = root;
    banner.background = root.AddComponent<Engine::Image>();
    Engine::SceneObject& creativeObject = MakeElement(root, "Creative", {});
    creativeObject.AddComponent<Engine::Image>().SetColor({0.95f, 0.95f, 0.9f, 1.f});
    banner.button = creativeObject.AddComponent<Engine::Button>();
    // Captures a copy of the unit's id and finds the entry at click time, so the callback from the
    // latest ShowBanner runs. Using find keeps a click from adding an entry.
    banner.button->OnClick().AddListener([this, adUnitId] {
        if (const auto found = banners.find(adUnitId); found != banners.end()) {
            Invoke(found->second.onClick);
        }
    });
    banner.text =
        MakeText(creativeObject, "Text", {}, 14, Engine::TextAnchor::MiddleCenter, Engine::Color::Black());
    return banner;
}

void LocalAdNetworkViews::ShowBanner(const std::string& adUnitId, BannerPosition position,
                                     const Engine::Color& background, std::string text,
                                     std::function<void()> onClick) {
    auto found = banners.find(adUnitId);
    // Builds when the unit has never been shown, when its root is gone, or when the root is being
    // destroyed.
    Banner& banner = (found == banners.end() || !found->second.root || found->second.root->IsDestroying())
                         ? BuildBanner(adUnitId)
                         : found->second;
    const float row = RowAnchor(position);
    auto* strip = banner.root->GetComponent<Engine::RectTransform>();
    // The pivot uses the same value as the anchors, which keeps the strip inside the screen. For a
    // bottom position row is 0 and the strip reaches from the edge up to 50; for a top position
    // row is 1 and it hangs 50 down from the top edge.
    strip->SetAnchorMin({0.f, row});
    strip->SetAnchorMax({1.f, row});
    strip->SetPivot({0.5f, row});
    strip->SetSizeDelta({0.f, kBannerHeight});
    strip->SetAnchoredPosition({0.f, 0.f});
    const float column = ColumnAnchor(position);
    auto* creativeRect = banner.button->GetComponent<Engine::RectTransform>();
    // For a right-hand position column is 1, so the right edge of the 320-point creative meets the
    // strip's right edge. The vertical anchors stretch it to the strip's height.
    creativeRect->SetAnchorMin({column, 0.f});
    creativeRect->SetAnchorMax({column, 1.f});
    creativeRect->SetPivot({column, 0.5f});
    creativeRect->SetSizeDelta({kBannerCreativeWidth, 0.f});
    creativeRect->SetAnchoredPosition({0.f, 0.f});
    banner.background->SetColor(background);
    banner.text->SetText(std::move(text));
    banner.onClick = std::move(onClick);
    banner.root->SetActive(true);
}

void LocalAdNetworkViews::HideBanner(const std::string& adUnitId) {
    // Unlike HideCard, this keeps the click callback; the next ShowBanner replaces it. An unknown
    // unit is ignored.
    if (const auto found = banners.find(adUnitId); found != banners.end() && found->second.root) {
        found->second.root->SetActive(false);
    }
}

bool LocalAdNetworkViews::BannerVisible(const std::string& adUnitId) const {
    const auto found = banners.find(adUnitId);
    return found != banners.end() && found->second.root && found->second.root->ActiveInHierarchy();
}

Engine::Button* LocalAdNetworkViews::BannerButton(const std::string& adUnitId) const {
    const auto found = banners.find(adUnitId);
    return found == banners.end() ? nullptr : found->second.button.Get();
}

void LocalAdNetworkViews::BuildDebugger() {
    Engine::SceneObject& root = MakeElement(CanvasRoot(), "Debugger", {});
    root.AddComponent<Engine::Image>().SetColor({0.1f, 0.1f, 0.15f, 0.96f});
    debugger = root;
    debuggerTitle = MakeText(root, "Title", {.anchorMin = {0.05f, 0.9f}, .anchorMax = {0.8f, 0.98f}}, 22,
                             Engine::TextAnchor::MiddleLeft, Engine::Color::White());
    debuggerBody = MakeText(root, "Body", {.anchorMin = {0.05f, 0.05f}, .anchorMax = {0.95f, 0.88f}}, 14,
                            Engine::TextAnchor::UpperLeft, Engine::Color::White());
    Engine::Button& close = MakeButton(root, "Close",
                                       {.anchorMin = {1.f, 1.f},
                                        .anchorMax = {1.f, 1.f},
                                        .sizeDelta = {56.f, 40.f},
                                        .pivot = {1.f, 1.f},
                                        .position = {-16.f, -16.f}},
                                       {0.3f, 0.3f, 0.35f, 1.f}, "X");
    // Hides the panel without destroying it, so ShowDebugger can reuse it with new text.
    close.OnClick().AddListener([this] {
        if (debugger) {
            debugger->SetActive(false);
        }
    });
}

void LocalAdNetworkViews::ShowDebugger(std::string title, std::string body) {
    if (!debugger || debugger->IsDestroying()) {
        BuildDebugger();
    }
    debuggerTitle->SetText(std::move(title));
    debuggerBody->SetText(std::move(body));
    debugger->SetActive(true);
}

bool LocalAdNetworkViews::DebuggerVisible() const {
    return debugger && debugger->ActiveInHierarchy();
}

} // namespace Sdk
