#include "platform/render/gles/GlesRenderer.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugLines.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderScene.h"
#include "platform/render/gles/Shaders.h"
#include "platform/render/gles/ShadowCascades.h"
#include "platform/render/gles/UiPass.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <time.h>
#include <utility>

namespace Engine::Gles {

namespace {

// Sort keys for the opaque list, not program handles: both kinds are drawn with meshProgram, and a
// Transparent material gets kOpaqueShader too.
constexpr int kOpaqueShader = 0;
constexpr int kUnlitShader = 1;

/// The screen's image is drawn as the render profile says; a runtime without profiles gets the default.
RenderProfile ActiveProfile(Runtime& runtime) {
    // The profile is returned by value, so a caller's copy stays the same even if the active
    // profile changes later.
    auto& profiles = runtime.RenderProfiles();
    return profiles.Count() > 0 ? profiles.Active() : RenderProfile{};
}

/// The coarsest level of detail of `mesh` whose outline strays at most `tolerance` pixels (or texels)
/// when one unit of the mesh spans `pixelsPerUnit` of them.
const std::shared_ptr<const Mesh>* Detail(const std::shared_ptr<const Mesh>& mesh, float pixelsPerUnit,
                                          float tolerance) {
    // Walks pointers to the shared_ptrs held by the mesh chain, without touching reference counts;
    // the result lives only as long as the mesh does. The walk stops at the first level that
    // strays too far, so errors are expected to grow from level to level. At 90 pixels per unit an
    // error of 0.01 strays 0.9 pixels, which passes a tolerance of 1.
    const std::shared_ptr<const Mesh>* level = &mesh;
    while ((*level)->Coarser() && (*level)->Coarser()->SilhouetteError() * pixelsPerUnit <= tolerance) {
        level = &(*level)->Coarser();
    }
    return level;
}

// Reads the calling thread's own CPU clock, which stands still while the thread sleeps or waits.
// Only the difference between two reads on the same thread means anything.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

float MiddleSide(const Vector3& sides) {
    return std::max(std::min(sides.x, sides.y), std::min(std::max(sides.x, sides.y), sides.z));
}

/// The middle one of the three sides of `mesh`'s box under `model`, each side measured along the
/// mesh's own axis as the matrix stretches it.
float Breadth(const Mesh& mesh, const Matrix4& model) {
    const Vector3 size = mesh.Bounds().Size();
    return MiddleSide({Math::Magnitude(Vector3(model[0])) * size.x,
                       Math::Magnitude(Vector3(model[1])) * size.y,
                       Math::Magnitude(Vector3(model[2])) * size.z});
}

/// A colour authored in sRGB (materials, lights) as the shader's linear light.
Vector3 Linear(const Color& c) {
    constexpr float kGamma = 2.2f;
    // Negative channels are cut to 0 because pow of a negative base with a fractional exponent is
    // NaN. Channels above 1 stay above 1, and alpha is dropped. An sRGB 0.5 becomes about 0.218.
    return {std::pow(std::max(c.r, 0.f), kGamma), std::pow(std::max(c.g, 0.f), kGamma),
            std::pow(std::max(c.b, 0.f), kGamma)};
}

} // namespace

// Finds the largest rectangle with the screen's aspect that fits the window, centred. A 2560×1080
// window showing a 1920×1080 screen is the wider one, so height stays 1080, width becomes 1920 and
// x is 320. A 1920×1200 window is narrower, which gives 1920×1080 with y at 60.
PresentRect PresentRect::Fit(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
    // Without a usable size there is no aspect to keep and the divisions below would fail, so the
    // whole window is returned, with negative sizes cut to 0.
    if (windowWidth <= 0 || windowHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) {
        return {0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0)};
    }
    const double screenAspect = static_cast<double>(screenWidth) / static_cast<double>(screenHeight);
    const double windowAspect = static_cast<double>(windowWidth) / static_cast<double>(windowHeight);
    PresentRect rect;
    if (windowAspect > screenAspect) {
        rect.height = windowHeight;
        // At least one pixel is kept, so an extreme aspect can't round the image away to nothing.
        rect.width = std::max(1, static_cast<int>(std::lround(windowHeight * screenAspect)));
    } else {
        rect.width = windowWidth;
        rect.height = std::max(1, static_cast<int>(std::lround(windowWidth / screenAspect)));
    }
    rect.x = (windowWidth - rect.width) / 2;
    rect.y = (windowHeight - rect.height) / 2;
    return rect;
}

