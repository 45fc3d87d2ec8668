/*
 * Checks that a level passes set-up, frame, physics and quit calls on to the manual components
 * below it, in a fixed order. Recorder components write what they receive into one journal shared
 * with the fixture. SetUp builds the tree while it is inactive; the test then steps the runtime,
 * reads the journal through Calls and clears it between phases. A count covers what was logged
 * since the last clear, so the clear has to come before the step being measured.
 */
#include "game/Level.h"
#include "game/ManualComponent.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

// Writes each call it receives, with its name, into a shared journal.
class Recorder : public ManualComponent {
public:
    std::vector<std::string>* journal = nullptr;
    std::string name;

    void Initialize() override { Note("Initialize"); }
    void ManualAwake() override { Note("ManualAwake"); }
    void ManualStart() override { Note("ManualStart"); }
    void ManualUpdate() override { Note("ManualUpdate"); }
    void ManualFixedUpdate() override { Note("ManualFixedUpdate"); }
    void ManualLateUpdate() override { Note("ManualLateUpdate"); }
    void ManualOnApplicationQuit() override { Note("ManualOnApplicationQuit"); }

private:
    void Note(const char* call) { journal->push_back(name + "." + call); }
};

class LevelDrivesManualComponents : public testing::Test {
protected:
    // A level with three manual components: one on its root, one deeper, one on an inactive child.
    void SetUp() override {
        Engine::SceneObject& root = runtime.Create("Level");
        root.SetActive(false);
        level = &root.AddComponent<Level>();
        first = &Add(root, "first");
        second = &Add(root.CreateChild("Deep").CreateChild("Deeper"), "second");
        Engine::SceneObject& hidden = root.CreateChild("Hidden");
        hidden.SetActive(false);
        Add(hidden, "hidden");
        // Activating comes last because Note dereferences journal without a check: by now the
        // three recorders have their journal and name.
        root.SetActive(true);
    }

    Recorder& Add(Engine::SceneObject& object, std::string name) {
        auto& recorder = object.AddComponent<Recorder>();
        recorder.journal = &journal;
        recorder.name = std::move(name);
        return recorder;
    }

    std::vector<std::string> Calls(const std::string& call) const {
        std::vector<std::string> found;
        for (const std::string& entry : journal) {
            // The leading dot makes the whole call name match: "second.ManualUpdate" asked for
            // "ManualUpdate" yields "second". Recorder names must hold no dot, as the name is cut
            // at the first one.
            if (entry.ends_with("." + call)) {
                found.push_back(entry.substr(0, entry.find('.')));
            }
        }
        return found;
    }

    Testing::TestRuntime runtime;
    std::vector<std::string> journal;
    Level* level = nullptr;
    Recorder* first = nullptr;
    Recorder* second = nullptr;
};

TEST_F(LevelDrivesManualComponents, StartRunsTheSetUpOnceInOrderThenEachFrameStepsTheActiveOnes) {
    runtime.Step();
    // Three recorders times three set-up calls make nine entries; whatever the same step logs
    // after them stays out of the comparison.
    const std::vector<std::string> setUp(journal.begin(), journal.begin() + 9);
    EXPECT_EQ(setUp,
              (std::vector<std::string>{"first.Initialize", "first.ManualAwake", "first.ManualStart",
                                        "second.Initialize", "second.ManualAwake", "second.ManualStart",
                                        "hidden.Initialize", "hidden.ManualAwake", "hidden.ManualStart"}));
    journal.clear();
    // Three frames with two active recorders give six entries; the hidden one had its set-up but
    // gets no updates while inactive.
    runtime.StepFrames(3);
    EXPECT_EQ(Calls("ManualUpdate"),
              (std::vector<std::string>{"first", "second", "first", "second", "first", "second"}));
    EXPECT_EQ(Calls("ManualLateUpdate").size(), 6u);
    EXPECT_FALSE(Calls("ManualFixedUpdate").empty()) << "with the physics steps";
    EXPECT_TRUE(Calls("Initialize").empty()) << "the set-up runs once";

    // A disabled one rests; a destroyed one is let go.
    second->SetEnabled(false);
    journal.clear();
    runtime.Step();
    EXPECT_EQ(Calls("ManualUpdate"), (std::vector<std::string>{"first"}));
    Engine::Destroy(*first);
    runtime.Step();
    // Cleared after one further step, so nothing logged around the destruction is counted.
    journal.clear();
    runtime.Step();
    EXPECT_TRUE(Calls("ManualUpdate").empty());

    second->SetEnabled(true);
    runtime.Runtime().Quit();
    // Quitting reaches the hidden recorder although it is inactive, while the destroyed one gets
    // no call.
    EXPECT_EQ(Calls("ManualOnApplicationQuit"), (std::vector<std::string>{"second", "hidden"}));
}

} // namespace
