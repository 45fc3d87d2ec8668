// Frames of the GL ES renderer on whatever GL ES 3 the machine offers (Mesa llvmpipe without a GPU),
// through SDL's offscreen window at the phone's full 1080 × 2400: a level-like scene per render
// profile, side by side with a bare frame (clear and present only), and the CPU time to submit a frame;
// and frames of the real game scene playing its first level, per profile and moment of the level; and
// the time to make the human's skin mesh and the mosquito's meshes, and to build a level that is drawn.

#include "app/GameScene.h"
#include "app/Options.h"
#include "game/HumanBodyMesh.h"
#include "game/LevelDataLoader.h"
#include "game/LevelRecipe.h"
#include "game/MosquitoBodyMesh.h"
#include "game/Main.h"
#include "platform/core/Runtime.h"
#include "platform/host/window/GlWindow.h"
#include "platform/render/Mesh.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/VirtualJoystick.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../tests/render_gles/RenderScenes.h"
#include "support/AllocationCounter.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 2400;

Engine::GlWindow* Window() {
    static std::unique_ptr<Engine::GlWindow> window = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Engine::GlWindowSettings settings;
        settings.offscreen = true;
        settings.vsync = false;
        settings.width = kWidth;
        settings.height = kHeight;
        auto opened = Engine::GlWindow::Open(settings);
        return opened ? std::move(opened.Value()) : nullptr;
    }();
    return window.get();
}

/// The three profiles of the game's resolution settings, with the samples and cascades the scaling
/// turns on at the top of its ladder for the larger ones.
Engine::RenderProfile Profile(int index) {
    Engine::RenderProfile profile;
    profile.shadowMapResolution = 1024 << index;
    profile.antiAliasing = index == 0 ? 1 : 4;
    profile.shadowCascadeCount = index == 2 ? 2 : 1;
    profile.shadowDistance = index == 2 ? 256.f : 64.f;
    return profile;
}

struct Fixture {
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::Gles::GlesRenderer* renderer = nullptr;
};

Fixture Make(bool scene, const Engine::RenderProfile& profile, bool assets = false) {
    Fixture bench;
    Engine::RuntimeSettings settings;
    settings.display = {kWidth, kHeight, 400.f, {60, 1}};
    if (assets) {
        settings.resourceDirectory = App::AssetsDirectory() + "/Resources";
    }
    bench.runtime = std::make_unique<Engine::Runtime>(settings);
    bench.runtime->RenderProfiles().SetProfiles({profile});
    auto created = Engine::Gles::GlesRenderer::Create(*bench.runtime);
    if (!created) {
        return bench;
    }
    bench.renderer = &bench.runtime->AddSystem<Engine::Gles::GlesRenderer>(std::move(created.Value()));
    bench.renderer->SetDrawableSize(kWidth, kHeight);
    if (scene) {
        RenderScenes::BuildLevelLike(*bench.runtime, 24);
    }
    return bench;
}

void Run(benchmark::State& state, bool scene, const Engine::RenderProfile& profile) {
    if (!Window()) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    Fixture bench = Make(scene, profile);
    if (!bench.renderer) {
        state.SkipWithError("the renderer cannot be built");
        return;
    }
    for (int i = 0; i < 5; ++i) {
        bench.runtime->Step(1.0 / 60.0);
    }
    glFinish();
    double cpu = 0.0;
    double threadCpu = 0.0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        ::Bench::AllocationScope scope;
        bench.runtime->Step(1.0 / 60.0);
        allocations += scope.Count();
        cpu += bench.renderer->FrameStats().cpuMilliseconds;
        threadCpu += bench.renderer->FrameStats().threadCpuMilliseconds;
        glFinish(); // the frame is only done when the rasteriser is
        Window()->Swap();
    }
    const auto& stats = bench.renderer->FrameStats();
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["shadow_calls"] = stats.shadowDrawCalls;
    state.counters["instances"] = stats.meshInstances;
    state.counters["shadow_tris"] = static_cast<double>(stats.shadowTriangles);
    state.counters["scene_tris"] = static_cast<double>(stats.sceneTriangles);
    state.counters["samples"] = stats.samples;
    state.counters["submit_wall_ms"] = cpu / frames;
    state.counters["submit_cpu_ms"] = threadCpu / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

