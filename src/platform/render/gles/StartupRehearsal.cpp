#include "platform/render/gles/StartupRehearsal.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/gles/UiPass.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <memory>

namespace Engine::Gles {

namespace {

// Small: what is drawn does not matter to the driver's code, only how.
constexpr int kScreenWidth = 64;
constexpr int kScreenHeight = 128;

RuntimeSettings PrivateRuntime() {
    RuntimeSettings settings; // no data folder, no log file: nothing reaches the disk
    settings.display = {kScreenWidth, kScreenHeight, 400.f, {60, 1}};
    return settings;
}

void AddCamera(Runtime& runtime) {
    auto& object = runtime.Scene().CreateObject("Rehearsal camera");
    object.SetTag("MainCamera");
    object.AddComponent<Camera>();
    object.Transform().SetPosition({0.f, 3.f, -5.f});
    object.Transform().LookAt({0.f, 0.f, 0.f});
}

void AddSolidScene(Runtime& runtime) {
    AddCamera(runtime);
    auto& sun = runtime.Scene().CreateObject("Rehearsal light");
    sun.AddComponent<Light>();
    sun.Transform().SetForward(Math::Normalize(Vector3{1.f, -2.f, 0.5f}));
    auto& floor = runtime.Scene().CreateObject("Rehearsal floor");
    MeshRenderer::AddPrimitive(floor, PrimitiveType::Plane, Material::Create("Floor"));
    auto& cube = runtime.Scene().CreateObject("Rehearsal cube");
    cube.Transform().SetPosition({0.f, 0.5f, 0.f});
    MeshRenderer::AddPrimitive(cube, PrimitiveType::Cube, Material::Create("Cube"));
}

void AddSeeThroughScene(Runtime& runtime) {
    AddCamera(runtime);
    auto& glass = runtime.Scene().CreateObject("Rehearsal glass");
    MeshRenderer::AddPrimitive(glass, PrimitiveType::Cube,
                               Material::Create("Glass", {1.f, 1.f, 1.f, 0.5f}, Shader::Transparent));
    auto& sparks = runtime.Scene().CreateObject("Rehearsal particles");
    auto& particles = sparks.AddComponent<ParticleSystem>();
    particles.settings.emissionRate = 0.f;
    particles.settings.burstCount = 4;
    particles.Play();
    particles.Simulate(1.f / 60.f);
}

/// The UI pass alone (the scene parts present the frame): a plain picture and a text, whose textures
/// differ in format.
void DrawUi(Runtime& runtime, const GlesRendererSettings& settings) {
    auto& canvasObject = runtime.Scene().CreateObject("Rehearsal canvas");
    canvasObject.AddComponent<Canvas>();
    auto& pictureObject = runtime.Scene().CreateObject("Rehearsal picture", &canvasObject);
    pictureObject.AddComponent<Image>().RectTransform().SetSizeDelta({20.f, 20.f});
    auto& textObject = runtime.Scene().CreateObject("Rehearsal text", &canvasObject);
    auto& text = textObject.AddComponent<Text>();
    text.RectTransform().SetSizeDelta({60.f, 30.f});
    text.SetText("Aa");
    UiPass ui(runtime, settings.fontFiles);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    ui.Draw(kScreenWidth, kScreenHeight);
}

} // namespace

std::string_view RehearsalPartName(RehearsalPart part) {
    switch (part) {
    case RehearsalPart::Skinning:
        return "skinning";
    case RehearsalPart::Solid:
        return "solid scene";
    case RehearsalPart::SeeThrough:
        return "see-through scene";
    case RehearsalPart::Ui:
        return "UI";
    }
    return "?";
}

Result<void> Rehearse(RehearsalPart part, const GlesRendererSettings& settings) {
    Runtime runtime(PrivateRuntime());
    if (part == RehearsalPart::Ui) {
        DrawUi(runtime, settings);
        glFinish();
        return {};
    }
    GlesRendererSettings own = settings;
    // The skinning part is the renderer's own preparation; the others bend nothing.
    own.prepareSkinning = part == RehearsalPart::Skinning;
    auto created = GlesRenderer::Create(runtime, own);
    if (!created) {
        return created.GetError();
    }
    GlesRenderer& renderer = runtime.AddSystem<GlesRenderer>(std::move(created.Value()));
    renderer.SetDrawableSize(kScreenWidth, kScreenHeight);
    if (part != RehearsalPart::Skinning) {
        // A small shadow map: its size does not matter to the code either.
        RenderProfile profile;
        profile.shadowMapResolution = 64;
        runtime.RenderProfiles().SetProfiles({profile});
        if (part == RehearsalPart::Solid) {
            AddSolidScene(runtime);
        } else {
            AddSeeThroughScene(runtime);
        }
        runtime.Step(1.0 / 60.0);
    }
    glFinish();
    renderer.Release();
    return {};
}

} // namespace Engine::Gles
