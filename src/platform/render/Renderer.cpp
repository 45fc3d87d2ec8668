/*
 * Finds or installs a runtime's renderer and rebuilds the shared stats from the scene model.
 * CountFrame reads RenderScene, DebugLines and the main camera, so its numbers describe what the
 * model holds, not what a back end drew.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugLines.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderScene.h"

namespace Engine {

Renderer& Renderer::Of(Runtime& runtime) {
    if (auto* existing = runtime.GetSystem<Renderer>()) {
        return *existing;
    }
    return runtime.AddSystem<NullRenderer>(runtime);
}

void Renderer::CountFrame(Runtime& runtime) {
    const RenderScene& scene = RenderScene::Of(runtime);
    // Starting from a fresh struct zeroes every count except the frame total, which is carried
    // over.
    RenderStats counted;
    counted.frames = stats.frames + 1;
    for (const MeshRenderer* renderer : scene.MeshRenderers()) {
        // This test must come before mesh is dereferenced. The camera's view plays no part, so
        // drawable meshes behind it count too.
        if (renderer->IsDrawable()) {
            ++counted.visibleRenderers;
            counted.triangles += renderer->mesh->TriangleCount();
        }
    }
    for (const ParticleSystem* system : scene.ParticleSystems()) {
        if (system->ParticleCount() > 0) {
            ++counted.particleSystems;
            counted.particles += system->ParticleCount();
        }
    }
    counted.lights = scene.Lights().size();
    if (const auto* lines = runtime.GetSystem<DebugLines>()) {
        counted.lines = lines->Count();
    }
    counted.hasCamera = Camera::Main(runtime) != nullptr;
    stats = counted;
}

} // namespace Engine
