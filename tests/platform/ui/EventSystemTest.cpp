/*
 * Checks how the hits of several raycasters are merged into one ranked list, and which event
 * system counts as the current one. The fake raycaster is loaded with hits that name child
 * objects, so the ranking is tested without a canvas or any geometry. A ranking case puts two of
 * them into a fresh runtime, lets RaycastAll gather and sort their results, and compares the names
 * of the objects hit, best first.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Runtime.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/EventSystemRunner.h"
#include "platform/ui/PointerEventData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

/// Reports the results it is given, on its own object.
class FakeRaycaster : public Engine::BaseRaycaster {
public:
    struct Hit {
        std::string object;
        int depth = 0;
        float distance = 0.f;
        int sortingOrder = 0;
    };
    std::vector<Hit> hits;
    int sortOrderPriority = INT_MIN;

    void Raycast(Engine::PointerEventData&, std::vector<Engine::RaycastResult>& results) override {
        for (const Hit& hit : hits) {
            Engine::RaycastResult result;
            // The hit names a child of this raycaster's own object, so the children have to be
            // created before a raycast runs.
            result.gameObject = SceneObject().Find(hit.object);
            result.module = this;
            result.depth = hit.depth;
            result.distance = hit.distance;
            result.sortingOrder = hit.sortingOrder;
            // The index is the number of results already in the list, which records the report
            // order used as the last tie-break.
            result.index = static_cast<float>(results.size());
            results.push_back(result);
        }
    }
    int SortOrderPriority() const override { return sortOrderPriority; }
};

struct RankCase {
    std::string name;
    int firstPriority;
    std::vector<FakeRaycaster::Hit> firstHits;
    int secondPriority;
    std::vector<FakeRaycaster::Hit> secondHits;
    std::vector<std::string> expected;
};

TEST(EventSystem, RanksResultsBySortOrderThenDepthThenDistanceThenReportOrder) {
    // Each case differs in the key under test. In "result sorting order before depth", b has depth
    // 1 against 9 for a, yet leads because its sorting order is 3 against 0.
    const std::vector<RankCase> cases = {
        {"the raycaster of higher sort order first", 0, {{"a"}}, 10, {{"b"}}, {"b", "a"}},
        {"a canvas ranks above a raycaster without priority", INT_MIN, {{"a"}}, 0, {{"b"}}, {"b", "a"}},
        {"higher depth first within one raycaster", 0, {{"a", 1}, {"b", 5}}, 0, {}, {"b", "a"}},
        {"nearer first", 0, {{"a", 0, 5.f}, {"b", 0, 1.f}}, 0, {}, {"b", "a"}},
        {"result sorting order before depth", 0, {{"a", 9, 0.f, 0}, {"b", 1, 0.f, 3}}, 0, {}, {"b", "a"}},
        {"otherwise in report order", 0, {{"a"}, {"b"}}, 0, {{"c"}}, {"a", "b", "c"}},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A runtime per case keeps the raycasters of earlier cases out of the ranking.
        Testing::TestRuntime runtime;
        auto& system = runtime.Create("EventSystem").AddComponent<Engine::EventSystem>();
        Engine::SceneObject& firstObject = runtime.Create("first");
        Engine::SceneObject& secondObject = runtime.Create("second");
        // Both objects get all three children, so a case may let either raycaster report any of
        // the names.
        for (const char* name : {"a", "b", "c"}) {
            firstObject.CreateChild(name);
            secondObject.CreateChild(name);
        }
        auto& first = firstObject.AddComponent<FakeRaycaster>();
        first.sortOrderPriority = c.firstPriority;
        first.hits = c.firstHits;
        auto& second = secondObject.AddComponent<FakeRaycaster>();
        second.sortOrderPriority = c.secondPriority;
        second.hits = c.secondHits;

        Engine::PointerEventData data(&system);
        std::vector<Engine::RaycastResult> results;
        system.RaycastAll(data, results);
        std::vector<std::string> names;
        for (const auto& result : results) {
            names.push_back(result.GameObject()->Name());
        }
        EXPECT_EQ(names, c.expected);
    }
}

TEST(EventSystem, TheFirstRunningEventSystemIsCurrentAndADisabledRaycasterIsNotAsked) {
    Testing::TestRuntime runtime;
    auto& first = runtime.Create("one").AddComponent<Engine::EventSystem>();
    auto& second = runtime.Create("two").AddComponent<Engine::EventSystem>();
    EXPECT_EQ(Engine::EventSystem::Current(runtime.Runtime()), &first);
    // No frame is stepped before the next check: disabling the first system must hand over to the
    // second at once.
    first.SetEnabled(false);
    EXPECT_EQ(Engine::EventSystem::Current(runtime.Runtime()), &second);

    Engine::SceneObject& object = runtime.Create("raycaster");
    object.CreateChild("a");
    auto& raycaster = object.AddComponent<FakeRaycaster>();
    raycaster.hits = {{"a"}};
    Engine::PointerEventData data(&second);
    std::vector<Engine::RaycastResult> results;
    second.RaycastAll(data, results);
    EXPECT_EQ(results.size(), 1u);
    raycaster.SetEnabled(false);
    // The vector still holds the hit from the previous call, so an empty list also shows that
    // RaycastAll clears what it is given.
    second.RaycastAll(data, results);
    EXPECT_TRUE(results.empty());
    // The disabled raycaster has left the runner's list too, rather than being passed over in each
    // raycast.
    EXPECT_TRUE(Engine::EventSystemRunner::Of(runtime.Runtime()).Raycasters().empty());
}

} // namespace