Result<std::unique_ptr<GlesRenderer>> GlesRenderer::Create(Runtime& runtime,
                                                           const GlesRendererSettings& settings) {
    auto mesh = ShaderProgram::Build("mesh", Shaders::kMeshVertex, Shaders::kMeshFragment);
    if (!mesh) {
        return mesh.GetError();
    }
    auto depth = ShaderProgram::Build("shadow depth", Shaders::kDepthVertex, Shaders::kDepthFragment);
    if (!depth) {
        return depth.GetError();
    }
    auto particle = ShaderProgram::Build("particle", Shaders::kParticleVertex, Shaders::kParticleFragment);
    if (!particle) {
        return particle.GetError();
    }
    auto line = ShaderProgram::Build("line", Shaders::kLineVertex, Shaders::kLineFragment);
    if (!line) {
        return line.GetError();
    }
    auto present = PresentPass::Create();
    if (!present) {
        return present.GetError();
    }
    auto skinning = SkinningPass::Create();
    if (!skinning) {
        return skinning.GetError();
    }
    std::unique_ptr<GlesRenderer> renderer(
        new GlesRenderer(runtime, std::move(mesh.Value()), std::move(depth.Value()),
                         std::move(particle.Value()), std::move(line.Value()), settings));
    renderer->present = std::move(present.Value());
    renderer->skinning = std::move(skinning.Value());
    if (settings.prepareSkinning) {
        renderer->PrepareSkinning();
    }
    return renderer;
}

