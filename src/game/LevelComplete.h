#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class Image;
class Text;
} // namespace Engine

namespace Quelt::HyperCasual {

/// The level-complete banner: a main image that pops up to full size and a back image that grows
/// beyond it while fading out. Exponential approaches, so the curve is the same at any frame rate.
class LevelComplete : public Engine::Behaviour {
public:
    bool autoUpdate = true;
    bool animationEnabled = true;
    float mainScaleSpeed = 16.f;
    float backScaleSpeed = 12.f;
    float backMaxScale = 1.2f;
    float backAlphaDecaySpeed = 4.f;
    Engine::Ref<Engine::Image> back;
    Engine::Ref<Engine::Image> main;
    /// The banner's words, drawn by the font renderer over the main image in the player's language;
    /// a child of the main image, so that it pops up with it. Optional.
    Engine::Ref<Engine::Text> label;

    void Show();
    void Hide();
    void ManualUpdate(float deltaTime);
    void SetEnableAnimation(bool enabled) { animationEnabled = enabled; }

    void Start() override;
    void Update() override;
};

} // namespace Quelt::HyperCasual
