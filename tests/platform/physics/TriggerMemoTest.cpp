#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;

// A trigger box (size 1, at the origin, under a room object) and a kinematic ball of radius 0.25 at
// x = -0.8, 0.05 short of it: close enough for the broad phase to pair them, so the trigger pass
// measures the pair (apart) at every step while both sit still.
struct StillPair {
    Testing::TestRuntime t;
    Engine::SceneObject& room = t.Create("Room");
    Engine::SceneObject& zone = t.Create("Zone", &room);
    Engine::SceneObject& ball = t.Create("Ball");
    Engine::BoxCollider* box = nullptr;
    ContactRecorder* zoneLog = nullptr;

    StillPair() {
        box = &zone.AddComponent<Engine::BoxCollider>();
        box->SetSize({1.f, 1.f, 1.f});
        box->SetIsTrigger(true);
        zoneLog = &zone.AddComponent<ContactRecorder>();
        ball.Transform().SetPosition({-0.8f, 0.f, 0.f});
        ball.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
        ball.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    }
};

TEST(TriggerMemo, APairThatStartsToOverlapAfterSittingStillIsReported) {
    struct Case {
        const char* what;
        void (*change)(StillPair&);
    };
    const Case cases[] = {
        {"the ball moves in",
         [](StillPair& p) {
             p.ball.Transform().SetPosition({-0.7f, 0.f, 0.f});
         }},
        {"the trigger moves onto it",
         [](StillPair& p) {
             p.zone.Transform().SetPosition({-0.1f, 0.f, 0.f});
         }},
        {"the trigger's parent moves",
         [](StillPair& p) {
             p.room.Transform().SetPosition({-0.1f, 0.f, 0.f});
         }},
        {"the trigger grows in place",
         [](StillPair& p) {
             p.box->SetSize({1.2f, 1.2f, 1.2f});
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        StillPair p;
        for (int i = 0; i < 10; ++i) {
            p.t.Step(kStep);
        }
        ASSERT_EQ(p.zoneLog->triggerEnter, 0) << "0.05 apart: no overlap yet";
        test.change(p);
        p.t.Step(kStep);
        EXPECT_EQ(p.zoneLog->triggerEnter, 1);
        EXPECT_EQ(World(p.t).TriggerContactCount(), 1u);
        // Still overlapping while both sit still again.
        p.t.Step(kStep);
        EXPECT_EQ(p.zoneLog->triggerStay, 1);
        EXPECT_EQ(p.zoneLog->triggerExit, 0);
    }
}

TEST(TriggerMemo, APairThatStopsOverlappingIsReportedAsLeaving) {
    StillPair p;
    p.ball.Transform().SetPosition({-0.7f, 0.f, 0.f});
    for (int i = 0; i < 5; ++i) {
        p.t.Step(kStep);
    }
    ASSERT_EQ(p.zoneLog->triggerEnter, 1);
    p.ball.Transform().SetPosition({-0.8f, 0.f, 0.f});
    p.t.Step(kStep);
    EXPECT_EQ(p.zoneLog->triggerExit, 1);
    EXPECT_EQ(World(p.t).TriggerContactCount(), 0u);
}

} // namespace

// A trigger box of size 2 with three kinematic balls inside it, all overlapping and sitting still.
struct ThreeInside {
    Testing::TestRuntime t;
    Engine::SceneObject& zone = t.Create("Zone");
    std::vector<Engine::SceneObject*> balls;
    std::vector<ContactRecorder*> logs;

    ThreeInside() {
        auto& box = zone.AddComponent<Engine::BoxCollider>();
        box.SetSize({2.f, 2.f, 2.f});
        box.SetIsTrigger(true);
        for (int i = 0; i < 3; ++i) {
            Engine::SceneObject& ball = t.Create("Ball" + std::to_string(i));
            ball.Transform().SetPosition({-0.5f + 0.5f * static_cast<float>(i), 0.f, 0.f});
            ball.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
            ball.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
            balls.push_back(&ball);
            logs.push_back(&ball.AddComponent<ContactRecorder>());
        }
    }
};

TEST(TriggerMemo, OneOfSeveralStillObjectsLeavingAndComingBackIsTheOnlyOneReported) {
    // Whichever place the moving ball has among the trigger's neighbours, the others keep their stays.
    for (std::size_t moving = 0; moving < 3; ++moving) {
        SCOPED_TRACE("ball " + std::to_string(moving) + " moves");
        ThreeInside s;
        for (int i = 0; i < 5; ++i) {
            s.t.Step(kStep);
        }
        ASSERT_EQ(World(s.t).TriggerContactCount(), 3u);
        const Engine::Vector3 inside = s.balls[moving]->Transform().Position();
        s.balls[moving]->Transform().SetPosition({0.f, 3.f, 0.f});
        s.t.Step(kStep);
        s.t.Step(kStep);
        EXPECT_EQ(World(s.t).TriggerContactCount(), 2u);
        s.balls[moving]->Transform().SetPosition(inside);
        s.t.Step(kStep);
        s.t.Step(kStep);
        EXPECT_EQ(World(s.t).TriggerContactCount(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE("ball " + std::to_string(i));
            const ContactRecorder& log = *s.logs[i];
            EXPECT_EQ(log.triggerEnter, i == moving ? 2 : 1);
            EXPECT_EQ(log.triggerExit, i == moving ? 1 : 0);
            // Nine steps; the moving ball is outside for two of them and enters twice.
            EXPECT_EQ(log.triggerStay, i == moving ? 5 : 8);
        }
    }
}

TEST(TriggerMemo, ABodyMadeAroundATriggerAndItsNeighbourEndsTheirReportsWithoutAnythingMoving) {
    // A trigger and a ball under one parent: two bodies at first (the ball's own), then the ball's
    // body goes and a body on the parent takes both: a trigger does not report the body it moves with.
    Testing::TestRuntime t;
    Engine::SceneObject& parent = t.Create("Parent");
    Engine::SceneObject& zone = t.Create("Zone", &parent);
    auto& box = zone.AddComponent<Engine::BoxCollider>();
    box.SetSize({1.f, 1.f, 1.f});
    box.SetIsTrigger(true);
    Engine::SceneObject& ball = t.Create("Ball", &parent);
    ball.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
    auto& ballBody = ball.AddComponent<Engine::Rigidbody>();
    ballBody.SetIsKinematic(true);
    auto& log = ball.AddComponent<ContactRecorder>();
    for (int i = 0; i < 3; ++i) {
        t.Step(kStep);
    }
    ASSERT_EQ(log.triggerEnter, 1);
    parent.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    t.Runtime().Scene().Destroy(ballBody);
    t.Step(kStep);
    t.Step(kStep);
    EXPECT_EQ(log.triggerExit, 1);
    EXPECT_EQ(World(t).TriggerContactCount(), 0u);
}

TEST(TriggerMemo, ABodyThatMovesSoThatAnotherOfItsCollidersOverlapsReportsTheChange) {
    // A kinematic body with two balls 2 apart moves by 2: the trigger overlaps one ball before and the
    // other after, as many overlaps as before but not the same. Two still balls inside keep their
    // stays, wherever the moving body is among the trigger's neighbours.
    Testing::TestRuntime t;
    Engine::SceneObject& zone = t.Create("Zone");
    auto& box = zone.AddComponent<Engine::BoxCollider>();
    box.SetSize({1.f, 1.f, 1.f});
    box.SetIsTrigger(true);
    auto& zoneLog = zone.AddComponent<ContactRecorder>();
    for (const float z : {-0.3f, 0.3f}) {
        Engine::SceneObject& still = t.Create(z < 0.f ? "StillA" : "StillB");
        still.Transform().SetPosition({0.f, 0.f, z});
        still.AddComponent<Engine::SphereCollider>().SetRadius(0.1f);
        still.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    }
    Engine::SceneObject& pair = t.Create("Pair");
    pair.Transform().SetPosition({1.f, 0.f, 0.f});
    pair.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    for (const float x : {-1.f, 1.f}) {
        Engine::SceneObject& ball = t.Create(x < 0.f ? "Left" : "Right", &pair);
        ball.Transform().SetLocalPosition({x, 0.f, 0.f});
        ball.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
    }
    for (int i = 0; i < 3; ++i) {
        t.Step(kStep);
    }
    ASSERT_EQ(World(t).TriggerContactCount(), 3u) << "the still balls and the left ball";
    zoneLog.journal.clear();
    pair.Transform().SetPosition({-1.f, 0.f, 0.f});
    t.Step(kStep);
    t.Step(kStep);
    const std::vector<std::string> expected = {
        "TriggerExit:Left",   "TriggerEnter:Right", "TriggerStay:StillA", "TriggerStay:StillB",
        "TriggerStay:StillA", "TriggerStay:StillB", "TriggerStay:Right",
    };
    std::vector<std::string> got = zoneLog.journal;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(World(t).TriggerContactCount(), 3u);
}
