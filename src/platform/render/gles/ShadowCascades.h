#pragma once

#include "platform/math/Math.h"

#include <array>

namespace Engine::Gles {

/// What the cascade fit needs to know about the camera, the light and the scene.
struct ShadowViewInput {
    Vector3 cameraPosition{0.f, 0.f, 0.f};
    Vector3 cameraForward{0.f, 0.f, 1.f};
    Vector3 cameraUp{0.f, 1.f, 0.f};
    Vector3 cameraRight{1.f, 0.f, 0.f};
    float fieldOfView = 60.f; // vertical, degrees
    float aspect = 1.f;
    float nearClip = 0.1f;
    float farClip = 200.f;
    /// The direction the light travels (world space, unit length).
    Vector3 lightDirection{0.f, -1.f, 0.f};
    float shadowDistance = 50.f;
    int cascades = 1;
    int resolution = 2048;
    /// World bounds of everything drawn: a cascade never covers more than this box, so a small scene
    /// gets the whole map's detail.
    Vector3 sceneMin{-1.f, -1.f, -1.f};
    Vector3 sceneMax{1.f, 1.f, 1.f};
};

/// The light's view of each cascade: a world-to-clip matrix for drawing the shadow map, the matrix
/// that maps world points to shadow-map coordinates (0…1 in x, y and depth), and the size of one
/// shadow texel in world units.
struct ShadowCascades {
    int count = 0;
    /// View depth (along the camera's forward) where the second cascade takes over.
    float split = 0.f;
    float distance = 0.f;
    std::array<Matrix4, 2> viewProjection{};
    std::array<Matrix4, 2> lookup{};
    std::array<float, 2> texelSize{};

    /// Fits one or two cascades over the camera's view up to the shadow distance (capped by the far
    /// clip). Each cascade is a light-aligned box around the bounding sphere of its slice of the view
    /// (or of the scene, when that is smaller), moved in whole texels so that shadows do not shimmer
    /// as the camera moves.
    static ShadowCascades Fit(const ShadowViewInput& input);
};

} // namespace Engine::Gles
