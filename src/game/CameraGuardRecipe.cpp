/*
 * Turns scene objects into obstacle shapes for camera guards, then uses two such guards to place
 * the bite camera. The room guard takes drawn meshes; the body guard takes balls and boxes made
 * from the ragdoll's colliders. PlaceBiteCamera needs a room guard that is already filled, such as
 * BuildRoomGuard returns, and joins it with a body guard of its own in one clear-way test for
 * BiteCameraPlacement.
 */
#include "game/CameraGuardRecipe.h"

#include "game/BiteCameraPlacement.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/CameraWallGuard.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/VirtualCamera.h"

#include <algorithm>
#include <cmath>

namespace {

using Engine::Vector3;

// The body's solid parts as they stand when the level is built, for the bite camera to look past: a
// capsule as a row of balls along its axis.
void AddBody(Engine::CameraWallGuard& guard, const HumanRecipe::Built& human) {
    for (const auto& part : human.parts) {
        if (!part) {
            continue;
        }
        for (const Engine::Collider* collider : part->GetComponents<Engine::Collider>()) {
            if (collider->IsTrigger()) {
                continue;
            }
            if (const auto* capsule = dynamic_cast<const Engine::CapsuleCollider*>(collider)) {
                const float radius = capsule->WorldRadius();
                const float half = capsule->WorldSegmentLength() * 0.5f;
                // The extra step keeps the balls less than one radius apart, so they overlap
                // without gaps, and keeps the divisor below at 1 or more when the segment has no
                // length. Radius 0.05 and segment 0.27 give 1 + ceil(5.4) = 7 steps: 8 balls about
                // 0.039 apart.
                const int balls = 1 + static_cast<int>(std::ceil(2.f * half / radius));
                for (int i = 0; i <= balls; ++i) {
                    const float along =
                        -half + 2.f * half * static_cast<float>(i) / static_cast<float>(balls);
                    guard.AddSphere(capsule->WorldCenter() + capsule->WorldAxis() * along, radius);
                }
            } else if (const auto* sphere = dynamic_cast<const Engine::SphereCollider*>(collider)) {
                guard.AddSphere(sphere->WorldCenter(), sphere->WorldRadius());
            } else if (const auto* box = dynamic_cast<const Engine::BoxCollider*>(collider)) {
                // The collider sits on the part's own object, so the part's rotation is also the
                // box's.
                guard.AddBox(box->WorldCenter(), part->Transform().Rotation(), box->WorldHalfExtents());
            }
        }
    }
}

} // namespace

Engine::CameraWallGuard& CameraGuardRecipe::BuildRoomGuard(Engine::SceneObject& root) {
    auto& guard = root.CreateChild("CameraWallGuard").AddComponent<Engine::CameraWallGuard>();
    Engine::SceneObject* room = root.Find("Surroundings");
    if (!room) {
        return guard;
    }
    for (const Engine::Collider* collider : room->GetComponentsInChildren<Engine::Collider>(true)) {
        // A box with rounded edges is drawn by a child of its own, at the same place and size.
        const Engine::MeshRenderer* renderer = collider->GetComponentInChildren<Engine::MeshRenderer>(true);
        if (collider->IsTrigger() || !renderer || !renderer->mesh) {
            continue;
        }
        const Vector3 size = renderer->WorldBounds({}).Size();
        // The longest side decides: a pole of 0.1 by 1.8 by 0.1 is kept, a cube of 0.3 is not, and
        // exactly 0.5 counts as large.
        if (std::max({size.x, size.y, size.z}) >= kSmallestPiece) {
            guard.AddProp(renderer->SceneObject());
        }
    }
    return guard;
}

void CameraGuardRecipe::PlaceBiteCamera(Engine::VirtualCamera& bite, const Engine::SceneObject& spot,
                                        const Engine::CameraWallGuard& room,
                                        const HumanRecipe::Built& human) {
    Engine::SceneObject& bodyObject = bite.SceneObject().CreateChild("BodyInTheWay");
    auto& body = bodyObject.AddComponent<Engine::CameraWallGuard>();
    body.margin = 0.03f; // a clear line of sight is enough: the body does not meet the near plane
    body.minimumDistance = 0.f;
    AddBody(body, human);
    const auto clearWay = [&](const Vector3& from, const Vector3& to) {
        // The nearer obstacle wins: 1.2 clear of the room but 0.4 clear of the body gives 0.4.
        return std::min(room.ClearDistance(from, to), body.ClearDistance(from, to));
    };
    const Engine::Transform& spotPose = spot.Transform();
    Engine::Transform& camera = bite.SceneObject().Transform();
    // The camera's present position is read as the wanted place before it is overwritten, so the
    // level's pose must be set beforehand.
    camera.SetPosition(
        BiteCameraPlacement::Position(spotPose.Position(), spotPose.Up(), camera.Position(), clearWay));
}
