/*
 * Tests the clip cache on its own, with a loader whose loads finish when the test says so. A
 * request goes out at Load, its answer is taken in ManualUpdate, and the same call then unloads
 * the least recently asked-for idle clips until the count fits the capacity. A clip is idle when
 * its load is over and no reference is left, so the tests steer eviction through Refer, Finish and
 * the order of the Load calls.
 */
#include "platform/core/TextAsset.h"
#include "sound/SoundManager.h"
#include "sound/SoundScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Quelt::SoundManager;
using SoundTesting::ScriptedLoader;
using SoundTesting::Tone;

std::string Name(int i) {
    return "clip" + std::to_string(i);
}

class ClipManagerTest : public ::testing::Test {
protected:
    // The defaults let the test framework build the fixture without arguments. With a capacity of
    // 3, four clips are enough to force an eviction.
    explicit ClipManagerTest(int capacity = 3, std::string root = "")
        : cache(root, capacity, loader, rt->Log()) {
        for (int i = 0; i < 40; ++i) {
            // Lengths grow with the index, so clip4 lasts 0.1 * 5 = 0.5 s, and none is zero, which
            // Cached relies on.
            loader.Provide(Name(i), Tone(Name(i), 0.1 * (i + 1)));
        }
        loader.Provide(
            "Note", std::make_shared<const Engine::TextAsset>("Note", std::vector<std::uint8_t>{'h', 'i'}));
    }

    /// Asks for the clips in this order (the last one ends up most recent), then runs a frame step.
    void LoadInOrder(const std::vector<int>& order) {
        // These calls only ask; the results are taken when the test runs ManualUpdate.
        for (int i : order) {
            cache.Load(Name(i), false);
        }
    }
    // A clip still loading reports length 0, and so does an unknown name, so the loading state is
    // needed as well to tell them apart.
    bool Cached(int i) const { return cache.IsLoading(Name(i)) || cache.GetClipLength(Name(i)) > 0.f; }

    // Declaration order matters: the cache is built from the loader and the runtime's log, so it
    // comes last and is destroyed first.
    Testing::TestRuntime rt;
    ScriptedLoader& loader = rt->AddSystem<ScriptedLoader>(rt.Runtime());
    SoundManager::ClipManager cache;
};

TEST(ClipManager, JoinsTheRootPathAndTheName) {
    struct Case {
        const char* root;
        const char* name;
        const char* path;
    };
    // Root and name are joined with a slash unless the root is empty. A root that already ends in
    // a slash is not trimmed, so "Sounds/" gives two.
    for (const Case& c :
         {Case{"", "Bite", "Bite"}, Case{"Sounds", "Bite", "Sounds/Bite"},
          Case{"Game/Sounds", "Se/Tap", "Game/Sounds/Se/Tap"}, Case{"Sounds/", "Bite", "Sounds//Bite"}}) {
        Testing::TestRuntime rt;
        auto& loader = rt->AddSystem<ScriptedLoader>(rt.Runtime());
        SoundManager::ClipManager cache(c.root, 32, loader, rt->Log());
        auto clip = cache.Load(c.name, false);
        ASSERT_EQ(loader.requested.size(), 1u);
        EXPECT_EQ(loader.requested[0], c.path) << "root \"" << c.root << "\"";
        EXPECT_EQ(clip->Name(), c.name) << "the clip keeps the name as asked for";
    }
}

TEST_F(ClipManagerTest, CachedNameGivesTheSameClipWithoutANewLoad) {
    auto first = cache.Load("clip0", false);
    first->Refer();
    auto again = cache.Load("clip0", true);
    EXPECT_EQ(again, first);
    EXPECT_EQ(loader.requested.size(), 1u);
    EXPECT_EQ(again->ReferenceCount(), 1) << "Load never changes the reference count";
    EXPECT_EQ(cache.Count(), 1);
}

TEST_F(ClipManagerTest, ReportsLoadingAndLength) {
    loader.completeAtOnce = false;
    EXPECT_FALSE(cache.IsLoading("never"));
    EXPECT_EQ(cache.GetClipLength("never"), 0.f);
    cache.Load("clip4", false);
    EXPECT_TRUE(cache.IsLoading("clip4"));
    EXPECT_EQ(cache.GetClipLength("clip4"), 0.f);
    loader.Finish("clip4");
    EXPECT_TRUE(cache.IsLoading("clip4")) << "the result is taken at the frame step, not before";
    cache.ManualUpdate(0.f);
    EXPECT_FALSE(cache.IsLoading("clip4"));
    EXPECT_FLOAT_EQ(cache.GetClipLength("clip4"), 0.5f);
}

