/*
 * Runs coroutine routines on a test runtime stepped by hand, and checks when they resume, what
 * ends them and what happens to their frames. A routine runs its first part inside StartRoutine,
 * and later parts run inside Step, so each test starts a routine, steps a known number of frames
 * and compares counters, flags or the journal. Routines reach the test's locals through references
 * and pointers, which lets the test see progress and frame destruction from outside. The later
 * tests await routines that belong to a second object, where the lifetime of that object matters
 * as well as that of the starter.
 */
#include "platform/core/Routine.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

// A component whose routines write to a journal with the frame number, so a test can see in which
// frame and phase each step ran.
class Host : public Engine::Component {
public:
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }

    // The frame number is read when the line is written, so a step that slips into the next frame
    // changes the text and fails the comparison.
    void Note(const std::string& what) {
        journal.push_back(std::to_string(Runtime().Time().FrameCount()) + ":" + what);
    }

    Engine::Routine Waits() {
        Note("first step");
        co_await Engine::NextFrame{};
        Note("after next frame");
        co_await Engine::WaitForEndOfFrame{};
        Note("end of frame");
    }

    Engine::Routine Inner() {
        Note("inner start");
        co_await Engine::NextFrame{};
        Note("inner end");
    }

    Engine::Routine Outer() {
        Note("outer start");
        co_await Inner();
        Note("outer resumed");
    }

    // Both waits end at the same assignment, which records unscaled time, so scaled and realtime
    // cases can be compared on one clock.
    Engine::Routine Seconds(double seconds, bool realtime) {
        if (realtime) {
            co_await Engine::WaitForSecondsRealtime{seconds};
        } else {
            co_await Engine::WaitForSeconds{seconds};
        }
        doneAt = Runtime().Time().UnscaledTime();
    }

    std::vector<std::string> journal;
    // Stays negative if the routine does not finish, which no expected time in the table can
    // match.
    double doneAt = -1.0;
};

// Sets a flag when the routine frame that holds it is destroyed.
struct Sentinel {
    // Points at a bool in the test, because the flag has to outlive the routine frame that the
    // sentinel sits in.
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};

class RoutineTest : public ::testing::Test {
protected:
    // Declared first because the initialisers of the two references below call into it. GoogleTest
    // builds a new fixture for each test, so frame counts and journals start again.
    Testing::TestRuntime runtime;
    Engine::SceneObject& object = runtime.Create("host");
    Host& host = object.AddComponent<Host>();
};

// The opening Step moves the count from frame 0 to 1, and its journal lines are cleared. The first
// step is then logged at once as frame 1, and the next Step still reports frame 1 while it runs
// Update, the NextFrame resume, LateUpdate and the end-of-frame resume in that order.
TEST_F(RoutineTest, FirstStepRunsWhenStartedAndLaterStepsFollowTheFramePhases) {
    runtime.Step();
    host.journal.clear();
    host.StartRoutine(host.Waits());
    EXPECT_EQ(host.journal, (std::vector<std::string>{"1:first step"}));
    runtime.Step();
    EXPECT_EQ(host.journal, (std::vector<std::string>{"1:first step", "1:Update", "1:after next frame",
                                                      "1:LateUpdate", "1:end of frame"}));
}

// The inner routine starts inside StartRoutine without waiting for a frame. When it ends, the
// outer one goes on before LateUpdate of the same frame, so nesting adds no frame of delay.
TEST_F(RoutineTest, NestedRoutineResumesItsCallerInTheFrameItEnds) {
    runtime.Step();
    host.journal.clear();
    host.StartRoutine(host.Outer());
    runtime.Step();
    EXPECT_EQ(host.journal, (std::vector<std::string>{"1:outer start", "1:inner start", "1:Update",
                                                      "1:inner end", "1:outer resumed", "1:LateUpdate"}));
}

struct SecondsCase {
    const char* name;
    float timeScale;
    bool realtime;
    double waitSeconds;
    // Measured in unscaled seconds from the start of the runtime: at half scale, one scaled second
    // takes 2.0 of them.
    double expectedRealSeconds;
};

class RoutineSecondsTest : public RoutineTest, public ::testing::WithParamInterface<SecondsCase> {};

