#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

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
