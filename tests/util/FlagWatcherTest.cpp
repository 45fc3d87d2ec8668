/*
 * Tests watchers that compare each sampled flag with the previous one and report whether it was an
 * edge. A table of all mode, previous and new combinations drives the first two tests. The rest
 * cover resetting, setting a value without an edge, and the variants that report rising edges or
 * just the first one. The order of Watch calls matters throughout, since each sample becomes the
 * previous value for the next.
 */
#include "util/FlagWatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Utilities::FlagWatcher;
using Utilities::OnceFlagWatcher;
using Utilities::TrueFlagWatcher;

// One transition and the edge it should report. With isOnlyTrue set, a fall from true to false is
// not flagged; without it, both directions are.
struct WatchCase {
    bool isOnlyTrue;
    bool previous;
    bool next;
    bool flagged;
};

// Every mode × previous × new combination; rising-only reports just false → true.
const WatchCase kWatchCases[] = {
    {false, false, false, false}, {false, false, true, true},  {false, true, false, true},
    {false, true, true, false},   {true, false, false, false}, {true, false, true, true},
    {true, true, false, false},   {true, true, true, false},
};

TEST(FlagWatcher, WatchReportsEdgesByModeFromConstructedValue) {
    for (const WatchCase& c : kWatchCases) {
        SCOPED_TRACE(testing::Message()
                     << "onlyTrue=" << c.isOnlyTrue << " previous=" << c.previous << " new=" << c.next);
        FlagWatcher watcher(c.previous, c.isOnlyTrue);
        watcher.Watch(c.next);
        EXPECT_EQ(watcher.IsFlagged(), c.flagged);
        EXPECT_EQ(watcher.CurrentFlag(), c.next);
    }
}

TEST(FlagWatcher, WatchComparesAgainstThePreviousSampleNotTheInitialValue) {
    // The previous value comes from an earlier Watch, so a watcher that kept the initial value as
    // "previous" would get these wrong.
    for (const WatchCase& c : kWatchCases) {
        SCOPED_TRACE(testing::Message()
                     << "onlyTrue=" << c.isOnlyTrue << " previous=" << c.previous << " new=" << c.next);
        // Starting from the opposite of c.previous makes the first Watch a real change, so the
        // second is compared with a value that differs from the initial one.
        FlagWatcher watcher(!c.previous, c.isOnlyTrue);
        watcher.Watch(c.previous);
        watcher.Watch(c.next);
        EXPECT_EQ(watcher.IsFlagged(), c.flagged);
        EXPECT_EQ(watcher.CurrentFlag(), c.next);
    }
}

TEST(FlagWatcher, StartsUnflaggedAtTheInitialValue) {
    const FlagWatcher byDefault;
    EXPECT_FALSE(byDefault.IsFlagged());
    EXPECT_FALSE(byDefault.CurrentFlag());

    // Starting at true is not itself an edge; only a later Watch can raise the flag.
    const FlagWatcher initiallyTrue(true);
    EXPECT_FALSE(initiallyTrue.IsFlagged());
    EXPECT_TRUE(initiallyTrue.CurrentFlag());
}

TEST(FlagWatcher, DefaultModeReportsAnyChange) {
    FlagWatcher watcher(true);
    watcher.Watch(false);
    EXPECT_TRUE(watcher.IsFlagged());
}

TEST(FlagWatcher, FlaggedLastsOnlyUntilTheNextSample) {
    // Rising-only mode: the first true is an edge from false, the second repeats it and clears the
    // flag while the current value stays true.
    FlagWatcher watcher(false, true);
    watcher.Watch(true);
    EXPECT_TRUE(watcher.IsFlagged());
    watcher.Watch(true);
    EXPECT_FALSE(watcher.IsFlagged());
    EXPECT_TRUE(watcher.CurrentFlag());
}

