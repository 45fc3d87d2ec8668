#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Color.h"

namespace Engine {

enum class LightType { Directional };

/// A light of the scene. A directional light shines along its object's forward (+Z) everywhere.
/// The scene's ambient light comes from the main light (the first enabled directional light) as a
/// hemisphere: `ambientColor` from the sky above, `groundColor` bounced up from the floor, blended on
/// each surface by how far it faces up or down. Owned by its object.
class Light final : public Behaviour {
public:
    LightType type = LightType::Directional;
    /// A warm key light, as a lamp or the evening sun gives a room.
    Engine::Color color{1.f, 0.94f, 0.84f, 1.f};
    float intensity = 1.f;
    /// Cool light from above, and a dimmer warm bounce from below.
    Engine::Color ambientColor{0.35f, 0.37f, 0.42f, 1.f};
    Engine::Color groundColor{0.27f, 0.23f, 0.2f, 1.f};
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