/// The game scene as the window runs it, with the autopilot playing the first level from a fresh
/// store, stepped to a chosen frame of that level (counted from the frame the level appeared). It only
/// moves forward: a benchmark that asks for an earlier frame gets a new game.
struct GameLevel {
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::Gles::GlesRenderer* renderer = nullptr;
    App::GameScene scene;
    int frame = 0;
};

constexpr int kStartFrames = 600;

GameLevel* GameAt(int frame) {
    static std::unique_ptr<GameLevel> game;
    if (game && game->frame > frame) {
        game.reset();
    }
    if (!game) {
        game = std::make_unique<GameLevel>();
        Engine::RuntimeSettings settings;
        settings.display = {kWidth, kHeight, 400.f, {60, 1}};
        settings.resourceDirectory = App::AssetsDirectory() + "/Resources";
        game->runtime = std::make_unique<Engine::Runtime>(settings);
        game->runtime->Log().SetEcho(std::getenv("BENCH_ECHO") != nullptr);
        auto created = Engine::Gles::GlesRenderer::Create(*game->runtime);
        if (!created) {
            std::fprintf(stderr, "the game's renderer: %s\n", created.ErrorMessage().c_str());
            game.reset();
            return nullptr;
        }
        game->renderer = &game->runtime->AddSystem<Engine::Gles::GlesRenderer>(std::move(created.Value()));
        game->renderer->SetDrawableSize(kWidth, kHeight);
        game->renderer->SetDiagnosticLines(false); // as the game draws them: only when asked for
        App::RegisterGameTemplates(*game->runtime);
        App::GameSceneSettings scene;
        scene.autopilot = true;
        game->scene = App::BuildGameScene(*game->runtime, scene);
        for (int i = 0; i < kStartFrames && !game->scene.main->CurrentLevel(); ++i) {
            game->runtime->Step(1.0 / 60.0);
        }
        if (!game->scene.main->CurrentLevel()) {
            std::fprintf(stderr, "no level started within %d frames\n", kStartFrames);
            game.reset();
            return nullptr;
        }
    }
    for (; game->frame < frame; ++game->frame) {
        game->runtime->Step(1.0 / 60.0);
    }
    return game.get();
}

/// Submits one moment of the first level again and again at the phone's full resolution with one of
/// the game's three profiles (Low, Medium, High: shadow maps of 1024, 2048 and 4096), given the
/// samples and cascades the scaling turns on for it: Low 1 sample, Medium 4, High 4 and two cascades.
/// The moment stands still, so every iteration submits the same frame; allocations are those of the
/// renderer alone.
void BM_GameLevelFrame(benchmark::State& state) {
    if (!Window()) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    const int index = static_cast<int>(state.range(0));
    GameLevel* game = GameAt(static_cast<int>(state.range(1)));
    if (!game) {
        state.SkipWithError("the renderer cannot be built, or the level did not start");
        return;
    }
    Engine::Runtime& runtime = *game->runtime;
    auto& profiles = runtime.RenderProfiles();
    if (index >= profiles.Count()) {
        state.SkipWithError("the game has fewer render profiles");
        return;
    }
    Engine::RenderProfile& profile = profiles.At(index);
    profile.antiAliasing = index == 0 ? 1 : 4;
    profile.shadowCascadeCount = index == 2 ? 2 : 1;
    profile.shadowDistance = index == 2 ? 256.f : 64.f;
    profiles.SetActive(index);
    runtime.Screen().SetResolution(kWidth, kHeight, true);
    state.SetLabel(profile.name);
    for (int i = 0; i < 3; ++i) {
        game->renderer->Render();
    }
    glFinish();
    double threadCpu = 0.0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        ::Bench::AllocationScope scope;
        game->renderer->Render();
        allocations += scope.Count();
        threadCpu += game->renderer->FrameStats().threadCpuMilliseconds;
        glFinish();
        Window()->Swap();
    }
    const auto& stats = game->renderer->FrameStats();
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["shadow_calls"] = stats.shadowDrawCalls;
    state.counters["instances"] = stats.meshInstances;
    state.counters["shadow_tris"] = static_cast<double>(stats.shadowTriangles);
    state.counters["scene_tris"] = static_cast<double>(stats.sceneTriangles);
    state.counters["target_w"] = stats.targetWidth;
    state.counters["samples"] = stats.samples;
    state.counters["submit_cpu_ms"] = threadCpu / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