// Forty frames of 0.125 s cover 5 s, more than the longest case. The step is a power of two, so
// the sums are exact: one second is reached in frame 8 at full scale and in frame 16 at half
// scale. A wait of zero still ends one frame later, at 0.125.
TEST_P(RoutineSecondsTest, WaitEndsInTheFirstFrameThatReachesTheTime) {
    runtime->Time().SetTimeScale(GetParam().timeScale);
    host.StartRoutine(host.Seconds(GetParam().waitSeconds, GetParam().realtime));
    runtime.StepFrames(40, 0.125);
    EXPECT_NEAR(host.doneAt, GetParam().expectedRealSeconds, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Times, RoutineSecondsTest,
                         ::testing::Values(SecondsCase{"scaled", 1.f, false, 1.0, 1.0},
                                           SecondsCase{"halfScale", 0.5f, false, 1.0, 2.0},
                                           SecondsCase{"realtimeIgnoresScale", 0.5f, true, 1.0, 1.0},
                                           SecondsCase{"zeroWaitsOneFrame", 1.f, false, 0.0, 0.125}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RoutineTest, WaitUntilResumesInTheFirstFrameTheConditionHolds) {
    int counter = 0;
    bool done = false;
    // A lambda's captures live in the closure and not in the coroutine frame, so the closure is
    // kept in a named variable for as long as the routine may resume. The other capturing lambdas
    // here follow the same rule.
    auto routine = [&]() -> Engine::Routine {
        co_await Engine::WaitUntil{[&] { return counter >= 3; }};
        done = true;
    };
    host.StartRoutine(routine());
    // The counter rises before each Step, so the steps see 1, 2 and 3. The check at the top of the
    // third pass proves that 2 was not enough.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(done);
        ++counter;
        runtime.Step();
    }
    EXPECT_TRUE(done);
}

// One step at the start and one in each of two frames give 3. Deactivating must destroy the frame
// before SetActive returns, and activating the object again must not bring the routine back, so
// the count stays at 3.
TEST_F(RoutineTest, StopsWhenItsObjectIsDeactivatedAndFreesItsFrame) {
    bool destroyed = false;
    int steps = 0;
    auto routine = [&]() -> Engine::Routine {
        Sentinel sentinel{&destroyed};
        for (;;) {
            ++steps;
            co_await Engine::NextFrame{};
        }
    };
    host.StartRoutine(routine());
    runtime.StepFrames(2);
    EXPECT_EQ(steps, 3);
    object.SetActive(false);
    EXPECT_TRUE(destroyed);
    object.SetActive(true);
    runtime.StepFrames(2);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(runtime->Routines().Count(), 0);
}

TEST_F(RoutineTest, StopsWhenItsObjectIsDestroyed) {
    bool destroyed = false;
    int steps = 0;
    auto routine = [&]() -> Engine::Routine {
        Sentinel sentinel{&destroyed};
        for (;;) {
            ++steps;
            co_await Engine::WaitForSeconds{0.05};
        }
    };
    host.StartRoutine(routine());
    runtime.StepFrames(3, 0.05);
    // The sentinel is checked after one more Step, so this test does not require the routine to be
    // gone as soon as Destroy returns.
    Engine::Destroy(object);
    runtime.Step(0.05);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(runtime->Routines().Count(), 0);
}

// Destroying a coroutine frame while its body is executing is undefined behaviour, so the stop has
// to wait for the next suspension. The sentinel then shows that the frame was freed, and the
// failure line after the last wait shows whether it was resumed.
TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnObjectEndsSafely) {
    bool destroyed = false;
    bool ranPastDeactivation = false;
    auto routine = [&]() -> Engine::Routine {
        Sentinel sentinel{&destroyed};
        co_await Engine::NextFrame{};
        object.SetActive(false);
        ranPastDeactivation = true; // still inside its step: it ends when it suspends
        co_await Engine::NextFrame{};
        ADD_FAILURE() << "resumed after its object was deactivated";
    };
    host.StartRoutine(routine());
    runtime.StepFrames(3);
    EXPECT_TRUE(ranPastDeactivation);
    EXPECT_TRUE(destroyed);
}

