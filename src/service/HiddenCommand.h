#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/BaseRaycaster.h"

#include <functional>
#include <string>

namespace Quelt {

/// A hidden tap code on a 3 × 3 grid of screen cells (bottom row 1 2 3, middle 4 5 6, top 7 8 9)
/// that opens the debug menu. The code is a setting of the component; there is no built-in one, and
/// an empty code (nine spaces, which no taps produce) never matches. It is a raycaster of the UI event
/// system that sees every pointer the event system processes and never reports a hit, so it never
/// takes a press from the game or its controls.
class HiddenCommand : public Engine::BaseRaycaster {
public:
    /// The camera object reported as the event camera; null for screen space.
    Engine::Ref<Engine::SceneObject> camera;
    /// The access code, one digit 1…9 per tap.
    std::string password;
    /// Invoked on every tap that completes the code.
    std::function<void()> onMatch;

    void Awake() override;

    /// The event system's query for one pointer: a new press (the pointer's record just became
    /// eligible for a click) enters its cell's digit. Appends nothing.
    void Raycast(Engine::PointerEventData& eventData,
                 std::vector<Engine::RaycastResult>& resultAppendList) override;
    Engine::SceneObject* EventCamera() const override { return camera.Get(); }

    /// One query of the pointer: a new press at (x, y) in screen pixels, origin bottom left, enters
    /// the digit of its cell. Raycast calls it with the pointer's press state for every pointer of
    /// every frame.
    void OnPointer(float x, float y, bool pressed, int screenWidth, int screenHeight);

    const std::string& Word() const { return word; }

private:
    std::string word;
    bool down = false;
};

} // namespace Quelt
