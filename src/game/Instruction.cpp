/*
 * Plays a looping hint in which a finger image slides from start to end while fading out. Show
 * activates the hint and restarts the cycle, ManualUpdate advances it by the caller's time step,
 * and Hide deactivates it.
 */
#include "game/Instruction.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Quelt::HyperCasual {

bool Instruction::Visible() const {
    const Engine::SceneObject* object = root.Get();
    return object && object->ActiveInHierarchy();
}

void Instruction::Show() {
    Engine::SceneObject* object = root.Get();
    if (!object) {
        Runtime().Log().Error("Instruction.Show: the hint's root is not set");
        return;
    }
    object->SetActive(true);
    time = 0.f;
    // A zero step places the finger at the start, fully opaque, before the next update.
    ManualUpdate(0.f);
}

void Instruction::Hide() {
    if (Engine::SceneObject* object = root.Get()) {
        object->SetActive(false);
    }
}

void Instruction::ManualUpdate(float deltaTime) {
    Engine::Image* finger = fingerImage.Get();
    if (!Visible() || !finger) {
        return;
    }
    // Written as a negation so that NaN is caught as well.
    if (!(moveDuration > 0.f)) {
        if (!reportedBadDuration) {
            reportedBadDuration = true;
            Runtime().Log().Error(
                "Instruction.ManualUpdate: moveDuration must be positive; the hint stands still");
        }
        return;
    }
    reportedBadDuration = false;
    time += deltaTime;
    const float u = time / moveDuration;
    // The fraction of the current cycle. After 1.5 durations f is 0.5, so the finger is 0.75 of
    // the way with alpha 0.25.
    const float f = u - std::trunc(u);
    const float p = std::clamp(1.f - (1.f - f) * (1.f - f), 0.f, 1.f);
    finger->RectTransform().SetAnchoredPosition(start + (end - start) * p);
    Engine::Color color = finger->Color();
    color.a = (1.f - f) * (1.f - f);
    finger->SetColor(color);
}

} // namespace Quelt::HyperCasual