struct EvictionCase {
    const char* label;
    std::vector<int> order;   // load order; the last is the most recent
    std::vector<int> held;    // clips a channel holds
    std::vector<int> loading; // clips whose load has not finished
    std::vector<int> evicted;
};

class ClipManagerEviction : public ClipManagerTest, public ::testing::WithParamInterface<EvictionCase> {};

// With capacity 3 and load order 0, 1, 2, 3 there is one clip too many. Clip 0 is the oldest and
// goes, unless it is held or loading; then clip 1 goes in its place. When all four are held or
// loading, all four stay.
TEST_P(ClipManagerEviction, UnloadsTheLeastRecentIdleClipsDownToCapacity) {
    const EvictionCase& c = GetParam();
    // Keeps the loads open until Finish, so the clips listed as loading are still unfinished when
    // the update looks.
    loader.completeAtOnce = false;
    LoadInOrder(c.order);
    for (int i : c.order) {
        if (std::find(c.loading.begin(), c.loading.end(), i) == c.loading.end()) {
            loader.Finish(Name(i));
        }
    }
    for (int i : c.held) {
        cache.Load(Name(i), false)->Refer();
    }
    // Holding re-asks for the clip, which moves it to the front: redo the order for the rest.
    LoadInOrder(c.order);
    // One update does both jobs here: it takes the finished loads, which makes those clips idle
    // unless held, and then trims the cache.
    cache.ManualUpdate(0.f);
    for (int i : c.order) {
        const bool gone = std::find(c.evicted.begin(), c.evicted.end(), i) != c.evicted.end();
        EXPECT_EQ(Cached(i), !gone) << Name(i);
    }
    EXPECT_EQ(cache.Count(), static_cast<std::int32_t>(c.order.size() - c.evicted.size()));
    EXPECT_EQ(loader.unloaded.size(), c.evicted.size()) << "each evicted clip lets go of its asset";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipManagerEviction,
    ::testing::Values(EvictionCase{"AtCapacityNothingGoes", {0, 1, 2}, {}, {}, {}},
                      EvictionCase{"OneOverTheLeastRecentGoes", {0, 1, 2, 3}, {}, {}, {0}},
                      EvictionCase{"TwoOverTheTwoLeastRecentGo", {5, 1, 2, 3, 4}, {}, {}, {5, 1}},
                      EvictionCase{"HeldClipIsSkipped", {0, 1, 2, 3}, {0}, {}, {1}},
                      EvictionCase{"LoadingClipIsSkipped", {0, 1, 2, 3}, {}, {0}, {1}},
                      EvictionCase{"AllHeldOrLoadingStayAboveCapacity", {0, 1, 2, 3}, {0, 2, 3}, {1}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Clip 0 is the least recent in both rounds; a reference on it shifts the eviction to clip 1.
TEST(ClipManager, WithThirtyThreeClipsTheLeastRecentIdleOneGoes) {
    for (const bool leastRecentPlays : {false, true}) {
        Testing::TestRuntime rt;
        auto& loader = rt->AddSystem<ScriptedLoader>(rt.Runtime());
        SoundManager::ClipManager cache("", 32, loader, rt->Log());
        for (int i = 0; i < 33; ++i) {
            loader.Provide(Name(i), Tone(Name(i), 0.01));
        }
        auto oldest = cache.Load(Name(0), false);
        if (leastRecentPlays) {
            oldest->Refer();
        }
        for (int i = 1; i < 33; ++i) {
            cache.Load(Name(i), false);
        }
        cache.ManualUpdate(0.f);
        EXPECT_EQ(cache.Count(), 32);
        const int gone = leastRecentPlays ? 1 : 0;
        for (int i = 0; i < 33; ++i) {
            EXPECT_EQ(cache.GetClipLength(Name(i)) > 0.f, i != gone)
                << Name(i) << " leastRecentPlays=" << leastRecentPlays;
        }
    }
}

TEST_F(ClipManagerTest, AskingAgainMovesAClipToTheFront) {
    LoadInOrder({0, 1, 2, 3});
    cache.Load(Name(0), false); // now 1 is the least recent
    cache.ManualUpdate(0.f);
    EXPECT_TRUE(Cached(0));
    EXPECT_FALSE(Cached(1));
}

TEST_F(ClipManagerTest, FailedLoadsAreLoggedOnceAndStayCached) {
    struct Case {
        const char* name;
        const char* message;
    };
    int exceptions = 0;
    for (const Case& c : {Case{"Missing", "can't load asset name=Missing"},
                          Case{"Note", "the asset is not AudioClip type=TextAsset"}}) {
        // Even a load that fails is reported as loading until the update takes its result and
        // stores the exception in the clip.
        auto clip = cache.Load(c.name, false);
        EXPECT_TRUE(clip->Loading());
        cache.ManualUpdate(0.f);
        ASSERT_NE(clip->Exception(), nullptr) << c.name;
        EXPECT_STREQ(clip->Exception()->what(), c.message);
        EXPECT_FALSE(clip->Loading());
        EXPECT_EQ(clip->AudioData(), nullptr);
        EXPECT_EQ(rt.CountLines(Engine::LogType::Exception, c.message), 1);
        ++exceptions;
        cache.ManualUpdate(0.f);
        EXPECT_EQ(cache.Load(c.name, false), clip) << "a failed clip answers further requests at once";
        EXPECT_EQ(rt.CountLines(Engine::LogType::Exception), exceptions) << "logged once";
    }
    // One request per name: the repeated Load calls were answered from the cache.
    EXPECT_EQ(loader.requested.size(), 2u);
}

TEST_F(ClipManagerTest, TryUnloadDropsOneReferenceAndUnloadsWhenNoneIsLeft) {
    auto held = cache.Load("clip0", false);
    held->Refer();
    held->Refer();
    cache.ManualUpdate(0.f);
    // Drops the count from 2 to 1, so the clip stays; the second call reaches 0 and unloads it.
    cache.TryUnload("clip0");
    EXPECT_EQ(held->ReferenceCount(), 1);
    EXPECT_EQ(cache.Count(), 1);
    cache.TryUnload("clip0");
    EXPECT_EQ(held->ReferenceCount(), 0);
    EXPECT_EQ(cache.Count(), 0);
    ASSERT_EQ(loader.unloaded.size(), 1u);
    EXPECT_EQ(loader.unloaded[0], held->AudioData()) << "the asset goes back through the resource unloading";
    cache.TryUnload("clip0"); // no longer cached: nothing happens
    EXPECT_EQ(held->ReferenceCount(), 0);

    loader.completeAtOnce = false;
    auto loading = cache.Load("clip1", false);
    // Nothing referred to this clip, so the count goes from 0 to -1, but the unfinished load still
    // keeps it cached.
    cache.TryUnload("clip1");
    EXPECT_EQ(loading->ReferenceCount(), -1) << "the count may go below zero";
    EXPECT_EQ(cache.Count(), 1) << "a clip still loading is never unloaded";
}

TEST_F(ClipManagerTest, UnloadUnusedKeepsHeldAndLoadingClips) {
    loader.completeAtOnce = false;
    LoadInOrder({0, 1, 2});
    loader.Finish(Name(0));
    loader.Finish(Name(1));
    cache.ManualUpdate(0.f);
    cache.Load(Name(1), false)->Refer();
    // Works regardless of capacity: three clips fit, yet clip 0 goes because nothing holds it.
    cache.UnloadUnused();
    EXPECT_FALSE(Cached(0));
    EXPECT_TRUE(Cached(1));
    EXPECT_TRUE(cache.IsLoading(Name(2)));
}

TEST_F(ClipManagerTest, DisposeLetsGoOfEverything) {
    loader.completeAtOnce = false;
    LoadInOrder({0, 1});
    loader.Finish(Name(0));
    cache.ManualUpdate(0.f);
    auto held = cache.Load(Name(0), false);
    // No Refer was made on held, it is just a handle; clip 1 is dropped in the middle of its load.
    cache.Dispose();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(loader.unloaded.size(), 1u) << "only the finished load had an asset to let go of";
    EXPECT_NE(held->AudioData(), nullptr)
        << "a disposed clip keeps its audio data for whoever still plays it";
}

} // namespace