GlesRenderer::GlesRenderer(Runtime& owner, ShaderProgram mesh, ShaderProgram depth, ShaderProgram particle,
                           ShaderProgram line, const GlesRendererSettings& settings)
    : runtime(owner)
    , meshProgram(std::move(mesh))
    , depthProgram(std::move(depth))
    , particleProgram(std::move(particle))
    , lineProgram(std::move(line))
    , ui(std::make_unique<UiPass>(owner, settings.fontFiles))
    , settings(settings)
    , diagnosticLines(settings.diagnosticLines) {
    const ShaderProgram& p = meshProgram;
    lit = {p.Uniform("uViewProjection"), p.Uniform("uColor"),
           p.Uniform("uEmission"),       p.Uniform("uLit"),
           p.Uniform("uLightDirection"), p.Uniform("uLightColor"),
           p.Uniform("uSkyAmbient"),     p.Uniform("uGroundAmbient"),
           p.Uniform("uShadowStrength"), p.Uniform("uCameraPosition"),
           p.Uniform("uCameraForward"),  p.Uniform("uCascades"),
           p.Uniform("uCascadeSplit"),   p.Uniform("uShadowDistance"),
           p.Uniform("uShadowMatrix"),   p.Uniform("uShadowTexel"),
           p.Uniform("uShadowMap"),      p.Uniform("uVertexColors")};
    depthViewProjection = depthProgram.Uniform("uViewProjection");
    glGenBuffers(1, &instanceBuffer);

    glGenVertexArrays(1, &particleArray);
    glGenBuffers(1, &particleBuffer);
    glBindVertexArray(particleArray);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    constexpr GLsizei particleStride = 9 * sizeof(float);
    glEnableVertexAttribArray(Shaders::kPosition);
    glVertexAttribPointer(Shaders::kPosition, 3, GL_FLOAT, GL_FALSE, particleStride, nullptr);
    glEnableVertexAttribArray(Shaders::kUv);
    glVertexAttribPointer(Shaders::kUv, 2, GL_FLOAT, GL_FALSE, particleStride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(Shaders::kColor);
    glVertexAttribPointer(Shaders::kColor, 4, GL_FLOAT, GL_FALSE, particleStride,
                          reinterpret_cast<const void*>(5 * sizeof(float)));

    glGenVertexArrays(1, &lineArray);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(lineArray);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    constexpr GLsizei lineStride = 7 * sizeof(float);
    glEnableVertexAttribArray(Shaders::kPosition);
    glVertexAttribPointer(Shaders::kPosition, 3, GL_FLOAT, GL_FALSE, lineStride, nullptr);
    glEnableVertexAttribArray(Shaders::kColor);
    glVertexAttribPointer(Shaders::kColor, 4, GL_FLOAT, GL_FALSE, lineStride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
}

GlesRenderer::~GlesRenderer() {
    Release();
}

void GlesRenderer::Release() {
    if (released) {
        return;
    }
    released = true;
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteVertexArrays(1, &particleArray);
    glDeleteBuffers(1, &particleBuffer);
    glDeleteVertexArrays(1, &lineArray);
    glDeleteBuffers(1, &lineBuffer);
    instanceBuffer = particleArray = particleBuffer = lineArray = lineBuffer = 0;
    ui.reset();
    meshes.Clear();
    target.Release();
    shadowMap.Release();
    meshProgram = ShaderProgram{};
    depthProgram = ShaderProgram{};
    particleProgram = ShaderProgram{};
    lineProgram = ShaderProgram{};
    present.Release();
    skinning.Release();
}

void GlesRenderer::SetDrawableSize(int width, int height) {
    // Zero stands for "not told": the getters below then fall back to the screen's size,
    // separately for width and height.
    drawableWidth = std::max(width, 0);
    drawableHeight = std::max(height, 0);
}

int GlesRenderer::DrawableWidth() const {
    return drawableWidth > 0 ? drawableWidth : runtime.Screen().Width();
}

int GlesRenderer::DrawableHeight() const {
    return drawableHeight > 0 ? drawableHeight : runtime.Screen().Height();
}

PresentRect GlesRenderer::Presented() const {
    return PresentRect::Fit(DrawableWidth(), DrawableHeight(), runtime.Screen().Width(),
                            runtime.Screen().Height());
}

void GlesRenderer::CollectItems(const ViewInput& in) {
    opaque.clear();
    transparent.clear();
    casters.clear();
    skinPalettes.clear();
    skins.clear();
    sceneMin = Vector3(std::numeric_limits<float>::max());
    sceneMax = Vector3(-std::numeric_limits<float>::max());
    bool any = false;
    for (const MeshRenderer* renderer : RenderScene::Of(runtime).MeshRenderers()) {
        if (!renderer->IsDrawable()) {
            continue;
        }
        const Material* material = renderer->SharedMaterial().get();
        const bool transparentMaterial =
            material->Shader() == Shader::Transparent || material->Color().a < 0.999f;
        if (transparentMaterial && material->Color().a <= 0.004f) {
            continue; // invisible: neither drawn nor casting
        }
        const Matrix4 model = renderer->WorldMatrix();
        int skin = -1;
        if (renderer->SkinPalette(palette)) {
            skin = static_cast<int>(skins.size());
            skins.push_back({renderer, material, static_cast<int>(skinPalettes.size()), nullptr});
            // The bones carry the mesh into the world; the object's own matrix stays out of it.
            skinPalettes.insert(skinPalettes.end(), palette.begin(), palette.end());
        }
        const MeshBounds box = renderer->WorldBounds(palette);
        // The scene's bounds hold everything drawable, seen or not: the shadow cascades reach over them.
        sceneMin = glm::min(sceneMin, box.Min());
        sceneMax = glm::max(sceneMax, box.Max());
        any = true;
        // The largest stretch of the world matrix: how long one mesh unit can get in the world.
        const float scale =
            std::sqrt(std::max({Math::SqrMagnitude(Vector3(model[0])), Math::SqrMagnitude(Vector3(model[1])),
                                Math::SqrMagnitude(Vector3(model[2]))}));
        Item item{&renderer->mesh, material,
                  material->Shader() == Shader::Unlit ? kUnlitShader : kOpaqueShader,
                  renderer->castShadows && material->Shader() != Shader::Unlit &&
                      (!transparentMaterial || material->Color().a >= 0.5f),
                  renderer->receiveShadows, -(in.view * Vector4(box.center, 1.f)).z, scale,
                  // A bent mesh is measured by its box in the world.
                  skin >= 0 ? MiddleSide(box.Size()) : Breadth(*renderer->mesh, model), box,
                  skin >= 0 ? Matrix4(1.f) : model, skin};
        if (item.castShadows) {
            casters.push_back(item); // at full detail: each cascade picks its own
        }
        if (!in.visible.Intersects(box)) {
            continue;
        }
        // The detail that the pixels its nearest point can cover ask for.
        const float nearest = std::max(item.depth - Math::Magnitude(box.extents), in.nearClip);
        item.mesh = Detail(renderer->mesh, scale * in.pixelsAtUnitDepth / nearest, settings.detailPixels);
        (transparentMaterial ? transparent : opaque).push_back(item);
    }
    if (!any) {
        sceneMin = sceneMax = Vector3(0.f);
    }
}

// Places the cascades for the main light and copies what the mesh shader needs into members. It
// relies on the casters and scene bounds from CollectItems.
void GlesRenderer::FitShadows(const Camera& camera, float aspect) {
    // Every early return leaves this at 0, which makes DrawShadows do nothing and tells the mesh
    // shader that there are no cascades.
    shadowCascades = 0;
    const Light* light = RenderScene::Of(runtime).MainLight();
    const RenderProfile profile = ActiveProfile(runtime);
    // Runs before the checks because DrawMeshes binds the shadow map's texture even in frames
    // without shadows.
    shadowMap.Ensure(profile.shadowMapResolution, profile.shadowCascadeCount);
    if (!light || !light->shadows || light->shadowStrength <= 0.f || profile.shadowDistance <= 0.f ||
        casters.empty()) {
        return;
    }
    ShadowViewInput input;
    const Transform& eye = camera.Transform();
    input.cameraPosition = eye.Position();
    input.cameraForward = eye.Forward();
    input.cameraUp = eye.Up();
    input.cameraRight = eye.Right();
    input.fieldOfView = camera.fieldOfView;
    input.aspect = aspect;
    input.nearClip = camera.nearClip;
    input.farClip = camera.farClip;
    input.lightDirection = light->Transform().Forward();
    input.shadowDistance = profile.shadowDistance;
    // Taken from the map and not from the profile, so the fit matches the texture that is really
    // there.
    input.cascades = shadowMap.Cascades();
    input.resolution = shadowMap.Resolution();
    input.sceneMin = sceneMin;
    input.sceneMax = sceneMax;
    shadowFit = ShadowCascades::Fit(input);
    // The second cascade shades only what lies beyond the split (in view depth, as the mesh shader
    // measures it); when the whole scene lies before it, no pixel would read it.
    if (shadowFit.count > 1) {
        float farthest = -std::numeric_limits<float>::max();
        // View depth is linear in position, so its maximum over a box lies at a corner. The three
        // bits of the index choose max or min per axis: corner 5 (binary 101) is max x, min y, max
        // z.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p{corner & 1 ? sceneMax.x : sceneMin.x, corner & 2 ? sceneMax.y : sceneMin.y,
                            corner & 4 ? sceneMax.z : sceneMin.z};
            farthest = std::max(farthest, Math::Dot(p - input.cameraPosition, input.cameraForward));
        }
        if (farthest <= shadowFit.split) {
            shadowFit.count = 1;
        }
    }
    // Only fitted cascades are copied; a second entry may keep old values, which is why the count
    // goes to the shader along with the arrays.
    for (int c = 0; c < shadowFit.count; ++c) {
        shadowLookup[c] = shadowFit.lookup[static_cast<std::size_t>(c)];
        shadowTexel[c] = shadowFit.texelSize[static_cast<std::size_t>(c)];
    }
    shadowCascades = shadowFit.count;
    shadowSplit = shadowFit.split;
    shadowDistance = shadowFit.distance;
}

