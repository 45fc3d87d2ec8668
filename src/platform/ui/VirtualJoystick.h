#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/EventHandlers.h"

namespace Engine {

class RectTransform;

/// An on-screen floating stick on a screen-space canvas. The joystick's own RectTransform is its touch
/// area. When a finger goes down inside it, the background appears centred there; dragging moves the
/// handle after the finger, held within `handleRange` pixels of the centre (times the canvas's scale
/// factor), and the value is the handle's offset divided by that radius. A value whose length is at
/// most `deadZone` reads as zero. When the finger lifts the background hides and both axes read
/// exactly 0. An autopilot or the keyboard sets the value directly with SetInput (clamped to the unit
/// circle); a press by a finger takes over from it. The pointer methods are what the UI event
/// system's pointer-down, drag and pointer-up handlers call. Owned by its object.
class VirtualJoystick final : public Behaviour,
                              public IPointerDownHandler,
                              public IInitializePotentialDragHandler,
                              public IDragHandler,
                              public IPointerUpHandler {
public:
    /// Radius of the handle's travel in canvas units (pixels at scale factor 1).
    float handleRange = 100.f;
    /// 0…1: values of this length or less read as zero.
    float deadZone = 0.f;
    /// The stick's ring, shown at the press point while pressed. Optional.
    Ref<RectTransform> background;
    /// The knob, moved with the drag. Optional.
    Ref<RectTransform> handle;
    /// Hide the background while released (the floating stick); otherwise it stays where it was.
    bool hideWhenReleased = true;

    /// −1…1; exactly 0 while untouched.
    float Horizontal() const { return value.x; }
    float Vertical() const { return value.y; }
    Vector2 Direction() const { return value; }
    /// A finger is down on the stick (not set by SetInput).
    bool IsPressed() const { return pressed; }

    /// A press at a screen point (pixels, origin lower-left). Returns false, and does nothing, when the
    /// point is outside the joystick's area or the joystick is not active and enabled.
    bool PointerDown(const Vector2& screenPosition);
    /// The pressed finger moved to a screen point; ignored while not pressed.
    void Drag(const Vector2& screenPosition);
    /// The finger lifted: values back to exactly 0, background hidden.
    void PointerUp();

    /// Sets the value directly (autopilot, keyboard), clamped to the unit circle, with the dead zone
    /// applied; ignored while a finger holds the stick.
    void SetInput(const Vector2& input);
    void ClearInput();

    /// The handle's travel radius in screen pixels (handleRange × the canvas's scale factor).
    float RadiusPixels() const;

    /// The event system's handlers: they forward to PointerDown, Drag and PointerUp. A drag on the
    /// stick starts with the first pixel of movement (no drag threshold).
    void OnPointerDown(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    void Apply(const Vector2& raw);
    void PlaceHandle(const Vector2& offsetPixels);
    void ShowBackground(bool shown);

    Vector2 value{0.f, 0.f};
    Vector2 center{0.f, 0.f};
    bool pressed = false;
};

} // namespace Engine
