/*
 * Resolves the record's weak references: the collider and body getters can give null, while
 * GameObject dereferences its reference and so needs a live object.
 */
#include "platform/physics/Collision.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace Engine {

Engine::Collider* Collision::Collider() const {
    return other.Get();
}
Engine::Rigidbody* Collision::Rigidbody() const {
    return otherBody.Get();
}
SceneObject& Collision::GameObject() const {
    return *otherObject;
}
Engine::Collider* Collision::ThisCollider() const {
    return own.Get();
}

} // namespace Engine
