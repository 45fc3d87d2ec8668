#pragma once

#include "platform/core/Ref.h"
#include "platform/sdk/ReviewService.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>

namespace Engine {
class Button;
class Runtime;
class SceneObject;
} // namespace Engine

namespace Sdk {

struct LocalReviewSettings {
    /// With a display (the window host sets this), a launch shows a small rating prompt and completes
    /// when it is closed. Without, a launch completes at once.
    bool interactive = false;
    /// Injected failures: how every request and every launch ends.
    ReviewErrorCode requestError = ReviewErrorCode::NoError;
    ReviewErrorCode launchError = ReviewErrorCode::NoError;
    /// The prompt's canvas sorting order: above the game's canvases.
    int sortingOrder = 30010;
};

/// The in-app review service of this machine. A request completes at once with a ticket (or the
/// injected error). A launch with a ticket it issued shows a rating prompt (five star buttons and
/// "Not now") and completes with NoError when the prompt is closed; the choice is logged, never
/// reported. A launch with an unknown or used ticket completes with InvalidRequest; a launch while the
/// prompt is open completes at once without a second prompt, as stores do when they ration prompts.
///
/// Owned by the runtime: `runtime.AddSystem<Sdk::LocalReviewService>(runtime, settings)`. Main thread only.
class LocalReviewService final : public ReviewService {
public:
    explicit LocalReviewService(Engine::Runtime& runtime, LocalReviewSettings settings = {});

    std::shared_ptr<ReviewOperation> RequestReviewFlow() override;
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override;

    LocalReviewSettings& Settings() { return settings; }
    bool PromptVisible() const;
    /// The prompt's star button for 1…5 stars, and its "Not now" button, while it exists; else null.
    Engine::Button* StarButton(int stars) const;
    Engine::Button* NotNowButton() const;

private:
    void ShowPrompt();
    void ClosePrompt(int stars);
    Engine::SceneObject& BuildPrompt();

    Engine::Runtime& runtime;
    LocalReviewSettings settings;
    std::uint64_t nextTicket = 1;
    std::set<std::uint64_t> issued;
    std::shared_ptr<ReviewOperation> openLaunch;
    Engine::Ref<Engine::SceneObject> prompt;
    std::array<Engine::Ref<Engine::Button>, 5> stars;
    Engine::Ref<Engine::Button> notNow;
};

} // namespace Sdk