void GlesRenderer::BuildBatches() {
    // Opaque: skinned meshes first (a body covers much of the screen, and what it hides then fails
    // the depth test before it is shaded; a body's curved surface lies in no other's plane, so the
    // order decides no pixel between them); then by shader, material and mesh, so that equal pairs
    // become one instanced draw.
    std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        if ((a.skin >= 0) != (b.skin >= 0)) {
            return a.skin >= 0;
        }
        if (a.shader != b.shader) {
            return a.shader < b.shader;
        }
        if (a.material != b.material) {
            return a.material < b.material;
        }
        if (a.mesh->get() != b.mesh->get()) {
            return a.mesh->get() < b.mesh->get();
        }
        if (a.receiveShadows != b.receiveShadows) {
            return a.receiveShadows < b.receiveShadows;
        }
        return a.skin < b.skin;
    });
    // Transparent: far to near, so that blending composes; neighbours of one pair still merge.
    std::sort(transparent.begin(), transparent.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });
    instances.clear();
    // Appends an instance to the last batch when it shares the mesh and material, else starts a batch;
    // says whether it started one.
    // A skinned mesh is its own batch: its bones are uniforms of the draw.
    const auto add = [&](const std::shared_ptr<const Mesh>& mesh, const Material* material, bool receives,
                         const Matrix4& model, int skin, std::vector<Batch>& out) {
        const bool skinned = skin >= 0;
        const GpuMesh& gpu = skinned ? *skins[static_cast<std::size_t>(skin)].bent : meshes.Get(mesh);
        if (!skinned && !out.empty() && !out.back().skinned && out.back().mesh == &gpu &&
            out.back().material == material && out.back().receiveShadows == receives &&
            out.back().first + out.back().count == static_cast<int>(instances.size())) {
            ++out.back().count;
            instances.push_back(model);
            return false;
        }
        out.push_back({&gpu, material, receives, static_cast<int>(instances.size()), 1, skinned});
        instances.push_back(model);
        return true;
    };
    opaqueBatches.clear();
    transparentBatches.clear();
    for (const Item& item : opaque) {
        add(*item.mesh, item.material, item.receiveShadows, item.model, item.skin, opaqueBatches);
    }
    for (const Item& item : transparent) {
        add(*item.mesh, item.material, item.receiveShadows, item.model, item.skin, transparentBatches);
    }
    // Each cascade draws the casters inside its light volume, which reaches back towards the light to
    // the scene's edge: a caster out of view still throws its shadow onto what is in view.
    for (std::size_t c = 0; c < shadowBatches.size(); ++c) {
        shadowBatches[c].clear();
        closedShadowBatches[c] = 0;
        if (static_cast<int>(c) >= shadowCascades) {
            continue;
        }
        const Frustum volume = Frustum::FromClip(shadowFit.viewProjection[c]);
        const float texelsPerUnit = 1.f / std::max(shadowFit.texelSize[c], 1e-6f);
        cascadeCasters.clear();
        for (const Item& item : casters) {
            // A thread narrower than a texel would land on scattered texels only, a dotted shadow
            // that crawls as it moves: it casts none. Sheets (thin one way only) still cast.
            if (item.breadth < shadowFit.texelSize[c]) {
                continue;
            }
            if (volume.Intersects(item.worldBox)) {
                cascadeCasters.push_back(
                    {Detail(*item.mesh, item.scale * texelsPerUnit, settings.detailTexels), &item.model,
                     &item});
            }
        }
        // Closed meshes first, each mesh together; the material does not matter for depth, nor does
        // receiving shadows.
        std::sort(cascadeCasters.begin(), cascadeCasters.end(), [](const Caster& a, const Caster& b) {
            if ((*a.mesh)->Closed() != (*b.mesh)->Closed()) {
                return (*a.mesh)->Closed();
            }
            return a.mesh->get() < b.mesh->get();
        });
        for (const Caster& caster : cascadeCasters) {
            if (add(*caster.mesh, nullptr, true, *caster.model, caster.item->skin, shadowBatches[c]) &&
                (*caster.mesh)->Closed()) {
                ++closedShadowBatches[c];
            }
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Matrix4)),
                 instances.data(), GL_STREAM_DRAW);
}

