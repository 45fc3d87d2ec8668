/*
 * Checks how collision layers decide which colliders meet and how friction and bounciness of two
 * surfaces combine. The layer tests send a ball through a trigger box or onto a floor, set ignore
 * rules on the physics world and read the outcome from contact recorders and broad phase counts.
 * The surface tests measure motion instead: how far a box slides and how high a ball rebounds.
 * Both groups end with or include refused values, which must leave the old setting in place and
 * log an error. Ignore rules are set on the world of one runtime, and each case builds its own, so
 * no rule leaks into the next.
 */
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;
using Engine::Vector3;

// A ball (radius 0.25) flying at 5 m/s along +x through a unit trigger box at the origin, each on a
// chosen layer.
struct LayeredFlyThrough {
    // Holds the objects that the pointers below lead to, so they are valid only as long as this
    // struct lives.
    Testing::TestRuntime t;
    Engine::Collider* zoneCollider = nullptr;
    Engine::Collider* ballCollider = nullptr;
    ContactRecorder* zoneLog = nullptr;
    ContactRecorder* ballLog = nullptr;

    LayeredFlyThrough(int ballLayer, int zoneLayer) {
        Engine::SceneObject& zone = t.Create("Zone");
        auto& box = zone.AddComponent<Engine::BoxCollider>();
        box.SetIsTrigger(true);
        // Both layers are set before the first step, so no pair has yet been formed under another
        // layer.
        box.SetLayer(zoneLayer);
        zoneCollider = &box;
        zoneLog = &zone.AddComponent<ContactRecorder>();
        Engine::SceneObject& ball = t.Create("Ball");
        ball.Transform().SetPosition({-1.96f, 0.f, 0.f});
        auto& sphere = ball.AddComponent<Engine::SphereCollider>();
        sphere.SetRadius(0.25f);
        sphere.SetLayer(ballLayer);
        ballCollider = &sphere;
        auto& body = ball.AddComponent<Engine::Rigidbody>();
        body.SetUseGravity(false);
        body.SetVelocity({5.f, 0.f, 0.f});
        ballLog = &ball.AddComponent<ContactRecorder>();
    }
};

// One flight through the zone: the layers of both colliders, the pair of layers to ignore and
// whether the two should still meet.
struct LayerCase {
    const char* name;
    int ballLayer;
    int zoneLayer;
    int ignoreA; // -1: nothing ignored
    int ignoreB;
    bool meet;
};

class IgnoredLayers : public testing::TestWithParam<LayerCase> {};

TEST_P(IgnoredLayers, DecideWhetherATriggerAndABodyMeet) {
    const LayerCase& c = GetParam();
    LayeredFlyThrough f(c.ballLayer, c.zoneLayer);
    // A negative ignoreA leaves the world's rules untouched, which tests the default that layers
    // meet.
    if (c.ignoreA >= 0) {
        World(f.t).IgnoreLayerCollision(c.ignoreA, c.ignoreB);
        // Asks with the two layers swapped relative to the call above, so a rule stored for one
        // order only would fail here.
        EXPECT_TRUE(World(f.t).GetIgnoreLayerCollision(c.ignoreB, c.ignoreA)) << "the matrix is symmetric";
    }
    std::size_t mostPairs = 0;
    for (int i = 0; i < 60; ++i) {
        f.t.Step(kStep);
        // Keeps the maximum because the pair exists only while the two are close; after 60 steps
        // the ball is at x = 4.04 and the last count would tell nothing.
        mostPairs = std::max(mostPairs, World(f.t).BroadphasePairCount());
    }
    const int expected = c.meet ? 1 : 0;
    EXPECT_EQ(f.zoneLog->triggerEnter, expected);
    EXPECT_EQ(f.ballLog->triggerEnter, expected);
    EXPECT_EQ(f.ballLog->triggerExit, expected);
    // An ignored pair is not even made in the broad phase: it costs nothing in the step.
    EXPECT_EQ(mostPairs, c.meet ? 1u : 0u);
}

// The ignored pair is given as 4, 3 while the ball is on 3 and the zone on 4, which tests the
// reversed order in the simulation as well. Ignoring 3 with itself must not touch the pair 3 and
// 4.
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredLayers,
                         testing::Values(LayerCase{"DefaultLayersMeet", 0, 0, -1, -1, true},
                                         LayerCase{"OtherLayersMeetByDefault", 3, 30, -1, -1, true},
                                         LayerCase{"IgnoredPairOfLayers", 3, 4, 4, 3, false},
                                         LayerCase{"IgnoringALayerWithItself", 5, 5, 5, 5, false},
                                         LayerCase{"IgnoringAnotherPairLeavesThisOne", 3, 4, 3, 3, true},
                                         LayerCase{"HighestLayer", 31, 0, 31, 0, false}),
                         [](const testing::TestParamInfo<LayerCase>& param) {
                             // The names become part of the test names, where GoogleTest accepts
                             // only letters, digits and underscores, so new cases need names
                             // without spaces or hyphens.
                             return std::string(param.param.name);
                         });

