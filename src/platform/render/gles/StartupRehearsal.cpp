#include "platform/render/gles/StartupRehearsal.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Sprite.h"
#include "platform/core/Texture.h"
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

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Gles {

namespace {

// Small: what is drawn does not matter to the driver's code, only how. But llvmpipe builds a texture
// of a power-of-two size its own code, and a phone's screen is not one: neither side is here either, so
// that the present pass reads the scene's image as it will in the game.
constexpr int kScreenWidth = 60;
constexpr int kScreenHeight = 126;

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

/// A light straight down on a cube high above the camera, out of its view: the cube is drawn into the
/// shadow map only. And particles in view.
void AddShadowScene(Runtime& runtime) {
    auto& sun = runtime.Scene().CreateObject("Rehearsal light");
    sun.AddComponent<Light>();
    sun.Transform().SetForward({0.f, -1.f, 0.f});
    auto& cube = runtime.Scene().CreateObject("Rehearsal caster");
    cube.Transform().SetPosition({0.f, 12.f, 0.f});
    MeshRenderer::AddPrimitive(cube, PrimitiveType::Cube, Material::Create("Caster"));
    auto& sparks = runtime.Scene().CreateObject("Rehearsal particles");
    auto& particles = sparks.AddComponent<ParticleSystem>();
    particles.settings.emissionRate = 0.f;
    particles.settings.burstCount = 4;
    particles.Play();
    particles.Simulate(1.f / 60.f);
}

/// One mesh in view, of an opaque or a transparent material; no light, so no shadow map is drawn.
void AddMesh(Runtime& runtime, bool transparent) {
    auto& object = runtime.Scene().CreateObject("Rehearsal mesh");
    MeshRenderer::AddPrimitive(object, PrimitiveType::Cube,
                               transparent
                                   ? Material::Create("Glass", {1.f, 1.f, 1.f, 0.5f}, Shader::Transparent)
                                   : Material::Create("Solid"));
}

/// Whether the frame drew with the pass that `part` stands for, and with it alone.
bool DrewItsPass(RehearsalPart part, const GlesFrameStats& stats) {
    switch (part) {
    case RehearsalPart::Shadows:
        return stats.shadowDrawCalls > 0 && stats.meshInstances == 0 && stats.sceneDrawCalls > 0;
    case RehearsalPart::Opaque:
    case RehearsalPart::SeeThrough:
        return stats.shadowDrawCalls == 0 && stats.meshInstances == 1;
    case RehearsalPart::Ui:
    case RehearsalPart::Skinning:
        break;
    }
    return true;
}

/// The UI pass alone (the scene parts present the frame): a plain picture, sprites and a text, whose
/// textures differ in format and shape.
int DrawUi(Runtime& runtime, UiPass& ui) {
    auto& canvasObject = runtime.Scene().CreateObject("Rehearsal canvas");
    canvasObject.AddComponent<Canvas>();
    auto& pictureObject = runtime.Scene().CreateObject("Rehearsal picture", &canvasObject);
    pictureObject.AddComponent<Image>().RectTransform().SetSizeDelta({20.f, 20.f});
    // Sprites with mip levels, whose sides are powers of two or not (llvmpipe builds each its own
    // code); the plain picture's white texture is a single texel.
    for (const auto& [width, height] : {std::pair{4, 4}, std::pair{3, 5}}) {
        auto& spriteObject = runtime.Scene().CreateObject("Rehearsal sprite", &canvasObject);
        auto& sprite = spriteObject.AddComponent<Image>();
        sprite.RectTransform().SetSizeDelta({20.f, 20.f});
        auto texture = std::make_shared<Texture>(
            "Rehearsal", width, height,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 255));
        sprite.SetSprite(std::make_shared<Sprite>("Rehearsal", texture));
    }
    auto& textObject = runtime.Scene().CreateObject("Rehearsal text", &canvasObject);
    auto& text = textObject.AddComponent<Text>();
    text.RectTransform().SetSizeDelta({60.f, 30.f});
    text.SetText("Aa");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    return ui.Draw(kScreenWidth, kScreenHeight);
}

} // namespace

std::string_view RehearsalPartName(RehearsalPart part) {
    switch (part) {
    case RehearsalPart::Shadows:
        return "shadow map";
    case RehearsalPart::Opaque:
        return "opaque meshes";
    case RehearsalPart::SeeThrough:
        return "transparent meshes";
    case RehearsalPart::Ui:
        return "UI";
    case RehearsalPart::Skinning:
        return "skinning";
    }
    return "?";
}

Result<void> Rehearse(RehearsalPart part, const GlesRendererSettings& settings) {
    Runtime runtime(PrivateRuntime());
    GlesRendererSettings own = settings;
    // Skinning is the renderer's own preparation as it is made, a part of its own; the other parts bend
    // nothing, and only the UI part draws text: the others load no fonts.
    const bool ui = part == RehearsalPart::Ui;
    own.prepareSkinning = part == RehearsalPart::Skinning && settings.prepareSkinning;
    if (!ui) {
        own.fontFiles.clear();
    }
    auto created = GlesRenderer::Create(runtime, own);
    if (!created) {
        return created.GetError();
    }
    GlesRenderer& renderer = runtime.AddSystem<GlesRenderer>(std::move(created.Value()));
    renderer.SetDrawableSize(kScreenWidth, kScreenHeight);
    if (part == RehearsalPart::Skinning) {
        glFinish();
        renderer.Release();
        return {};
    }
    if (ui) {
        const int drawCalls = DrawUi(runtime, renderer.Ui());
        glFinish();
        renderer.Release();
        if (drawCalls < 3) {
            return Error{"the UI rehearsal drew " + std::to_string(drawCalls) + " batches, fewer than 3"};
        }
        return {};
    }
    // A small shadow map: its size does not matter to the code either.
    RenderProfile profile;
    profile.shadowMapResolution = 64;
    runtime.RenderProfiles().SetProfiles({profile});
    AddCamera(runtime);
    if (part == RehearsalPart::Shadows) {
        AddShadowScene(runtime);
    } else {
        AddMesh(runtime, part == RehearsalPart::SeeThrough);
    }
    runtime.Step(1.0 / 60.0);
    glFinish();
    const GlesFrameStats stats = renderer.FrameStats();
    renderer.Release();
    if (!DrewItsPass(part, stats)) {
        return Error{fmt::format("the rehearsal scene did not draw as it should: {} shadow draws, {} scene "
                                 "draws, {} meshes in view",
                                 stats.shadowDrawCalls, stats.sceneDrawCalls, stats.meshInstances)};
    }
    return {};
}

} // namespace Engine::Gles
