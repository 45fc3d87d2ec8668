/*
 * Plays an in-app review flow locally: a request issues a single-use ticket, and a launch spends
 * it and either completes at once or waits for a rating prompt. While the prompt is up,
 * `openLaunch` holds the pending operation; a click on any of its buttons goes to ClosePrompt,
 * which hides the prompt and completes that operation. The prompt's objects are built on first use
 * and then only hidden and shown again, so the button references stay usable between launches.
 */
#include "platform/sdk/LocalReviewService.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <string>

namespace Sdk {

namespace {

// With a zero size delta the rectangle is exactly the area between the anchors, given as fractions
// of the parent. Anchors {0.1, 0.35} and {0.9, 0.65} cover 80% of its width and 30% of its height,
// whatever the screen size.
Engine::RectTransform& Place(Engine::SceneObject& object, const Engine::Vector2& anchorMin,
                             const Engine::Vector2& anchorMax) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetSizeDelta({0.f, 0.f});
    return rect;
}

Engine::Text& AddText(Engine::SceneObject& parent, std::string name, const Engine::Vector2& anchorMin,
                      const Engine::Vector2& anchorMax, std::string content, int fontSize) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    Place(object, anchorMin, anchorMax);
    auto& text = object.AddComponent<Engine::Text>();
    text.SetText(std::move(content));
    text.SetFontSize(fontSize);
    text.SetAlignment(Engine::TextAnchor::MiddleCenter);
    text.SetColor(Engine::Color::Black());
    // The label lies over its button's image, so it must not take the pointer hits meant for the
    // button.
    text.SetRaycastTarget(false);
    return text;
}

Engine::Button& AddButton(Engine::SceneObject& parent, std::string name, const Engine::Vector2& anchorMin,
                          const Engine::Vector2& anchorMax, std::string label) {
    Engine::SceneObject& object = parent.CreateChild(name);
    Place(object, anchorMin, anchorMax);
    object.AddComponent<Engine::Image>().SetColor({0.9f, 0.75f, 0.2f, 1.f});
    auto& button = object.AddComponent<Engine::Button>();
    AddText(object, "Label", {0.f, 0.f}, {1.f, 1.f}, std::move(label), 18);
    return button;
}

} // namespace

LocalReviewService::LocalReviewService(Engine::Runtime& runtime, LocalReviewSettings reviewSettings)
    : runtime(runtime)
    , settings(reviewSettings) {}

// The operation is already complete when it is returned, so a caller must check its state and not
// only wait for a later change. An injected error issues no ticket.
std::shared_ptr<ReviewOperation> LocalReviewService::RequestReviewFlow() {
    auto operation = std::make_shared<ReviewOperation>();
    if (settings.requestError != ReviewErrorCode::NoError) {
        operation->Complete(settings.requestError);
        return operation;
    }
    const std::uint64_t ticket = nextTicket++;
    issued.insert(ticket);
    operation->Complete(ReviewErrorCode::NoError, ReviewInfo{ticket});
    return operation;
}

// The order of the checks matters: the ticket is spent first, so a launch that then fails by
// injection, or finds the prompt already open, still needs a new request before the next try.
std::shared_ptr<ReviewOperation> LocalReviewService::LaunchReviewFlow(const ReviewInfo& info) {
    auto operation = std::make_shared<ReviewOperation>();
    // erase returns the number of tickets removed, so this one call both validates the ticket and
    // makes it unusable a second time.
    if (issued.erase(info.ticket) == 0) {
        runtime.Log().Warning("LocalReviewService: launch with review information that was not issued or "
                              "was already used");
        operation->Complete(ReviewErrorCode::InvalidRequest);
        return operation;
    }
    if (settings.launchError != ReviewErrorCode::NoError) {
        operation->Complete(settings.launchError);
        return operation;
    }
    if (!settings.interactive) {
        runtime.Log().Info("LocalReviewService: review flow launched; no display, so it completes at once");
        operation->Complete(ReviewErrorCode::NoError);
        return operation;
    }
    if (openLaunch) {
        operation->Complete(ReviewErrorCode::NoError); // the prompt is already up; no second one
        return operation;
    }
    // Stored before the prompt is shown, so that a click always finds the operation it has to
    // complete.
    openLaunch = operation;
    ShowPrompt();
    return operation;
}

