/*
 * Checks the scene object helpers against real objects built in a test runtime: tag lookup among
 * direct children, collecting components from a list of objects, and the upward search for a
 * component. The base fixture owns the runtime and creates named, tagged and optionally parented
 * objects in it. A derived fixture adds a ready-made parent chain for the upward search. Marker
 * ids tell which component a helper picked, and a second component type supplies non-matching
 * ones.
 */
#include "util/SceneObjectUtilities.h"

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Utilities::SceneObjectUtilities;

class Marker : public Engine::Component {
public:
    explicit Marker(int id)
        : id(id) {}
    int id;
};

// Gives an object a component that a search for Marker has to pass over.
class OtherComponent : public Engine::Component {};

class SceneObjectUtilitiesTest : public testing::Test {
protected:
    // Without a parent the object becomes a root. The tag is set on creation because the tag tests
    // depend on it; other tests pass "Untagged".
    Engine::SceneObject& Create(const char* name, const char* tag, Engine::SceneObject* parent = nullptr) {
        Engine::SceneObject& object = runtime.Create(name, parent);
        object.SetTag(tag);
        return object;
    }

    // GoogleTest builds a new fixture for each test, so objects from one test don't show up in
    // another.
    Testing::TestRuntime runtime;
};

// ---- Tags -----------------------------------------------------------------------------------

TEST_F(SceneObjectUtilitiesTest, FindChildByTagReturnsTheFirstDirectChildWithTheExactTag) {
    Engine::SceneObject& root = Create("Root", "Untagged");
    Create("Enemy", "Enemy", &root);
    Engine::SceneObject& firstPlayer = Create("First", "Player", &root);
    Create("Second", "Player", &root);
    Create("Prefix", "Play", &root);

    // The tag has to match in full: a different case, a prefix, a longer word and the empty string
    // all give null. "Second" carries the same tag as "First", so the expected pointer also fixes
    // which of the two wins.
    const struct {
        const char* tag;
        const Engine::SceneObject* expected;
    } cases[] = {
        {"Player", &firstPlayer}, {"player", nullptr}, {"Pla", nullptr}, {"Players", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(SceneObjectUtilities::FindChildByTag(root, c.tag), c.expected);
    }
}

TEST_F(SceneObjectUtilitiesTest, FindChildByTagIgnoresAMatchingGrandchildAndItself) {
    // The root carries the searched tag itself, so a search that included its starting object
    // would return it and fail the check.
    Engine::SceneObject& root = Create("Root", "Target");
    Engine::SceneObject& child = Create("Child", "Untagged", &root);
    Create("Grandchild", "Target", &child);
    EXPECT_EQ(SceneObjectUtilities::FindChildByTag(root, "Target"), nullptr);

    // A later direct child still wins over the earlier child's matching descendant.
    Engine::SceneObject& laterChild = Create("Later", "Target", &root);
    EXPECT_EQ(SceneObjectUtilities::FindChildByTag(root, "Target"), &laterChild);
}

TEST_F(SceneObjectUtilitiesTest, FindChildByTagOnAnObjectWithoutChildrenIsNull) {
    // The object has the very tag that is searched for, so null shows that it isn't considered
    // itself.
    const Engine::SceneObject& lone = Create("Lone", "Untagged");
    EXPECT_EQ(SceneObjectUtilities::FindChildByTag(lone, "Untagged"), nullptr);
}

TEST_F(SceneObjectUtilitiesTest, SetUntaggedResetsTheTag) {
    // Starts with another tag so that the reset is visible.
    Engine::SceneObject& object = Create("Object", "Enemy");
    SceneObjectUtilities::SetUntagged(object);
    EXPECT_EQ(object.Tag(), "Untagged");
}

// ---- Components -----------------------------------------------------------------------------

TEST_F(SceneObjectUtilitiesTest, FilterComponentsKeepsObjectOrderAndSkipsObjectsWithoutOne) {
    Engine::SceneObject& first = Create("First", "Untagged");
    first.AddComponent<Marker>(1);
    Engine::SceneObject& without = Create("Without", "Untagged");
    without.AddComponent<OtherComponent>();
    Engine::SceneObject& twice = Create("Twice", "Untagged");
    // Added before the markers, so the wanted component isn't the object's first component.
    twice.AddComponent<OtherComponent>();
    twice.AddComponent<Marker>(3);
    twice.AddComponent<Marker>(4);
    Engine::SceneObject& inactive = Create("Inactive", "Untagged");
    inactive.AddComponent<Marker>(5);
    // The marker with id 5 is still expected below, so inactive objects are not filtered out.
    inactive.SetActive(false);

    // The order differs from the order of creation, which shows that the result follows this list.
    // "Twice" contributes 3 and not 4, "Without" contributes nothing, then 1 and 5 follow.
    const std::vector<Engine::SceneObject*> objects = {&twice, &without, &first, &inactive};
    const std::vector<Marker*> markers = SceneObjectUtilities::FilterComponents<Marker>(objects);
    std::vector<int> ids;
    for (const Marker* marker : markers) {
        ids.push_back(marker->id);
    }
    // One component per object (its first), in the order of the given objects.
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 5}));

    EXPECT_TRUE(SceneObjectUtilities::FilterComponents<Marker>({}).empty());
}