TEST(Layers, ASolidBallFallsThroughAFloorOnAnIgnoredLayerAndRestsOnAnotherOne) {
    for (const bool ignore : {false, true}) {
        Testing::TestRuntime t;
        MakeFloor(t).GetComponent<Engine::Collider>()->SetLayer(2);
        Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 1.f, 0.f});
        ball.GetComponent<Engine::Collider>()->SetLayer(1);
        auto& log = ball.AddComponent<ContactRecorder>();
        // The third argument sets or clears the rule, so the first round passes false and leaves
        // the layers meeting.
        World(t).IgnoreLayerCollision(1, 2, ignore);
        t.StepFrames(60, kStep);
        if (ignore) {
            // Sixty steps of free fall take the ball from y = 1 to about y = -6, far below the
            // floor's underside at y = -1.
            EXPECT_LT(ball.Transform().Position().y, -1.f);
            EXPECT_EQ(log.collisionEnter, 0);
        } else {
            // Resting on the top face at y = 0 puts the centre one radius, 0.5, above it.
            EXPECT_NEAR(ball.Transform().Position().y, 0.5f, 0.05f);
            EXPECT_EQ(log.collisionEnter, 1);
        }
    }
}

TEST(Layers, IgnoringOrMovingALayerWhileTouchingEndsTheContactAndMeetingAgainStartsIt) {
    LayeredFlyThrough f(1, 2);
    // The ball crosses the zone in 15 steps; stop it in the middle.
    f.t.StepFrames(20, kStep);
    // After 20 steps the ball is at x = 0.04. Without gravity or speed it stays there, so each
    // later enter and exit comes from a layer change and not from movement.
    f.ballCollider->AttachedRigidbody()->SetVelocity(Engine::Math::kZero);
    f.t.Step(kStep);
    ASSERT_EQ(f.zoneLog->triggerEnter, 1);
    ASSERT_EQ(World(f.t).TriggerContactCount(), 1u);

    World(f.t).IgnoreLayerCollision(1, 2);
    // A changed rule takes effect in a step, so one is run before the events are read, here and
    // after each change below.
    f.t.Step(kStep);
    EXPECT_EQ(f.zoneLog->triggerExit, 1);
    EXPECT_EQ(f.ballLog->triggerExit, 1);
    EXPECT_EQ(World(f.t).TriggerContactCount(), 0u);

    World(f.t).IgnoreLayerCollision(1, 2, false);
    f.t.Step(kStep);
    EXPECT_EQ(f.zoneLog->triggerEnter, 2);
    EXPECT_EQ(f.ballLog->triggerEnter, 2);

    // The same through the collider's own layer: onto the ignored one and back.
    World(f.t).IgnoreLayerCollision(3, 2);
    f.ballCollider->SetLayer(3);
    f.t.Step(kStep);
    EXPECT_EQ(f.zoneLog->triggerExit, 2);
    f.ballCollider->SetLayer(1);
    f.t.Step(kStep);
    EXPECT_EQ(f.zoneLog->triggerEnter, 3);
    EXPECT_EQ(World(f.t).TriggerContactCount(), 1u);
}

TEST(Layers, LayersOutsideTheRangeAreRefusedWithALogLine) {
    LayeredFlyThrough f(0, 0);
    f.ballCollider->SetLayer(32);
    f.ballCollider->SetLayer(-1);
    // Both refused calls leave the layer at its earlier value instead of clamping to 31 or 0.
    EXPECT_EQ(f.ballCollider->Layer(), 0);
    EXPECT_EQ(f.t.CountLines(Engine::LogType::Error, "layer 32 is not in 0"), 1);
    EXPECT_EQ(f.t.CountLines(Engine::LogType::Error, "layer -1 is not in 0"), 1);
    World(f.t).IgnoreLayerCollision(0, 32);
    // Counted before the query below, so that a line logged by the query could not be mistaken for
    // one from the setter.
    EXPECT_EQ(f.t.CountLines(Engine::LogType::Error, "IgnoreLayerCollision"), 1);
    EXPECT_FALSE(World(f.t).GetIgnoreLayerCollision(0, 32));
    f.t.StepFrames(60, kStep);
    EXPECT_EQ(f.zoneLog->triggerEnter, 1) << "nothing was ignored";
}

