/*
 * Keeps a collider's surface, layer and trigger settings and its membership of the physics world
 * in step. Setters refuse bad values, store good ones, then notify the world only while the link
 * has both a world and a record; otherwise the value is just stored.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <fmt/format.h>

#include <cmath>

namespace Engine {

Collider::~Collider() {
    if (link.world) {
        link.world->RemoveCollider(*this);
    }
}

void Collider::OnEnable() {
    PhysicsWorld::Of(Runtime()).AddCollider(*this);
}
void Collider::OnDisable() {
    if (link.world) {
        link.world->RemoveCollider(*this);
    }
}
void Collider::OnDestroy() {
    if (link.world) {
        link.world->RemoveCollider(*this);
    }
}

void Collider::SetIsTrigger(bool value) {
    if (isTrigger == value) {
        return;
    }
    isTrigger = value;
    ShapeChanged();
}

void Collider::SetLayer(int value) {
    if (value < 0 || value > 31) {
        Runtime().Log().Error(fmt::format("Collider on \"{}\": layer {} is not in 0–31; the layer stays {}",
                                          SceneObject().Name(), value, layer));
        return;
    }
    if (layer == value) {
        return;
    }
    layer = value;
    // The layer is stored before this call, so Layer() already returns the new value while the
    // world handles the change.
    if (link.world && link.record) {
        link.world->ColliderLayerChanged(*this);
    }
}

void Collider::SetFriction(float value) {
    // The negated test also refuses NaN, which fails every comparison; positive infinity passes it
    // and needs the second test.
    if (!(value >= 0.f) || !std::isfinite(value)) {
        Runtime().Log().Error(fmt::format("Collider on \"{}\": friction {} is not 0 or more; it stays {}",
                                          SceneObject().Name(), value, friction));
        return;
    }
    friction = value;
    SurfaceChanged();
}

void Collider::SetBounciness(float value) {
    // NaN and both infinities fail the range test, so no separate finiteness check is needed.
    if (!(value >= 0.f && value <= 1.f)) {
        Runtime().Log().Error(fmt::format("Collider on \"{}\": bounciness {} is not in 0–1; it stays {}",
                                          SceneObject().Name(), value, bounciness));
        return;
    }
    bounciness = value;
    SurfaceChanged();
}

void Collider::SurfaceChanged() {
    if (link.world && link.record) {
        link.world->ColliderSurfaceChanged(*this);
    }
}

void Collider::ShapeChanged() {
    if (link.world && link.record) {
        link.world->ColliderChanged(*this);
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    // The walk starts at the collider's own object. A disabled or inactive body is passed over,
    // and the search goes on to the parents.
    for (const Engine::SceneObject* node = &SceneObject(); node; node = node->Parent()) {
        if (Rigidbody* body = node->GetComponent<Rigidbody>(); body && body->IsActiveAndEnabled()) {
            return body;
        }
    }
    return nullptr;
}

} // namespace Engine