TEST_F(SceneObjectUtilitiesTest, FilterComponentsRefusesANullObject) {
    Engine::SceneObject& first = Create("First", "Untagged");
    first.AddComponent<Marker>(1);
    // The null comes after an object that does match, so the call has to throw instead of
    // returning the marker already found.
    const std::vector<Engine::SceneObject*> objects = {&first, nullptr};
    EXPECT_THROW(SceneObjectUtilities::FilterComponents<Marker>(objects), std::invalid_argument);
}

// A chain Root (Marker 0) → Middle (none) → Leaf (Marker 2), and an unrelated root with none.
class TryGetComponentInParentTest : public SceneObjectUtilitiesTest {
protected:
    // Members are initialised before this body runs, so the objects already exist when the
    // components are added.
    TryGetComponentInParentTest() {
        root.AddComponent<Marker>(0);
        leaf.AddComponent<Marker>(2);
        // The middle object has a component of another type, so the search must look at the type
        // and carry on upward.
        middle.AddComponent<OtherComponent>();
    }

    // Declaration order matters: members are initialised from top to bottom, and each child takes
    // the address of a parent declared above it.
    Engine::SceneObject& root = Create("Root", "Untagged");
    Engine::SceneObject& middle = Create("Middle", "Untagged", &root);
    Engine::SceneObject& leaf = Create("Leaf", "Untagged", &middle);
    Engine::SceneObject& bare = Create("Bare", "Untagged");
    Engine::SceneObject& bareChild = Create("BareChild", "Untagged", &bare);
};

TEST_F(TryGetComponentInParentTest, SearchesUpwardFromSelfOrParentToTheRoot) {
    // This marker belongs to no chain under test, so finding it in the result afterwards would
    // mean that the helper left the variable untouched.
    Marker& stale = Create("Stale", "Untagged").AddComponent<Marker>(-1);
    const struct {
        const char* name;
        Engine::SceneObject* start;
        // When false, the search starts at the parent, even if the starting object has the
        // component.
        bool checkSelf;
        bool found;
        // Compared only when found is true; the 0 in the other rows has no meaning.
        int id;
    } cases[] = {
        {"leaf with self finds its own", &leaf, true, true, 2},
        {"leaf without self skips it and the empty middle", &leaf, false, true, 0},
        {"middle with self reaches the root", &middle, true, true, 0},
        {"middle without self", &middle, false, true, 0},
        {"root with self finds its own", &root, true, true, 0},
        {"root without self has no parent", &root, false, false, 0},
        {"chain without the component", &bareChild, true, false, 0},
        {"root without the component", &bare, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Marker* result = &stale; // a failed search must clear what was there
        EXPECT_EQ(SceneObjectUtilities::TryGetComponentInParent(*c.start, result, c.checkSelf), c.found);
        if (c.found) {
            // A fatal check because the next line dereferences the pointer. If it fails, the
            // remaining rows are not run.
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->id, c.id);
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
}

TEST_F(TryGetComponentInParentTest, SearchesInactiveParentsToo) {
    root.SetActive(false);
    Marker* result = nullptr;
    // The leaf's own marker is skipped and the middle has none, so the inactive root is the one
    // place left where it can be found.
    EXPECT_TRUE(SceneObjectUtilities::TryGetComponentInParent(leaf, result, false));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->id, 0);
}

} // namespace
