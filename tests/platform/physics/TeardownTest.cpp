// Changing the world from inside contact reports: every report handler may destroy, disable,
// deactivate or re-layer either side, and the world must stay sound (no report about a collider
// that is gone, no enter twice, no exit without its enter). Run under AddressSanitizer too.
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;
using Engine::Vector3;

enum class Hook { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
// Own and other are seen from A, which carries the Meddler; other is the collider named in the
// report. ActionName uses these values as indexes, so a new action goes at the same place in both
// lists, and into the Values list at the end to be run.
enum class Action {
    DestroyOther,
    DestroySelf,
    DisableOtherCollider,
    DisableOwnColliders,
    DeactivateOther,
    DestroyOtherRigidbody,
    DisableOwnRigidbody,
    ToggleOtherTrigger,
    IgnoreOtherLayer,
    DestroyEverything,
};

const char* HookName(Hook hook) {
    constexpr const char* names[] = {"TriggerEnter",   "TriggerStay",   "TriggerExit",
                                     "CollisionEnter", "CollisionStay", "CollisionExit"};
    return names[static_cast<int>(hook)];
}
const char* ActionName(Action action) {
    constexpr const char* names[] = {"DestroyOther",        "DestroySelf",        "DisableOtherCollider",
                                     "DisableOwnColliders", "DeactivateOther",    "DestroyOtherRigidbody",
                                     "DisableOwnRigidbody", "ToggleOtherTrigger", "IgnoreOtherLayer",
                                     "DestroyEverything"};
    return names[static_cast<int>(action)];
}

// The balance of enters and exits per (receiver, other collider, trigger or not): never below 0,
// and never above the number of the receiver's colliders that report to it (a body's object hears
// of the triggers on its children too).
struct Ledger {
    // Receivers are told apart by object name, so reporting objects need distinct names. The
    // collider is kept by instance id, which can still be compared once the collider itself is
    // gone.
    std::map<std::tuple<std::string, std::uint64_t, bool>, int> open;
    // A receiver missing here may hold one open enter per collider.
    std::map<std::string, int> reporting;
    std::vector<std::string> faults;

    // Adds an enter (+1) or exit (-1) to the pair's balance and records a fault when the result
    // leaves its range. A may reach 2 for Zone, through its sphere and its halo; a third enter
    // makes 3 and is a fault. A new pair starts at 0, so an exit without an enter gives -1.
    void Note(const std::string& self, const Engine::Collider& other, bool trigger, int change) {
        int& balance = open[{self, other.InstanceId(), trigger}];
        balance += change;
        const auto most = reporting.find(self);
        if (balance < 0 || balance > (most == reporting.end() ? 1 : most->second)) {
            faults.push_back(self + (change > 0 ? " entered " : " exited ") + other.SceneObject().Name() +
                             " with the balance at " + std::to_string(balance));
        }
        // Exits are let through: switching a collider off can be the very thing that ends the
        // contact.
        if (!other.IsActiveAndEnabled() && change > 0) {
            faults.push_back(self + " was told of an inactive collider on " + other.SceneObject().Name());
        }
    }
};

// Leaves stays out, as they do not change the balance. The ledger must be set before the first
// step, because the handlers use the pointer unchecked.
class Reporter : public Engine::Behaviour {
public:
    Ledger* ledger = nullptr;
    void OnTriggerEnter(Engine::Collider& other) override { ledger->Note(Name(), other, true, +1); }
    void OnTriggerExit(Engine::Collider& other) override { ledger->Note(Name(), other, true, -1); }
    void OnCollisionEnter(Engine::Collision& c) override { ledger->Note(Name(), *c.Collider(), false, +1); }
    void OnCollisionExit(Engine::Collision& c) override { ledger->Note(Name(), *c.Collider(), false, -1); }

private:
    std::string Name() const { return SceneObject().Name(); }
};

// Runs its action the first time its hook fires.
class Meddler : public Engine::Behaviour {
public:
    Hook hook = Hook::TriggerEnter;
    Action action = Action::DestroyOther;
    Engine::Ref<Engine::SceneObject> everything;
    bool done = false;