/// The human's skin mesh made from its solids (surface nets and binding), as the first level a
/// process draws makes it; later levels share it.
void BM_HumanBodyMesh(benchmark::State& state) {
    std::size_t triangles = 0;
    std::size_t shadowTriangles = 0;
    for (auto _ : state) {
        const auto mesh = HumanBodyMesh::Build({});
        triangles = mesh ? mesh->TriangleCount() : 0;
        shadowTriangles = mesh ? mesh->Skin()->shadowIndices.size() / 3 : 0;
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["shadow_triangles"] = static_cast<double>(shadowTriangles);
}

/// Making the mosquito's meshes (body with legs, eyes, abdomen, wing), as each drawn process does once.
void BM_MosquitoBodyMesh(benchmark::State& state) {
    std::size_t triangles = 0;
    for (auto _ : state) {
        const auto meshes = MosquitoBodyMesh::Build();
        triangles = meshes ? meshes->body->TriangleCount() + meshes->eyes->TriangleCount() +
                                 meshes->abdomen->TriangleCount() + meshes->wing->TriangleCount()
                           : 0;
        benchmark::DoNotOptimize(meshes.get());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

/// Building the first level for a renderer that draws it (the human's and the mosquito's meshes
/// already made), from its data to its objects in the scene, and destroying it again.
void BM_BuildDrawnLevel(benchmark::State& state) {
    if (!Window()) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    Fixture bench = Make(false, Profile(0), true);
    if (!bench.renderer) {
        state.SkipWithError("the renderer cannot be built");
        return;
    }
    Engine::Runtime& runtime = *bench.runtime;
    auto files = LevelDataLoader::LoadList(runtime.Resources());
    if (!files.Ok() || files->empty()) {
        state.SkipWithError("no level files");
        return;
    }
    auto data = LevelDataLoader::Load(runtime.Resources(), files->front());
    if (!data) {
        state.SkipWithError("the first level does not load");
        return;
    }
    (void)HumanBodyMesh::Shared();
    (void)MosquitoBodyMesh::Shared();
    auto& joystick = runtime.Scene().CreateObject("Joystick").AddComponent<Engine::VirtualJoystick>();
    for (auto _ : state) {
        Engine::SceneObject& root = runtime.Instantiate(LevelRecipe::Make(*data, {.joystick = &joystick}));
        state.PauseTiming();
        Engine::Destroy(root);
        runtime.Step(1.0 / 60.0);
        state.ResumeTiming();
    }
}

void BM_BareFrame(benchmark::State& state) {
    Run(state, false, Profile(0));
}

void BM_LevelFrame(benchmark::State& state) {
    Run(state, true, Profile(static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_HumanBodyMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosquitoBodyMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDrawnLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Moments of the first level: free flight over the floor, the approach to the human, the bite.
BENCHMARK(BM_GameLevelFrame)
    ->ArgNames({"profile", "frame"})
    ->ArgsProduct({{0, 1, 2}, {90}})
    ->ArgsProduct({{0, 1, 2}, {180}})
    ->ArgsProduct({{0, 1, 2}, {300}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

BENCHMARK_MAIN();
