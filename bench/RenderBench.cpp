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
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderScene.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/ui/VirtualJoystick.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <time.h>

#include "../tests/render_gles/RenderScenes.h"
#include "support/AllocationCounter.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 2400;

/// CPU time of every thread of the process (the submitting one and the GL's rasteriser threads): the
/// work a frame takes, which a machine loaded by other processes stretches in wall time but not here.
double ProcessCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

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
    double processCpu = 0.0;
    for (auto _ : state) {
        const double processStarted = ProcessCpuMilliseconds();
        ::Bench::AllocationScope scope;
        bench.runtime->Step(1.0 / 60.0);
        allocations += scope.Count();
        cpu += bench.renderer->FrameStats().cpuMilliseconds;
        threadCpu += bench.renderer->FrameStats().threadCpuMilliseconds;
        glFinish(); // the frame is only done when the rasteriser is
        Window()->Swap();
        processCpu += ProcessCpuMilliseconds() - processStarted;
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
    state.counters["frame_cpu_ms"] = processCpu / frames;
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

/// How the human is drawn in a game frame: as the game draws it (bent once, then standing still, so
/// its skin pass is skipped), bent afresh every frame (as while it moves), or not at all.
enum class HumanDrawing { Still, Moving, Hidden };

/// The human's skinned mesh renderers in the game's scene.
std::vector<Engine::MeshRenderer*> SkinnedRenderers(Engine::Runtime& runtime) {
    std::vector<Engine::MeshRenderer*> found;
    for (Engine::MeshRenderer* renderer : Engine::RenderScene::Of(runtime).MeshRenderers()) {
        if (renderer->mesh && renderer->mesh->Skin()) {
            found.push_back(renderer);
        }
    }
    return found;
}

/// Submits one moment of the first level again and again at the phone's full resolution with one of
/// the game's three profiles (Low, Medium, High: shadow maps of 1024, 2048 and 4096), given the
/// samples and cascades the scaling turns on for it: Low 1 sample, Medium 4, High 4 and two cascades.
/// The moment stands still, so every iteration submits the same frame (but for a moving human, whose
/// body shifts by a hundredth of a millimetre each frame); allocations are those of the renderer alone.
/// With `smoothEdges` off, the Low profile's one-sample scene is presented without its edge smoothing.
void GameLevelFrame(benchmark::State& state, HumanDrawing human, bool smoothEdges) {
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
    const std::vector<Engine::MeshRenderer*> skinned = SkinnedRenderers(runtime);
    if (human != HumanDrawing::Still && skinned.empty()) {
        state.SkipWithError("the level has no skinned human");
        return;
    }
    Engine::RenderProfile& profile = profiles.At(index);
    profile.antiAliasing = index == 0 ? 1 : 4;
    profile.shadowCascadeCount = index == 2 ? 2 : 1;
    profile.shadowDistance = index == 2 ? 256.f : 64.f;
    profiles.SetActive(index);
    runtime.Screen().SetResolution(kWidth, kHeight, true);
    state.SetLabel(profile.name);
    game->renderer->SetEdgeSmoothing(smoothEdges);
    for (Engine::MeshRenderer* renderer : skinned) {
        renderer->SetEnabled(human != HumanDrawing::Hidden);
    }
    // The object whose children are the human's bones: moving it moves every bone.
    Engine::SceneObject* body = skinned.empty() ? nullptr : skinned.front()->SceneObject().Parent();
    for (int i = 0; i < 3; ++i) {
        game->renderer->Render();
    }
    glFinish();
    double threadCpu = 0.0;
    double processCpu = 0.0;
    std::uint64_t allocations = 0;
    float shift = 1e-5f;
    for (auto _ : state) {
        if (human == HumanDrawing::Moving && body) {
            body->Transform().SetPosition(body->Transform().Position() + Engine::Vector3(shift, 0.f, 0.f));
            shift = -shift;
        }
        const double processStarted = ProcessCpuMilliseconds();
        ::Bench::AllocationScope scope;
        game->renderer->Render();
        allocations += scope.Count();
        threadCpu += game->renderer->FrameStats().threadCpuMilliseconds;
        glFinish();
        Window()->Swap();
        processCpu += ProcessCpuMilliseconds() - processStarted;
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
    state.counters["frame_cpu_ms"] = processCpu / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    // The next case finds the game as the game draws it.
    game->renderer->SetEdgeSmoothing(true);
    for (Engine::MeshRenderer* renderer : skinned) {
        renderer->SetEnabled(true);
    }
}

void BM_GameLevelFrame(benchmark::State& state) {
    GameLevelFrame(state, HumanDrawing::Still, true);
}

/// The share of the human's skin pass and of the edge smoothing in a game frame: the same frames with
/// the human bent afresh every frame; with the human drawn but no smoothing; with neither.
void BM_GameLevelFrameMovingHuman(benchmark::State& state) {
    GameLevelFrame(state, HumanDrawing::Moving, true);
}

void BM_GameLevelFrameUnsmoothed(benchmark::State& state) {
    GameLevelFrame(state, HumanDrawing::Still, false);
}

void BM_GameLevelFrameNoHumanUnsmoothed(benchmark::State& state) {
    GameLevelFrame(state, HumanDrawing::Hidden, false);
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

// Moments of the first level: free flight over the floor, the approach to the human, the bite; each
// moment's cases one after the other, since the game only steps forward (an earlier moment starts a
// new game). The human's and the edge smoothing's share: the Low frame with the human bent afresh
// every frame, without the smoothing, and without either; the other profiles with a moving and with
// no human.
const bool kGameFramesRegistered = [] {
    for (const int frame : {90, 180, 300}) {
        const auto add = [&](const char* name, void (*run)(benchmark::State&), std::vector<int64_t> profiles) {
            auto* cases = benchmark::RegisterBenchmark(name, run)->ArgNames({"profile", "frame"});
            for (const int64_t profile : profiles) {
                cases->Args({profile, frame});
            }
            cases->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
        };
        add("BM_GameLevelFrame", BM_GameLevelFrame, {0, 1, 2});
        if (frame != 180) {
            add("BM_GameLevelFrameMovingHuman", BM_GameLevelFrameMovingHuman, {0, 1, 2});
            add("BM_GameLevelFrameUnsmoothed", BM_GameLevelFrameUnsmoothed, {0});
            add("BM_GameLevelFrameNoHumanUnsmoothed", BM_GameLevelFrameNoHumanUnsmoothed, {0, 1, 2});
        }
    }
    return true;
}();

BENCHMARK_MAIN();
