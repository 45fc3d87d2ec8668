#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <cstddef>
#include <vector>

namespace Engine {

class SceneObject;

/// The solid pieces of a room that a camera must neither stand in nor see its target through: walls,
/// floors, large furniture. A VirtualCamera that holds one is pushed in along its view, towards the
/// point it looks at, until it stands in front of the nearest piece. Plain geometry (boxes and spheres
/// taken from the pieces as they stand when added; a room does not move), so asking it changes
/// nothing in the simulation. Owned by its object (a level's), observed by the cameras.
class CameraWallGuard final : public Component {
public:
    /// Clearance kept between the camera and a piece's surface, in metres: more than the near plane's
    /// reach to its corners, so that the near plane never cuts into the piece in front of it.
    float margin = 0.2f;
    /// The camera is never pushed nearer its target than this, in metres: a target pressed against a
    /// wall keeps a view of itself rather than one from inside it.
    float minimumDistance = 0.25f;

    /// An oriented box: its centre, rotation and half-size along its own axes, in world space.
    void AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents);
    void AddSphere(const Vector3& center, float radius);
    /// Adds the piece drawn by `prop`'s MeshRenderer where it stands now: a sphere primitive as its
    /// sphere, any other mesh as its box. False, adding nothing, when it has no mesh to draw.
    bool AddProp(const Engine::SceneObject& prop);
    std::size_t ObstacleCount() const { return boxes.size() + spheres.size(); }

    /// How far from `target` towards `eye` the camera may stand: their distance when the way is
    /// clear, else the distance at which the camera is `margin` in front of the first piece in the way,
    /// never less than minimumDistance. A piece that already holds the target is passed over: no
    /// place nearer than the target is outside it.
    float ClearDistance(const Vector3& target, const Vector3& eye) const;

private:
    struct Box {
        Vector3 center;
        Quaternion toLocal; // world to the box's axes
        Vector3 halfExtents;
    };
    struct Sphere {
        Vector3 center;
        float radius = 0.f;
    };

    std::vector<Box> boxes;
    std::vector<Sphere> spheres;
};

} // namespace Engine
