/*
 * Turns the camera's pose and lens fields into matrices, and maps points between the world and the
 * screen. WorldToScreenPoint runs a point through ViewMatrix and ProjectionMatrix, while
 * ScreenPointToRay goes the other way directly from the field of view and rotation. Enabling and
 * disabling keep the camera listed in RenderScene, the list that Main searches.
 */
#include "platform/render/Camera.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderScene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace Engine {

namespace {
/// Engine eye space (+Z forward) to GL eye space (−Z forward).
const Matrix4 kFlipZ = glm::scale(Matrix4(1.f), Vector3{1.f, 1.f, -1.f});
} // namespace

Matrix4 Camera::ProjectionMatrix(float aspect) const {
    // The clamps keep the projection finite: aspect and depth range are divisors. A near of 0.1
    // with a far of 0.05 gives a far plane of 0.1001.
    const float safeAspect = aspect > 0.f ? aspect : 1.f;
    const float fov = std::clamp(fieldOfView, 0.01f, 179.f);
    const float nearPlane = std::max(nearClip, 1e-5f);
    const float farPlane = std::max(farClip, nearPlane * 1.001f);
    return glm::perspective(fov * Math::kDegToRad, safeAspect, nearPlane, farPlane);
}

Matrix4 Camera::ViewMatrix() const {
    // Rigid pose only: the camera's scale does not distort the view.
    const Matrix4 pose = Math::TRS(Transform().Position(), Transform().Rotation(), Math::kOne);
    // The inverse brings the world into +Z-forward camera space first; the flip must come after
    // it, hence on the left.
    return kFlipZ * glm::inverse(pose);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world, const Vector2& screenSize) const {
    const float aspect = screenSize.y > 0.f ? screenSize.x / screenSize.y : 1.f;
    const Vector4 eye = ViewMatrix() * Vector4(world, 1.f);
    const Vector4 clip = ProjectionMatrix(aspect) * eye;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const float ndcX = clip.x / w;
    const float ndcY = clip.y / w;
    // Maps −1…1 to pixels: an ndcX of 0.5 on a 1920-pixel width gives 0.75 * 1920 = 1440. Eye z is
    // negative in front, so it is negated.
    return {(ndcX * 0.5f + 0.5f) * screenSize.x, (ndcY * 0.5f + 0.5f) * screenSize.y, -eye.z};
}

Camera::ScreenRay Camera::ScreenPointToRay(const Vector2& screenPoint, const Vector2& screenSize) const {
    const float aspect = screenSize.y > 0.f ? screenSize.x / screenSize.y : 1.f;
    const float ndcX = screenSize.x > 0.f ? screenPoint.x / screenSize.x * 2.f - 1.f : 0.f;
    const float ndcY = screenSize.y > 0.f ? screenPoint.y / screenSize.y * 2.f - 1.f : 0.f;
    // Same clamp as in ProjectionMatrix, so that rays agree with the drawn image.
    const float tanHalf = std::tan(std::clamp(fieldOfView, 0.01f, 179.f) * Math::kDegToRad * 0.5f);
    // Direction in the camera's own (+Z forward) space, then into the world.
    const Vector3 local = Math::Normalize(Vector3{ndcX * tanHalf * aspect, ndcY * tanHalf, 1.f});
    ScreenRay ray;
    ray.direction = Transform().Rotation() * local;
    // Dividing by local.z puts the origin on the flat near plane rather than at a fixed distance:
    // 30 degrees off axis, a near of 0.1 needs a step of about 0.115.
    ray.origin = Transform().Position() + ray.direction * (nearClip / std::max(local.z, 1e-6f));
    return ray;
}

Camera* Camera::Main(Engine::Runtime& runtime) {
    const auto* scene = runtime.GetSystem<RenderScene>();
    if (!scene) {
        return nullptr;
    }
    for (Camera* camera : scene->Cameras()) {
        if (camera->SceneObject().CompareTag("MainCamera")) {
            return camera;
        }
    }
    return scene->Cameras().empty() ? nullptr : scene->Cameras().front();
}

void Camera::OnEnable() {
    RenderScene::Of(Runtime()).Add(*this);
    registered = true;
}

void Camera::OnDisable() {
    RenderScene::Of(Runtime()).Remove(*this);
    registered = false;
}

Camera::~Camera() {
    // Covers destruction without a prior OnDisable, which would leave a dangling pointer in the
    // scene's list.
    if (registered) {
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
