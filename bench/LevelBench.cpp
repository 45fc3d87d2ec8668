// Costs of the real levels: a whole level pass played by the autopilot (how many game seconds run
// per wall second), and the heap allocations of a steady frame of free flight (which should be none
// outside Bullet's own pools). The headless run of 200 levels is timed by bench/headless-levels.sh.
#include "app/Options.h"
#include "game/Autopilot.h"
#include "game/Level.h"
#include "game/LevelDataLoader.h"
#include "game/LevelRecipe.h"
#include "game/Player.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/NullRenderer.h"
#include "platform/ui/VirtualJoystick.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

Engine::RuntimeSettings WithAssets() {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = App::AssetsDirectory() + "/Resources";
    return settings;
}

std::vector<std::string> LevelFiles() {
    Engine::Runtime runtime(WithAssets());
    auto files = LevelDataLoader::LoadList(runtime.Resources());
    return files.Ok() ? *files : std::vector<std::string>{};
}

// One runtime with the null renderer, a joystick and one level of the game's files.
struct LevelWorld {
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::VirtualJoystick* joystick = nullptr;
    Level* level = nullptr;
    Player* player = nullptr;

    LevelWorld(const std::string& file, bool autopilot)
        : runtime(std::make_unique<Engine::Runtime>(WithAssets())) {
        runtime->AddSystem<Engine::NullRenderer>(*runtime);
        joystick = &runtime->Scene().CreateObject("Joystick").AddComponent<Engine::VirtualJoystick>();
        auto data = LevelDataLoader::Load(runtime->Resources(), file);
        if (!data) {
            return;
        }
        Engine::SceneObject& root =
            runtime->Instantiate(LevelRecipe::Make(*data, {.joystick = joystick, .autopilot = autopilot}));
        level = root.GetComponent<Level>();
        player = root.GetComponentInChildren<Player>();
    }
};

void BM_LevelPassWithAutopilot(benchmark::State& state) {
    const std::vector<std::string> files = LevelFiles();
    if (files.empty()) {
        state.SkipWithError("no level files");
        return;
    }
    const std::string& file = files[static_cast<std::size_t>(state.range(0)) % files.size()];
    state.SetLabel(file);
    double gameSeconds = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        LevelWorld world(file, true);
        if (!world.level) {
            state.SkipWithError("the level did not build");
            return;
        }
        // Up to the time limit; a pass ends with the punch.
        for (int frame = 0; frame < 60 * 60 && !world.level->IsCompleted() && !world.level->IsFailed();
             ++frame) {
            world.runtime->Step(kFrame);
            gameSeconds += kFrame;
            ++frames;
        }
        if (!world.level->IsCompleted()) {
            state.SkipWithError("the autopilot did not finish the level");
            return;
        }
    }
    state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["game_s_per_pass"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(frames) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelPassWithAutopilot)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_FreeFlightFrame(benchmark::State& state) {
    const std::vector<std::string> files = LevelFiles();
    if (files.empty()) {
        state.SkipWithError("no level files");
        return;
    }
    LevelWorld world(files.front(), false);
    if (!world.player) {
        state.SkipWithError("the level did not build");
        return;
    }
    // Circling in the air, away from the human, once the ragdoll has settled.
    world.joystick->SetInput({1.f, 0.05f});
    for (int frame = 0; frame < 300; ++frame) {
        world.runtime->Step(kFrame);
    }
    if (world.player->isEntryEnemy || world.player->isBiting) {
        state.SkipWithError("the mosquito is not in free flight");
        return;
    }
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        Bench::AllocationScope scope;
        world.runtime->Step(kFrame);
        allocations += scope.Count();
    }
    const Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(*world.runtime);
    state.counters["trigger_pairs"] = static_cast<double>(physics.TriggerContactCount());
    state.counters["contact_pairs"] = static_cast<double>(physics.ContactCount());
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FreeFlightFrame);

} // namespace

BENCHMARK_MAIN();
