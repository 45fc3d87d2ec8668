/*
 * Gathers a frame's UI into one vertex list, one index list and a list of batches, then uploads
 * and draws them in order. Draw walks the canvases and passes their graphics to AddGraphic, which
 * sends texts to AddText and other meshes straight to Append. Append moves vertices to canvas
 * pixels and extends the last batch or starts a new one. Text quads are cached in local space
 * between frames, and a frame counter marks the entries still in use.
 */
#include "platform/render/gles/UiPass.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/gles/Shaders.h"
#include "platform/render/gles/TextLayout.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace Engine::Gles {

UiPass::UiPass(Engine::Runtime& owner, const std::vector<std::string>& fontFiles)
    : runtime(owner)
    , atlas(owner.Log(), fontFiles) {
    auto built = ShaderProgram::Build("ui", Shaders::kUiVertex, Shaders::kUiFragment);
    // A failed build is logged and construction goes on; Draw tests the program id and draws
    // nothing when it is 0.
    if (!built) {
        runtime.Log().Error("GlesRenderer: " + built.ErrorMessage());
    } else {
        program = std::move(built.Value());
    }
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The vertex array records this binding, so Draw gets the index buffer by binding the vertex
    // array, which it must do before uploading indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // A vertex is eight floats, 32 bytes: position at byte 0, uv at 8 and colour at 16.
    constexpr GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(Shaders::kPosition);
    glVertexAttribPointer(Shaders::kPosition, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(Shaders::kUv);
    glVertexAttribPointer(Shaders::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(Shaders::kColor);
    glVertexAttribPointer(Shaders::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

UiPass::~UiPass() {
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
}

void UiPass::Append(const Matrix4& toScreen, const UIVertex* source, std::size_t count,
                    const std::uint32_t* sourceIndices, std::size_t indexCount, GLuint texture, bool coverage,
                    bool flipV) {
    if (count == 0 || indexCount == 0) {
        return;
    }
    // Source indices start at 0 for each mesh; with 8 vertices already gathered, index 2 becomes
    // 10.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (std::size_t i = 0; i < count; ++i) {
        const UIVertex& v = source[i];
        const Vector4 p = toScreen * Vector4(v.position, 1.f);
        // Images are stored top row first, so v = 0 at the lower edge must become 1. Glyph uvs
        // already match the atlas and are passed with flipV false.
        vertices.push_back(
            {p.x, p.y, v.uv.x, flipV ? 1.f - v.uv.y : v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a});
    }
    const auto first = static_cast<GLsizei>(indices.size());
    for (std::size_t i = 0; i < indexCount; ++i) {
        indices.push_back(base + sourceIndices[i]);
    }
    // Merging with just the last batch keeps the drawing order: textures A, B, A give three
    // batches. It also keeps a batch's indices contiguous, since new ones go to the end of the
    // list.
    if (!batches.empty() && batches.back().texture == texture && batches.back().coverage == coverage) {
        batches.back().count += static_cast<GLsizei>(indexCount);
    } else {
        batches.push_back({texture, coverage, first, static_cast<GLsizei>(indexCount)});
    }
}

void UiPass::AddGraphic(Graphic& graphic, float windowScale) {
    if (auto* text = dynamic_cast<Text*>(&graphic)) {
        AddText(*text, windowScale);
        return;
    }
    if (graphic.Color().a <= 0.f) {
        return; // a transparent hit area (the joystick's): nothing to draw
    }
    const VertexHelper& mesh = graphic.Mesh();
    const GLuint texture = textures.Get(graphic.MainTexture());
    graphic.ClearMaterialDirty();
    Append(graphic.Transform().LocalToWorldMatrix(), mesh.Vertices().data(), mesh.Vertices().size(),
           mesh.Indices().data(), mesh.Indices().size(), texture, false, true);
}

void UiPass::AddText(Text& text, float windowScale) {
    text.Mesh(); // keeps the graphic's own bookkeeping (rect, dirty flags) current
    const Matrix4 toScreen = text.Transform().LocalToWorldMatrix();
    // The length of this axis is the number of canvas pixels per local unit. At 2, with a window
    // half the canvas height, glyphs are rasterised at scale 1.
    const float unitScale = Math::Magnitude(Vector3(toScreen[0]));
    const float pixelScale = unitScale * windowScale;
    const Engine::Rect rect = text.RectTransform().Rect();
    // A text seen for the first time gets a default entry, whose empty string makes any non-empty
    // text stale.
    TextEntry& entry = texts[&text];
    // Position is not compared, because the quads are local: a text that just moves reuses them
    // with a new matrix. The generation is compared because uvs do not outlast an emptied atlas.
    const bool stale = entry.generation != atlas.Generation() || entry.text != text.GetText() ||
                       entry.fontSize != text.FontSize() ||
                       entry.alignment != static_cast<int>(text.Alignment()) || !(entry.rect == rect) ||
                       !(entry.color == text.Color()) || std::abs(entry.pixelScale - pixelScale) > 1e-3f;
    if (stale) {
        entry.text = text.GetText();
        entry.fontSize = text.FontSize();
        entry.alignment = static_cast<int>(text.Alignment());
        entry.rect = rect;
        entry.color = text.Color();
        entry.pixelScale = pixelScale;
        entry.quads.clear();
        TextLayoutInput input{entry.text, entry.fontSize, text.Alignment(), rect, entry.color, pixelScale};
        TextLayout::Build(atlas, input, entry.quads);
        // Read after Build, which can itself change the generation; the earlier value would make
        // the entry stale again in the next frame.
        entry.generation = atlas.Generation();
        ++textLayouts;
    }
    entry.frame = frame;
    // Two triangles over the corners lower-left, upper-left, upper-right, lower-right as Build
    // emits them.
    static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    for (std::size_t q = 0; q + 4 <= entry.quads.size(); q += 4) {
        Append(toScreen, entry.quads.data() + q, 4, kQuad, 6, atlas.Texture(), true, false);
    }
    glyphsDrawn += static_cast<int>(entry.quads.size() / 4);
}

int UiPass::Draw(int viewportWidth, int viewportHeight) {
    // Advancing the counter first gives this frame a new stamp, so entries not touched below keep
    // an older one and are swept.
    ++frame;
    glyphsDrawn = 0;
    textLayouts = 0;
    vertices.clear();
    indices.clear();
    batches.clear();
    const Screen& screen = runtime.Screen();
    // Window pixels per canvas pixel: a canvas 1280 high in a viewport 640 high gives 0.5. A
    // screen without height falls back to 1.
    const float windowScale =
        screen.Height() > 0 ? static_cast<float>(viewportHeight) / static_cast<float>(screen.Height()) : 1.f;
    (void)viewportWidth;
    Canvas::CollectInDrawOrder(runtime.Scene(), canvases);
    for (Canvas* canvas : canvases) {
        if (canvas->RenderMode() == CanvasRenderMode::WorldSpace) {
            continue;
        }
        // Layout runs before the graphics are added, because AddText reads their rectangles and
        // matrices.
        canvas->UpdateLayout();
        canvas->CollectGraphics(graphics);
        for (Graphic* graphic : graphics) {
            AddGraphic(*graphic, windowScale);
        }
    }
    // Texts that were not drawn this frame (destroyed or hidden) let go of their layouts.
    for (auto it = texts.begin(); it != texts.end();) {
        it = it->second.frame == frame ? std::next(it) : texts.erase(it);
    }
    textures.Prune();
    // Sweep and prune come before this exit, so unused entries are also released in frames that
    // draw nothing.
    if (batches.empty() || program.Id() == 0) {
        return 0;
    }
    program.Use();
    // The vertices are in canvas pixels, so the shader gets the screen's size, not the viewport's.
    glUniform2f(program.Uniform("uScreenSize"), static_cast<float>(screen.Width()),
                static_cast<float>(screen.Height()));
    glUniform1i(program.Uniform("uTexture"), 0);
    const GLint coverageLocation = program.Uniform("uCoverage");
    // Batch order alone decides what covers what. Depth test and culling stay off after Draw, so a
    // pass that needs them must enable them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.75, where the
    // colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    int drawCalls = 0;
    for (const Batch& batch : batches) {
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glUniform1i(coverageLocation, batch.coverage ? 1 : 0);
        // The offset is in bytes: a batch starting at index 6 begins at byte 24.
        glDrawElements(
            GL_TRIANGLES, batch.count, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(batch.first) * sizeof(std::uint32_t)));
        ++drawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    return drawCalls;
}

} // namespace Engine::Gles
