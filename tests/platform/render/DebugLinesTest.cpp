/*
 * Steps a test runtime by hand and checks what debug lines, the null renderer and shared materials
 * report afterwards. Lines go into a bounded ring, age by the game time of each step and expire
 * there, so a count is meaningful only relative to the steps run since the draw. The renderer test
 * builds a small scene, runs a frame and reads the statistics that frame left behind. The material
 * test needs no runtime, since it only looks at one object through two handles.
 */
#include "platform/render/DebugLines.h"

#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::Color;
using Engine::DebugLines;
using Engine::Vector3;

TEST(DebugLines, LinesLastTheirDurationOfGameTimeAndAtLeastTheirFrame) {
    Testing::TestRuntime runtime;
    DebugLines& lines = DebugLines::Of(runtime.Runtime());
    runtime.Step(0.05);
    // Drawn between frames: shown in the next frame.
    Engine::DrawLine(runtime.Runtime(), {0, 0, 0}, {1, 0, 0}, Color::Red(), 0.12f);
    lines.DrawLine({0, 0, 0}, {0, 1, 0}, Color::Green(), 0.f);
    runtime.Step(0.05);
    EXPECT_EQ(lines.Count(), 2u);
    runtime.Step(0.05); // the zero-length line is gone; the other has 0.02 s left
    ASSERT_EQ(lines.Count(), 1u);
    EXPECT_EQ(lines.At(0).color, Color::Red());
    // The red line started with 0.12 s and has used 0.05 s twice; the 0.02 s left is shorter than
    // this step, so it expires here.
    runtime.Step(0.05);
    EXPECT_EQ(lines.Count(), 0u);
}

TEST(DebugLines, AFullRingDropsTheOldestLine) {
    Testing::TestRuntime runtime;
    DebugLines& lines = DebugLines::Of(runtime.Runtime());
    lines.SetCapacity(3);
    for (int i = 0; i < 5; ++i) {
        lines.DrawLine({static_cast<float>(i), 0, 0}, {0, 0, 0}, Color::White(), 10.f);
    }
    // Five lines into three slots push out x = 0 and x = 1. Index 0 is the oldest survivor, so the
    // indices run 2, 3, 4.
    ASSERT_EQ(lines.Count(), 3u);
    EXPECT_EQ(lines.At(0).from.x, 2.f);
    EXPECT_EQ(lines.At(2).from.x, 4.f);
    EXPECT_EQ(lines.DroppedCount(), 2u);
    // Expiry keeps the order of the rest.
    lines.DrawLine({9, 0, 0}, {0, 0, 0}, Color::White(), 0.f);
    // The push of 9 into the full ring has already dropped 2, leaving 3, 4 and 9. The
    // zero-duration 9 still counts after this step and goes in the next.
    runtime.Step(0.1);
    EXPECT_EQ(lines.Count(), 3u);
    runtime.Step(0.1);
    ASSERT_EQ(lines.Count(), 2u);
    EXPECT_EQ(lines.At(0).from.x, 3.f);
    EXPECT_EQ(lines.At(1).from.x, 4.f);
}

TEST(NullRenderer, CountsWhatARendererWouldDraw) {
    Testing::TestRuntime runtime;
    Engine::Renderer& renderer = Engine::Renderer::Of(runtime.Runtime());
    EXPECT_EQ(renderer.Name(), "null");
    EXPECT_EQ(&Engine::Renderer::Of(runtime.Runtime()), &renderer);

    auto skin = Engine::Material::Create("Skin");
    auto& body = runtime.Create("Body");
    Engine::MeshRenderer::AddPrimitive(body, Engine::PrimitiveType::Capsule, skin);
    auto& hidden = runtime.Create("Hidden");
    Engine::MeshRenderer::AddPrimitive(hidden, Engine::PrimitiveType::Cube, skin);
    hidden.SetActive(false);
    // A renderer without a mesh has nothing to draw, so neither it nor the inactive cube may raise
    // the visible count above Body's one.
    runtime.Create("NoMesh").AddComponent<Engine::MeshRenderer>();
    runtime.Create("Camera").AddComponent<Engine::Camera>();
    runtime.Create("Sun").AddComponent<Engine::Light>();
    auto& effect = runtime.Create("Effect").AddComponent<Engine::ParticleSystem>();
    effect.settings.burstCount = 4;
    effect.Play();
    Engine::DrawLine(runtime.Runtime(), {0, 0, 0}, {1, 1, 1}, Color::Blue(), 1.f);

    runtime.Step();
    const Engine::RenderStats& stats = renderer.Stats();
    EXPECT_EQ(stats.visibleRenderers, 1u);
    EXPECT_EQ(stats.triangles, Engine::Mesh::Primitive(Engine::PrimitiveType::Capsule)->TriangleCount());
    EXPECT_EQ(stats.lights, 1u);
    EXPECT_EQ(stats.lines, 1u);
    EXPECT_EQ(stats.particleSystems, 1u);
    // The burst guarantees 4, but emission by rate may add more in the same step, hence a lower
    // bound.
    EXPECT_GE(stats.particles, 4u);
    EXPECT_TRUE(stats.hasCamera);

    Engine::Destroy(body);
    // The statistics describe a rendered frame, so the destroyed body can leave the count only
    // once further frames have run.
    runtime.Step();
    runtime.Step();
    EXPECT_EQ(renderer.Stats().visibleRenderers, 0u);
}

TEST(Material, AColourChangeIsSeenByEveryHolder) {
    auto shared = Engine::Material::Create("Skin", Color::White());
    // Copying the handle shares the material, so the colour set through one is read through the
    // other.
    auto alias = shared;
    const unsigned before = shared->Version();
    alias->SetColor(Color::Blue());
    EXPECT_EQ(shared->Color(), Color::Blue());
    EXPECT_GT(shared->Version(), before);
}

} // namespace
