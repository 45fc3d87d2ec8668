#pragma once

#include "game/BodyPart.h"
#include "platform/math/Math.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Color.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// One level as its file describes it, after LevelDataLoader has checked every value: numbers are
/// finite, sizes positive, part names known, colours within 0…1. Positions are in the level's space
/// (metres, +Y up, +Z forward); rotations are Euler angles in degrees (applied about Z, then X, then
/// Y). The recipes (LevelRecipe and the ones it calls) build the scene objects from it.
struct LevelData {
    /// Hit points and damage threshold of one ragdoll joint.
    struct Joint {
        std::int32_t HP = 1000;
        float ignoreDamageThreshould = 4000.f;
    };

    struct Human {
        /// Where the hips' centre lies and how the whole body is turned (the T-pose faces +Z).
        Engine::Vector3 position{0.f, 1.f, 0.f};
        Engine::Vector3 rotation{0.f, 0.f, 0.f};
        /// Per part: its rotation at its joint relative to its parent, in Euler degrees about the axes
        /// of the body's T-pose (for the hips: relative to `rotation`). Zero keeps the T-pose.
        std::array<Engine::Vector3, kBodyPartCount> pose{};
        /// Per part: the joint that holds it to its parent (the hips' entry is unused).
        std::array<Joint, kBodyPartCount> joints{};
        Engine::Color shirt{0.25f, 0.45f, 0.75f, 1.f};
        Engine::Color trousers{0.2f, 0.2f, 0.25f, 1.f};
        Engine::Color hair{0.2f, 0.12f, 0.06f, 1.f};
    };

    struct BiteSpot {
        BodyPart part = BodyPart::LeftLowerArm;
        /// 0…1 from the part's joint to its far end.
        float along = 0.5f;
        /// Degrees around the part's long axis; 0 is the front of the body in the T-pose, 90 its
        /// right side (seen from the body), 180 its back.
        float around = 0.f;
        /// Radius of the trigger sphere around the point on the skin.
        float radius = 0.15f;
    };

    struct Mosquito {
        Engine::Vector3 position{0.f, 1.f, -2.f};
        Engine::Vector3 rotation{0.f, 0.f, 0.f};
        float moveSpeed = 1.f;
        float rotationSpeed = 1.f;
        float altitudeSpeed = 1.f;
    };

    struct Puncher {
        BodyPart hand = BodyPart::RightHand;
        /// Waypoints of the punch in the level's space, in order (may be empty).
        std::vector<Engine::Vector3> path;
    };

    /// The camera that follows the flying mosquito and looks at it. `offset` is in the mosquito's
    /// heading: +Z its forward flattened onto the horizontal, +Y up, +X its right (a negative z is
    /// behind it); the camera swings round with it as it turns.
    struct FlyingCamera {
        Engine::Vector3 offset{0.f, 0.8f, -1.5f};
        float fieldOfView = 60.f;
        int priority = 10;
    };

    /// A camera standing at `position` that looks at a target (the bite spot, or a body part).
    struct FixedCamera {
        Engine::Vector3 position{0.f, 1.5f, -1.5f};
        float fieldOfView = 45.f;
        int priority = 5;
        /// For the finishing camera: the part it looks at.
        BodyPart lookAt = BodyPart::Chest;
    };

    /// A piece of the room: a primitive shape of a given world size and colour.
    struct Prop {
        std::string name;
        Engine::PrimitiveType shape = Engine::PrimitiveType::Cube;
        Engine::Vector3 position{0.f, 0.f, 0.f};
        Engine::Vector3 rotation{0.f, 0.f, 0.f};
        /// World size: a box's edges; a sphere's diameters; a capsule's or cylinder's (diameter,
        /// height, diameter); a plane's (width, unused, depth).
        Engine::Vector3 size{1.f, 1.f, 1.f};
        Engine::Color color = Engine::Color::White();
        /// For a box: the radius its edges and corners are rounded to, in metres (0: sharp edges), at
        /// most half its shortest edge. It changes only the look: the box collides as a box.
        float round = 0.f;
        /// Whether it collides (static scenery); false for decoration only.
        bool solid = true;
        /// Whether it throws a shadow; false for pieces that lie flat on a wall or the floor (a
        /// picture, a rug), whose shadow would not show but would still be drawn.
        bool shadows = true;
        /// What the prop marks in the level, for the tools and the play code that look for it: the
        /// component of that name is put on the prop (they have no behaviour of their own).
        enum class Marker { None, Goal, DeathTrigger };
        Marker marker = Marker::None;
    };

    struct Light {
        Engine::Vector3 rotation{50.f, -30.f, 0.f};
        Engine::Color color{1.f, 0.94f, 0.84f, 1.f}; // a warm key light
        float intensity = 1.f;
        Engine::Color ambient{0.35f, 0.37f, 0.42f, 1.f};
    };

    /// The file it came from, as messages name it ("Levels/01-bed.json").
    std::string file;
    std::string name;
    Human human;
    BiteSpot biteSpot;
    Mosquito mosquito;
    Puncher puncher;
    FlyingCamera flyingCamera;
    FixedCamera biteCamera;
    FixedCamera finishedCamera{.position = {0.f, 2.f, -2.f}, .fieldOfView = 50.f, .priority = 20};
    std::vector<Prop> surroundings;
    Light light;
};
