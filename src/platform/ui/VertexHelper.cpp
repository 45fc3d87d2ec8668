/*
 * Collects vertices and triangle indices for a UI mesh. Quads are built from four corners, and
 * their triangles pass through the same index check as single ones.
 */
#include "platform/ui/VertexHelper.h"

namespace Engine {

void VertexHelper::Clear() {
    vertices.clear();
    indices.clear();
    rejectedTriangles = 0;
}

void VertexHelper::AddVert(const Vector3& position, const Engine::Color& color, const Vector2& uv) {
    vertices.push_back(UIVertex{position, color, uv});
}

// All three indices are checked before the first is stored, so a refused triangle leaves no
// partial entry and the index count stays a multiple of three.
bool VertexHelper::AddTriangle(int index0, int index1, int index2) {
    const int count = CurrentVertCount();
    for (const int index : {index0, index1, index2}) {
        if (index < 0 || index >= count) {
            ++rejectedTriangles;
            return false;
        }
    }
    indices.push_back(static_cast<std::uint32_t>(index0));
    indices.push_back(static_cast<std::uint32_t>(index1));
    indices.push_back(static_cast<std::uint32_t>(index2));
    return true;
}

void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& quad) {
    // Taken before the corners are added: with 4 vertices present, the triangles become (4, 5, 6)
    // and (6, 7, 4).
    const int first = CurrentVertCount();
    for (const UIVertex& vertex : quad) {
        vertices.push_back(vertex);
    }
    AddTriangle(first, first + 1, first + 2);
    AddTriangle(first + 2, first + 3, first);
}

void VertexHelper::AddQuad(const Engine::Rect& rect, const Engine::Color& color, const Vector2& uvMin,
                           const Vector2& uvMax) {
    const Vector2 min = rect.Min();
    const Vector2 max = rect.Max();
    AddUIVertexQuad({UIVertex{{min.x, min.y, 0.f}, color, {uvMin.x, uvMin.y}},
                     UIVertex{{min.x, max.y, 0.f}, color, {uvMin.x, uvMax.y}},
                     UIVertex{{max.x, max.y, 0.f}, color, {uvMax.x, uvMax.y}},
                     UIVertex{{max.x, min.y, 0.f}, color, {uvMax.x, uvMin.y}}});
}

} // namespace Engine
