#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace Engine {
class Image;
class SceneObject;
} // namespace Engine

namespace Quelt::HyperCasual {

/// A swipe hint: a finger image slides from `start` to `end` with an ease-out and fades, stroke
/// after stroke. Driven by its owner's ManualUpdate; there is no per-frame step of its own.
class Instruction : public Engine::Behaviour {
public:
    Engine::Vector2 start{0.f, 0.f};
    Engine::Vector2 end{0.f, 0.f};
    /// Length of one stroke; must be positive.
    float moveDuration = 0.f;
    Engine::Ref<Engine::SceneObject> root;
    Engine::Ref<Engine::Image> fingerImage;
    float time = 0.f;

    bool Visible() const;
    void Show();
    void Hide();
    void ManualUpdate(float deltaTime);

private:
    bool reportedBadDuration = false; // the error is logged once, not every frame
};

} // namespace Quelt::HyperCasual
