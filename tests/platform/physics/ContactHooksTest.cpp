#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <string>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;

/// Hears trigger enters and stays; types derived from it hear them through it.
class TriggerCounter : public Engine::Behaviour {
public:
    int enters = 0;
    int stays = 0;
    void OnTriggerEnter(Engine::Collider&) override { ++enters; }
    void OnTriggerStay(Engine::Collider&) override { ++stays; }
};
class InheritedTriggerCounter final : public TriggerCounter {};

/// Hears nothing.
class Silent final : public Engine::Behaviour {};

/// Hears collision enters only, and keeps what the record said.
class CollisionEnterOnly final : public Engine::Behaviour {
public:
    int enters = 0;
    std::string otherName;
    std::size_t contacts = 0;
    void OnCollisionEnter(Engine::Collision& collision) override {
        ++enters;
        otherName = collision.GameObject().Name();
        contacts = collision.Contacts().size();
    }
};

TEST(ContactHooks, AHookInheritedFromABaseOtherThanComponentIsCalled) {
    Testing::TestRuntime t;
    Engine::SceneObject& zone = t.Create("Zone");
    auto& box = zone.AddComponent<Engine::BoxCollider>();
    box.SetSize({1.f, 1.f, 1.f});
    box.SetIsTrigger(true);
    auto& inherited = zone.AddComponent<InheritedTriggerCounter>();
    auto& own = zone.AddComponent<TriggerCounter>();
    Engine::SceneObject& ball = t.Create("Ball");
    ball.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
    ball.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    for (int i = 0; i < 4; ++i) {
        t.Step(kStep);
    }
    for (const TriggerCounter* counter : {static_cast<TriggerCounter*>(&inherited), &own}) {
        EXPECT_EQ(counter->enters, 1);
        EXPECT_EQ(counter->stays, 3);
    }
}

TEST(ContactHooks, TheFirstComponentThatHearsACollisionGetsAFullRecord) {
    // Components before it on its object hear nothing of collisions; the record is still filled.
    Testing::TestRuntime t;
    MakeFloor(t);
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 0.6f, 0.f});
    ball.AddComponent<Silent>();
    ball.AddComponent<TriggerCounter>();
    auto& hears = ball.AddComponent<CollisionEnterOnly>();
    for (int i = 0; i < 30 && hears.enters == 0; ++i) {
        t.Step(kStep);
    }
    ASSERT_EQ(hears.enters, 1);
    EXPECT_EQ(hears.otherName, "Floor");
    EXPECT_GT(hears.contacts, 0u);
}

TEST(ContactHooks, ASideThatNobodyHeardHearsTheStaysOnceAListenerComesToIt) {
    // A ball (under a holder that has a kinematic body and a counter) with its own kinematic body sits
    // in a trigger for a while, nobody on the ball's side hearing it; then a side gains a listener.
    struct Scene {
        Testing::TestRuntime t;
        Engine::SceneObject& zone = t.Create("Zone");
        Engine::SceneObject& holder = t.Create("Holder");
        Engine::SceneObject& ball = t.Create("Ball", &holder);
        Engine::Rigidbody* ballBody = nullptr;
        TriggerCounter* holderCounter = nullptr;
        Scene() {
            auto& box = zone.AddComponent<Engine::BoxCollider>();
            box.SetSize({1.f, 1.f, 1.f});
            box.SetIsTrigger(true);
            holder.Transform().SetPosition({3.f, 0.f, 0.f});
            holder.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
            holderCounter = &holder.AddComponent<TriggerCounter>();
            ball.Transform().SetPosition({0.f, 0.f, 0.f});
            ball.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
            ballBody = &ball.AddComponent<Engine::Rigidbody>();
            ballBody->SetIsKinematic(true);
        }
    };
    struct Case {
        const char* what;
        // Makes the change; returns the counter that now hears the ball's side.
        TriggerCounter& (*change)(Scene&);
    };
    const Case cases[] = {
        {"a counter added to the ball",
         [](Scene& s) -> TriggerCounter& { return s.ball.AddComponent<TriggerCounter>(); }},
        {"a counter added to the object of the ball's body, its parent, once the ball's own body is gone",
         [](Scene& s) -> TriggerCounter& {
             // The holder's counter was there all along, but the ball moved with its own body.
             s.t.Runtime().Scene().Destroy(*s.ballBody);
             return *s.holderCounter;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Scene s;
        for (int i = 0; i < 5; ++i) {
            s.t.Step(kStep);
        }
        ASSERT_EQ(World(s.t).TriggerContactCount(), 1u);
        ASSERT_EQ(s.holderCounter->stays, 0) << "the holder's body is not the ball's";
        TriggerCounter& counter = test.change(s);
        for (int i = 0; i < 3; ++i) {
            s.t.Step(kStep);
        }
        EXPECT_EQ(World(s.t).TriggerContactCount(), 1u);
        EXPECT_GE(counter.stays, 2);
        EXPECT_EQ(counter.enters, 0) << "the contact began before it came";
    }
}

} // namespace
