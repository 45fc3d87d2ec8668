#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;
using Engine::Vector3;

// A ball flying at constant speed through a trigger box: overlapping for a known number of steps.
struct FlyThrough {
    // The constructor fills the pointers below from this runtime. They own nothing and dangle once
    // the runtime, or the object they lead to, is gone.
    Testing::TestRuntime t;
    Engine::SceneObject* zone = nullptr;
    Engine::SceneObject* ball = nullptr;
    ContactRecorder* zoneLog = nullptr;
    ContactRecorder* ballLog = nullptr;

    // The ball carries a Rigidbody and the zone does not. One body in the pair is needed:
    // StaticTriggerAndStaticColliderDoNotReport shows that two colliders without any body send no
    // trigger events.
    FlyThrough() {
        zone = &t.Create("Zone");
        auto& box = zone->AddComponent<Engine::BoxCollider>();
        box.SetSize({1.f, 1.f, 1.f});
        box.SetIsTrigger(true);
        zoneLog = &zone->AddComponent<ContactRecorder>();
        // Radius 0.25 starting at x = -1.96, moving +x at 5 m/s (0.1 per step): overlaps while
        // |x| < 0.75, at x = -0.66 ... 0.74 (15 steps); at x = -0.76 it is 0.01 short of touching.
        ball = &t.Create("Ball");
        ball->Transform().SetPosition({-1.96f, 0.f, 0.f});
        ball->AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
        auto& body = ball->AddComponent<Engine::Rigidbody>();
        // With gravity on, the ball would drop about 0.8 m in the 20 steps to the middle of the
        // zone, more than the 0.75 m at which the two still touch, and the step count would no
        // longer hold.
        body.SetUseGravity(false);
        body.SetVelocity({5.f, 0.f, 0.f});
        ballLog = &ball->AddComponent<ContactRecorder>();
    }
};

TEST(Contacts, TriggerReportsOneEnterOneStayPerStepAndOneExit) {
    FlyThrough f;
    int overlappingSteps = 0;
    // Sixty steps carry the ball from x = -1.96 to x = 4.04, well past the zone, so the exit also
    // falls inside the loop.
    for (int i = 0; i < 60; ++i) {
        f.t.Step(kStep);
        // A trigger's report describes the poses at the end of the step.
        if (World(f.t).TriggerContactCount() == 1) {
            ++overlappingSteps;
        }
    }
    EXPECT_GT(overlappingSteps, 10);
    for (ContactRecorder* log : {f.zoneLog, f.ballLog}) {
        EXPECT_EQ(log->triggerEnter, 1);
        // The step that enters sends no stay: 15 overlapping steps give one enter and 14 stays,
        // and the exit follows in the first step without overlap.
        EXPECT_EQ(log->triggerStay, overlappingSteps - 1);
        EXPECT_EQ(log->triggerExit, 1);
        EXPECT_EQ(log->collisionEnter, 0);
    }
    EXPECT_EQ(f.zoneLog->journal.front(), "TriggerEnter:Ball");
    EXPECT_EQ(f.zoneLog->journal.back(), "TriggerExit:Ball");
    EXPECT_EQ(f.ballLog->journal.front(), "TriggerEnter:Zone");
    // 15 steps of exact overlap: the broad phase's early report and the near miss are not counted.
    EXPECT_EQ(overlappingSteps, 15);
}

TEST(Contacts, TriggerOnAChildOfABodyReportsToBothObjects) {
    Testing::TestRuntime t;
    Engine::SceneObject& zone = t.Create("Zone");
    zone.AddComponent<Engine::BoxCollider>().SetIsTrigger(true);
    // The Rigidbody sits on this object and the collider on its child, so the event has two
    // receivers: the object that owns the collider and the object that owns the body.
    Engine::SceneObject& body = t.Create("Body");
    body.Transform().SetPosition({-2.f, 0.f, 0.f});
    auto& rb = body.AddComponent<Engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({5.f, 0.f, 0.f});
    auto& bodyLog = body.AddComponent<ContactRecorder>();
    Engine::SceneObject& part = t.Create("Part", &body);
    part.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
    auto& partLog = part.AddComponent<ContactRecorder>();
    t.StepFrames(60, kStep);
    EXPECT_EQ(bodyLog.triggerEnter, 1);
    EXPECT_EQ(partLog.triggerEnter, 1);
    EXPECT_EQ(bodyLog.triggerExit, 1);
    EXPECT_EQ(partLog.triggerExit, 1);
}