// Two touching bodies, each with a solid box and a larger trigger around it, as a ragdoll's parts
// with their clinging triggers: the triggers' layer ignores itself, the bodies' layer and the room's.
TEST(Layers, TriggersOnBodiesSeeAVisitorButNotEachOtherNorTheBodies) {
    constexpr int kBody = 8;
    constexpr int kCling = 9;
    constexpr int kRoom = 10;
    Testing::TestRuntime t;
    MakeFloor(t).GetComponent<Engine::Collider>()->SetLayer(kRoom);
    World(t).IgnoreLayerCollision(kCling, kCling);
    World(t).IgnoreLayerCollision(kCling, kBody);
    World(t).IgnoreLayerCollision(kCling, kRoom);
    std::vector<ContactRecorder*> partLogs;
    std::vector<Engine::SceneObject*> parts;
    // The solids span 0.01 to 0.51 on either side of x = 0, leaving a gap of 0.02, while the
    // triggers reach 0.02 past the middle and overlap by 0.04. Without the ignore rules the
    // triggers would report each other at once.
    for (const float x : {-0.26f, 0.26f}) {
        Engine::SceneObject& part = t.Create(x < 0.f ? "Left" : "Right");
        // The solid starts 0.01 above the floor and settles on it at a height of 0.25. The trigger
        // then reaches 0.03 below the floor's surface, so the rule against the room's layer is
        // needed as well.
        part.Transform().SetPosition({x, 0.26f, 0.f});
        auto& solid = part.AddComponent<Engine::BoxCollider>();
        solid.SetSize(Vector3(0.5f));
        solid.SetLayer(kBody);
        auto& cling = part.AddComponent<Engine::BoxCollider>();
        cling.SetSize(Vector3(0.56f));
        cling.SetIsTrigger(true);
        cling.SetLayer(kCling);
        part.AddComponent<Engine::Rigidbody>();
        partLogs.push_back(&part.AddComponent<ContactRecorder>());
        parts.push_back(&part);
    }
    t.StepFrames(30, kStep);
    EXPECT_EQ(World(t).TriggerContactCount(), 0u) << "no trigger pair among the parts";
    for (const ContactRecorder* log : partLogs) {
        EXPECT_EQ(log->triggerEnter, 0);
    }
    for (const Engine::SceneObject* part : parts) {
        EXPECT_NEAR(part->Transform().Position().y, 0.25f, 0.03f) << "rests on the floor";
    }

    // A visitor on the default layer flying over the right part, inside its trigger, above its solid.
    Engine::SceneObject& visitor = t.Create("Visitor");
    // The visitor's lowest point is at 0.51. The resting solid ends at 0.50 and its trigger at
    // 0.53, so the sphere dips 0.02 into the trigger and clears the solid by 0.01. In x it spans
    // 0.21 to 0.31, beyond the left trigger, which ends at 0.02.
    visitor.Transform().SetPosition({0.26f, 0.56f, 2.f});
    visitor.AddComponent<Engine::SphereCollider>().SetRadius(0.05f);
    auto& body = visitor.AddComponent<Engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({0.f, 0.f, -2.f});
    auto& visitorLog = visitor.AddComponent<ContactRecorder>();
    // At 2 m/s, 120 steps cover 4.8 m, from z = 2 to z = -2.8, so the visitor both enters and
    // leaves.
    t.StepFrames(120, kStep);
    EXPECT_EQ(visitorLog.triggerEnter, 1);
    EXPECT_GT(visitorLog.triggerStay, 0);
    EXPECT_EQ(visitorLog.triggerExit, 1);
    // Nothing makes the default layer ignore the bodies, so this zero confirms that the visitor
    // really passed above the solid.
    EXPECT_EQ(visitorLog.collisionEnter, 0);
    // Index 1 is the right part, since the loop above created the left one first.
    EXPECT_EQ(partLogs[1]->triggerEnter, 1);
    EXPECT_NE(std::find(partLogs[1]->journal.begin(), partLogs[1]->journal.end(), "TriggerEnter:Visitor"),
              partLogs[1]->journal.end());
    EXPECT_EQ(partLogs[0]->triggerEnter, 0);
}

// ---- Surfaces ----------------------------------------------------------------------------------

struct SlideCase {
    const char* name;
    float floorFriction;
    float boxFriction;
    float extraFriction;    // a second collider on the box (below: -1 for none)
    float expectedDistance; // metres slid from 3 m/s in 2 s
    float tolerance;
};

class Sliding : public testing::TestWithParam<SlideCase> {};