void GlesRenderer::BindInstances(GLuint vertexArray, int first) const {
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(Matrix4);
    for (unsigned column = 0; column < 4; ++column) {
        glVertexAttribPointer(Shaders::kModel + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4),
                              reinterpret_cast<const void*>(base + column * sizeof(Vector4)));
    }
}

int GlesRenderer::DrawBatch(const Batch& batch, long long& triangles, bool depthOnly) const {
    // Depth from the light takes a mesh's coarser shadow triangles where it has them.
    const GpuMesh& mesh = *batch.mesh;
    const bool coarse = depthOnly && mesh.shadowArray != 0 && mesh.shadowIndexCount > 0;
    const GLsizei indexCount = coarse ? mesh.shadowIndexCount : mesh.indexCount;
    BindInstances(coarse ? mesh.shadowArray : mesh.vertexArray, batch.first);
    glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, batch.count);
    triangles += static_cast<long long>(indexCount / 3) * batch.count;
    return 1;
}

void GlesRenderer::PrepareSkinning() {
    MeshSkin skin;
    skin.bones.assign(3, {0, 0, 0, 0});
    skin.weights.assign(3, Vector4(1.f, 0.f, 0.f, 0.f));
    skin.slots.assign(3, 0);
    skin.inverseBind.push_back(Matrix4(1.f));
    const auto mesh = Mesh::CreateSkinned(
        "Skinning warm-up", {{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}},
        {{0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}}, {0, 1, 2}, std::move(skin), false);
    if (!mesh) {
        return; // nothing prepared: the first skinned frame builds the code instead
    }
    constexpr std::array<float, 12> identityRows{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f};
    const std::array<float, 4 * Shaders::kMaxSlots> colors{};
    const std::array<float, 8> bases{};
    // Output 0 is the first skinned mesh's: it is reused (and grown) by the first real frame.
    skinning.Bend(0, {&meshes.Get(mesh), identityRows, colors, bases, Vector3(0.f), -1.f});
    // The mesh goes at the next prune; its upload was only needed for this one bend.
}