TEST(Contacts, StaticTriggerAndStaticColliderDoNotReport) {
    Testing::TestRuntime t;
    Engine::SceneObject& zone = t.Create("Zone");
    zone.AddComponent<Engine::BoxCollider>().SetIsTrigger(true);
    auto& log = zone.AddComponent<ContactRecorder>();
    t.Create("Wall").AddComponent<Engine::BoxCollider>();
    t.StepFrames(5, kStep);
    // Both boxes stand at the origin and overlap fully, so the zero comes from neither having a
    // Rigidbody and not from a gap between them.
    EXPECT_EQ(log.triggerEnter, 0);
    EXPECT_EQ(World(t).TriggerContactCount(), 0u);
}

TEST(Contacts, BallHittingTheFloorReportsImpulseOfMassTimesSpeedChange) {
    Testing::TestRuntime t;
    Engine::SceneObject& floor = MakeFloor(t);
    auto& floorLog = floor.AddComponent<ContactRecorder>();
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 3.f, 0.f}, 2.f);
    auto& ballLog = ball.AddComponent<ContactRecorder>();
    auto& body = *ball.GetComponent<Engine::Rigidbody>();
    Vector3 before(0.f);
    Vector3 after(0.f);
    // Stops after the step that brings the first contact, so `before` and `after` hold the
    // velocities on either side of exactly that step. The ball falls 2.5 m, which takes about 36
    // steps; the cap of 100 keeps a missed contact from looping forever.
    for (int i = 0; i < 100 && ballLog.collisionEnter == 0; ++i) {
        before = body.Velocity();
        t.Step(kStep);
        after = body.Velocity();
    }
    ASSERT_EQ(ballLog.collisionEnter, 1);
    ASSERT_EQ(floorLog.collisionEnter, 1);
    // The solve took out the downward speed plus the gravity of that step.
    const float expected = 2.f * (after.y - (before.y - 9.81f * 0.02f));
    // A fall of 2.5 m gives about 7 m/s, so stopping 2 kg takes an impulse near 14. The lower
    // bound keeps the relative tolerances below from shrinking to nothing.
    EXPECT_GT(expected, 5.f);
    EXPECT_NEAR(ballLog.enterImpulses[0].y, expected, 0.02f * expected);
    // Each side reads the impulse that acted on itself, so the two have equal size and opposite
    // sign.
    EXPECT_NEAR(floorLog.enterImpulses[0].y, -expected, 0.02f * expected);
    EXPECT_GE(ballLog.enterContactCounts[0], 1u);
    EXPECT_NEAR(ballLog.enterNormals[0].y, 1.f, 1e-4f); // from the floor towards the ball
    EXPECT_NEAR(floorLog.enterNormals[0].y, -1.f, 1e-4f);
    EXPECT_EQ(ballLog.journal[0], "CollisionEnter:Floor");
    EXPECT_EQ(World(t).ContactCount(), 1u);
    t.StepFrames(5, kStep);
    EXPECT_EQ(ballLog.collisionEnter, 1);
    EXPECT_GE(ballLog.collisionStay, 5);
    // Lifting the ball away ends the collision on both sides.
    ball.Transform().SetPosition({0.f, 5.f, 0.f});
    // Three steps from y = 5 drop the ball by only about 0.02 m, so it cannot reach the floor
    // again and start a second collision.
    t.StepFrames(3, kStep);
    EXPECT_EQ(ballLog.collisionExit, 1);
    EXPECT_EQ(floorLog.collisionExit, 1);
    EXPECT_EQ(World(t).ContactCount(), 0u);
}

