// What the contact reports of one step say together: the order in which a step's exits and enters
// arrive, and which pairs are never reported at all.

#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;

/// Writes every trigger report of the objects it is on into one journal shared by all of them,
/// as "<self> <kind> <other>", and keeps the state a clinging player keeps: set on an enter,
/// cleared on an exit.
class SharedJournal : public Engine::Behaviour {
public:
    std::shared_ptr<std::vector<std::string>> journal;
    bool touching = false;

    void OnTriggerEnter(Engine::Collider& other) override {
        touching = true;
        Write("enter", other);
    }
    void OnTriggerExit(Engine::Collider& other) override {
        touching = false;
        Write("exit", other);
    }
    void OnTriggerStay(Engine::Collider& other) override { Write("stay", other); }

private:
    void Write(const char* kind, Engine::Collider& other) {
        journal->push_back(SceneObject().Name() + " " + kind + " " + other.SceneObject().Name());
    }
};

SharedJournal& AddJournal(Engine::SceneObject& object,
                          const std::shared_ptr<std::vector<std::string>>& journal) {
    SharedJournal& added = object.AddComponent<SharedJournal>();
    added.journal = journal;
    return added;
}

Engine::SceneObject& MakeTriggerBox(Testing::TestRuntime& t, const std::string& name, float centreX) {
    Engine::SceneObject& zone = t.Create(name);
    zone.Transform().SetPosition({centreX, 0.f, 0.f});
    auto& box = zone.AddComponent<Engine::BoxCollider>();
    box.SetSize({1.f, 1.f, 1.f});
    box.SetIsTrigger(true);
    return zone;
}

TEST(ContactOrder, AStepThatLeavesOneTriggerAndEntersTheNextReportsTheExitFirst) {
    Testing::TestRuntime t;
    auto journal = std::make_shared<std::vector<std::string>>();
    // Two parts side by side, 0.2 apart: A covers x in [-1.5, -0.5], B [-0.2, 0.8].
    AddJournal(MakeTriggerBox(t, "A", -1.f), journal);
    AddJournal(MakeTriggerBox(t, "B", 0.3f), journal);
    // A ball of radius 0.1 moving 0.3 a step: at x = -0.55 it touches only A, one step later at
    // x = -0.25 only B.
    Engine::SceneObject& ball = t.Create("Ball");
    ball.Transform().SetPosition({-2.05f, 0.f, 0.f});
    ball.AddComponent<Engine::SphereCollider>().SetRadius(0.1f);
    auto& body = ball.AddComponent<Engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({15.f, 0.f, 0.f});
    SharedJournal& player = AddJournal(ball, journal);

    bool crossed = false;
    for (int step = 0; step < 12 && !crossed; ++step) {
        journal->clear();
        t.Step(kStep);
        const auto has = [&](const char* line) {
            return std::find(journal->begin(), journal->end(), line) != journal->end();
        };
        crossed = has("Ball exit A") && has("Ball enter B");
    }
    ASSERT_TRUE(crossed) << "no step left A and entered B at once";
    // Every exit of the step comes before any enter of it, on both sides of each pair.
    const auto firstEnter = std::find_if(journal->begin(), journal->end(), [](const std::string& line) {
        return line.find(" enter ") != std::string::npos;
    });
    const auto lastExit = std::find_if(journal->rbegin(), journal->rend(), [](const std::string& line) {
        return line.find(" exit ") != std::string::npos;
    });
    EXPECT_LT(journal->rend() - lastExit - 1, firstEnter - journal->begin())
        << ::testing::PrintToString(*journal);
    EXPECT_TRUE(player.touching) << "the player ends the step on the part it crossed to";
}

TEST(ContactOrder, ATriggerIsNeverReportedAgainstItsOwnBody) {
    Testing::TestRuntime t;
    auto journal = std::make_shared<std::vector<std::string>>();
    // A body whose solid sphere lies inside its own sensors: one on the body's object, one on a child.
    Engine::SceneObject& body = t.Create("Body");
    auto& rigidbody = body.AddComponent<Engine::Rigidbody>();
    rigidbody.SetUseGravity(false);
    Engine::SceneObject& solid = t.Create("Solid", &body);
    solid.AddComponent<Engine::SphereCollider>().SetRadius(0.5f);
    Engine::SceneObject& sensor = t.Create("Sensor", &body);
    auto& sensorBox = sensor.AddComponent<Engine::BoxCollider>();
    sensorBox.SetSize({2.f, 2.f, 2.f});
    sensorBox.SetIsTrigger(true);
    auto& ownSphere = body.AddComponent<Engine::SphereCollider>();
    ownSphere.SetRadius(0.8f);
    ownSphere.SetIsTrigger(true);
    for (Engine::SceneObject* object : {&body, &solid, &sensor}) {
        AddJournal(*object, journal);
    }
    // Another body that passes through: its reports show that the sensors work.
    Engine::SceneObject& visitor = MakeBall(t, "Visitor", {-3.f, 0.f, 0.f});
    auto& visitorBody = *visitor.GetComponent<Engine::Rigidbody>();
    visitorBody.SetUseGravity(false);
    visitorBody.SetVelocity({5.f, 0.f, 0.f});
    t.StepFrames(40, kStep);

    for (const std::string& line : *journal) {
        for (const char* own : {" Body", " Solid", " Sensor"}) {
            EXPECT_FALSE(line.ends_with(own)) << line << ": a part of the body reported against its own body";
        }
    }
    EXPECT_NE(std::find(journal->begin(), journal->end(), "Sensor enter Visitor"), journal->end())
        << ::testing::PrintToString(*journal);
}

} // namespace