TEST(FlagWatcher, SetValueMovesWithoutAnEdgeInEitherMode) {
    for (const bool isOnlyTrue : {false, true}) {
        SCOPED_TRACE(testing::Message() << "onlyTrue=" << isOnlyTrue);
        FlagWatcher watcher(false, isOnlyTrue);
        watcher.Watch(true);
        ASSERT_TRUE(watcher.IsFlagged());

        // SetValue also clears an edge that is still pending from the Watch before it.
        watcher.SetValue(false);
        EXPECT_FALSE(watcher.IsFlagged());
        EXPECT_FALSE(watcher.CurrentFlag());

        watcher.SetValue(true);
        EXPECT_TRUE(watcher.CurrentFlag());
        // SetValue(true) has replaced the previous value too, so sampling true is no change. Had
        // it stayed false, this would count as a rising edge in both modes.
        watcher.Watch(true);
        EXPECT_FALSE(watcher.IsFlagged());
    }
}

TEST(FlagWatcher, InitRestoresTheInitialValueAndClearsTheEdge) {
    FlagWatcher watcher(true);
    // In the default mode a fall from true to false is an edge, which gives Init something to
    // clear.
    watcher.Watch(false);
    ASSERT_TRUE(watcher.IsFlagged());

    watcher.Init();
    EXPECT_FALSE(watcher.IsFlagged());
    EXPECT_TRUE(watcher.CurrentFlag());
    // The previous value is the initial one again: sampling it is no change.
    watcher.Watch(true);
    EXPECT_FALSE(watcher.IsFlagged());
}

TEST(TrueFlagWatcher, ReportsEveryRisingEdgeFromFalse) {
    TrueFlagWatcher watcher;
    EXPECT_FALSE(watcher.CurrentFlag());

    const std::vector<bool> samples = {true, true, false, true, false, false, true};
    // Rises occur at samples 0, 3 and 6. Sample 0 counts because the watcher starts at false, and
    // the falls at 2 and 4 are not reported.
    const std::vector<bool> expected = {true, false, false, true, false, false, true};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        watcher.Watch(samples[i]);
        EXPECT_EQ(watcher.IsFlagged(), expected[i]) << "sample " << i;
        EXPECT_EQ(watcher.CurrentFlag(), samples[i]) << "sample " << i;
    }
}

// Before it fires, the watcher follows its samples; the first rise uses it up for good.
TEST(OnceFlagWatcher, FiresOnTheFirstRisingEdgeOnly) {
    OnceFlagWatcher watcher;
    watcher.Watch(false);
    EXPECT_FALSE(watcher.IsFlagged());
    watcher.Watch(true);
    EXPECT_TRUE(watcher.IsFlagged());
    EXPECT_TRUE(watcher.CurrentFlag());

    // Afterwards every sample reads false with no edge, whatever is sampled.
    for (const bool sample : {true, false, true, true, false, true}) {
        watcher.Watch(sample);
        EXPECT_FALSE(watcher.IsFlagged()) << "sample " << sample;
        EXPECT_FALSE(watcher.CurrentFlag()) << "sample " << sample;
    }
}

// A fall and a second rise after firing would be an edge for a repeating watcher, but not for this
// one.
TEST(OnceFlagWatcher, HeldTrueBeforeFiringIsNoSecondEdge) {
    OnceFlagWatcher watcher;
    watcher.Watch(true);
    ASSERT_TRUE(watcher.IsFlagged());
    watcher.Watch(false);
    watcher.Watch(true);
    EXPECT_FALSE(watcher.IsFlagged());
}

TEST(OnceFlagWatcher, InitAndSetValueDoNotRearmIt) {
    OnceFlagWatcher watcher;
    watcher.Watch(true);
    ASSERT_TRUE(watcher.IsFlagged());

    // Init and SetValue(false) both put the value back to false, where an ordinary watcher would
    // flag the next true. Having fired is remembered separately and survives both.
    watcher.Init();
    watcher.Watch(true);
    EXPECT_FALSE(watcher.IsFlagged());

    watcher.SetValue(false);
    watcher.Watch(true);
    EXPECT_FALSE(watcher.IsFlagged());
    EXPECT_FALSE(watcher.CurrentFlag());
}

// The sequence true, false, true ends in a rise that the base rule would flag, so an unflagged
// result shows that the call through the base reference reaches the override.
TEST(OnceFlagWatcher, WatchThroughTheBaseDispatchesToTheOnceRule) {
    OnceFlagWatcher once;
    FlagWatcher& watcher = once;
    watcher.Watch(true);
    watcher.Watch(false);
    watcher.Watch(true);
    EXPECT_FALSE(watcher.IsFlagged());
    EXPECT_FALSE(watcher.CurrentFlag());
}

} // namespace
