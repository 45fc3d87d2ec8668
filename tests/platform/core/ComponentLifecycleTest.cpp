/*
 * Steps a test runtime frame by frame and compares what components went through with exact
 * expectations. The lifecycle tests share one journal: the fixture hands it to every Recorder it
 * adds, hooks append lines to it, and draining it between steps limits a comparison to the hooks
 * that ran since the last drain. Time carries over from step to step, so whether FixedUpdate is
 * expected in a frame depends on the sum of the earlier steps. The lookup, instantiation and
 * timing tests build their own runtime and check results or counters instead.
 */
#include "platform/core/Component.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Journal = std::vector<std::string>;

// Records every hook it receives as "<name>.<Hook>".
class Recorder : public Engine::Behaviour {
public:
    Recorder(std::shared_ptr<Journal> journal, std::string name)
        : journal(std::move(journal))
        , name(std::move(name)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Note(const std::string& hook) { journal->push_back(name + "." + hook); }

    // Shared with the fixture, whose own pointer is declared after the runtime and therefore
    // destroyed before it. This copy keeps the vector alive for a hook that runs while the runtime
    // is torn down.
    std::shared_ptr<Journal> journal;
    std::string name;
};

// Defines only Update: the loop must register nothing else for it.
class UpdateOnly : public Engine::Component {
public:
    // Counts the frames in which the component was updated, so a test can compare it with the
    // number of steps.
    void Update() override { ++updates; }
    int updates = 0;
};

// Overrides nothing, which makes it a plain target for lookups and a component that must not add
// to the hook count.
class NoHooks : public Engine::Component {};

class LifecycleTest : public ::testing::Test {
public:
    Recorder& AddRecorder(Engine::SceneObject& object, const std::string& name) {
        // The arguments after the type reach the Recorder constructor. On an active object Awake
        // and OnEnable have already run when this returns; Start waits for a frame.
        return object.AddComponent<Recorder>(journal, name);
    }
    // The exchange leaves an empty vector behind, so two calls in a row give the lines once and
    // then nothing.
    Journal Take() { return std::exchange(*journal, {}); }

protected:
    Testing::TestRuntime runtime;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

TEST_F(LifecycleTest, HooksRunInOrderWithStartBeforeTheFirstUpdate) {
    auto& object = runtime.Create("a");
    AddRecorder(object, "a");
    // No frame has run yet: both hooks come from adding the component.
    EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable"}));

    // 0.02 s is exactly one fixed step.
    runtime.Step(0.02);
    EXPECT_EQ(Take(), (Journal{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    // The second frame has the same length, so the one missing line, Start, shows that it runs
    // once.
    runtime.Step(0.02);
    EXPECT_EQ(Take(), (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsAndUpdatesFromTheNextFrame) {
    class Spawner : public Engine::Component {
    public:
        explicit Spawner(LifecycleTest& test)
            : test(test) {}
        void Update() override {
            // Without the flag a further Recorder would be added in the second frame and its Awake
            // and OnEnable would disturb the expected list.
            if (!spawned) {
                spawned = true;
                test.AddRecorder(SceneObject(), "late");
            }
        }
        LifecycleTest& test;
        bool spawned = false;
    };
    auto& object = runtime.Create("spawner");
    object.AddComponent<Spawner>(*this);
    runtime.Step(0.01);
    // Adding from inside Update wakes the component at once, but neither Update nor LateUpdate of
    // the same frame reaches it.
    EXPECT_EQ(Take(), (Journal{"late.Awake", "late.OnEnable"}));
    runtime.Step(0.01);
    // FixedUpdate appears because the two steps of 0.01 s add up to one fixed step of 0.02 s in
    // this second frame.
    EXPECT_EQ(Take(), (Journal{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, UpdatesFollowCreationOrderAcrossObjects) {
    auto& first = runtime.Create("first");
    auto& second = runtime.Create("second");
    auto& child = runtime.Create("child", &first);
    // Recorders are added in the order s, c, f, while the objects were created as first, second,
    // child. The two orders differ so that the result shows which one counts.
    AddRecorder(second, "s");
    AddRecorder(child, "c");
    AddRecorder(first, "f");
    // The middle one is inactive when the others start, so it starts a frame later; it still
    // updates in creation order afterwards.
    child.SetActive(false);
    runtime.Step(0.01);
    child.SetActive(true);
    runtime.Step(0.01);
    // Throws away the lines of the two set-up frames, in which c started later than s and f.
    Take();
    runtime.Step(0.01);
    Journal updates;
    for (const auto& line : *journal) {
        // The dot matters: "c.FixedUpdate" and "c.LateUpdate" end with "Update" too, but not with
        // ".Update".
        if (line.ends_with(".Update")) {
            updates.push_back(line);
        }
    }
    // This is the order in which the components were added. Object creation order would give f, s,
    // c, and start order would give s, f, c.
    EXPECT_EQ(updates, (Journal{"s.Update", "c.Update", "f.Update"}));
}

TEST_F(LifecycleTest, OnlyTheHooksATypeDefinesAreRegistered) {
    auto& object = runtime.Create("a");
    auto& updating = object.AddComponent<UpdateOnly>();
    object.AddComponent<NoHooks>();
    runtime.StepFrames(3);
    // Two components exist, yet one hook is registered: NoHooks contributes none.
    EXPECT_EQ(runtime.Scene().UpdateHookCount(), 1u);
    EXPECT_EQ(updating.updates, 3);
}

TEST_F(LifecycleTest, DeactivationStopsUpdatesAndReactivationDoesNotRepeatAwakeOrStart) {
    auto& parent = runtime.Create("parent");
    auto& child = runtime.Create("child", &parent);
    AddRecorder(child, "c");
    runtime.Step(0.01);
    Take();

    // Switching off the parent leaves the child's own flag set but makes it inactive in the
    // hierarchy, and that is what stops its hooks.
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    runtime.Step(0.01);
    // The accumulated time reaches 0.02 s in this frame, so a fixed step is due, but the inactive
    // child doesn't receive it.
    EXPECT_EQ(Take(), (Journal{"c.OnDisable"}));

    parent.SetActive(true);
    runtime.Step(0.01);
    // No Awake or Start, since both ran in the first life of the component. FixedUpdate is absent
    // for a different reason: the previous frame used up the 0.02 s, and only 0.01 s has gathered
    // since.
    EXPECT_EQ(Take(), (Journal{"c.OnEnable", "c.Update", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivationAndDisabledBehaviourWaitsForEnable) {
    auto& object = runtime.Create("a");
    object.SetActive(false);
    auto& recorder = AddRecorder(object, "a");
    // Two separate switches are now off, the object's and the behaviour's. The test turns them on
    // one at a time to see which hooks each of them releases.
    recorder.SetEnabled(false);
    runtime.Step(0.01);
    EXPECT_TRUE(Take().empty());

    object.SetActive(true);
    runtime.Step(0.01);
    // Awake needs only an active object. OnEnable, Start and the frame hooks also need the
    // behaviour to be enabled.
    EXPECT_EQ(Take(), (Journal{"a.Awake"}));

    recorder.SetEnabled(true);
    runtime.Step(0.01);
    // Start was still owed from the time the behaviour was disabled, and it comes after OnEnable
    // and before the first Update.
    EXPECT_EQ(Take(), (Journal{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndRefsReadEmptyAfterwards) {
    class SelfDestruct : public Engine::Component {
    public:
        void Update() override {
            Engine::Destroy(SceneObject());
            // Looks itself up right after the destroy request, while its own Update is still
            // running.
            stillThere = SceneObject().GetComponent<SelfDestruct>() == this;
        }
        bool stillThere = false;
    };
    auto& object = runtime.Create("doomed");
    auto& child = runtime.Create("child", &object);
    auto& recorder = AddRecorder(child, "child");
    auto& destroyer = object.AddComponent<SelfDestruct>();
    // Refs can still be asked after their target is destroyed. The plain references above must not
    // be used once the step below has ended.
    Engine::Ref<Engine::SceneObject> objectRef(object);
    Engine::Ref<Recorder> childRecorder(recorder);
    Engine::Ref<SelfDestruct> destroyerRef(destroyer);

    runtime.Step(0.01);
    // Destroying the parent takes the child along, and OnDestroy is the last hook the child
    // receives.
    EXPECT_TRUE(Take().back() == "child.OnDestroy");
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(childRecorder);
    EXPECT_FALSE(destroyerRef);
    EXPECT_EQ(runtime.Scene().RootCount(), 0u);
    EXPECT_EQ(runtime.Scene().UpdateHookCount(), 0u);
}

TEST_F(LifecycleTest, DestroyedComponentRunsOnDisableAndOnDestroyAndLeavesItsObject) {
    auto& object = runtime.Create("a");
    auto& recorder = AddRecorder(object, "a");
    runtime.Step(0.01);
    Take();
    // Requested between frames, so the component lives through the whole next frame and goes at
    // its end.
    Engine::Destroy(recorder);
    EXPECT_NE(object.GetComponent<Recorder>(), nullptr) << "still there until the frame ends";
    runtime.Step(0.01);
    // It updated in this frame, then went.
    EXPECT_EQ(Take(), (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(object.ComponentCount(), 0u);
}

TEST_F(LifecycleTest, ExceptionFromAHookIsLoggedWithItsTraceAndTheFrameGoesOn) {
    class Thrower : public Engine::Component {
    public:
        void Update() override { throw std::runtime_error("update failed"); }
    };
    auto& object = runtime.Create("a");
    object.AddComponent<Thrower>();
    // Added after the thrower, so its Update comes later in the same frame. Its count would stay
    // at zero if an exception ended the update loop.
    auto& after = object.AddComponent<UpdateOnly>();
    runtime.StepFrames(2);
    EXPECT_EQ(after.updates, 2);
    // One line per frame: the throwing component stays registered and is called again in the
    // second frame.
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Exception, "update failed"), 2);
    ASSERT_FALSE(runtime.Lines().empty());
    EXPECT_NE(runtime.Lines().back().stackTrace.find("Thrower::Update"), std::string::npos)
        << runtime.Lines().back().stackTrace;
}

struct LookupCase {
    // Becomes the end of the generated test name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* name;
    bool includeInactive;
    bool expectFound;
};

class ComponentLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ComponentLookupTest, InChildrenSkipsInactiveObjectsUnlessAsked) {
    Testing::TestRuntime runtime;
    auto& root = runtime.Create("root");
    auto& middle = runtime.Create("middle", &root);
    auto& leaf = runtime.Create("leaf", &middle);
    auto& target = leaf.AddComponent<NoHooks>();
    // Only the object between root and leaf is switched off. The leaf's own flag stays on, so a
    // search that looked at that flag alone would wrongly find the target.
    middle.SetActive(false);
    NoHooks* found = root.GetComponentInChildren<NoHooks>(GetParam().includeInactive);
    // Comparing addresses covers both outcomes: a null result and a wrong component both count as
    // not found.
    EXPECT_EQ(found == &target, GetParam().expectFound);
    EXPECT_EQ(root.GetComponentsInChildren<NoHooks>(GetParam().includeInactive).size(),
              GetParam().expectFound ? 1u : 0u);
    // The search upwards begins at the leaf itself, and it must include inactive objects because
    // the leaf is inactive through its parent.
    EXPECT_EQ(leaf.GetComponentInParent<NoHooks>(true), &target);
}

INSTANTIATE_TEST_SUITE_P(Lookups, ComponentLookupTest,
                         ::testing::Values(LookupCase{"activeOnly", false, false},
                                           LookupCase{"includeInactive", true, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Instantiate, RunsTheRecipeBeforeAwakeThenParentsAndActivates) {
    class Configured : public Engine::Component {
    public:
        // Keeps the speed as it was when Awake ran: 5 if the recipe had finished by then, 1 if
        // Awake came first.
        void Awake() override { speedAtAwake = speed; }
        float speed = 1.f;
        float speedAtAwake = 0.f;
    };
    Testing::TestRuntime runtime;
    auto& parent = runtime.Create("parent");
    parent.Transform().SetPosition({10.f, 0.f, 0.f});
    const Engine::ObjectTemplate recipe("Enemy", [](Engine::SceneObject& root) {
        // The speed is set after AddComponent has returned. On an active object Awake would
        // already have run by now and seen 1.
        root.AddComponent<Configured>().speed = 5.f;
        root.CreateChild("Hand").AddComponent<NoHooks>();
        root.Transform().SetLocalPosition({1.f, 2.f, 3.f});
    });
    Engine::SceneObject& made = Engine::Instantiate(recipe, parent);
    EXPECT_EQ(made.Name(), "Enemy");
    EXPECT_EQ(made.Parent(), &parent);
    EXPECT_TRUE(made.ActiveInHierarchy());
    EXPECT_FLOAT_EQ(made.GetComponent<Configured>()->speedAtAwake, 5.f);
    EXPECT_NE(made.Find("Hand"), nullptr);
    // keepWorldPose false: the recipe's local pose stays under the new parent.
    EXPECT_FLOAT_EQ(made.Transform().Position().x, 11.f);
}

struct FixedStepCase {
    const char* name;
    double frameTime;
    float timeScale;
    int frames;
    // Total scaled time divided by 0.02 s, rounded down. Ten frames of 0.01 s give 0.1 s and 5
    // steps; one frame of 2 s is cut to a third of a second, which holds 16 whole steps.
    int expectedFixedSteps;
};

class FixedStepTest : public ::testing::TestWithParam<FixedStepCase> {};

TEST_P(FixedStepTest, FixedStepsFollowScaledTimeCappedAtTheMaximumFrameTime) {
    class Counter : public Engine::Component {
    public:
        void FixedUpdate() override {
            ++steps;
            // Inside a fixed step the frame delta reads as the length of the step, not of the
            // frame.
            stepTime = Runtime().Time().DeltaTime();
        }
        int steps = 0;
        float stepTime = 0.f;
    };
    Testing::TestRuntime runtime;
    runtime->Time().SetTimeScale(GetParam().timeScale);
    auto& counter = runtime.Create("a").AddComponent<Counter>();
    runtime.StepFrames(GetParam().frames, GetParam().frameTime);
    EXPECT_EQ(counter.steps, GetParam().expectedFixedSteps);
    // The paused case runs no step, so its stepTime is still the initial zero.
    if (counter.steps > 0) {
        EXPECT_FLOAT_EQ(counter.stepTime, 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, FixedStepTest,
                         ::testing::Values(FixedStepCase{"accumulatesShortFrames", 0.01, 1.f, 10, 5},
                                           FixedStepCase{"severalPerLongFrame", 0.05, 1.f, 2, 5},
                                           FixedStepCase{"cappedAtOneThirdSecond", 2.0, 1.f, 1, 16},
                                           FixedStepCase{"halfTimeScale", 0.02, 0.5f, 10, 5},
                                           FixedStepCase{"pausedByZeroScale", 0.02, 0.f, 10, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Time, DeltaIsCappedAndScaledWhileUnscaledIsTheHostsFrameTime) {
    Testing::TestRuntime runtime;
    runtime->Time().SetTimeScale(2.f);
    runtime.Step(1.0);
    EXPECT_FLOAT_EQ(runtime->Time().UnscaledDeltaTime(), 1.f);
    // The cap applies before the scale: 1 s is cut to 1/3 s and then doubled to 2/3 s. Scaling
    // first would give 1/3.
    EXPECT_FLOAT_EQ(runtime->Time().DeltaTime(), 2.f / 3.f);
    EXPECT_EQ(runtime->Time().FrameCount(), 1);
}

} // namespace
