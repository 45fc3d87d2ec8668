/*
 * Pins down the behaviour of the list helpers by running them on short literal lists and comparing
 * results, visit counts and callback arguments. Where equal values could hide which index was
 * picked, lists are built through Items, so the id in the result gives the index away. Predicates
 * and FindWith run from tables, with SCOPED_TRACE naming the failing row. The random tests seed
 * their own generator, so a run repeats exactly. Tests share just constant tables and helpers, so
 * they can run in any order.
 */
#include "util/ListUtilities.h"

#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Utilities::ListUtilities;

// A value with an identity, so that equal values at different indices can be told apart.
struct Item {
    int value = 0;
    // Items numbers from 0, so an id of -1 can't come from a list it built. It marks a
    // default-constructed Item, which is how the search tests recognise "nothing found".
    int id = -1;
};

// Orders by value alone and ignores id, so two items with value 2 tie. The Min test relies on such
// ties to see which index is kept.
bool operator<(const Item& a, const Item& b) {
    return a.value < b.value;
}

// Gives each value its own index as id: Items({1, 7, 7, 3}) holds ids 0 to 3, and the two sevens
// differ by ids 1 and 2.
std::vector<Item> Items(const std::vector<int>& values) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The cast is needed because brace initialisation rejects an implicit narrowing from
        // size_t to int.
        items.push_back({values[i], static_cast<int>(i)});
    }
    return items;
}

// ---- Queue and ends -------------------------------------------------------------------------

TEST(ListUtilities, TryShiftQueueRemovesAndReturnsTheFirstElement) {
    std::vector<std::string> queue = {"a", "b", "c"};
    // The queue is changed in place, so this call has to come before the check of what is left.
    EXPECT_EQ(ListUtilities::TryShiftQueue(queue), "a");
    EXPECT_EQ(queue, (std::vector<std::string>{"b", "c"}));
}

TEST(ListUtilities, TryShiftQueueOnEmptyListReturnsTheDefaultAndLeavesItEmpty) {
    std::vector<int> numbers;
    // An empty list yields a value-initialised element instead of an error. For int that is 0,
    // which a caller can't tell from a stored 0 without checking the length first.
    EXPECT_EQ(ListUtilities::TryShiftQueue(numbers), 0);
    EXPECT_TRUE(numbers.empty());

    std::vector<const Item*> pointers;
    EXPECT_EQ(ListUtilities::TryShiftQueue(pointers), nullptr);
    EXPECT_TRUE(pointers.empty());
}

TEST(ListUtilities, FirstAndLastReadTheEndsOrTheDefault) {
    // The list is const, so First and Last have to read the ends without removing anything, unlike
    // TryShiftQueue.
    const std::vector<int> numbers = {4, 5, 6};
    EXPECT_EQ(ListUtilities::First(numbers), 4);
    EXPECT_EQ(ListUtilities::Last(numbers), 6);

    const std::vector<int> noNumbers;
    EXPECT_EQ(ListUtilities::First(noNumbers), 0);
    EXPECT_EQ(ListUtilities::Last(noNumbers), 0);

    const std::vector<std::shared_ptr<int>> noPointers;
    EXPECT_EQ(ListUtilities::First(noPointers), nullptr);
    EXPECT_EQ(ListUtilities::Last(noPointers), nullptr);
}

// ---- Predicates -----------------------------------------------------------------------------

struct PredicateCase {
    const char* name;
    std::vector<int> list;
    bool some;      // Some(list, > 2)
    int someVisits; // elements Some looks at
    bool all;       // All(list, > 2)
    // Elements looked at by All, and by Every, which is held to the same two columns. Both stop at
    // the first failure: in {5, 1, 1} the 5 passes and the next 1 fails, giving 2 visits.
    int allVisits;
};

// An empty list gives false for Some and true for All, with no visit at all. The rows with the
// passing value first or last separate the two stopping rules: {1, 1, 5} costs Some three visits,
// but All gives up after one.
const PredicateCase kPredicateCases[] = {
    {"empty", {}, false, 0, true, 0},
    {"first passes", {5, 1, 1}, true, 1, false, 2},
    {"last passes", {1, 1, 5}, true, 3, false, 1},
    {"all pass", {3, 4, 5}, true, 1, true, 3},
    {"none pass", {0, 1, 2}, false, 3, false, 1},
};