    void OnTriggerEnter(Engine::Collider& other) override { Fire(Hook::TriggerEnter, other); }
    void OnTriggerStay(Engine::Collider& other) override { Fire(Hook::TriggerStay, other); }
    void OnTriggerExit(Engine::Collider& other) override { Fire(Hook::TriggerExit, other); }
    void OnCollisionEnter(Engine::Collision& c) override { Fire(Hook::CollisionEnter, *c.Collider()); }
    void OnCollisionStay(Engine::Collision& c) override { Fire(Hook::CollisionStay, *c.Collider()); }
    void OnCollisionExit(Engine::Collision& c) override { Fire(Hook::CollisionExit, *c.Collider()); }

private:
    // Sets done before acting, so a report raised by the action itself cannot start it a second
    // time. After the action no member is touched, since the action may have destroyed the object
    // this component sits on.
    void Fire(Hook fired, Engine::Collider& other) {
        if (done || fired != hook) {
            return;
        }
        done = true;
        Engine::SceneObject& self = SceneObject();
        switch (action) {
        case Action::DestroyOther:
            Engine::Destroy(other.SceneObject());
            break;
        case Action::DestroySelf:
            Engine::Destroy(self);
            break;
        case Action::DisableOtherCollider:
            other.SetEnabled(false);
            break;
        case Action::DisableOwnColliders:
            for (Engine::Collider* own : self.GetComponentsInChildren<Engine::Collider>()) {
                own->SetEnabled(false);
            }
            break;
        case Action::DeactivateOther:
            other.SceneObject().SetActive(false);
            break;
        case Action::DestroyOtherRigidbody:
            // Floor and Zone have no rigidbody. When the first matching report is about one of
            // them, done is set and nothing is destroyed.
            if (Engine::Rigidbody* body = other.AttachedRigidbody()) {
                Engine::Destroy(*body);
            }
            break;
        case Action::DisableOwnRigidbody:
            if (auto* body = self.GetComponent<Engine::Rigidbody>()) {
                body->SetEnabled(false);
            }
            break;
        case Action::ToggleOtherTrigger:
            // The ledger counts triggers and collisions apart: if a contact entered as a collision
            // were closed by a trigger exit, the trigger balance would drop to -1.
            other.SetIsTrigger(!other.IsTrigger());
            break;
        case Action::IgnoreOtherLayer:
            Engine::PhysicsWorld::Of(Runtime()).IgnoreLayerCollision(7, 0);
            other.SetLayer(7);
            break;
        case Action::DestroyEverything:
            // This is Level, the ancestor of all the other objects, so A and this component go too
            // while A's report is still running.
            if (everything) {
                Engine::Destroy(*everything);
            }
            break;
        }
    }
};

using Case = std::tuple<Hook, Action>;

class ChangesInsideReports : public testing::TestWithParam<Case> {};

TEST_P(ChangesInsideReports, LeaveTheWorldSound) {
    const auto [hook, action] = GetParam();
    // Declared before the runtime and so destroyed after it; reporters still alive at the end of
    // the test keep a valid pointer.
    Ledger ledger;
    Testing::TestRuntime t;
    Engine::SceneObject& level = t.Create("Level");
    auto report = [&](Engine::SceneObject& object) { object.AddComponent<Reporter>().ledger = &ledger; };

    Engine::SceneObject& floor = t.Create("Floor", &level);
    floor.Transform().SetPosition({0.f, -0.5f, 0.f});
    floor.AddComponent<Engine::BoxCollider>().SetSize({20.f, 1.f, 20.f});
    report(floor);
    Engine::SceneObject& zone = t.Create("Zone", &level);
    auto& zoneBox = zone.AddComponent<Engine::BoxCollider>();
    // Spans y from -1 to 1, so A, starting at y = 1, overlaps it from the first step.
    zoneBox.SetSize({3.f, 2.f, 3.f});
    zoneBox.SetIsTrigger(true);
    report(zone);

    // A: a ball with a larger trigger on a child, falling onto the floor next to B.
    Engine::SceneObject& a = t.Create("A", &level);
    a.Transform().SetPosition({0.f, 1.f, 0.f});
    a.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
    a.AddComponent<Engine::Rigidbody>();
    report(a);
    Engine::SceneObject& halo = t.Create("Halo", &a);
    auto& haloSphere = halo.AddComponent<Engine::SphereCollider>();
    haloSphere.SetRadius(0.45f);
    haloSphere.SetIsTrigger(true);
    report(halo);
    ledger.reporting["A"] = 2; // its own sphere and the halo
    Engine::SceneObject& b = t.Create("B", &level);
    // B's lowest point is on the floor's top at y = 0. A falls 0.4 to the side, less than the two
    // radii together (0.5), so it meets B at about y = 0.55, before it can reach the floor.
    b.Transform().SetPosition({0.4f, 0.25f, 0.f});
    b.AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
    b.AddComponent<Engine::Rigidbody>();
    report(b);

    auto& meddler = a.AddComponent<Meddler>();
    meddler.hook = hook;
    meddler.action = action;
    meddler.everything = &level;
    // From here on the objects are reached through these references, which are tested before use,
    // because the action may have destroyed A or the whole level during a step.
    const Engine::Ref<Meddler> meddlerRef(meddler);
    const Engine::Ref<Engine::SceneObject> aRef(a);
    const Engine::Ref<Engine::SceneObject> levelRef(level);

    for (int i = 0; i < 60; ++i) {
        t.Step(kStep);
        // Leaves 19 steps for the exits to be reported and for an exit hook to act.
        if (i == 40) {
            // Lift A away so that the exits come too.
            if (aRef) {
                aRef->Transform().SetPosition({0.f, 8.f, 0.f});
            }
        }
    }
    for (const std::string& fault : ledger.faults) {
        ADD_FAILURE() << fault;
    }
    // A missing Meddler needs no check: what removes it in this test is its own action, which sets
    // done first.
    if (meddlerRef) {
        EXPECT_TRUE(meddlerRef->done) << "the scene gives every hook a report";
    }
    // Whatever is left can still be stepped and torn down.
    t.StepFrames(5, kStep);
    if (levelRef) {
        Engine::Destroy(*levelRef);
    }
    // Gives the world a step to take in the destruction before its counts are read.
    t.Step(kStep);
    EXPECT_EQ(World(t).BodyCount(), 0u);
    EXPECT_EQ(World(t).ColliderCount(), 0u);
    EXPECT_EQ(World(t).ContactCount() + World(t).TriggerContactCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryHookAndAction, ChangesInsideReports,
    testing::Combine(testing::Values(Hook::TriggerEnter, Hook::TriggerStay, Hook::TriggerExit,
                                     Hook::CollisionEnter, Hook::CollisionStay, Hook::CollisionExit),
                     testing::Values(Action::DestroyOther, Action::DestroySelf, Action::DisableOtherCollider,
                                     Action::DisableOwnColliders, Action::DeactivateOther,
                                     Action::DestroyOtherRigidbody, Action::DisableOwnRigidbody,
                                     Action::ToggleOtherTrigger, Action::IgnoreOtherLayer,
                                     Action::DestroyEverything)),
    [](const testing::TestParamInfo<Case>& param) {
        // Six hooks times ten actions give 60 tests with names such as TriggerEnter_DestroyOther;
        // googletest wants them unique and made of letters, digits and underscores.
        return std::string(HookName(std::get<0>(param.param))) + "_" + ActionName(std::get<1>(param.param));
    });

} // namespace
