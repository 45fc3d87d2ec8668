/*
 * Fits one orthographic light projection to each depth slice of the camera's view. Fit chooses the
 * slice limits, wraps each slice in a sphere through SliceSphere, then builds a box around that
 * sphere in light space. A sphere keeps its size as the camera turns, which, with the centre
 * snapped to whole texels, keeps shadow edges from crawling.
 */
#include "platform/render/gles/ShadowCascades.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Engine::Gles {

namespace {

struct Sphere {
    Vector3 center;
    float radius;
};

// Takes the mean of the slice's eight corners as centre and the farthest corner as radius. The
// camera axes must be unit vectors at right angles.
Sphere SliceSphere(const ShadowViewInput& in, float nearDepth, float farDepth) {
    // The clamp keeps the half angle below 90 degrees, where the tangent has no bound.
    const float tanHalf = std::tan(std::clamp(in.fieldOfView, 1.f, 170.f) * Math::kDegToRad * 0.5f);
    Vector3 corners[8];
    int n = 0;
    for (const float depth : {nearDepth, farDepth}) {
        const Vector3 center = in.cameraPosition + in.cameraForward * depth;
        const float halfHeight = depth * tanHalf;
        const float halfWidth = halfHeight * in.aspect;
        for (const float sx : {-1.f, 1.f}) {
            for (const float sy : {-1.f, 1.f}) {
                corners[n++] = center + in.cameraRight * (sx * halfWidth) + in.cameraUp * (sy * halfHeight);
            }
        }
    }
    Vector3 center{0.f, 0.f, 0.f};
    for (const Vector3& corner : corners) {
        center += corner;
    }
    center /= 8.f;
    float radius = 0.f;
    for (const Vector3& corner : corners) {
        radius = std::max(radius, Math::Magnitude(corner - center));
    }
    return {center, radius};
}

} // namespace

ShadowCascades ShadowCascades::Fit(const ShadowViewInput& in) {
    ShadowCascades result;
    result.count = std::clamp(in.cascades, 1, 2);
    const float nearDepth = std::max(in.nearClip, 0.01f);
    result.distance = std::max(std::min(in.shadowDistance, in.farClip), nearDepth * 2.f);
    // A split between the logarithmic and the even one: most detail near the camera.
    const float logSplit = nearDepth * std::sqrt(result.distance / nearDepth);
    const float evenSplit = (nearDepth + result.distance) * 0.5f;
    // With near 1 and distance 100 the logarithmic split is 10 and the even one 50.5, giving 7 +
    // 15.15 = 22.15.
    result.split = result.count > 1 ? 0.7f * logSplit + 0.3f * evenSplit : result.distance;

    const Vector3 sceneCenter = (in.sceneMin + in.sceneMax) * 0.5f;
    const float sceneRadius = std::max(Math::Magnitude(in.sceneMax - in.sceneMin) * 0.5f, 0.01f);
    const Vector3 dir = Math::Normalize(in.lightDirection);
    // lookAt breaks down when the view direction is parallel to up, so a nearly vertical light
    // uses the z axis.
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3{0.f, 0.f, 1.f} : Vector3{0.f, 1.f, 0.f};
    const Matrix4 lightRotation = glm::lookAt(Vector3{0.f, 0.f, 0.f}, dir, up);
    // Maps clip space from -1…1 to the 0…1 of texture coordinates and stored depth.
    const Matrix4 toTexture = glm::translate(Matrix4(1.f), Vector3{0.5f, 0.5f, 0.5f}) *
                              glm::scale(Matrix4(1.f), Vector3{0.5f, 0.5f, 0.5f});
    const float resolution = static_cast<float>(std::max(in.resolution, 16));

    for (int i = 0; i < result.count; ++i) {
        const float from = i == 0 ? nearDepth : result.split;
        const float to = i + 1 == result.count ? result.distance : result.split;
        Sphere sphere = SliceSphere(in, from, to);
        // A scene smaller than the slice gets the tighter sphere, and so finer texels.
        if (sceneRadius < sphere.radius) {
            sphere = {sceneCenter, sceneRadius};
        }
        const float radius = std::max(sphere.radius, 0.01f);
        const float texel = 2.f * radius / resolution;
        Vector3 lightCenter = Vector3(lightRotation * Vector4(sphere.center, 1.f));
        // With radius 10 and resolution 1000 a texel is 0.02, so x = 3.137 snaps to 3.12.
        lightCenter.x = std::floor(lightCenter.x / texel) * texel;
        lightCenter.y = std::floor(lightCenter.y / texel) * texel;
        // Casters between the light and the slice count too: the box reaches back to the scene's edge.
        const float sceneDepth = -Vector3(lightRotation * Vector4(sceneCenter, 1.f)).z;
        // The light looks down negative z, so depth is z negated.
        const float centerDepth = -lightCenter.z;
        const float nearPlane = std::min(centerDepth - radius, sceneDepth - sceneRadius) - 0.1f;
        const float farPlane = centerDepth + radius + 0.1f;
        const Matrix4 projection =
            glm::ortho(lightCenter.x - radius, lightCenter.x + radius, lightCenter.y - radius,
                       lightCenter.y + radius, nearPlane, farPlane);
        result.viewProjection[static_cast<std::size_t>(i)] = projection * lightRotation;
        result.lookup[static_cast<std::size_t>(i)] = toTexture * projection * lightRotation;
        // World units per shadow texel, different for each cascade.
        result.texelSize[static_cast<std::size_t>(i)] = texel;
    }
    return result;
}

} // namespace Engine::Gles