TEST(ListUtilities, SomeAllAndEveryStopAtTheDecidingElement) {
    for (const PredicateCase& c : kPredicateCases) {
        SCOPED_TRACE(c.name);
        int visits = 0;
        // The counter is captured by reference, so the count still arrives here if the helper
        // copies the predicate.
        const auto greaterThanTwo = [&visits](int value) {
            ++visits;
            return value > 2;
        };

        // One counter serves the three checks, so it must return to zero before each call.
        visits = 0;
        EXPECT_EQ(ListUtilities::Some(c.list, greaterThanTwo), c.some);
        EXPECT_EQ(visits, c.someVisits);

        visits = 0;
        EXPECT_EQ(ListUtilities::All(c.list, greaterThanTwo), c.all);
        EXPECT_EQ(visits, c.allVisits);

        visits = 0;
        EXPECT_EQ(ListUtilities::Every(c.list, greaterThanTwo), c.all);
        EXPECT_EQ(visits, c.allVisits);
    }
}

// ---- Walks ----------------------------------------------------------------------------------

TEST(ListUtilities, EachExecVisitsFromIndexZeroUpwardWithOrWithoutTheIndex) {
    const std::vector<std::string> list = {"x", "y", "z"};

    std::string seen;
    ListUtilities::EachExec(list, [&seen](const std::string& element) { seen += element; });
    EXPECT_EQ(seen, "xyz");

    std::vector<std::pair<std::string, int>> pairs;
    // The same function also accepts a callback with two parameters, and then passes the index as
    // the second.
    ListUtilities::EachExec(
        list, [&pairs](const std::string& element, int index) { pairs.emplace_back(element, index); });
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, int>>{{"x", 0}, {"y", 1}, {"z", 2}}));
}

