#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/Color.h"

namespace Engine {

class Runtime;

/// The real camera the scene is drawn from: its Transform is the eye (looking along its forward,
/// +Z, with +Y up), its fields the projection. A CameraBrain on the same object moves it from the
/// virtual cameras. Owned by its object.
class Camera final : public Behaviour {
public:
    /// A ray from the camera through a screen point, in world space.
    struct ScreenRay {
        Vector3 origin{0.f, 0.f, 0.f};
        Vector3 direction{0.f, 0.f, 1.f};
    };

    /// Vertical field of view in degrees.
    float fieldOfView = 60.f;
    float nearClip = 0.1f;
    float farClip = 200.f;
    Engine::Color clearColor{0.19f, 0.30f, 0.47f, 1.f};

    /// Perspective projection for a viewport of width / height `aspect` (OpenGL clip space, −1…1 depth).
    Matrix4 ProjectionMatrix(float aspect) const;
    /// World-to-eye matrix. The eye looks along −Z in eye space, as OpenGL expects: the matrix turns
    /// the engine's +Z-forward convention into it.
    Matrix4 ViewMatrix() const;

    /// The screen point (pixels, origin lower-left, z = distance in front of the camera) of a world
    /// point, for a screen of `screenSize` pixels. Points behind the camera get a negative z.
    Vector3 WorldToScreenPoint(const Vector3& world, const Vector2& screenSize) const;
    /// The ray from the near plane through a screen point (pixels, origin lower-left).
    ScreenRay ScreenPointToRay(const Vector2& screenPoint, const Vector2& screenSize) const;

    /// The first enabled camera on an active object tagged "MainCamera", else the first enabled
    /// camera, else null.
    static Camera* Main(Engine::Runtime& runtime);

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

private:
    bool registered = false;
};

} // namespace Engine
