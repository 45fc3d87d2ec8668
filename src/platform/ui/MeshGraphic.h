#pragma once

#include "platform/core/Texture.h"
#include "platform/ui/Graphic.h"

#include <memory>

namespace Engine {

/// A graphic that draws a mesh of its own: a subclass overrides OnPopulateMesh to emit vertices
/// (position in the RectTransform's local space, colour, texture coordinate) and triangles. The mesh is
/// rebuilt only when it is dirty (see Graphic): call SetVerticesDirty when the data it is built from
/// changes; size, pivot and colour changes dirty it by themselves. Owned by its object.
class MeshGraphic : public Graphic {
public:
    /// The texture the mesh is drawn with; null (the default) draws plain vertex colours. A subclass
    /// may override MainTexture instead (a font texture it owns).
    void SetTexture(std::shared_ptr<const Engine::Texture> value);
    std::shared_ptr<const Engine::Texture> MainTexture() const override { return texture; }

protected:
    MeshGraphic() = default;

    void OnPopulateMesh(VertexHelper& helper) override = 0;

private:
    std::shared_ptr<const Engine::Texture> texture;
};

} // namespace Engine
