#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Color.h"

namespace Engine {

enum class LightType { Directional };

/// A light of the scene. A directional light shines along its object's forward (+Z) everywhere;
/// `ambientColor` is the scene's ambient term that the renderer adds once, taken from the main light
/// (the first enabled directional light). Owned by its object.
class Light final : public Behaviour {
public:
    LightType type = LightType::Directional;
    Engine::Color color = Engine::Color::White();
    float intensity = 1.f;
    Engine::Color ambientColor{0.35f, 0.37f, 0.42f, 1.f};
    bool shadows = true;
    /// 0…1: how dark a full shadow is.
    float shadowStrength = 0.8f;

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

private:
    bool registered = false;
};

} // namespace Engine
