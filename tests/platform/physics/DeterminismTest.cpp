/*
 * Runs one scene in separate runtimes and compares the results byte by byte, so that the slightest
 * difference in simulation order or rounding shows. RunScene builds, steps and tears down a full
 * runtime and returns only plain floats, which leaves nothing shared between runs through the
 * runtime. The test compares two equal runs and then a much shorter one, which must differ.
 */
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;
using Engine::Vector3;

// A pile of balls and boxes tumbling onto a floor, a joined pair and a trigger, with contact counts.
std::vector<float> RunScene(int steps) {
    Testing::TestRuntime t;
    MakeFloor(t);
    std::vector<Engine::SceneObject*> objects;
    // Three columns 0.4 apart in x, each body 0.9 higher than the last, turned further and
    // alternately shifted in z, so they strike each other off centre. For i = 5 that is a box at
    // (0.8, 5.5, 0.3), turned by 65 and 35 degrees.
    for (int i = 0; i < 12; ++i) {
        const float x = static_cast<float>(i % 3) * 0.4f;
        const float y = 1.f + static_cast<float>(i) * 0.9f;
        Engine::SceneObject& object = t.Create("Body" + std::to_string(i));
        object.Transform().SetPosition({x, y, static_cast<float>(i % 2) * 0.3f});
        object.Transform().SetEulerAngles({static_cast<float>(i) * 13.f, static_cast<float>(i) * 7.f, 0.f});
        if (i % 2 == 0) {
            object.AddComponent<Engine::SphereCollider>().SetRadius(0.4f);
        } else {
            object.AddComponent<Engine::BoxCollider>().SetSize({0.6f, 0.4f, 0.8f});
        }
        object.AddComponent<Engine::Rigidbody>();
        object.AddComponent<ContactRecorder>();
        objects.push_back(&object);
    }
    // Joins two boxes, since odd indices are boxes, so that joint solving takes part in the
    // comparison too.
    auto& joint = objects[1]->AddComponent<Engine::CharacterJoint>();
    joint.connectedBody = objects[3]->GetComponent<Engine::Rigidbody>();
    Engine::SceneObject& zone = t.Create("Zone");
    zone.Transform().SetPosition({0.f, 0.5f, 0.f});
    zone.AddComponent<Engine::BoxCollider>().SetIsTrigger(true);
    t.StepFrames(steps, kStep);
    std::vector<float> state;
    for (Engine::SceneObject* object : objects) {
        const Vector3 p = object->Transform().Position();
        const Engine::Quaternion q = object->Transform().Rotation();
        // Seven pose floats and four counters make 11 per object, 132 for the twelve. The counters
        // can reveal a contact that came or went differently even where the final poses agree.
        state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        const auto* recorder = object->GetComponent<ContactRecorder>();
        if (!recorder) {
            ADD_FAILURE() << object->Name() << " has no contact recorder";
            continue;
        }
        const auto& log = *recorder;
        state.insert(state.end(),
                     {static_cast<float>(log.collisionEnter), static_cast<float>(log.collisionExit),
                      static_cast<float>(log.triggerEnter), static_cast<float>(log.triggerStay)});
    }
    return state;
}

TEST(PhysicsWorld, TwoRuntimesSteppingTheSameSceneGiveBitIdenticalPoses) {
    const std::vector<float> first = RunScene(150);
    const std::vector<float> second = RunScene(150);
    ASSERT_EQ(first.size(), second.size());
    // memcmp compares bits where == would compare values: it tells 0 from -0 and accepts a NaN
    // with the same bits on both sides.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // Something did happen: the pile moved.
    const std::vector<float> start = RunScene(1);
    EXPECT_NE(std::memcmp(first.data(), start.data(), first.size() * sizeof(float)), 0);
}

} // namespace
