/*
 * Counts offline time and fades a blocking window in and out. ManualUpdate drives everything: it
 * moves animCurrent towards animGoal, and at each check it either adds to the offline time or
 * clears it and asks for a fade-out. TryShow compares that time with the tolerance, and Show
 * raises the goal. CoTryShow waits on the frame's active state, so ManualUpdate must keep running
 * during the wait, or the window never closes.
 */
#include "ads/NoConnectionWindow.h"

#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Quelt {

NoConnectionWindow* NoConnectionWindow::Instantiate(Engine::Transform& parent) {
    Engine::SceneObject& parentObject = parent.SceneObject();
    Engine::Runtime& runtime = parentObject.Runtime();
    const Engine::ObjectTemplate* windowTemplate = runtime.Resources().FindTemplate(kTemplatePath);
    if (windowTemplate == nullptr) {
        runtime.Log().Error(fmt::format(
            "NoConnectionWindow: the template \"{}\" is not registered; no window", kTemplatePath));
        return nullptr;
    }
    Engine::SceneObject& made = runtime.Instantiate(*windowTemplate, &parentObject, false);
    auto* window = made.GetComponentInChildren<NoConnectionWindow>(true);
    if (window == nullptr) {
        runtime.Log().Error(
            fmt::format("NoConnectionWindow: the template \"{}\" has no NoConnectionWindow", kTemplatePath));
        Engine::Destroy(made);
    }
    return window;
}

bool NoConnectionWindow::Visible() const {
    const Engine::RectTransform* frame = frameTransform.Get();
    return frame != nullptr && frame->SceneObject().ActiveSelf();
}

void NoConnectionWindow::ManualStart(std::int32_t tolerance) {
    // While animGoal is 0, as it is until the first Show, ApplyAnimation also switches off the
    // screen and the frame here.
    animCurrent = 0.f;
    torrelanceSeconds = static_cast<float>(tolerance);
    ApplyAnimation();
}

void NoConnectionWindow::ManualUpdate(float unscaledDeltaTime) {
    // Each frame closes a share of the remaining gap: about 27% at 60 frames per second, and all
    // of it once a frame lasts 1/16 s or longer.
    constexpr float kRate = 16.f;
    // At most the whole way in one frame: a slow frame reaches the goal instead of overshooting it.
    animCurrent += (animGoal - animCurrent) * std::min(unscaledDeltaTime * kRate, 1.f);
    if (Visible()) {
        ApplyAnimation();
    }
    checkTimer += unscaledDeltaTime;
    if (checkTimer >= checkInterval) {
        if (Runtime().Application().InternetReachability() != Engine::NetworkReachability::NotReachable) {
            // Hide only lowers the goal; the fade plays over the following frames, and the frame
            // object stays active until it ends.
            disconnection = 0.f;
            Hide();
        } else {
            // Adds the time that really passed, not checkInterval: with 0.3 s frames and a 1 s
            // interval the check comes at 1.2 s and adds 1.2.
            disconnection += checkTimer;
        }
        checkTimer = 0.f;
    }
}

void NoConnectionWindow::ApplyAnimation() {
    const float a = animCurrent;
    if (Engine::Image* screen = blackScreen.Get()) {
        screen->SetColor({0.f, 0.f, 0.f, 0.5f * a});
    }
    if (Engine::RectTransform* frame = frameTransform.Get()) {
        frame->Transform().SetLocalScale({0.75f * a, 0.75f * a, 1.f});
    }
    if (Engine::Image* warning = icon.Get()) {
        const auto t = static_cast<float>(Runtime().Time().UnscaledTime());
        // Red swings between 0.5 and 1 with a period of two seconds.
        warning->SetColor(
            {0.5f + 0.25f * (1.f + std::sin(std::numbers::pi_v<float> * t)), 0.25f, 0.25f, 1.f});
    }
    // The approach shrinks by a share each frame and may never reach exactly 0, so a cutoff ends
    // it. From 1 at 60 frames per second that takes 21 frames, about 0.35 s.
    constexpr float kHiddenBelow = 1.f / 512.f;
    if (animGoal == 0.f && a < kHiddenBelow) {
        if (Engine::Image* screen = blackScreen.Get()) {
            screen->SetEnabled(false);
        }
        if (Engine::RectTransform* frame = frameTransform.Get()) {
            frame->SceneObject().SetActive(false);
        }
    }
}

bool NoConnectionWindow::TryShow() {
    // Asks for the current state because the counted time can be out of date until the next
    // periodic check clears it.
    if (Runtime().Application().InternetReachability() != Engine::NetworkReachability::NotReachable) {
        return false;
    }
    Runtime().Log().Info(fmt::format("CheckConnection : {} <> {}", disconnection, torrelanceSeconds));
    if (disconnection > torrelanceSeconds) {
        Show();
        return true;
    }
    return false;
}

void NoConnectionWindow::Show() {
    if (Engine::Image* screen = blackScreen.Get()) {
        screen->SetEnabled(true);
    }
    if (Engine::RectTransform* frame = frameTransform.Get()) {
        frame->SceneObject().SetActive(true);
    }
    // animCurrent is left alone, so showing the window during a fade-out continues from the size
    // it has.
    animGoal = 1.f;
    std::string_view message = kEnglishMessage;
    switch (Runtime().Application().systemLanguage) {
    case Engine::SystemLanguage::Japanese:
        message = kJapaneseMessage;
        break;
    case Engine::SystemLanguage::Chinese:
    case Engine::SystemLanguage::ChineseSimplified:
        message = kChineseMessage;
        break;
    default:
        break;
    }
    if (Engine::Text* label = text.Get()) {
        label->SetText(std::string(message));
    }
}

Engine::Routine NoConnectionWindow::CoTryShow() {
    TryShow();
    while (Visible()) {
        co_await Engine::NextFrame{};
    }
}

} // namespace Quelt