TEST(ListUtilities, EachExecReadsTheLengthBeforeEveryStep) {
    // Elements appended during the walk are visited too.
    std::vector<int> growing = {3};
    std::vector<int> seen;
    // Taking the value by copy matters: push_back may reallocate the list, and a reference into it
    // would then dangle for the rest of the callback.
    ListUtilities::EachExec(growing, [&](int value) {
        seen.push_back(value);
        // This condition ends the walk. 3 appends 2, 2 appends 1, 1 appends 0, and 0 appends
        // nothing; without it the list would grow ahead of the walk for good.
        if (value > 0) {
            growing.push_back(value - 1);
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0}));

    // A walk whose list shrinks under it stops at the new end instead of reading past it.
    std::vector<int> shrinking = {1, 2, 3, 4};
    // The vector still holds the first walk's values, so it has to be emptied before it records
    // the second.
    seen.clear();
    // Visiting 1 leaves three elements and visiting 2 leaves two. The next index is 2, which is no
    // longer below the length, so 3 and 4 go unseen.
    ListUtilities::EachExec(shrinking, [&](int value) {
        seen.push_back(value);
        shrinking.pop_back();
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(ListUtilities, EachExecLastWalksDownwardOverTheLengthReadAtTheStart) {
    std::vector<int> list = {1, 2, 3};
    std::vector<int> seen;
    // The walk starts at index 2 and moves down, so the appended 30, 20 and 10 land at indices 3
    // to 5, behind it, and are not visited. This is the opposite of EachExec, which picks up
    // appended elements.
    ListUtilities::EachExecLast(list, [&](int value) {
        seen.push_back(value);
        list.push_back(value * 10);
    });
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));

    // Shrinking the list below the length read at the start is reported, never read past.
    std::vector<int> shrinking = {1, 2, 3};
    // The first call, for index 2, empties the list. The walk then goes on to index 1, which no
    // longer exists, and the checked read throws.
    EXPECT_THROW(ListUtilities::EachExecLast(shrinking, [&](int) { shrinking.clear(); }), std::out_of_range);
}

TEST(ListUtilities, EachExecLastOnEmptyListCallsNothing) {
    int calls = 0;
    ListUtilities::EachExecLast(std::vector<int>{}, [&calls](int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// ---- Searches -------------------------------------------------------------------------------

TEST(ListUtilities, FindReturnsTheLowestPassingIndexOrTheDefault) {
    const std::vector<Item> items = Items({1, 7, 7, 3});
    // Values at ids 1 and 2 both pass, so id 1 shows that the search runs upward and stops at the
    // first hit.
    EXPECT_EQ(ListUtilities::Find(items, [](const Item& item) { return item.value == 7; }).id, 1);
    // No item holds 8, so a default Item comes back, recognisable by its id of -1.
    EXPECT_EQ(ListUtilities::Find(items, [](const Item& item) { return item.value == 8; }).id, -1);

    int a = 1;
    int b = 2;
    const std::vector<int*> pointers = {&a, &b};
    // For a list of pointers the result is the stored pointer, and the default is null. The
    // predicate dereferences its argument, so this list must not contain null.
    EXPECT_EQ(ListUtilities::Find(pointers, [](int* p) { return *p == 2; }), &b);
    EXPECT_EQ(ListUtilities::Find(pointers, [](int* p) { return *p == 3; }), nullptr);
}

TEST(ListUtilities, FindIndexReturnsTheFirstPassingIndexOrMinusOne) {
    const std::vector<int> list = {4, 9, 9, 2};
    EXPECT_EQ(ListUtilities::FindIndex(list, [](int v) { return v == 9; }), 1);
    // A hit at the front returns 0, so callers have to compare with -1 and not treat the result as
    // a truth value.
    EXPECT_EQ(ListUtilities::FindIndex(list, [](int v) { return v == 4; }), 0);
    EXPECT_EQ(ListUtilities::FindIndex(list, [](int v) { return v == 5; }), -1);
    // The predicate accepts anything, so -1 can come just from the list having no element to
    // offer.
    EXPECT_EQ(ListUtilities::FindIndex(std::vector<int>{}, [](int) { return true; }), -1);
}

struct FindWithCase {
    const char* name;
    std::vector<int> values;
    bool strict; // "greater than" when true, "greater or equal" when false
    // Index of the item that should win, or -1 where the default Item is expected.
    int expectedId;
};

// The comparison decides ties, because the search runs from the back. For {3, 7, 7, 1} the best
// starts as id 3 and becomes id 2. Then 7 > 7 keeps id 2, whereas 7 >= 7 moves on to id 1.
const FindWithCase kFindWithCases[] = {
    {"strict takes the highest index among equal maxima", {3, 7, 7, 1}, true, 2},
    {"non-strict takes the lowest index among equal maxima", {3, 7, 7, 1}, false, 1},
    {"maximum at the front", {9, 7, 7, 1}, true, 0},
    {"maximum at the back", {3, 7, 7, 10}, true, 3},
    {"single element", {5}, true, 0},
    {"all equal, strict", {4, 4, 4}, true, 2},
    {"all equal, non-strict", {4, 4, 4}, false, 0},
    {"empty gives the default", {}, true, -1},
};

TEST(ListUtilities, FindWithComparesPairwiseFromTheBack) {
    for (const FindWithCase& c : kFindWithCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Item> items = Items(c.values);
        // The lambdas have different types, so the choice is made between two complete calls that
        // both give an Item, not between two comparisons.
        const Item best =
            c.strict ? ListUtilities::FindWith(
                           items, [](const Item& a, const Item& current) { return a.value > current.value; })
                     : ListUtilities::FindWith(items, [](const Item& a, const Item& current) {
                           return a.value >= current.value;
                       });
        EXPECT_EQ(best.id, c.expectedId);
    }
}

TEST(ListUtilities, FindWithPassesTheCandidateFirstAndTheCurrentBestSecond) {
    const std::vector<Item> items = Items({3, 7, 7, 1});
    std::vector<std::pair<int, int>> calls; // (candidate id, best id)
    // The returned item is ignored here; the recorded id pairs are what the test examines.
    ListUtilities::FindWith(items, [&calls](const Item& candidate, const Item& best) {
        calls.emplace_back(candidate.id, best.id);
        return candidate.value > best.value;
    });
    // Four items need three comparisons, as the last one starts as the best. Id 2 beats id 3 (7 >
    // 1), id 1 only ties with id 2 and loses, and id 0 (3) is then still measured against id 2.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{2, 3}, {1, 2}, {0, 2}}));
}

// ---- New lists ------------------------------------------------------------------------------

TEST(ListUtilities, FilterKeepsThePassingElementsInOrder) {
    const std::vector<Item> items = Items({5, 1, 6, 1, 7});
    const std::vector<Item> big =
        ListUtilities::Filter(items, [](const Item& item) { return item.value > 4; });
    // A fatal check, because the lines below index the result and would read past a shorter one.
    ASSERT_EQ(big.size(), 3u);
    EXPECT_EQ(big[0].id, 0);
    EXPECT_EQ(big[1].id, 2);
    EXPECT_EQ(big[2].id, 4);
    EXPECT_TRUE(ListUtilities::Filter(items, [](const Item&) { return false; }).empty());
}

TEST(ListUtilities, MapTransformsInOrderWithOrWithoutTheIndex) {
    const std::vector<int> list = {2, 3, 4};
    // The element type of the new list follows the callback's return type, here from int to
    // string.
    EXPECT_EQ(ListUtilities::Map(list, [](int v) { return std::to_string(v * v); }),
              (std::vector<std::string>{"4", "9", "16"}));
    // With two parameters the second is the index: 2 * 10 + 0 = 20, 3 * 10 + 1 = 31, 4 * 10 + 2 =
    // 42.
    EXPECT_EQ(ListUtilities::Map(list, [](int v, int index) { return v * 10 + index; }),
              (std::vector<int>{20, 31, 42}));
    EXPECT_TRUE(ListUtilities::Map(std::vector<int>{}, [](int v) { return v; }).empty());
}

TEST(ListUtilities, RangeAndCreateIndicesListCountFromZero) {
    // Zero and negative counts both give an empty list, not an error. The two functions are
    // checked against the same rows, so a change to one has to be made to the other.
    const std::pair<int, std::vector<int>> cases[] = {
        {4, {0, 1, 2, 3}},
        {1, {0}},
        {0, {}},
        {-3, {}},
    };
    for (const auto& [num, expected] : cases) {
        SCOPED_TRACE(num);
        EXPECT_EQ(ListUtilities::Range(num), expected);
        EXPECT_EQ(ListUtilities::CreateIndicesList(num), expected);
    }
}

TEST(ListUtilities, DifferenceDropsExcludedValuesAndKeepsOrderAndDuplicates) {
    const std::vector<int> list = {1, 2, 3, 2, 4, 1};
    // Both 2s go, since exclusion is by value and not by occurrence. The 9 isn't in the list and
    // has no effect, and both 1s stay.
    EXPECT_EQ(ListUtilities::Difference(list, {2, 9}), (std::vector<int>{1, 3, 4, 1}));
    EXPECT_EQ(ListUtilities::Difference(list, {}), list);
    EXPECT_TRUE(ListUtilities::Difference(list, {1, 2, 3, 4}).empty());
}

TEST(ListUtilities, DifferenceListSplitsInOrder) {
    const auto pair =
        ListUtilities::DifferenceList(std::vector<int>{1, 2, 3, 4, 5, 6}, [](int v) { return v % 3 == 0; });
    // The matching elements go to TrueList and the others to FalseList, both in input order. The
    // two sizes, 2 and 4, add up to the input's 6, so nothing is lost or listed twice.
    EXPECT_EQ(pair.TrueList, (std::vector<int>{3, 6}));
    EXPECT_EQ(pair.FalseList, (std::vector<int>{1, 2, 4, 5}));

    const ListUtilities::DifferenceListPair<int> fresh;
    EXPECT_TRUE(fresh.TrueList.empty());
    EXPECT_TRUE(fresh.FalseList.empty());
}

TEST(ListUtilities, FlatConcatenatesTheReturnedListsInOrder) {
    const std::vector<int> list = {1, 0, 3};
    // Turns v into v copies of itself: 1 gives {1}, 0 gives an empty list that adds nothing, and 3
    // gives {3, 3, 3}. The round brackets pick the count-and-value constructor; braces would
    // select the initializer-list one.
    const std::vector<int> flat =
        ListUtilities::Flat(list, [](int v) { return std::vector<int>(static_cast<std::size_t>(v), v); });
    EXPECT_EQ(flat, (std::vector<int>{1, 3, 3, 3}));
}

// ---- Numbers --------------------------------------------------------------------------------

TEST(ListUtilities, AccumulateIsAThirtyTwoBitSumInIndexOrder) {
    // 2^24 + 1 is not a float: a float running sum drops each 1 added after 2^24, a wider one keeps them.
    const auto identity = [](float v) { return v; };
    // 2^24 comes first here, so adding 1 rounds back to 2^24 both times.
    EXPECT_EQ(ListUtilities::Accumulate(std::vector<float>{16777216.f, 1.f, 1.f}, identity), 16777216.f);
    // The same numbers in the other order: 1 + 1 makes 2, and 2^24 + 2 is exactly representable.
    // The two results together fix both the float width and the direction of the sum.
    EXPECT_EQ(ListUtilities::Accumulate(std::vector<float>{1.f, 1.f, 16777216.f}, identity), 16777218.f);
    EXPECT_EQ(ListUtilities::Accumulate(std::vector<float>{}, identity), 0.f);
}

TEST(ListUtilities, AverageDividesTheSumByTheLengthAndIsZeroWhenEmpty) {
    const auto value = [](const Item& item) { return static_cast<float>(item.value); };
    EXPECT_FLOAT_EQ(ListUtilities::Average(Items({1, 2, 6}), value), 3.f);
    // An empty list gives 0 instead of the NaN that 0 / 0 would produce. Vector3Utilities::Average
    // behaves differently and does return NaN.
    EXPECT_EQ(ListUtilities::Average(std::vector<Item>{}, value), 0.f);
}

TEST(ListUtilities, ReducePassesTheElementFirstAndTheAccumulatorSecond) {
    const std::vector<std::string> list = {"a", "b", "c"};
    // Starting from ">", the steps are "a>", "ba>" and "cba>". With the two parameters swapped the
    // same body would build ">abc".
    const std::string reversed = ListUtilities::Reduce(
        list, [](const std::string& element, const std::string& acc) { return element + acc; },
        std::string(">"));
    EXPECT_EQ(reversed, "cba>");
    // With no elements the callback isn't needed, and the start value 42 comes back unchanged.
    EXPECT_EQ(ListUtilities::Reduce(
                  std::vector<int>{}, [](int e, int acc) { return e + acc; }, 42),
              42);
}

TEST(ListUtilities, MinKeepsTheFirstOfEqualSmallestValues) {
    // Returning the whole item makes Min return an Item as well, so its id can show which of two
    // equal values was kept.
    const auto self = [](const Item& item) { return item; };
    // The value 2 sits at ids 1 and 2. Id 1 is expected, so a later equal value must not replace
    // the current minimum.
    EXPECT_EQ(ListUtilities::Min(Items({5, 2, 2, 9}), self).id, 1);
    EXPECT_EQ(ListUtilities::Min(Items({5, 2, 2, 1}), self).id, 3);
    EXPECT_EQ(ListUtilities::Min(std::vector<int>{5, 2, 2, 9}, [](int v) { return static_cast<float>(v); }),
              2.f);
    // An empty list gives 0, the same result as a list whose smallest value is 0.
    EXPECT_EQ(ListUtilities::Min(std::vector<int>{}, [](int v) { return static_cast<float>(v); }), 0.f);
}

// ---- Random ---------------------------------------------------------------------------------

TEST(ListUtilities, SampleOfAnEmptyListIsAnError) {
    Engine::Random random(1);
    // Unlike First and Last, Sample doesn't fall back to a default element when there is nothing
    // to pick.
    EXPECT_THROW(ListUtilities::Sample(random, std::vector<int>{}), std::out_of_range);
}

TEST(ListUtilities, SampleReachesEveryIndex) {
    Engine::Random random(7);
    const std::vector<char> list = {'a', 'b', 'c', 'd'};
    std::map<char, int> counts;
    // With 4000 draws and a chance of 1/4, the standard deviation is about 27, so the margin of
    // 150 below is more than five of them wide.
    for (int i = 0; i < 4000; ++i) {
        ++counts[ListUtilities::Sample(random, list)];
    }
    // Requires that each of the four letters came up at least once, which catches a draw that
    // can't reach the first or last index.
    ASSERT_EQ(counts.size(), list.size());
    for (const auto& [element, count] : counts) {
        // Each index expects 1000; a fair draw is far inside this band.
        EXPECT_GT(count, 850) << element;
        EXPECT_LT(count, 1150) << element;
    }
}

TEST(ListUtilities, SampleWithExclusionsNeverReturnsAnExcludedIndex) {
    Engine::Random random(11);
    // Equal values at different indices: the ids show which index was drawn.
    const std::vector<Item> items = Items({0, 0, 0, 0, 0});
    std::set<int> drawn;
    for (int i = 0; i < 500; ++i) {
        // The exclusion list may repeat an index (3) and name indices outside the list (17 and
        // -2). Those don't disturb the draw, and indices 1, 2 and 4 remain.
        drawn.insert(ListUtilities::Sample(random, items, {0, 3, 3, 17, -2}).id);
    }
    // Comparing for equality checks both directions: no excluded index was drawn, and each of the
    // three others was.
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 4}));

    // With a single index left, the result no longer depends on the generator.
    EXPECT_EQ(ListUtilities::Sample(random, items, {0, 1, 2, 3}).id, 4);
}

TEST(ListUtilities, SampleWithEveryIndexExcludedIsAnError) {
    Engine::Random random(3);
    const std::vector<int> list = {5, 6, 7};
    // The exclusions cover the whole list in no sorted order, which leaves nothing to draw from.
    EXPECT_THROW(ListUtilities::Sample(random, list, {2, 0, 1}), std::out_of_range);
    EXPECT_THROW(ListUtilities::Sample(random, std::vector<int>{}, {}), std::out_of_range);
}

TEST(ListUtilities, SampleDrawsFromTheGivenGenerator) {
    // A long list makes it very unlikely that two unrelated draws agree by chance 20 times in a
    // row.
    const std::vector<int> list = ListUtilities::Range(1000);
    Engine::Random first(99);
    Engine::Random second(99);
    for (int i = 0; i < 20; ++i) {
        // Two generators with the same seed advance in step, so the results match as long as
        // Sample takes its randomness from the argument alone.
        EXPECT_EQ(ListUtilities::Sample(first, list), ListUtilities::Sample(second, list));
    }
}

TEST(ListUtilities, ShuffleReturnsAPermutationAndLeavesTheInputAlone) {
    Engine::Random random(3);
    const std::vector<int> list = {1, 2, 2, 3, 5, 8, 13};
    // The input is const and a new list is returned. The repeated 2 makes the permutation check
    // also count duplicates.
    const std::vector<int> shuffled = ListUtilities::Shuffle(random, list);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 2, 3, 5, 8, 13}));
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), list.begin(), list.end()));
    EXPECT_TRUE(ListUtilities::Shuffle(random, std::vector<int>{}).empty());
}