TEST_P(Sliding, DistanceFollowsTheProductOfTheFrictions) {
    const SlideCase& c = GetParam();
    Testing::TestRuntime t;
    MakeFloor(t).GetComponent<Engine::Collider>()->SetFriction(c.floorFriction);
    Engine::SceneObject& box = t.Create("Box");
    box.Transform().SetPosition({0.f, 0.25f, 0.f});
    auto& collider = box.AddComponent<Engine::BoxCollider>();
    collider.SetSize(Vector3(0.5f));
    collider.SetFriction(c.boxFriction);
    // The child's sphere becomes a second collider of the same body. With radius 0.1 at the centre
    // of a box of half height 0.25 it never touches the floor, so it can act only through the
    // friction the body takes from its colliders.
    if (c.extraFriction >= 0.f) {
        Engine::SceneObject& inner = t.Create("Inner", &box);
        auto& sphere = inner.AddComponent<Engine::SphereCollider>();
        sphere.SetRadius(0.1f);
        sphere.SetFriction(c.extraFriction);
    }
    auto& body = box.AddComponent<Engine::Rigidbody>();
    // A threshold of zero keeps the body awake, so sleeping can neither begin during the settling
    // nor cut the slide short.
    body.SetSleepThreshold(0.f);
    t.StepFrames(10, kStep); // settled on the floor
    body.SetVelocity({3.f, 0.f, 0.f});
    // Taken after settling, so that any drift during those ten steps is not counted as sliding.
    const float start = box.Transform().Position().x;
    // Two seconds are enough to stop in the cases with friction: with the default product of 0.25
    // the box needs 3 / (0.25 · 9.81), about 1.2 s, and slides 9 / (2 · 0.25 · 9.81), about 1.83
    // m.
    t.StepFrames(100, kStep);
    EXPECT_NEAR(box.Transform().Position().x - start, c.expectedDistance, c.tolerance);
}

// Sliding to rest from v under friction μ = product: v² / (2 μ g); without friction 2 s at 3 m/s. A
// rough box also tips forward as it stops, so it stops a little short of the formula.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sliding,
    testing::Values(SlideCase{"Frictionless", 0.f, 0.5f, -1.f, 6.f, 0.1f},
                    SlideCase{"Default", 0.5f, 0.5f, -1.f, 1.83f, 0.3f},
                    SlideCase{"Rough", 1.f, 1.f, -1.f, 0.4f, 0.2f},
                    SlideCase{"BodyTakesItsRoughestCollider", 1.f, 0.f, 1.f, 0.4f, 0.2f}),
    [](const testing::TestParamInfo<SlideCase>& param) { return std::string(param.param.name); });

// A rebound reaches the drop height times the square of the bounciness. For 0.5 × 1 that is 0.25 m
// from a 1 m drop, inside the range 0.15 to 0.4. The pairs with a single zero tell a product from
// a maximum or an average, which would still bounce.
TEST(Surfaces, BouncinessIsTheProductOfBothSurfaces) {
    struct Case {
        float floor;
        float ball;
        float lowest; // of the highest point after the first bounce, dropped from 1 m above the floor
        float highest;
    };
    for (const Case c : {Case{0.f, 1.f, 0.f, 0.02f}, Case{1.f, 0.f, 0.f, 0.02f}, Case{1.f, 1.f, 0.8f, 1.05f},
                         Case{0.5f, 1.f, 0.15f, 0.4f}}) {
        Testing::TestRuntime t;
        MakeFloor(t).GetComponent<Engine::Collider>()->SetBounciness(c.floor);
        Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 1.5f, 0.f});
        ball.GetComponent<Engine::Collider>()->SetBounciness(c.ball);
        auto& log = ball.AddComponent<ContactRecorder>();
        float highest = 0.f;
        for (int i = 0; i < 120; ++i) {
            t.Step(kStep);
            // Heights count only from the first contact on, otherwise the drop height of 1 m would
            // win. Subtracting the radius turns the centre's height into that of the ball's lowest
            // point.
            if (log.collisionEnter > 0) {
                highest = std::max(highest, ball.Transform().Position().y - 0.5f);
            }
        }
        EXPECT_GE(highest, c.lowest) << c.floor << " × " << c.ball;
        EXPECT_LE(highest, c.highest) << c.floor << " × " << c.ball;
    }
}

TEST(Surfaces, BadValuesAreRefusedWithALogLine) {
    Testing::TestRuntime t;
    Engine::Collider& collider = *MakeFloor(t).GetComponent<Engine::Collider>();
    // Valid values go in first, and differ from what follows, so the checks can tell a refused
    // call from one that stored or reset something.
    collider.SetFriction(0.7f);
    collider.SetBounciness(0.3f);
    collider.SetFriction(-0.1f);
    // NaN compares false with every number, so a check that only looks for values below zero would
    // let it through.
    collider.SetFriction(std::numeric_limits<float>::quiet_NaN());
    collider.SetBounciness(1.5f);
    collider.SetBounciness(-0.5f);
    EXPECT_EQ(collider.Friction(), 0.7f);
    EXPECT_EQ(collider.Bounciness(), 0.3f);
    EXPECT_EQ(t.CountLines(Engine::LogType::Error, "friction"), 2);
    EXPECT_EQ(t.CountLines(Engine::LogType::Error, "bounciness"), 2);
}

} // namespace
