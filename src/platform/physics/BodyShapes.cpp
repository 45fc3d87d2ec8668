/*
 * Turns colliders into Bullet shapes, singly or combined into the shape of a whole rigid body.
 * MakeBodyShape gets its primitives from MakeShape and returns them in an owning list, beside a
 * raw pointer to the one the body uses. That list must live as long as the Bullet objects using
 * it, since Bullet does not own the shapes it is given.
 */
#include "platform/physics/BodyShapes.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/SphereCollider.h"

#include <algorithm>

namespace Engine::Detail {

std::unique_ptr<btCollisionShape> MakeShape(const Collider& collider) {
    switch (collider.Shape()) {
    case ColliderShape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(collider);
        return std::make_unique<btSphereShape>(sphere.WorldRadius());
    }
    case ColliderShape::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(collider);
        const float radius = capsule.WorldRadius();
        // Bullet takes the length between the cap centres, without the caps: radius 0.5 and length
        // 1 give a capsule 2 long.
        const float length = capsule.WorldSegmentLength();
        switch (capsule.Direction()) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(radius, length);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(radius, length);
        default:
            return std::make_unique<btCapsuleShape>(radius, length);
        }
    }
    case ColliderShape::Box: {
        const auto& box = static_cast<const BoxCollider&>(collider);
        const Vector3 half = box.WorldHalfExtents();
        auto shape = std::make_unique<btBoxShape>(ToBullet(half));
        // The margin lies inside the box; keep it smaller than the box itself.
        const float smallest = std::min({half.x, half.y, half.z});
        // The cap takes over below a half extent of 0.08: a box with a smallest half extent of
        // 0.05 gets a margin of 0.025.
        shape->setMargin(std::min(0.04f, 0.5f * smallest));
        return shape;
    }
    }
    return std::make_unique<btEmptyShape>();
}

BodyShape MakeBodyShape(const Rigidbody& body, const std::vector<Collider*>& colliders) {
    BodyShape made;
    const Engine::Transform& transform = body.Transform();
    // Being on the body's own object rules out a different rotation, and a zero Center rules out
    // an offset, so no child transform is needed.
    const bool single = colliders.size() == 1 && &colliders[0]->SceneObject() == &body.SceneObject() &&
                        colliders[0]->Center() == Math::kZero;
    if (colliders.empty()) {
        made.owned.push_back(std::make_unique<btEmptyShape>());
        made.shape = made.owned.back().get();
        return made;
    }
    if (single) {
        made.owned.push_back(MakeShape(*colliders[0]));
        made.shape = made.owned.back().get();
        LinkOf(*colliders[0]).childIndex = 0;
        return made;
    }
    const Vector3 bodyPosition = transform.Position();
    // Takes world poses into the body's space: for an unrotated body at (2, 0, 0), a collider
    // centred at (2, 1, 0) lands at (0, 1, 0).
    const Quaternion inverse = Math::Inverse(transform.Rotation());
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(colliders.size()));
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        Collider& c = *colliders[i];
        const Vector3 local = inverse * (c.WorldCenter() - bodyPosition);
        const Quaternion localRotation = inverse * c.Transform().Rotation();
        made.owned.push_back(MakeShape(c));
        compound->addChildShape(MakeTransform(local, localRotation), made.owned.back().get());
        // Children are appended in list order, so child i is colliders[i].
        LinkOf(c).childIndex = static_cast<int>(i);
    }
    // Read before the move below, which leaves compound null.
    made.shape = compound.get();
    made.owned.push_back(std::move(compound));
    return made;
}

} // namespace Engine::Detail
