#include "platform/physics/Collider.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace Engine {

Collider::~Collider() {
    if (world) {
        world->RemoveCollider(*this);
    }
}

void Collider::OnEnable() {
    PhysicsWorld::Of(Runtime()).AddCollider(*this);
}
void Collider::OnDisable() {
    if (world) {
        world->RemoveCollider(*this);
    }
}
void Collider::OnDestroy() {
    if (world) {
        world->RemoveCollider(*this);
    }
}

void Collider::SetIsTrigger(bool value) {
    if (isTrigger == value) {
        return;
    }
    isTrigger = value;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (world && record) {
        world->ColliderChanged(*this);
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    for (const Engine::SceneObject* node = &SceneObject(); node; node = node->Parent()) {
        if (Rigidbody* body = node->GetComponent<Rigidbody>(); body && body->IsActiveAndEnabled()) {
            return body;
        }
    }
    return nullptr;
}

} // namespace Engine
