#pragma once

#include "platform/core/Result.h"
#include "platform/math/Math.h"
#include "platform/render/MeshBounds.h"
#include "platform/render/Renderer.h"
#include "platform/render/gles/Frustum.h"
#include "platform/render/gles/GlesFrameStats.h"
#include "platform/render/gles/MeshCache.h"
#include "platform/render/gles/PixelImage.h"
#include "platform/render/gles/PresentPass.h"
#include "platform/render/gles/RenderTarget.h"
#include "platform/render/gles/ShaderProgram.h"
#include "platform/render/gles/ShadowCascades.h"
#include "platform/render/gles/ShadowMap.h"
#include "platform/render/gles/SkinningPass.h"

#include <GLES3/gl3.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Camera;
class Material;
class Mesh;
class MeshRenderer;
class Runtime;
} // namespace Engine

namespace Engine::Gles {

class UiPass;

struct GlesRendererSettings {
    /// The UI's fonts in order of preference: a Latin font, then one with the CJK characters.
    std::vector<std::string> fontFiles{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"};
    /// Draw the scene's diagnostic lines. They stay in the scene model either way.
    bool diagnosticLines = true;
    /// How far, in pixels of the scene's target, a round mesh's outline may stray from the true shape
    /// before a finer level of detail is drawn (see Mesh::Coarser): 2 pixels are an eighth of a
    /// millimetre on a phone's screen.
    float detailPixels = 2.f;
    /// The same for the shadow map, in its texels, whose filtered edges hide more.
    float detailTexels = 2.f;
    /// Bend a tiny skinned mesh once while the renderer is made, so that a software GL builds the skin
    /// program's code then, alongside the caller's other start-up work, rather than in the first frame
    /// that draws a skinned mesh. For a caller whose scene will hold one.
    bool prepareSkinning = false;
};

/// Where the screen's image lands in the window: the largest rectangle of the screen's aspect that fits,
/// centred (bars on the other axis). Window pixels, origin lower-left.
struct PresentRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static PresentRect Fit(int windowWidth, int windowHeight, int screenWidth, int screenHeight);
};

/// The OpenGL ES 3.0 back end. Each frame, in the Render phase: a shadow map of the main light from the
/// active render profile (its resolution, one or two cascades, its shadow distance), each cascade
/// drawing the casters inside its light volume; the scene from the main camera into an off-screen
/// target of the screen's render resolution (Screen().Width() × Height(), as SetResolution chose) with
/// the profile's MSAA samples, the meshes in view sorted by shader, material and mesh and drawn
/// instanced; particles as camera-facing quads; diagnostic lines; then the target scaled into the
/// window and the UI canvases drawn over it at window resolution. The host swaps buffers afterwards.
/// Round meshes are drawn at the level of detail (Mesh::Coarser) that their size on screen, or in a
/// shadow cascade's texels, asks for: the settings' detailPixels and detailTexels.
///
/// Needs a current GL ES 3 context for its whole life (created after, destroyed before the context).
class GlesRenderer final : public Renderer {
public:
    /// Builds the shaders; an error carries the compiler's log.
    static Result<std::unique_ptr<GlesRenderer>> Create(Runtime& runtime,
                                                        const GlesRendererSettings& settings = {});
    ~GlesRenderer() override;

    std::string_view Name() const override { return "gles"; }
    void Render() override;
    /// Frees the GL objects at the runtime's quit, while the host's context is still current.
    void Shutdown() override { Release(); }
    /// Frees every GL object now; afterwards Render draws nothing. The host calls it (through the
    /// runtime's Quit) before it destroys the GL context.
    void Release();
    bool Released() const { return released; }

    /// Work that the first Render waits for before it draws (the host's start-up rehearsals on other
    /// contexts); run once, on the thread that renders. Empty for none.
    void SetBeforeFirstDraw(std::function<void()> wait) { beforeFirstDraw = std::move(wait); }

    /// The window's drawable size in pixels; until set, the screen's render resolution.
    void SetDrawableSize(int width, int height);
    int DrawableWidth() const;
    int DrawableHeight() const;
    /// Where the frame lands in the window (see PresentRect).
    PresentRect Presented() const;

    const GlesFrameStats& FrameStats() const { return frameStats; }

    /// Whether the diagnostic lines are drawn (the settings' diagnosticLines until changed).
    bool DiagnosticLines() const { return diagnosticLines; }
    void SetDiagnosticLines(bool value) { diagnosticLines = value; }
    /// Whether a scene drawn with one sample has its stair-stepped edges smoothed as it is presented
    /// (on until changed; a multisampled scene needs none).
    bool EdgeSmoothing() const { return edgeSmoothing; }
    void SetEdgeSmoothing(bool value) { edgeSmoothing = value; }

    /// The presented frame (scene and UI) as it stands in the default framebuffer, before the swap.
    PixelImage ReadWindowPixels() const;
    /// The scene alone, as drawn into the off-screen target at render resolution (resolved).
    PixelImage ReadScenePixels() const;

