/*
 * Tests how a component passes physics trigger and collision reports on to subscribed handlers.
 * Most cases build a scene with a zone, launch a ball at it and step the runtime for a fixed
 * number of frames, then compare what the handlers recorded. Handlers capture locals by reference,
 * so the counters they touch must outlive the stepping. Other cases exercise the event's
 * subscription list directly, or change it from worker threads while the main thread steps.
 */
#include "util/CollisionEventHandlersBroadcast.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Broadcast = Utilities::CollisionEventHandlersBroadcast;
// Seconds per stepped frame: 60 frames make 1.2 s, in which a ball at speed 5 travels 6 units,
// from x = -2 to x = 4.
constexpr double kStep = 0.02;

// A trigger zone with the broadcast, and a ball that flies through it; a floor the ball lands on.
struct Scene {
    // Owns the runtime that the raw pointers below refer into, so they are valid only as long as
    // this member.
    Testing::TestRuntime t;
    Engine::SceneObject* zone = nullptr;
    Broadcast* broadcast = nullptr;
    Engine::Collider* zoneCollider = nullptr;

    explicit Scene(bool withCollider = true) {
        zone = &t.Create("Zone");
        if (withCollider) {
            auto& box = zone->AddComponent<Engine::BoxCollider>();
            box.SetIsTrigger(true);
            zoneCollider = &box;
        }
        // Added after the collider, because the broadcast looks for its collider when it is
        // created.
        broadcast = &zone->AddComponent<Broadcast>();
    }
    // The ball is not returned; a test that needs it later finds it by the name "Ball".
    void LaunchBall(const Engine::Vector3& from, const Engine::Vector3& velocity, bool gravity = false) {
        Engine::SceneObject& ball = t.Create("Ball");
        ball.Transform().SetPosition(from);
        ball.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
        auto& body = ball.AddComponent<Engine::Rigidbody>();
        body.SetUseGravity(gravity);
        body.SetVelocity(velocity);
    }
};

TEST(CollisionEventHandlersBroadcast, FindsItsColliderAtCreation) {
    Scene s;
    EXPECT_EQ(s.broadcast->TargetCollider(), s.zoneCollider);
    Scene bare(false);
    EXPECT_EQ(bare.broadcast->TargetCollider(), nullptr);
    // A collider added after the broadcast is picked up only by calling Initialize again, as the
    // next line does.
    auto& late = bare.zone->AddComponent<Engine::SphereCollider>();
    bare.broadcast->Initialize();
    EXPECT_EQ(bare.broadcast->TargetCollider(), &late);
}

