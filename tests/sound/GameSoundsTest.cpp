// The sounds the game ships, made by tools/make_sounds: every one loads through the sound manager's
// cache under its root path, is audible without clipping, and the loops repeat without a click.
#include "sound/SoundManager.h"
#include "sound/SoundScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestRuntime.h"

namespace {

using Quelt::SoundManager;

struct GameSound {
    const char* name;
    // Both bounds are inclusive and in seconds: a Bite of exactly 0.1 or 1.0 passes.
    double minSeconds;
    double maxSeconds;
    bool loops;
};

// Each name serves as the cache key and as the file stem, so "Bite" must exist as Sounds/Bite.ogg.
// Only entries marked as looping get the seam check.
constexpr GameSound kSounds[] = {
    {"Bgm", 4.0, 30.0, true},        {"MosquitoBuzz", 0.5, 4.0, true}, {"Bite", 0.1, 1.0, false},
    {"Sucking", 0.5, 4.0, true},     {"Punch", 0.1, 1.0, false},       {"LevelComplete", 0.5, 4.0, false},
    {"ButtonTap", 0.02, 0.3, false},
};

const std::filesystem::path kResources = std::filesystem::path(MOSQUITO_ASSETS_DIR) / "Resources";

TEST(GameSounds, EveryShippedSoundLoadsIsAudibleAndLoopsCleanly) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = kResources.string();
    Testing::TestRuntime rt(settings);
    SoundManager& manager =
        SoundTesting::AddSoundManager(rt.Runtime(), [](SoundManager& m) { m.assetRootPath = "Sounds"; });
    for (const GameSound& sound : kSounds) {
        manager.Preload(sound.name, false);
    }
    // The limit is real time, not stepped time, so a load that never finishes fails the assertion
    // below instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto loading = [&] {
        return std::any_of(std::begin(kSounds), std::end(kSounds),
                           [&](const GameSound& s) { return manager.IsClipLoading(s.name); });
    };
    while (loading() && std::chrono::steady_clock::now() < deadline) {
        rt.Step(1.0 / 60.0);
        // Stepping advances only the runtime's time; the sleep lets real time pass between polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(loading());
    // A finished load is not proof of a good one, so the logs are checked here and each clip for
    // null below.
    EXPECT_EQ(rt.CountLines(Engine::LogType::Exception), 0);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error), 0);

    for (const GameSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const auto clip = manager.ClipCache()->Load(sound.name, false)->AudioData();
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->Length(), sound.minSeconds);
        EXPECT_LE(clip->Length(), sound.maxSeconds);
        float peak = 0.f;
        float largestStep = 0.f; // the largest sample-to-sample change inside the sound
        for (std::int64_t i = 0; i < clip->Frames(); ++i) {
            peak = std::max(peak, std::fabs(clip->SampleAt(i, 0)));
            // The first frame has no predecessor to compare with. Peak and steps are both measured
            // on channel 0 alone.
            if (i > 0) {
                largestStep =
                    std::max(largestStep, std::fabs(clip->SampleAt(i, 0) - clip->SampleAt(i - 1, 0)));
            }
        }
        EXPECT_GT(peak, 0.3f) << "audible";
        EXPECT_LE(peak, 1.f) << "not clipped";
        if (sound.loops) {
            // Looping plays the first frame right after the last, so that jump is judged against
            // the sound's own steepest step plus a quarter. With a largest step of 0.08, a seam of
            // up to 0.10 passes.
            const float seam = std::fabs(clip->SampleAt(0, 0) - clip->SampleAt(clip->Frames() - 1, 0));
            EXPECT_LE(seam, 1.25f * largestStep)
                << "the jump from the end back to the start is no larger than "
                   "the sound's own steps";
        }
    }
}

TEST(GameSounds, StaySmall) {
    std::uintmax_t total = 0;
    for (const GameSound& sound : kSounds) {
        const auto file = kResources / "Sounds" / (std::string(sound.name) + ".ogg");
        // Must stop the test here, since file_size throws for a missing file.
        ASSERT_TRUE(std::filesystem::exists(file)) << file << " (run mosquito_make_sounds)";
        total += std::filesystem::file_size(file);
    }
    // The limit covers all the listed sounds together, not each one: their sum must stay below
    // 1,048,576 bytes.
    EXPECT_LT(total, 1024u * 1024u);
}

} // namespace