Engine::SceneObject& LocalReviewService::BuildPrompt() {
    Engine::SceneObject& root = runtime.Scene().CreateObject("LocalReviewService");
    auto& canvas = root.AddComponent<Engine::Canvas>();
    canvas.SetSortingOrder(settings.sortingOrder);
    const float dpi = runtime.Screen().Dpi();
    // 160 dpi is scale 1, so a 320 dpi screen doubles the prompt's units. A dpi of zero or less
    // falls back to 1, as a zero scale would leave nothing to see.
    canvas.SetScaleFactor(dpi > 0.f ? dpi / 160.f : 1.f);

    Engine::SceneObject& dim = root.CreateChild("Dim");
    Place(dim, {0.f, 0.f}, {1.f, 1.f});
    dim.AddComponent<Engine::Image>().SetColor({0.f, 0.f, 0.f, 0.5f});

    Engine::SceneObject& panel = dim.CreateChild("Panel");
    Place(panel, {0.1f, 0.35f}, {0.9f, 0.65f});
    panel.AddComponent<Engine::Image>().SetColor(Engine::Color::White());
    AddText(panel, "Title", {0.f, 0.75f}, {1.f, 0.95f}, "Enjoying the game?", 22);
    AddText(panel, "Message", {0.f, 0.55f}, {1.f, 0.75f}, "Tap a star to rate it.", 16);
    for (int i = 0; i < 5; ++i) {
        // Each star is 0.16 wide in steps of 0.18, leaving gaps of 0.02: the first spans 0.05 to
        // 0.21, the fifth 0.77 to 0.93 of the panel.
        const float left = 0.05f + 0.18f * static_cast<float>(i);
        Engine::Button& star = AddButton(panel, "Star " + std::to_string(i + 1), {left, 0.3f},
                                         {left + 0.16f, 0.5f}, std::to_string(i + 1));
        // `count` is a copy made per button; a reference to the loop variable would dangle by the
        // time of the click.
        star.OnClick().AddListener([this, count = i + 1] { ClosePrompt(count); });
        stars[static_cast<std::size_t>(i)] = star;
    }
    Engine::Button& later = AddButton(panel, "Not now", {0.3f, 0.05f}, {0.7f, 0.22f}, "Not now");
    later.OnClick().AddListener([this] { ClosePrompt(0); });
    notNow = later;
    return root;
}

void LocalReviewService::ShowPrompt() {
    Engine::SceneObject* root = prompt.Get();
    // The prompt lives in the scene and can be destroyed from outside this class. One that is
    // already being destroyed is treated as gone, since showing it would leave the launch without
    // buttons to close it. A rebuild also replaces the star and "Not now" references.
    if (root == nullptr || root->IsDestroying()) {
        root = &BuildPrompt();
        prompt = root;
    }
    root->SetActive(true);
}

// `starCount` is 1 to 5 for a star and 0 for "Not now". Both end the launch with NoError, so the
// caller cannot tell a rating from a dismissal.
void LocalReviewService::ClosePrompt(int starCount) {
    if (prompt) {
        prompt->SetActive(false);
    }
    runtime.Log().Info(starCount > 0
                           ? "LocalReviewService: rated " + std::to_string(starCount) + " of 5 stars"
                           : std::string("LocalReviewService: the rating prompt was dismissed"));
    // Moving the pointer out empties `openLaunch` before Complete runs, so a new launch made in
    // response to the completion can open the prompt again. With no launch pending, nothing is
    // completed.
    if (auto launch = std::move(openLaunch)) {
        launch->Complete(ReviewErrorCode::NoError);
    }
}

bool LocalReviewService::PromptVisible() const {
    return prompt && prompt->ActiveInHierarchy();
}

// Star 1 is at index 0. The result is null before the first prompt is built, but a prompt that is
// merely hidden still yields its buttons.
Engine::Button* LocalReviewService::StarButton(int starCount) const {
    if (starCount < 1 || starCount > 5) {
        return nullptr;
    }
    return stars[static_cast<std::size_t>(starCount - 1)].Get();
}

Engine::Button* LocalReviewService::NotNowButton() const {
    return notNow.Get();
}

} // namespace Sdk
