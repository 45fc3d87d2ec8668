/*
 * Turns a press and drag on the screen into a direction no longer than 1. PointerDown fixes the
 * centre, Drag measures from it, and PointerUp returns the value to zero; Drag does nothing
 * without an accepted press. SetInput writes the same value from code, but only while no finger
 * holds the stick.
 */
#include "platform/ui/VirtualJoystick.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
Vector2 ClampToUnitCircle(const Vector2& v) {
    // A NaN length would fail the comparison below and let the bad vector through, so such input
    // becomes zero here.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        return {0.f, 0.f};
    }
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 1.f ? v / length : v;
}
} // namespace

float VirtualJoystick::RadiusPixels() const {
    float scale = 1.f;
    if (Canvas* canvas = GetComponentInParent<Canvas>(true)) {
        scale = canvas->RootCanvas()->ScaleFactor();
    }
    // A negative range counts as 0, which Drag treats as a stick that cannot move. A range of 100
    // at scale factor 2 gives 200 pixels.
    return std::max(handleRange, 0.f) * scale;
}

void VirtualJoystick::OnPointerDown(PointerEventData& eventData) {
    PointerDown(eventData.position);
}

void VirtualJoystick::OnInitializePotentialDrag(PointerEventData& eventData) {
    eventData.useDragThreshold = false;
}

void VirtualJoystick::OnDrag(PointerEventData& eventData) {
    Drag(eventData.position);
}

void VirtualJoystick::OnPointerUp(PointerEventData& eventData) {
    (void)eventData;
    PointerUp();
}

void VirtualJoystick::Awake() {
    if (hideWhenReleased) {
        ShowBackground(false);
    }
}

void VirtualJoystick::Start() {
    // Also here: code that builds the stick may set its background after Awake has run.
    if (hideWhenReleased && !pressed) {
        ShowBackground(false);
    }
}

void VirtualJoystick::OnDisable() {
    // A stick that goes away while held must not leave the player flying.
    if (pressed) {
        PointerUp();
    }
}

// Both refusals come before any state changes. Without a RectTransform on the object there is no
// area to test, and a press at any point is accepted.
bool VirtualJoystick::PointerDown(const Vector2& screenPosition) {
    if (!IsActiveAndEnabled()) {
        return false;
    }
    if (auto* area = GetComponent<RectTransform>(); area && !area->ContainsScreenPoint(screenPosition)) {
        return false;
    }
    pressed = true;
    center = screenPosition;
    if (RectTransform* ring = background.Get()) {
        ring->Transform().SetPosition({screenPosition.x, screenPosition.y, ring->Transform().Position().z});
    }
    ShowBackground(true);
    // The centre must be set by now, because PlaceHandle adds its offset to it.
    PlaceHandle({0.f, 0.f});
    Apply({0.f, 0.f});
    return true;
}

void VirtualJoystick::Drag(const Vector2& screenPosition) {
    if (!pressed) {
        return;
    }
    const float radius = RadiusPixels();
    Vector2 offset = screenPosition - center;
    // Guards the division by the radius below and keeps non-finite positions out of the knob's
    // transform.
    if (radius <= 0.f || !std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        PlaceHandle({0.f, 0.f});
        Apply({0.f, 0.f});
        return;
    }
    // With a radius of 200, a finger 300 pixels to the right gives 1.5, clamped to 1: the knob
    // stops 200 pixels out and the value is (1, 0).
    const Vector2 unit = ClampToUnitCircle(offset / radius);
    PlaceHandle(unit * radius);
    Apply(unit);
}

void VirtualJoystick::PointerUp() {
    pressed = false;
    value = {0.f, 0.f};
    PlaceHandle({0.f, 0.f});
    if (hideWhenReleased) {
        ShowBackground(false);
    }
}

// Changes only the value; the knob and background stay as they are.
void VirtualJoystick::SetInput(const Vector2& input) {
    if (pressed) {
        return;
    }
    Apply(ClampToUnitCircle(input));
}

void VirtualJoystick::ClearInput() {
    if (!pressed) {
        value = {0.f, 0.f};
    }
}

void VirtualJoystick::Apply(const Vector2& raw) {
    const float length = std::sqrt(raw.x * raw.x + raw.y * raw.y);
    // The dead zone cuts off without rescaling: at 0.2, a length of 0.1 reads as zero while 0.5
    // stays 0.5. The knob still follows the finger inside it, since Drag places it separately.
    value = (length <= std::max(deadZone, 0.f) || length == 0.f) ? Vector2{0.f, 0.f} : raw;
}

void VirtualJoystick::PlaceHandle(const Vector2& offsetPixels) {
    RectTransform* knob = handle.Get();
    if (!knob) {
        return;
    }
    const Vector3 at{center.x + offsetPixels.x, center.y + offsetPixels.y, knob->Transform().Position().z};
    knob->Transform().SetPosition(at);
}

void VirtualJoystick::ShowBackground(bool shown) {
    if (RectTransform* ring = background.Get()) {
        ring->SceneObject().SetActive(shown);
    }
}

} // namespace Engine