TEST(Contacts, CollisionRecordNamesTheOtherSide) {
    Testing::TestRuntime t;
    MakeFloor(t);
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 1.f, 0.f});
    auto& log = ball.AddComponent<ContactRecorder>();
    Engine::Collider* other = nullptr;
    // A non-null marker that is never dereferenced: the null check at the end can pass only if the
    // handler ran and overwrote it.
    Engine::Rigidbody* otherBody = reinterpret_cast<Engine::Rigidbody*>(1);
    Vector3 relative(0.f);
    // The record is copied into locals here so that the checks after stepping don't need it. Its
    // points are compared inside the handler, seen from the receiving side: the ball's collider is
    // "this" and the floor's is "other".
    log.onCollisionEnter = [&](Engine::Collision& collision) {
        other = collision.Collider();
        otherBody = collision.Rigidbody();
        relative = collision.RelativeVelocity();
        EXPECT_EQ(collision.ThisCollider(), ball.GetComponent<Engine::Collider>());
        for (const auto& point : collision.Contacts()) {
            EXPECT_EQ(point.thisCollider, ball.GetComponent<Engine::Collider>());
            EXPECT_EQ(point.otherCollider, collision.Collider());
        }
    };
    t.StepFrames(40, kStep);
    ASSERT_EQ(log.collisionEnter, 1);
    EXPECT_EQ(other, t.Scene().Find("Floor")->GetComponent<Engine::Collider>());
    EXPECT_EQ(otherBody, nullptr);
    EXPECT_GT(relative.y, 1.f); // the floor comes up towards the falling ball
}

TEST(Contacts, DisabledColliderTakesNoPartAndSendsNoContacts) {
    Testing::TestRuntime t;
    Engine::SceneObject& floor = MakeFloor(t);
    floor.GetComponent<Engine::Collider>()->SetEnabled(false);
    auto& floorLog = floor.AddComponent<ContactRecorder>();
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 1.f, 0.f});
    auto& ballLog = ball.AddComponent<ContactRecorder>();
    t.StepFrames(50, kStep);
    // Fifty steps are one second of free fall, which takes the ball from y = 1 to about y = -4.
    EXPECT_LT(ball.Transform().Position().y, -1.f); // fell through
    EXPECT_EQ(floorLog.collisionEnter + ballLog.collisionEnter, 0);
}

TEST(Contacts, DisablingATouchingColliderSendsTheExits) {
    FlyThrough f;
    // Ends at the first overlap, which comes in step 13 at x = -0.66, so the ball is still inside
    // the zone when the collider is disabled.
    for (int i = 0; i < 20 && f.zoneLog->triggerEnter == 0; ++i) {
        f.t.Step(kStep);
    }
    ASSERT_EQ(f.zoneLog->triggerEnter, 1);
    f.zone->GetComponent<Engine::Collider>()->SetEnabled(false);
    // No step runs between the disabling and these checks: the exits are sent during SetEnabled,
    // not by the next step.
    EXPECT_EQ(f.ballLog->triggerExit, 1);
    EXPECT_EQ(f.zoneLog->triggerExit, 1);
    EXPECT_EQ(World(f.t).TriggerContactCount(), 0u);
    // The ball flies on through the rest of the zone; the counts must stay at one, with no new
    // enter and no second exit.
    f.t.StepFrames(30, kStep);
    EXPECT_EQ(f.ballLog->triggerEnter, 1);
    EXPECT_EQ(f.ballLog->triggerExit, 1);
}

TEST(Contacts, DestroyingTheOtherObjectInsideTriggerEnterIsSafe) {
    FlyThrough f;
    // Destroys the ball while its own enter event is being handled. Its recorder goes with it, so
    // ballLog must not be read after this.
    f.zoneLog->onTriggerEnter = [&](Engine::Collider& other) { Engine::Destroy(other.SceneObject()); };
    f.t.StepFrames(60, kStep);
    EXPECT_EQ(f.zoneLog->triggerEnter, 1);
    EXPECT_EQ(f.zoneLog->triggerExit, 1); // reported when the ball's collider went
    EXPECT_EQ(f.t.Scene().Find("Ball"), nullptr);
    EXPECT_EQ(World(f.t).BodyCount(), 0u);
    EXPECT_EQ(World(f.t).ColliderCount(), 1u);
}

TEST(Contacts, DestroyingBothObjectsInsideCollisionEnterIsSafe) {
    Testing::TestRuntime t;
    Engine::SceneObject& a = MakeBall(t, "A", {0.f, 1.f, 0.f});
    a.GetComponent<Engine::Rigidbody>()->SetUseGravity(false);
    // B falls onto the hovering A. With x offset by 0.2, the radii of 0.5 meet at a height
    // difference of about 0.98, so B has to drop only 0.12 m, which takes about eight steps.
    Engine::SceneObject& b = MakeBall(t, "B", {0.2f, 2.1f, 0.f});
    int enters = 0;
    // Both sides get the same handler, so the outcome doesn't depend on which of them is told
    // first.
    for (Engine::SceneObject* object : {&a, &b}) {
        auto& log = object->AddComponent<ContactRecorder>();
        log.onCollisionEnter = [&](Engine::Collision& collision) {
            ++enters;
            Engine::Destroy(collision.GameObject());
            Engine::Destroy(log.SceneObject());
            collision.GameObject().SetActive(false); // immediate: takes its colliders out now
        };
    }
    t.StepFrames(80, kStep);
    EXPECT_EQ(enters, 1); // the second side's object was taken out by the first handler
    EXPECT_EQ(World(t).BodyCount(), 0u);
    EXPECT_EQ(t.Scene().Find("A"), nullptr);
    EXPECT_EQ(t.Scene().Find("B"), nullptr);
}