void GlesRenderer::BendSkins() {
    for (std::size_t k = 0; k < skins.size(); ++k) {
        Skin& skin = skins[k];
        const MeshRenderer& renderer = *skin.renderer;
        const MeshSkin& meshSkin = *renderer.mesh->Skin();
        // Three rows of each affine matrix, as the skin program reads them.
        std::array<float, 12 * MeshSkin::kMaxBones> rows{};
        const std::size_t count = std::min(meshSkin.inverseBind.size(), MeshSkin::kMaxBones);
        for (std::size_t b = 0; b < count; ++b) {
            const Matrix4& m = skinPalettes[static_cast<std::size_t>(skin.palette) + b];
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 4; ++column) {
                    rows[b * 12 + static_cast<std::size_t>(row * 4 + column)] = m[column][row];
                }
            }
        }
        // Each slot's colour as the lit program takes a material's; slots past the list take the first.
        const auto& materials = renderer.materials;
        const auto slotMaterial = [&](std::size_t slot) {
            return slot < materials.size() && materials[slot] ? materials[slot].get() : skin.material;
        };
        std::array<float, 4 * Shaders::kMaxSlots> colors{};
        for (std::size_t slot = 0; slot < static_cast<std::size_t>(Shaders::kMaxSlots); ++slot) {
            const Color& tint = slotMaterial(slot)->Color();
            const Color& base = slotMaterial(slot)->BaseColor();
            const Vector3 c = Linear({tint.r * base.r, tint.g * base.g, tint.b * base.b, 1.f});
            colors[slot * 4] = c.x;
            colors[slot * 4 + 1] = c.y;
            colors[slot * 4 + 2] = c.z;
            colors[slot * 4 + 3] = tint.a * base.a;
        }
        // The skin slots' own colours, and how far their tint has spread from its origin.
        std::array<float, 8> bases{};
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const Color& base = slotMaterial(slot)->BaseColor();
            const Vector3 c = Linear(base);
            bases[slot * 4] = c.x;
            bases[slot * 4 + 1] = c.y;
            bases[slot * 4 + 2] = c.z;
            bases[slot * 4 + 3] = base.a;
        }
        const SceneObject* origin = renderer.tintOrigin.Get();
        // How far the tint has gone from white (the bite's runs through pale blues to blue; any other
        // colour counts by its weakest channel).
        const Color& tint = skin.material->Color();
        const float depth = std::clamp(1.f - std::min({tint.r, tint.g, tint.b}), 0.f, 1.f);
        SkinningPass::Input input{&meshes.Get(renderer.mesh),
                                  std::span<const float>(rows.data(), count * 12),
                                  colors,
                                  bases,
                                  origin ? origin->Transform().Position() : Vector3(0.f),
                                  origin ? depth * renderer.tintReach : -1.f};
        skin.bent = &skinning.Bend(k, input);
    }
}

int GlesRenderer::DrawShadows() {
    if (shadowCascades == 0) {
        return 0;
    }
    depthProgram.Use();
    const GLint viewProjection = depthViewProjection;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    // The light's view is a rigid turn of the world (no mirror, unlike the camera's), so faces towards
    // the light wind counter-clockwise in it. A closed mesh needs only those: its nearest surface along
    // every light ray faces the light. Planes and quads cast from both sides.
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    int calls = 0;
    for (int c = 0; c < shadowCascades; ++c) {
        const auto cascade = static_cast<std::size_t>(c);
        shadowMap.BeginCascade(c);
        glUniformMatrix4fv(viewProjection, 1, GL_FALSE, glm::value_ptr(shadowFit.viewProjection[cascade]));
        glEnable(GL_CULL_FACE);
        for (std::size_t i = 0; i < shadowBatches[cascade].size(); ++i) {
            if (static_cast<int>(i) == closedShadowBatches[cascade]) {
                glDisable(GL_CULL_FACE);
            }
            calls += DrawBatch(shadowBatches[cascade][i], frameStats.shadowTriangles, true);
        }
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    return calls;
}

int GlesRenderer::DrawMeshes(const Matrix4& viewProjection, const Camera& camera) {
    meshProgram.Use();
    glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    const Light* light = RenderScene::Of(runtime).MainLight();
    if (light) {
        const Vector3 direction = light->Transform().Forward();
        glUniform3f(lit.lightDirection, direction.x, direction.y, direction.z);
        const Vector3 lightColor = Linear(light->color) * light->intensity;
        const Vector3 sky = Linear(light->ambientColor);
        const Vector3 ground = Linear(light->groundColor);
        glUniform3f(lit.lightColor, lightColor.x, lightColor.y, lightColor.z);
        glUniform3f(lit.skyAmbient, sky.x, sky.y, sky.z);
        glUniform3f(lit.groundAmbient, ground.x, ground.y, ground.z);
        glUniform1f(lit.shadowStrength, std::clamp(light->shadowStrength, 0.f, 1.f));
    } else {
        // No light: surfaces show their own colour.
        glUniform3f(lit.lightDirection, 0.f, -1.f, 0.f);
        glUniform3f(lit.lightColor, 0.f, 0.f, 0.f);
        glUniform3f(lit.skyAmbient, 1.f, 1.f, 1.f);
        glUniform3f(lit.groundAmbient, 1.f, 1.f, 1.f);
        glUniform1f(lit.shadowStrength, 0.f);
    }
    const Vector3 eye = camera.Transform().Position();
    const Vector3 forward = camera.Transform().Forward();
    glUniform3f(lit.cameraPosition, eye.x, eye.y, eye.z);
    glUniform3f(lit.cameraForward, forward.x, forward.y, forward.z);
    glUniform1f(lit.cascadeSplit, shadowSplit);
    glUniform1f(lit.shadowDistance, shadowDistance);
    glUniformMatrix4fv(lit.shadowMatrix, 2, GL_FALSE, glm::value_ptr(shadowLookup[0]));
    glUniform1fv(lit.shadowTexel, 2, shadowTexel);
    glUniform1i(lit.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, shadowMap.Texture());
    glActiveTexture(GL_TEXTURE0);

    const auto drawAll = [&](const std::vector<Batch>& batches) {
        int calls = 0;
        for (const Batch& batch : batches) {
            const Material& material = *batch.material;
            const Color& tint = material.Color();
            const Color& base = material.BaseColor();
            const Vector3 color = Linear({tint.r * base.r, tint.g * base.g, tint.b * base.b, 1.f});
            const Vector3 emission = Linear(material.Emission());
            glUniform4f(lit.color, color.x, color.y, color.z, tint.a * base.a);
            glUniform3f(lit.emission, emission.x, emission.y, emission.z);
            glUniform1i(lit.lit, material.Shader() == Shader::Unlit ? 0 : 1);
            glUniform1i(lit.cascades, batch.receiveShadows ? shadowCascades : 0);
            // A bent skinned mesh brings its slots' colours per vertex.
            glUniform1i(lit.vertexColors, batch.skinned ? 1 : 0);
            calls += DrawBatch(batch, frameStats.sceneTriangles, false);
        }
        return calls;
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // the engine's meshes wind clockwise on screen through Camera::ViewMatrix
    glDisable(GL_BLEND);
    int calls = drawAll(opaqueBatches);
    glDisable(GL_CULL_FACE); // wings and glass show both sides
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    calls += drawAll(transparentBatches);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    return calls;
}

// Builds quads facing the camera on the CPU and draws the particles of all systems in one call.
// They are blended in list order, without sorting by depth.
int GlesRenderer::DrawParticles(const Matrix4& viewProjection, const Camera& camera) {
    particleVertices.clear();
    const Vector3 right = camera.Transform().Right();
    const Vector3 up = camera.Transform().Up();
    for (const ParticleSystem* system : RenderScene::Of(runtime).ParticleSystems()) {
        // The shape rides in the uv's whole part (see the particle shader).
        const float shape = system->settings.shape == ParticleShape::Heart ? 2.f : 0.f;
        for (const Particle& particle : system->Particles()) {
            const float half = particle.size * 0.5f;
            const Vector3 r = right * half;
            const Vector3 u = up * half;
            const Vector3 corners[4] = {particle.position - r - u, particle.position - r + u,
                                        particle.position + r + u, particle.position + r - u};
            static constexpr float kUv[4][2] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
            // Two triangles share the diagonal from corner 0 to corner 2. Each particle adds 6
            // vertices of 9 floats, so 10 particles make 540 floats and a draw of 60 vertices.
            for (const int corner : {0, 1, 2, 2, 3, 0}) {
                const Color& c = particle.color;
                particleVertices.insert(particleVertices.end(),
                                        {corners[corner].x, corners[corner].y, corners[corner].z,
                                         kUv[corner][0] + shape, kUv[corner][1], c.r, c.g, c.b, c.a});
            }
        }
    }
    if (particleVertices.empty()) {
        return 0;
    }
    particleProgram.Use();
    glUniformMatrix4fv(particleProgram.Uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    glBindVertexArray(particleArray);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVertices.size() * sizeof(float)),
                 particleVertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVertices.size() / 9));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    return 1;
}

