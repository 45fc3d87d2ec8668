/*
 * Supplies the common ground for the physics tests: the step length, a component that records
 * contact events, builders for a floor and a ball, and access to the world. A test creates a
 * runtime, adds objects and recorders, steps it by kStep and then reads counters and journals. The
 * references returned here lead into that runtime and must not outlive it.
 */
#pragma once

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <functional>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace PhysicsTesting {

// Expected values in the tests are worked out for this length, some with 0.02 written out, so
// changing it means recalculating them.
inline constexpr double kStep = 0.02; // one fixed step per frame

/// Counts every contact hook it receives and can run an action from each.
class ContactRecorder : public Engine::Behaviour {
public:
    int triggerEnter = 0;
    int triggerStay = 0;
    int triggerExit = 0;
    int collisionEnter = 0;
    int collisionStay = 0;
    int collisionExit = 0;
    // Keeps the order of events across the kinds of hook. Collision stays are counted but not
    // entered here.
    std::vector<std::string> journal; // "TriggerEnter:<other object>" ...
    // This list and the two after it grow together, so one index describes the same collision
    // enter in all three.
    std::vector<Engine::Vector3> enterImpulses;
    std::vector<std::size_t> enterContactCounts;
    std::vector<Engine::Vector3> enterNormals; // first contact's normal
    std::function<void(Engine::Collider&)> onTriggerEnter;
    std::function<void(Engine::Collision&)> onCollisionEnter;

    void OnTriggerEnter(Engine::Collider& other) override {
        ++triggerEnter;
        journal.push_back("TriggerEnter:" + other.SceneObject().Name());
        // Runs last, after the event is recorded, because the action may destroy either object.
        // The test guards against an empty std::function, which would throw when called.
        if (onTriggerEnter) {
            onTriggerEnter(other);
        }
    }
    void OnTriggerStay(Engine::Collider& other) override {
        ++triggerStay;
        journal.push_back("TriggerStay:" + other.SceneObject().Name());
    }
    void OnTriggerExit(Engine::Collider& other) override {
        ++triggerExit;
        journal.push_back("TriggerExit:" + other.SceneObject().Name());
    }
    void OnCollisionEnter(Engine::Collision& collision) override {
        ++collisionEnter;
        journal.push_back("CollisionEnter:" + collision.GameObject().Name());
        enterImpulses.push_back(collision.Impulse());
        enterContactCounts.push_back(collision.Contacts().size());
        // A collision without contact points stores a zero normal, which keeps the three lists the
        // same length and avoids reading a missing first element.
        enterNormals.push_back(collision.Contacts().empty() ? Engine::Vector3(0.f)
                                                            : collision.Contacts()[0].normal);
        if (onCollisionEnter) {
            onCollisionEnter(collision);
        }
    }
    void OnCollisionStay(Engine::Collision&) override { ++collisionStay; }
    void OnCollisionExit(Engine::Collision& collision) override {
        ++collisionExit;
        journal.push_back("CollisionExit:" + collision.GameObject().Name());
    }
};

/// A static floor box whose top face is at y = 0.
inline Engine::SceneObject& MakeFloor(Testing::TestRuntime& t, const std::string& name = "Floor") {
    Engine::SceneObject& floor = t.Create(name);
    // The box is 1 high, so its centre lies half of that below the surface. It reaches 10 m from
    // the origin in x and z and gets no Rigidbody, which is what makes it static.
    floor.Transform().SetPosition({0.f, -0.5f, 0.f});
    floor.AddComponent<Engine::BoxCollider>().SetSize({20.f, 1.f, 20.f});
    return floor;
}

/// A dynamic ball of radius 0.5 at `position`.
inline Engine::SceneObject& MakeBall(Testing::TestRuntime& t, const std::string& name,
                                     const Engine::Vector3& position, float mass = 1.f) {
    Engine::SceneObject& ball = t.Create(name);
    ball.Transform().SetPosition(position);
    // The radius is the collider's default; the tests' arithmetic relies on it being 0.5.
    ball.AddComponent<Engine::SphereCollider>();
    ball.AddComponent<Engine::Rigidbody>().SetMass(mass);
    return ball;
}

inline Engine::PhysicsWorld& World(Testing::TestRuntime& t) {
    return Engine::PhysicsWorld::Of(t.Runtime());
}

} // namespace PhysicsTesting