    const RenderTarget& Target() const { return target; }
    const ShadowMap& Shadows() const { return shadowMap; }
    const MeshCache& Meshes() const { return meshes; }
    /// The materials of the last frame's opaque draws, in the order they were drawn (one per batch).
    std::vector<const Material*> OpaqueDrawOrder() const;
    /// The UI pass; only until Release.
    UiPass& Ui() { return *ui; }

private:
    struct Item {
        const std::shared_ptr<const Mesh>* mesh;
        const Material* material;
        int shader;
        bool castShadows;
        bool receiveShadows;
        float depth;
        float scale; // the longest a mesh unit gets in the world
        /// The middle one of the three sides of its box in the world (along the mesh's own axes): a
        /// shape this narrow in two directions is a thread (a leg, an antenna).
        float breadth;
        MeshBounds worldBox;
        Matrix4 model;
        /// A skinned mesh's entry in skins; −1 for a rigid mesh.
        int skin = -1;
    };
    /// A skinned mesh of the frame: its renderer (for its slot materials and tint), its material, its
    /// first matrix in skinPalettes, and the mesh the skinning pass bent it into.
    struct Skin {
        const MeshRenderer* renderer;
        const Material* material;
        int palette;
        const GpuMesh* bent;
    };
    /// What the gathering of mesh renderers needs to know about the view.
    struct ViewInput {
        Matrix4 view;
        Frustum visible;
        /// Pixels one world unit covers at depth 1.
        float pixelsAtUnitDepth;
        float nearClip;
    };
    /// A shadow caster of one cascade, at the level of detail the cascade's texels ask for.
    struct Caster {
        const std::shared_ptr<const Mesh>* mesh;
        const Matrix4* model;
        const Item* item;
    };
    struct Batch {
        const GpuMesh* mesh;
        const Material* material;
        bool receiveShadows;
        int first; // into instances
        int count;
        bool skinned; // a bent skinned mesh, drawn alone with its vertex colours
    };
    struct LitUniforms {
        GLint viewProjection, color, emission, lit, lightDirection, lightColor, skyAmbient, groundAmbient,
            shadowStrength, cameraPosition, cameraForward, cascades, cascadeSplit, shadowDistance,
            shadowMatrix, shadowTexel, shadowMap, vertexColors;
    };

    GlesRenderer(Runtime& runtime, ShaderProgram mesh, ShaderProgram depth, ShaderProgram particle,
                 ShaderProgram line, const GlesRendererSettings& settings);

    /// Gathers the drawable mesh renderers: those in view, at the detail their size on screen asks for,
    /// and every shadow caster.
    void CollectItems(const ViewInput& view);
    void FitShadows(const Camera& camera, float aspect);
    void BuildBatches();
    int DrawShadows();
    int DrawMeshes(const Matrix4& viewProjection, const Camera& camera);
    int DrawParticles(const Matrix4& viewProjection, const Camera& camera);
    int DrawLines(const Matrix4& viewProjection);
    void BindInstances(GLuint vertexArray, int first) const;
    /// Draws one batch and counts its triangles into `triangles`.
    int DrawBatch(const Batch& batch, long long& triangles, bool depthOnly) const;
    /// Bends the frame's skinned meshes into world-space meshes (Skin::bent) for both passes.
    void BendSkins();
    /// Bends a one-triangle skinned mesh (see GlesRendererSettings::prepareSkinning).
    void PrepareSkinning();
    PixelImage Read(GLuint framebuffer, int x, int y, int width, int height) const;

    Runtime& runtime;
    ShaderProgram meshProgram;
    ShaderProgram depthProgram;
    ShaderProgram particleProgram;
    ShaderProgram lineProgram;
    PresentPass present;
    SkinningPass skinning;
    LitUniforms lit{};
    GLint depthViewProjection = -1;
    RenderTarget target;
    ShadowMap shadowMap;
    MeshCache meshes;
    std::unique_ptr<UiPass> ui;
    GLuint instanceBuffer = 0;
    GLuint particleArray = 0;
    GLuint particleBuffer = 0;
    GLuint lineArray = 0;
    GLuint lineBuffer = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
    // Reused every frame so that a steady frame does not allocate.
    // Items in view, and every shadow caster whether in view or not.
    std::vector<Item> opaque;
    std::vector<Item> transparent;
    std::vector<Item> casters;
    std::vector<Batch> opaqueBatches;
    std::vector<Batch> transparentBatches;
    // Per cascade, the casters inside its light volume: closed meshes first (drawn with back faces
    // culled), then open ones (two-sided).
    std::array<std::vector<Batch>, 2> shadowBatches;
    std::array<int, 2> closedShadowBatches{};
    std::vector<Caster> cascadeCasters;
    std::vector<Matrix4> instances;
    // This frame's skinned meshes, and their skinning matrices, one run per mesh (Skin::palette).
    std::vector<Skin> skins;
    std::vector<Matrix4> skinPalettes;
    std::vector<Matrix4> palette;
    std::vector<float> particleVertices;
    std::vector<float> lineVertices;
    Vector3 sceneMin{0.f, 0.f, 0.f};
    Vector3 sceneMax{0.f, 0.f, 0.f};
    // Shadow set-up of the frame, read by the mesh pass.
    ShadowCascades shadowFit;
    int shadowCascades = 0;
    float shadowSplit = 0.f;
    float shadowDistance = 0.f;
    Matrix4 shadowLookup[2]{};
    float shadowTexel[2]{};
    GlesRendererSettings settings;
    std::function<void()> beforeFirstDraw;
    GlesFrameStats frameStats;
    long long frames = 0;
    bool diagnosticLines = true;
    bool edgeSmoothing = true;
    bool released = false;
};

} // namespace Engine::Gles