TEST(ListUtilities, ShuffleReachesEveryOrderAndRepeatsWithTheSameSeed) {
    // A biased key or sort would miss orders; the engine's generator makes a run repeatable.
    const std::vector<int> list = {0, 1, 2};
    Engine::Random random(11);
    std::set<std::vector<int>> orders;
    for (int i = 0; i < 600; ++i) {
        orders.insert(ListUtilities::Shuffle(random, list));
    }
    // Three distinct elements have 3! = 6 orders, so 600 shuffles give each about 100 chances to
    // appear.
    EXPECT_EQ(orders.size(), 6u);

    const std::vector<int> longer = ListUtilities::Range(50);
    Engine::Random first(42);
    Engine::Random second(42);
    // Later rounds also depend on both generators having advanced equally in the earlier ones.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ListUtilities::Shuffle(first, longer), ListUtilities::Shuffle(second, longer));
    }
}

// ---- Trim -----------------------------------------------------------------------------------

TEST(ListUtilities, TrimRemovesEmptyReferencesInOrder) {
    int a = 1;
    int b = 2;
    EXPECT_EQ(ListUtilities::Trim(std::vector<int*>{nullptr, &a, nullptr, &b, nullptr}),
              (std::vector<int*>{&a, &b}));

    const auto shared = std::make_shared<int>(3);
    // shared_ptr compares by address, so equality means the very same object was kept.
    EXPECT_EQ(ListUtilities::Trim(std::vector<std::shared_ptr<int>>{shared, nullptr}),
              (std::vector<std::shared_ptr<int>>{shared}));

    // Both nullptr and {} build an empty std::function, so just the middle one can be called.
    const std::vector<std::function<int()>> callbacks = {nullptr, [] { return 4; }, {}};
    const auto liveCallbacks = ListUtilities::Trim(callbacks);
    // Has to be fatal: the next line indexes the result and calls what it finds.
    ASSERT_EQ(liveCallbacks.size(), 1u);
    EXPECT_EQ(liveCallbacks[0](), 4);
}