TEST(CollisionEventHandlersBroadcast, TriggerEventsCarryTheOtherAndOwnCollider) {
    Scene s;
    std::vector<std::string> calls;
    auto record = [&](const char* what) {
        return Broadcast::TriggerHandler([&calls, what, &s](Engine::Collider& other, Engine::Collider* own) {
            EXPECT_EQ(own, s.zoneCollider);
            calls.push_back(std::string(what) + ":" + other.SceneObject().Name());
        });
    };
    s.broadcast->OnTriggerEnterHandler += record("enter");
    s.broadcast->OnTriggerStayHandler += record("stay");
    s.broadcast->OnTriggerExitHandler += record("exit");
    s.LaunchBall({-2.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
    s.t.StepFrames(60, kStep);
    // Stops the test before front and back are read from an empty list, and asks for at least one
    // stay between enter and exit.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "enter:Ball");
    EXPECT_EQ(calls.back(), "exit:Ball");
    // One enter and one exit are expected, so everything else must be a stay; with 12 calls that
    // would be 10.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stay:Ball"), static_cast<long>(calls.size()) - 2);
}

TEST(CollisionEventHandlersBroadcast, CollisionEventsCarryTheRecord) {
    Scene s;
    // The zone becomes a solid slab, 10 by 10 and 1 thick, so the falling ball produces collision
    // reports instead of trigger reports.
    s.zone->GetComponent<Engine::BoxCollider>()->SetIsTrigger(false);
    s.zone->GetComponent<Engine::BoxCollider>()->SetSize({10.f, 1.f, 10.f});
    int enters = 0;
    int exits = 0;
    float impulse = 0.f;
    s.broadcast->OnCollisionEnterHandler +=
        Broadcast::CollisionHandler([&](Engine::Collision& c, Engine::Collider* own) {
            ++enters;
            impulse = c.Impulse().y;
            EXPECT_EQ(own, s.zoneCollider);
            EXPECT_EQ(c.GameObject().Name(), "Ball");
        });
    s.broadcast->OnCollisionExitHandler +=
        Broadcast::CollisionHandler([&](Engine::Collision&, Engine::Collider*) { ++exits; });
    s.LaunchBall({0.f, 2.f, 0.f}, {0.f, 0.f, 0.f}, true);
    s.t.StepFrames(60, kStep);
    EXPECT_EQ(enters, 1);
    EXPECT_LT(impulse, 0.f); // the floor is pushed down
    // Moving the ball far above the slab breaks the contact. Three frames are 0.06 s, too short
    // for it to fall back and touch again.
    s.t.Scene().Find("Ball")->Transform().SetPosition({0.f, 5.f, 0.f});
    s.t.StepFrames(3, kStep);
    EXPECT_EQ(exits, 1);
}

TEST(CollisionEventHandlersBroadcast, NoHandlersNoWorkAndNoError) {
    Scene s;
    s.LaunchBall({-2.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
    s.t.StepFrames(60, kStep);
    // Errors and exceptions are logged as separate types, so both counts have to be zero.
    EXPECT_EQ(s.t.CountLines(Engine::LogType::Error) + s.t.CountLines(Engine::LogType::Exception), 0);
    EXPECT_TRUE(s.broadcast->OnTriggerEnterHandler.Empty());
}

TEST(CollisionEventHandlersBroadcast, ObjectWithoutColliderBroadcastsWithAnEmptyOwnCollider) {
    // The broadcast on a body whose collider sits on a child: the body's object gets the reports.
    Testing::TestRuntime t;
    // The body object has no collider of its own, so the broadcast finds none and passes null as
    // the own collider. The trigger report still reaches it because the child's sphere belongs to
    // this rigidbody.
    Engine::SceneObject& body = t.Create("Body");
    body.Transform().SetPosition({-2.f, 0.f, 0.f});
    auto& rb = body.AddComponent<Engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({5.f, 0.f, 0.f});
    auto& broadcast = body.AddComponent<Broadcast>();
    t.Create("Part", &body).AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
    t.Create("Zone").AddComponent<Engine::BoxCollider>().SetIsTrigger(true);
    int enters = 0;
    broadcast.OnTriggerEnterHandler +=
        Broadcast::TriggerHandler([&](Engine::Collider&, Engine::Collider* own) {
            ++enters;
            EXPECT_EQ(own, nullptr);
        });
    t.StepFrames(60, kStep);
    EXPECT_EQ(enters, 1);
}

TEST(CollisionEventHandlersBroadcast, HandlersRunInSubscriptionOrderAndUnsubscribeRemovesTheLatestEqual) {
    Broadcast::TriggerEvent event;
    std::string calls;
    Broadcast::TriggerHandler a([&](Engine::Collider&, Engine::Collider*) { calls += "a"; });
    Broadcast::TriggerHandler b([&](Engine::Collider&, Engine::Collider*) { calls += "b"; });
    event += a;
    event += b;
    event += a;
    // Spells the current list as letters by comparing handlers, without calling them. It
    // dereferences Handlers(), which is null once the list is empty, so it may be used only while
    // something is subscribed.
    auto order = [&] {
        std::string ids;
        for (const auto& handler : *event.Handlers()) {
            ids += handler == a ? "a" : handler == b ? "b" : "?";
        }
        return ids;
    };
    EXPECT_EQ(order(), "aba");
    // The list is a, b, a. Removing the first match would leave "ba", so the expected "ab" shows
    // that the search runs from the end.
    EXPECT_TRUE(event.Unsubscribe(a));
    EXPECT_EQ(order(), "ab"); // the latest a went
    // A handler made separately from the same function is not equal.
    Broadcast::TriggerHandler copyOfA = a;
    Broadcast::TriggerHandler other([&](Engine::Collider&, Engine::Collider*) { calls += "a"; });
    // Equality follows the handler's identity: a copy equals its source and can unsubscribe it,
    // while an identical lambda wrapped anew cannot.
    EXPECT_TRUE(copyOfA == a);
    EXPECT_FALSE(other == a);
    EXPECT_FALSE(event.Unsubscribe(other));
    EXPECT_TRUE(event.Unsubscribe(copyOfA));
    EXPECT_TRUE(event.Unsubscribe(b));
    EXPECT_TRUE(event.Empty());
    EXPECT_EQ(event.Handlers(), nullptr);
    // Removing a handler that is no longer subscribed returns false and leaves the event empty.
    EXPECT_FALSE(event.Unsubscribe(b));
    event += Broadcast::TriggerHandler(); // an empty handler is ignored
    EXPECT_TRUE(event.Empty());
}

TEST(CollisionEventHandlersBroadcast, AThrowingHandlerIsLoggedAndTheNextStillRuns) {
    Scene s;
    int second = 0;
    // The throwing handler is subscribed first, so the second one runs only if the exception is
    // caught per handler and not around the whole dispatch.
    s.broadcast->OnTriggerEnterHandler += Broadcast::TriggerHandler(
        [](Engine::Collider&, Engine::Collider*) { throw std::runtime_error("bad handler"); });
    s.broadcast->OnTriggerEnterHandler +=
        Broadcast::TriggerHandler([&](Engine::Collider&, Engine::Collider*) { ++second; });
    s.LaunchBall({-2.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
    s.t.StepFrames(60, kStep);
    EXPECT_EQ(second, 1);
    // The ball enters once, so the exception is logged once.
    EXPECT_EQ(s.t.CountLines(Engine::LogType::Exception, "bad handler"), 1);
}

// Four threads each add and remove their own handler 500 times on two events while the main thread
// dispatches one of them. A lost update would show up as a failed Unsubscribe, a wrong stay count
// or a leftover handler.
TEST(CollisionEventHandlersBroadcast, SubscribingFromAnotherThreadWhileContactsAreDispatched) {
    Scene s;
    std::atomic<int> stays{0};
    s.broadcast->OnTriggerStayHandler +=
        Broadcast::TriggerHandler([&](Engine::Collider&, Engine::Collider*) { ++stays; });
    // A ball resting inside the zone keeps the stay event busy on the main thread.
    s.LaunchBall({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
    std::atomic<bool> done{false};
    std::atomic<int> extraCalls{0};
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // A fresh handler each round has its own identity, so a thread can remove only
                // what it added itself.
                Broadcast::TriggerHandler extra([&](Engine::Collider&, Engine::Collider*) { ++extraCalls; });
                s.broadcast->OnTriggerStayHandler.Subscribe(extra);
                s.broadcast->OnTriggerEnterHandler.Subscribe(extra);
                EXPECT_TRUE(s.broadcast->OnTriggerStayHandler.Unsubscribe(extra));
                EXPECT_TRUE(s.broadcast->OnTriggerEnterHandler.Unsubscribe(extra));
            }
        });
    }
    // Joining happens on a separate thread because the main thread has to keep stepping frames
    // while the workers run.
    std::thread stopper([&] {
        for (auto& thread : threads) {
            thread.join();
        }
        done = true;
    });
    int frames = 0;
    // At least 20 frames run even if the workers finish early.
    while (!done || frames < 20) {
        s.t.Step(kStep);
        ++frames;
    }
    stopper.join();
    // The first frame reports the enter and each later one a stay, so 20 frames give 19 stays. The
    // count of extra calls depends on timing and is not checked.
    EXPECT_EQ(stays.load(), frames - 1);
    EXPECT_EQ(s.broadcast->OnTriggerStayHandler.Count(), 1u); // only the first handler is left
    EXPECT_TRUE(s.broadcast->OnTriggerEnterHandler.Empty());
}

} // namespace
