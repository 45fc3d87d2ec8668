#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Runtime.h"

namespace Engine {

struct PhysicsWorld::Impl {
    explicit Impl(Runtime& r)
        : runtime(r) {}
    Runtime& runtime;
    Vector3 gravity{0.f, -9.81f, 0.f};
};

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : impl(std::make_unique<Impl>(runtime)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
    if (auto* world = runtime.GetSystem<PhysicsWorld>()) {
        return *world;
    }
    return runtime.AddSystem<PhysicsWorld>(runtime);
}

Vector3 PhysicsWorld::Gravity() const {
    return impl->gravity;
}
void PhysicsWorld::SetGravity(const Vector3& gravity) {
    impl->gravity = gravity;
}
void PhysicsWorld::FixedStep(float) {}
std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3&, const Vector3&, float, bool) {
    return std::nullopt;
}
std::size_t PhysicsWorld::BodyCount() const {
    return 0;
}
std::size_t PhysicsWorld::ColliderCount() const {
    return 0;
}
std::size_t PhysicsWorld::JointCount() const {
    return 0;
}
std::size_t PhysicsWorld::ContactCount() const {
    return 0;
}
std::size_t PhysicsWorld::TriggerContactCount() const {
    return 0;
}
std::uint64_t PhysicsWorld::StepCount() const {
    return 0;
}
void PhysicsWorld::AddBody(Rigidbody&) {}
void PhysicsWorld::RemoveBody(Rigidbody&) {}
void PhysicsWorld::RebuildBody(Rigidbody&) {}
void PhysicsWorld::AddCollider(Collider&) {}
void PhysicsWorld::RemoveCollider(Collider&) {}
void PhysicsWorld::ColliderChanged(Collider&) {}
void PhysicsWorld::AddJoint(CharacterJoint&) {}
void PhysicsWorld::RemoveJoint(CharacterJoint&) {}

} // namespace Engine