TEST(ListUtilities, TrimRemovesRefsToDestroyedObjects) {
    auto kept = std::make_unique<Engine::Object>();
    auto destroyed = std::make_unique<Engine::Object>();
    // One ref to an object that stays alive, one to an object about to be destroyed, and one that
    // refers to nothing from the start.
    const std::vector<Engine::Ref<Engine::Object>> refs = {Engine::Ref<Engine::Object>(kept.get()),
                                                           Engine::Ref<Engine::Object>(destroyed.get()),
                                                           Engine::Ref<Engine::Object>()};
    // Must happen after the refs are built and before Trim runs, so that the second ref outlives
    // its object.
    destroyed.reset();
    const auto trimmed = ListUtilities::Trim(refs);
    ASSERT_EQ(trimmed.size(), 1u);
    EXPECT_EQ(trimmed[0].Get(), kept.get());
}

TEST(ListUtilities, TrimKeepsEveryValue) {
    // 0, the empty string and false are ordinary values here, not empty references, so they stay.
    EXPECT_EQ(ListUtilities::Trim(std::vector<int>{0, 1, 0}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(ListUtilities::Trim(std::vector<std::string>{"", "x"}), (std::vector<std::string>{"", "x"}));
    // std::vector<bool> hands out proxy objects instead of bool references, so this line also
    // requires Trim to compile for such a list.
    EXPECT_EQ(ListUtilities::Trim(std::vector<bool>{false, true}), (std::vector<bool>{false, true}));
}

// ---- Sets -----------------------------------------------------------------------------------

TEST(ListUtilities, IsEmptyTellsAnEmptyList) {
    EXPECT_TRUE(ListUtilities::IsEmpty(std::vector<int>{}));
    // Emptiness depends on the length; a single element that is 0 still counts.
    EXPECT_FALSE(ListUtilities::IsEmpty(std::vector<int>{0}));
}

TEST(ListUtilities, TryAddIfNotExistsAppendsOnlyNewElements) {
    std::vector<std::string> list = {"a"};
    // A new element goes to the end and the result is true. For one that is already there the
    // result is false and the list stays as it was.
    EXPECT_TRUE(ListUtilities::TryAddIfNotExists(list, "b"));
    EXPECT_FALSE(ListUtilities::TryAddIfNotExists(list, "a"));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

TEST(ListUtilities, TryRemoveIfNotExistsRemovesOnlyTheFirstOccurrence) {
    std::vector<int> list = {1, 2, 1, 3};
    // Despite the name, true means that the value was found and removed. The 1 at index 0 goes,
    // while the one at index 2 stays and moves down to index 1.
    EXPECT_TRUE(ListUtilities::TryRemoveIfNotExists(list, 1));
    EXPECT_EQ(list, (std::vector<int>{2, 1, 3}));
    EXPECT_FALSE(ListUtilities::TryRemoveIfNotExists(list, 4));
    EXPECT_EQ(list, (std::vector<int>{2, 1, 3}));
}

} // namespace
