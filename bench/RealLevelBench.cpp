// The engine's share of a real level's physics step. Each shipped level is built as the game builds
// it (ragdoll of compound body parts, clinging triggers, the bite spot, props, the mosquito) with the
// autopilot flying; after a second of play, its world is stepped either through the engine
// (PhysicsWorld::FixedStep: sync in, Bullet's step, write-back, contacts, triggers, reports) or as
// Bullet's own step of the very same btDiscreteDynamicsWorld. Both start from the same state and are
// rebuilt on the same schedule, so the ratio of the two is what the engine adds to Bullet.
#include "app/Options.h"
#include "game/Level.h"
#include "game/LevelDataLoader.h"
#include "game/LevelRecipe.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/NullRenderer.h"
#include "platform/ui/VirtualJoystick.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.02f;
constexpr int kWarmUpFrames = 60;   // the autopilot is in flight and the ragdoll has met its bed
constexpr int kStepsPerBuild = 200; // then this many steps are measured before the world is built again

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

/// "Levels/01-bed.json" → "01-bed".
std::string LevelName(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

/// One level as the game builds it, played by the autopilot for a second.
struct RealLevel {
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::PhysicsWorld* physics = nullptr;

    explicit RealLevel(const std::string& file)
        : runtime(std::make_unique<Engine::Runtime>(WithAssets())) {
        runtime->AddSystem<Engine::NullRenderer>(*runtime);
        auto& joystick = runtime->Scene().CreateObject("Joystick").AddComponent<Engine::VirtualJoystick>();
        auto data = LevelDataLoader::Load(runtime->Resources(), file);
        if (!data) {
            return;
        }
        runtime->Instantiate(LevelRecipe::Make(*data, {.joystick = &joystick, .autopilot = true}));
        for (int frame = 0; frame < kWarmUpFrames; ++frame) {
            runtime->Step(kFrame);
        }
        physics = &Engine::PhysicsWorld::Of(*runtime);
    }
};

/// Steps a fresh world `steps` times with `step`, building it again every kStepsPerBuild steps.
template <class StepFn> void RunSteps(benchmark::State& state, const std::string& file, StepFn step) {
    auto level = std::make_unique<RealLevel>(file);
    if (!level->physics) {
        state.SkipWithError("the level did not build");
        return;
    }
    int stepsOnThisBuild = 0;
    for (auto _ : state) {
        if (stepsOnThisBuild == kStepsPerBuild) {
            state.PauseTiming();
            level = std::make_unique<RealLevel>(file);
            stepsOnThisBuild = 0;
            state.ResumeTiming();
        }
        step(*level->physics);
        ++stepsOnThisBuild;
    }
    state.counters["bodies"] = static_cast<double>(level->physics->BodyCount());
    state.counters["colliders"] = static_cast<double>(level->physics->ColliderCount());
    state.counters["trigger_pairs"] = static_cast<double>(level->physics->TriggerContactCount());
}

void EngineStep(Engine::PhysicsWorld& physics) {
    physics.FixedStep(kStep);
}

void BulletStep(Engine::PhysicsWorld& physics) {
    Engine::Detail::BulletWorldOf(physics).stepSimulation(kStep, 1, kStep);
}

double ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

/// Thread CPU time of `builds` rounds of kStepsPerBuild steps, each on a freshly built level.
template <class StepFn> double TimedSteps(const std::string& file, int builds, StepFn step) {
    double total = 0.0;
    for (int b = 0; b < builds; ++b) {
        RealLevel level(file);
        if (!level.physics) {
            return 0.0;
        }
        const double start = ThreadNanoseconds();
        for (int i = 0; i < kStepsPerBuild; ++i) {
            step(*level.physics);
        }
        total += ThreadNanoseconds() - start;
    }
    return total;
}

/// The ratio per level in one run, the two sides measured in alternating rounds so that both see the
/// same machine state (thread CPU time: a loaded machine's preemption does not land on one side).
void PrintRatios(const std::vector<std::string>& files) {
    constexpr int kRounds = 8;
    for (const std::string& file : files) {
        double engine = 0.0;
        double bullet = 0.0;
        for (int round = 0; round < kRounds; ++round) {
            engine += TimedSteps(file, 1, EngineStep);
            bullet += TimedSteps(file, 1, BulletStep);
        }
        const double steps = kRounds * kStepsPerBuild;
        std::printf("real level %-10s engine %7.0f ns/step, Bullet alone %7.0f ns/step, ratio %.3f\n",
                    LevelName(file).c_str(), engine / steps, bullet / steps,
                    bullet > 0.0 ? engine / bullet : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<std::string> files = LevelFiles();
    if (files.empty()) {
        std::fprintf(stderr,
                     "no level list found in the assets folder \"%s\" (MOSQUITO_ASSETS names another)\n",
                     App::AssetsDirectory().c_str());
        return 1;
    }
    for (const std::string& file : files) {
        const std::string level = LevelName(file);
        benchmark::RegisterBenchmark(("BM_RealLevelStep/" + level).c_str(), [file](benchmark::State& state) {
            RunSteps(state, file, EngineStep);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_RealLevelStepBulletAlone/" + level).c_str(),
                                     [file](benchmark::State& state) { RunSteps(state, file, BulletStep); })
            ->Unit(benchmark::kMicrosecond);
    }
    PrintRatios(files);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
