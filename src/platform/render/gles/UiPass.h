#pragma once

#include "platform/render/gles/GlyphAtlas.h"
#include "platform/render/gles/ShaderProgram.h"
#include "platform/render/gles/TextureCache.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UIVertex.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {
class Canvas;
class Graphic;
class Runtime;
class Text;
} // namespace Engine

namespace Engine::Gles {

/// Draws the scene's screen-space canvases over the frame, canvas after canvas in drawing order and
/// each canvas's graphics in hierarchy order: images with their sprites' textures, custom mesh graphics
/// with theirs, texts as glyph quads from the glyph atlas. Consecutive graphics that share a texture
/// go into one draw call. Vertices are placed on the CPU (canvas space is screen pixels), so one
/// vertex buffer is filled per frame. World-space canvases are not drawn yet. Needs its GL context
/// current.
class UiPass {
public:
    UiPass(Engine::Runtime& runtime, const std::vector<std::string>& fontFiles);
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    /// Draws into the bound framebuffer, whose viewport shows the screen (Screen().Width() × Height()
    /// canvas pixels) over `viewportWidth` × `viewportHeight` window pixels. Returns the draw calls.
    int Draw(int viewportWidth, int viewportHeight);

    GlyphAtlas& Atlas() { return atlas; }
    /// Glyph quads drawn in the last frame.
    int GlyphsDrawn() const { return glyphsDrawn; }
    /// Texts laid out again in the last frame (0 in a steady frame).
    int TextLayouts() const { return textLayouts; }

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    struct Batch {
        GLuint texture;
        bool coverage;
        GLsizei first;
        GLsizei count;
    };
    /// A text's glyph quads in its local space, kept while what they were built from stays the same.
    struct TextEntry {
        std::string text;
        int fontSize = 0;
        int alignment = 0;
        Engine::Rect rect{};
        Engine::Color color{};
        float pixelScale = 0.f;
        std::uint32_t generation = 0;
        std::uint64_t frame = 0;
        std::vector<UIVertex> quads;
    };

    void AddGraphic(Graphic& graphic, float windowScale);
    void AddText(Text& text, float windowScale);
    void Append(const Matrix4& toScreen, const UIVertex* vertices, std::size_t count,
                const std::uint32_t* indices, std::size_t indexCount, GLuint texture, bool coverage,
                bool flipV);

    Engine::Runtime& runtime;
    ShaderProgram program;
    GlyphAtlas atlas;
    TextureCache textures;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::vector<Canvas*> canvases;
    std::vector<Graphic*> graphics;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Batch> batches;
    std::unordered_map<const Text*, TextEntry> texts;
    std::uint64_t frame = 0;
    int glyphsDrawn = 0;
    int textLayouts = 0;
};

} // namespace Engine::Gles