TEST(Contacts, AThrowingHandlerDoesNotStopTheOthers) {
    FlyThrough f;
    struct Thrower : Engine::Behaviour {
        void OnTriggerEnter(Engine::Collider&) override { throw std::runtime_error("handler failed"); }
    };
    f.zone->AddComponent<Thrower>();
    f.zone->AddComponent<ContactRecorder>(); // after the thrower
    f.t.StepFrames(60, kStep);
    EXPECT_EQ(f.zoneLog->triggerEnter, 1);
    EXPECT_EQ(f.ballLog->triggerEnter, 1);
    // Index 1 is the recorder added after the thrower, index 0 being zoneLog. Its count shows that
    // the exception ended neither the round of hooks on this object nor the ball's.
    EXPECT_EQ(f.zone->GetComponents<ContactRecorder>()[1]->triggerEnter, 1);
    EXPECT_EQ(f.t.CountLines(Engine::LogType::Exception, "handler failed"), 1);
}

TEST(Contacts, DisabledComponentsReceiveNothing) {
    FlyThrough f;
    f.zoneLog->SetEnabled(false);
    f.t.StepFrames(60, kStep);
    EXPECT_EQ(f.zoneLog->triggerEnter, 0);
    // The contact itself still exists and reaches the ball; only the disabled recorder is passed
    // over.
    EXPECT_EQ(f.ballLog->triggerEnter, 1);
}

TEST(Contacts, RuntimeTeardownWhileTouchingIsClean) {
    auto f = std::make_unique<FlyThrough>();
    f->t.StepFrames(20, kStep);
    // After 20 steps the ball is at x = 0.04, in the middle of the zone, so the teardown really
    // meets a live contact.
    ASSERT_EQ(World(f->t).TriggerContactCount(), 1u);
    f.reset(); // the runtime's destructor tears the scene down with contacts live
    // Getting here without a crash is the whole check.
    SUCCEED();
}

} // namespace

namespace {

/// Keeps, for every collision stay, how far the farthest contact point lies from the object.
class StayPointReach final : public Engine::Behaviour {
public:
    int stays = 0;
    float farthest = 0.f;
    void OnCollisionStay(Engine::Collision& collision) override {
        ++stays;
        for (const Engine::ContactPoint& point : collision.Contacts()) {
            farthest = std::max(farthest, Engine::Math::Distance(point.point, Transform().Position()));
        }
    }
};

} // namespace

TEST(Contacts, StaysWhileTheSamePairsTouchCarryEachPairsOwnPoints) {
    // A box dropped tilted onto the floor settles over several steps, its manifold going from one
    // point to four, while a ball rests beside it; the box's pair comes first in the order of pairs,
    // so the ball's points move along the step's list as the box's grow.
    Testing::TestRuntime t;
    MakeFloor(t);
    Engine::SceneObject& box = t.Create("Box");
    box.Transform().SetPosition({3.f, 0.8f, 0.f});
    box.Transform().SetRotation(Engine::Math::Euler({20.f, 0.f, 15.f}));
    box.AddComponent<Engine::BoxCollider>().SetSize({1.f, 1.f, 1.f});
    box.AddComponent<Engine::Rigidbody>();
    auto& boxReach = box.AddComponent<StayPointReach>();
    Engine::SceneObject& ball = MakeBall(t, "Ball", {-3.f, 0.5f, 0.f});
    auto& ballReach = ball.AddComponent<StayPointReach>();
    for (int i = 0; i < 120; ++i) {
        t.Step(kStep);
    }
    ASSERT_GT(boxReach.stays, 50);
    ASSERT_GT(ballReach.stays, 50);
    // A contact point of a unit box lies within its half diagonal, one of the ball on its surface.
    EXPECT_LT(boxReach.farthest, 0.9f);
    EXPECT_LT(ballReach.farthest, 0.6f);
}