int GlesRenderer::DrawLines(const Matrix4& viewProjection) {
    const auto* lines = runtime.GetSystem<DebugLines>();
    // A missing DebugLines system counts as no lines; this pass doesn't install one.
    if (!diagnosticLines || !lines || lines->Count() == 0) {
        return 0;
    }
    lineVertices.clear();
    lines->ForEach([&](const DebugLine& line) {
        const Color& c = line.color;
        // Both ends carry the line's colour, which makes 14 floats a line in the layout set up by
        // the constructor.
        lineVertices.insert(lineVertices.end(), {line.from.x, line.from.y, line.from.z, c.r, c.g, c.b, c.a});
        lineVertices.insert(lineVertices.end(), {line.to.x, line.to.y, line.to.z, c.r, c.g, c.b, c.a});
    });
    lineProgram.Use();
    glUniformMatrix4fv(lineProgram.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindVertexArray(lineArray);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(float)),
                 lineVertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineVertices.size() / 7));
    glDisable(GL_BLEND);
    return 1;
}

void GlesRenderer::Render() {
    const auto started = std::chrono::steady_clock::now();
    const double threadStarted = ThreadCpuMilliseconds();
    CountFrame(runtime);
    if (released) {
        return;
    }
    if (beforeFirstDraw) {
        std::exchange(beforeFirstDraw, nullptr)();
    }
    GlesFrameStats stats;
    frameStats.shadowTriangles = frameStats.sceneTriangles = 0;
    const Screen& screen = runtime.Screen();
    const RenderProfile profile = ActiveProfile(runtime);
    target.Ensure(screen.Width(), screen.Height(), profile.antiAliasing);

    Camera* camera = Camera::Main(runtime);
    const float aspect =
        static_cast<float>(target.Width()) / static_cast<float>(std::max(target.Height(), 1));
    Matrix4 viewProjection(1.f);
    if (camera) {
        const Matrix4 view = camera->ViewMatrix();
        viewProjection = camera->ProjectionMatrix(aspect) * view;
        const float tanHalf =
            std::tan(std::clamp(camera->fieldOfView, 0.01f, 179.f) * Math::kDegToRad * 0.5f);
        CollectItems({view, Frustum::FromClip(viewProjection),
                      static_cast<float>(target.Height()) * 0.5f / tanHalf,
                      std::max(camera->nearClip, 1e-5f)});
        FitShadows(*camera, aspect);
        BendSkins();
        BuildBatches();
        stats.shadowDrawCalls = DrawShadows();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.DrawFramebuffer());
    glViewport(0, 0, target.Width(), target.Height());
    const Color clear = camera ? camera->clearColor : Color::Black();
    glClearColor(clear.r, clear.g, clear.b, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) {
        stats.sceneDrawCalls = DrawMeshes(viewProjection, *camera);
        stats.sceneDrawCalls += DrawParticles(viewProjection, *camera);
        stats.sceneDrawCalls += DrawLines(viewProjection);
        stats.meshInstances = static_cast<int>(opaque.size() + transparent.size());
        stats.batches = static_cast<int>(opaqueBatches.size() + transparentBatches.size());
    }
    target.Resolve();

    // Present: the target scaled into the window, bars around it, the UI over it at window resolution.
    const PresentRect rect = Presented();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, DrawableWidth(), DrawableHeight());
    glDisable(GL_SCISSOR_TEST);
    // Only the bars need clearing: the image covers the rest, and the UI draws without depth.
    if (rect.x > 0 || rect.y > 0 || rect.width < DrawableWidth() || rect.height < DrawableHeight()) {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A target drawn with one sample has stair-stepped edges; the present pass smooths them.
    present.Draw(target.ColorTexture(), rect.x, rect.y, rect.width, rect.height,
                 edgeSmoothing && target.Samples() <= 1);
    stats.uiDrawCalls = ui->Draw(rect.width, rect.height);
    glBindVertexArray(0);

    if (++frames % 120 == 0) {
        meshes.Prune();
        // A freed mesh's GL names may come back for a new one, which must then be bent afresh.
        skinning.Forget();
    }

    stats.drawCalls = stats.shadowDrawCalls + stats.sceneDrawCalls + stats.uiDrawCalls;
    stats.targetWidth = target.Width();
    stats.targetHeight = target.Height();
    stats.samples = target.Samples();
    stats.shadowMapResolution = shadowMap.Resolution();
    stats.cascades = shadowCascades;
    stats.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    stats.threadCpuMilliseconds = ThreadCpuMilliseconds() - threadStarted;
    stats.shadowTriangles = frameStats.shadowTriangles;
    stats.sceneTriangles = frameStats.sceneTriangles;
    frameStats = stats;
}