// Kept out of line so that it has a stack frame of its own, whose name the trace can contain.
[[gnu::noinline]] void ThrowFromDeepInside() {
    throw std::logic_error("routine failed");
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineAndIsLoggedWithTheThrowSiteTrace) {
    bool destroyed = false;
    auto routine = [&]() -> Engine::Routine {
        Sentinel sentinel{&destroyed};
        co_await Engine::NextFrame{};
        ThrowFromDeepInside();
    };
    host.StartRoutine(routine());
    runtime.StepFrames(2);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(runtime->Routines().Count(), 0);
    // An assertion that ends the test on failure, since back() below needs at least one line.
    ASSERT_EQ(runtime.CountLines(Engine::LogType::Exception, "routine failed"), 1);
    const auto& line = runtime.Lines().back();
    EXPECT_NE(line.text.find("std::logic_error"), std::string::npos) << line.text;
    EXPECT_NE(line.stackTrace.find("ThrowFromDeepInside"), std::string::npos) << line.stackTrace;
}

// The exception leaves the inner routine in a later frame, long after the outer one suspended, and
// must come out of the co_await inside the try block. Once caught it counts as handled, so nothing
// is logged.
TEST_F(RoutineTest, ExceptionOfANestedRoutineCanBeCaughtByItsCaller) {
    std::string caught;
    auto inner = []() -> Engine::Routine {
        co_await Engine::NextFrame{};
        throw std::runtime_error("inner failed");
    };
    auto outer = [&]() -> Engine::Routine {
        try {
            co_await inner();
        } catch (const std::exception& e) {
            caught = e.what();
        }
    };
    host.StartRoutine(outer());
    runtime.StepFrames(2);
    EXPECT_EQ(caught, "inner failed");
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Exception), 0);
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutine) {
    int a = 0;
    int b = 0;
    auto count = [](int& counter) -> Engine::Routine {
        for (;;) {
            ++counter;
            co_await Engine::NextFrame{};
        }
    };
    // Both counters reach 1 here and 2 after the Step. Stopping the first leaves a at 2, while two
    // more frames take b to 4.
    const Engine::RoutineHandle first = host.StartRoutine(count(a));
    host.StartRoutine(count(b));
    runtime.Step();
    host.StopRoutine(first);
    runtime.StepFrames(2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
    EXPECT_FALSE(runtime->Routines().IsRunning(first));
}

// A component on another object whose member routine a Host routine awaits.
class Awaited : public Engine::Component {
public:
    // As a member coroutine it keeps the this pointer in its frame, and each resume reads the flag
    // through it. It must therefore not be resumed once the component is gone.
    Engine::Routine WaitsForFlag() {
        while (!flag) {
            co_await Engine::NextFrame{};
        }
        ++finished;
    }
    Engine::Routine WaitsForFlagUntil() {
        co_await Engine::WaitUntil{[this] { return flag; }};
        ++finished;
    }
    Engine::Routine WaitsForSecondsThenNested() {
        co_await Engine::WaitForSeconds{0.5};
        co_await WaitsForFlag();
    }
    bool flag = false;
    int finished = 0;
};

struct AwaitedCase {
    const char* name;
    Engine::Routine (Awaited::*routine)();
    // Frames to run before the object is destroyed, chosen so that the routine is by then
    // suspended in the wait under test.
    int destroyAfterFrames;
};

class RoutineAwaitingDestroyedObjectTest : public RoutineTest,
                                           public ::testing::WithParamInterface<AwaitedCase> {};

TEST_P(RoutineAwaitingDestroyedObjectTest, AwaitedRoutineEndsAndItsCallerResumesWhenItsObjectIsDestroyed) {
    Engine::SceneObject& other = runtime.Create("other");
    Awaited& awaited = other.AddComponent<Awaited>();
    bool resumed = false;
    bool destroyed = false;
    // Taking the routine as a parameter moves it into the caller's own frame, so it stays alive
    // until the co_await takes it over.
    auto caller = [&](Engine::Routine inner) -> Engine::Routine {
        Sentinel sentinel{&destroyed};
        co_await std::move(inner);
        resumed = true;
        co_await Engine::NextFrame{};
    };
    host.StartRoutine(caller((awaited.*GetParam().routine)()));
    runtime.StepFrames(GetParam().destroyAfterFrames);
    Engine::Destroy(other);
    runtime.StepFrames(3); // the awaited frame would read the freed component here
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(runtime->Routines().Count(), 0);
}

// The last case must outlast its 0.5 s wait to be suspended in the nested routine, which 40 frames
// do if a default step lasts at least 0.0125 s.
INSTANTIATE_TEST_SUITE_P(Waits, RoutineAwaitingDestroyedObjectTest,
                         ::testing::Values(AwaitedCase{"nextFrame", &Awaited::WaitsForFlag, 2},
                                           AwaitedCase{"waitUntil", &Awaited::WaitsForFlagUntil, 2},
                                           AwaitedCase{"innerNested", &Awaited::WaitsForSecondsThenNested,
                                                       40}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Here the routine has no caller to resume: the host runs a routine whose this pointer belongs to
// the other object. The host stays alive, so the routine must end because of the object it works
// on.
TEST_F(RoutineTest, OutermostRoutineOfADestroyedObjectEndsEvenWhenStartedOnAnother) {
    Engine::SceneObject& other = runtime.Create("other");
    Awaited& awaited = other.AddComponent<Awaited>();
    host.StartRoutine(awaited.WaitsForFlag());
    runtime.Step();
    Engine::Destroy(other);
    runtime.StepFrames(2);
    EXPECT_EQ(runtime->Routines().Count(), 0);
}

TEST_F(RoutineTest, AwaitedRoutineOfALiveObjectStillFinishesNormally) {
    Engine::SceneObject& other = runtime.Create("other");
    Awaited& awaited = other.AddComponent<Awaited>();
    bool resumed = false;
    auto caller = [&]() -> Engine::Routine {
        co_await awaited.WaitsForFlag();
        resumed = true;
    };
    host.StartRoutine(caller());
    runtime.StepFrames(3);
    EXPECT_FALSE(resumed);
    awaited.flag = true;
    // One Step is enough for the loop to see the flag, the awaited routine to finish and the
    // caller to resume.
    runtime.Step();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(awaited.finished, 1);
}

TEST_F(RoutineTest, NamedWaitUntilMayHoldARefAndReleasesItOnce) {
    Engine::SceneObject& other = runtime.Create("other");
    Awaited& awaited = other.AddComponent<Awaited>();
    bool done = false;
    auto routine = [&]() -> Engine::Routine {
        // Awaited as a named object, the condition and the reference it holds stay in the
        // routine's frame across the wait. The flag is not set here, so what ends the wait is the
        // reference turning empty after Destroy.
        Engine::WaitUntil flagged{
            [target = Engine::Ref<Awaited>(awaited)] { return !target || target->flag; }};
        co_await flagged;
        done = true;
    };
    host.StartRoutine(routine());
    runtime.StepFrames(2);
    EXPECT_FALSE(done);
    Engine::Destroy(other);
    runtime.StepFrames(2);
    EXPECT_TRUE(done);
}

// Finishes without ever suspending.
Engine::Routine Instant(int& counter) {
    ++counter;
    // Without this statement the function would not be a coroutine.
    co_return;
}

// Counts once per level including level 0, so a depth of 2 adds 3.
Engine::Routine NestedInstant(int depth, int& counter) {
    if (depth > 0) {
        co_await NestedInstant(depth - 1, counter);
    }
    ++counter;
}

// Everything finishes inside StartRoutine, with no Step. The loop covers 20,000 awaits in a row
// and the second part covers 20,000 routines inside each other, so a resume that nested native
// calls could overflow the stack in either. The nested count is one higher because of level 0.
TEST_F(RoutineTest, LongChainsOfRoutinesThatFinishAtOnceRunWithoutGrowingTheStack) {
    constexpr int kCount = 20000;
    int sequential = 0;
    int nested = 0;
    auto routine = [&]() -> Engine::Routine {
        for (int i = 0; i < kCount; ++i) {
            co_await Instant(sequential);
        }
        co_await NestedInstant(kCount, nested);
    };
    host.StartRoutine(routine());
    EXPECT_EQ(sequential, kCount);
    EXPECT_EQ(nested, kCount + 1);
    EXPECT_EQ(runtime->Routines().Count(), 0);
}

} // namespace
