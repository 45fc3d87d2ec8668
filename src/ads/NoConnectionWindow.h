#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace Engine {
class Image;
class RectTransform;
class Text;
class Transform;
} // namespace Engine

namespace Quelt {

/// A modal window that blocks the game while the device has been offline for longer than a tolerance:
/// a dimming black screen, a frame with a pulsing warning icon and a message in the system language.
/// The owner (the system service) creates it under its canvas with Instantiate, sets the tolerance
/// with ManualStart, drives ManualUpdate every frame, and before each interstitial opportunity runs
/// CoTryShow, which shows the window when the device has been offline too long and then holds its
/// caller until the connection is back and the window has faded out.
///
/// Built from the template "Quelt/Prefabs/NoConnectionWindow" (RegisterNoConnectionWindowTemplate),
/// which sets the element references. Offline time is counted in whole check periods; the window only
/// hides when a periodic check finds the network again. Main thread only.
class NoConnectionWindow : public Engine::Component {
public:
    static constexpr std::string_view kTemplatePath = "Quelt/Prefabs/NoConnectionWindow";
    static constexpr std::string_view kJapaneseMessage = "データを読み込めません\n接続を確認してください";
    static constexpr std::string_view kChineseMessage = "读取数据失败\n请检查您的网络连接状态";
    static constexpr std::string_view kEnglishMessage = "Can't load data\nCheck your connection";

    // Settings, set by the template.
    /// Full-screen dimming image behind the window.
    Engine::Ref<Engine::Image> blackScreen;
    /// The pulsing warning icon.
    Engine::Ref<Engine::Image> icon;
    /// The window frame; its scene object's active state is the window's visibility.
    Engine::Ref<Engine::RectTransform> frameTransform;
    /// The message.
    Engine::Ref<Engine::Text> text;
    /// Period of the connectivity checks, in seconds.
    float checkInterval = 1.f;

    /// Builds the window from its template as a child of `parent` (keeping parent-relative placement)
    /// and returns its component. Null, with an error line, when the template is not registered or
    /// builds no NoConnectionWindow.
    static NoConnectionWindow* Instantiate(Engine::Transform& parent);

    /// Sets the tolerated offline time, resets the animation to hidden and applies it.
    void ManualStart(std::int32_t torrelanceSeconds);
    /// Animation and connectivity checks; call once per frame with the unscaled frame time.
    void ManualUpdate(float unscaledDeltaTime);
    /// Frame routine: shows the window if the device has been offline too long, then waits while it is
    /// visible.
    Engine::Routine CoTryShow();
    /// The frame's scene object is active.
    bool Visible() const;

private:
    bool TryShow();
    void Show();
    void Hide() { animGoal = 0.f; }
    void ApplyAnimation();

    float animGoal = 0.f;
    float animCurrent = 0.f;
    float disconnection = 0.f;
    float torrelanceSeconds = std::numeric_limits<float>::max();
    float checkTimer = 0.f;
};

} // namespace Quelt