std::vector<const Material*> GlesRenderer::OpaqueDrawOrder() const {
    std::vector<const Material*> order;
    order.reserve(opaqueBatches.size());
    for (const Batch& batch : opaqueBatches) {
        order.push_back(batch.material);
    }
    return order;
}

// Copies a rectangle of a framebuffer into an image whose first row is the top one. It stalls
// until GL has finished, so it isn't meant for every frame.
PixelImage GlesRenderer::Read(GLuint framebuffer, int x, int y, int width, int height) const {
    PixelImage image;
    image.width = std::max(width, 0);
    image.height = std::max(height, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(image.height));
    // Mesa 22 (llvmpipe) can hand back an off-screen target before all of the frame's draws have
    // landed in it; finishing first makes a read show the whole frame.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.rgba.resize(bottomUp.size());
    for (int row = 0; row < image.height; ++row) {
        // GL returns the bottom row first, so the rows are swapped end for end: with a height of
        // 3, row 0 comes from row 2, row 1 from itself and row 2 from row 0.
        std::copy_n(
            bottomUp.begin() +
                static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(image.height - 1 - row)),
            rowBytes,
            image.rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(row)));
    }
    return image;
}

PixelImage GlesRenderer::ReadWindowPixels() const {
    // Framebuffer 0 is the window, so the result includes the bars and the UI. Read it before the
    // buffers are swapped, as the back buffer's content isn't kept by default.
    return Read(0, 0, 0, DrawableWidth(), DrawableHeight());
}

PixelImage GlesRenderer::ReadScenePixels() const {
    // Reads the resolved copy because glReadPixels can't read a multisampled framebuffer. The
    // image has the target's size and holds neither bars nor UI.
    return Read(target.ResolvedFramebuffer(), 0, 0, target.Width(), target.Height());
}

} // namespace Engine::Gles
