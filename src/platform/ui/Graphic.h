#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Color.h"
#include "platform/ui/Rect.h"
#include "platform/ui/VertexHelper.h"

#include <cstdint>
#include <memory>

namespace Engine {

class Canvas;
class RectTransform;
class Texture;

/// The base of everything a canvas draws. A graphic describes itself as a mesh in its RectTransform's
/// local space (OnPopulateMesh) plus a texture (MainTexture); the renderer draws that mesh, the event
/// system hit-tests the rectangle.
///
/// The mesh is rebuilt lazily: Mesh() rebuilds it only when it is dirty, that is after
/// SetVerticesDirty (which setters call when a value that shapes the mesh really changes, colour
/// included) or when the RectTransform's rectangle differs from the one the mesh was built for (a size,
/// pivot or parent change). Asking for the mesh of an unchanged graphic every frame costs a comparison,
/// never a rebuild. A texture change sets the material dirty flag, which the renderer reads and clears.
/// The graphic adds a RectTransform to its object if there is none. Owned by its object.
class Graphic : public Behaviour {
public:
    /// The tint of the whole graphic, multiplied into the vertex colours. Default opaque white.
    const Engine::Color& Color() const { return color; }
    void SetColor(const Engine::Color& value);

    /// Whether the event system's raycast may hit this graphic. Default true.
    bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value) { raycastTarget = value; }

    /// The object's RectTransform, added first if the object has none.
    Engine::RectTransform& RectTransform();
    /// The nearest canvas on this object or above it (also a disabled one), or null.
    Engine::Canvas* Canvas() const;

    /// The texture the renderer draws the mesh with; null draws it in plain vertex colour.
    virtual std::shared_ptr<const Texture> MainTexture() const { return nullptr; }

    /// The mesh must be rebuilt before it is next drawn.
    void SetVerticesDirty() { verticesDirty = true; }
    /// The texture (or what the renderer binds with it) changed.
    void SetMaterialDirty() { materialDirty = true; }
    /// True when the next Mesh() call rebuilds: marked dirty, never built, or the rectangle changed.
    bool IsVerticesDirty() const;
    bool IsMaterialDirty() const { return materialDirty; }
    /// Called by the renderer once it has taken the new texture.
    void ClearMaterialDirty() { materialDirty = false; }

    /// The graphic's mesh, rebuilt first if dirty. Owned by the graphic and valid until the next call
    /// that rebuilds it. A rebuild that throws is logged as an exception and leaves the mesh empty until
    /// the graphic is next made dirty; triangles that name missing vertices are dropped and logged.
    const VertexHelper& Mesh();
    /// Counts the rebuilds; the renderer re-uploads its copy when this changes.
    std::uint64_t MeshVersion() const { return meshVersion; }

    /// The event system's hit test: true when the graphic is a raycast target, active and enabled, and
    /// the screen point lies on its rectangle (see RectTransform::ContainsScreenPoint).
    bool Raycast(const Vector2& screenPoint);

    void Awake() override;

protected:
    Graphic() = default;

    /// Emits the mesh into `helper`, which arrives empty. Rect() is the rectangle to fill. The base
    /// emits one quad over the rectangle in Color(), with texture coordinates 0…1.
    virtual void OnPopulateMesh(VertexHelper& helper);

    /// The RectTransform's rectangle, or an empty one when there is no RectTransform yet.
    Engine::Rect Rect() const;

private:
    const Engine::RectTransform* FindRectTransform() const;
    void Rebuild(const Engine::Rect& rect);

    Engine::Color color = Engine::Color::White();
    bool raycastTarget = true;
    bool verticesDirty = true;
    bool materialDirty = true;
    bool built = false;
    Engine::Rect builtRect{};
    std::uint64_t meshVersion = 0;
    VertexHelper mesh;
    Ref<Engine::RectTransform> rectTransform; // cache of the look-up; empty until found
};

} // namespace Engine
