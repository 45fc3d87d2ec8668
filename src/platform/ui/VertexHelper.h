#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Color.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UIVertex.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Engine {

/// The mesh a graphic builds in Graphic::OnPopulateMesh: vertices and the triangles that index them.
/// A graphic keeps its helper between rebuilds, so a rebuild of a mesh of the same size allocates
/// nothing. Triangles wind counter-clockwise as seen on screen; the renderer does not cull, so the
/// winding only matters to code that reads the mesh.
class VertexHelper {
public:
    /// Empties the mesh (keeping its storage) and forgets rejected triangles.
    void Clear();

    int CurrentVertCount() const { return static_cast<int>(vertices.size()); }
    int CurrentIndexCount() const { return static_cast<int>(indices.size()); }

    void AddVert(const UIVertex& vertex) { vertices.push_back(vertex); }
    void AddVert(const Vector3& position, const Engine::Color& color, const Vector2& uv);

    /// Adds a triangle of three vertices added earlier. An index outside 0…CurrentVertCount()−1 drops
    /// the triangle, returns false and counts it in RejectedTriangles, which the graphic reports.
    bool AddTriangle(int index0, int index1, int index2);

    /// Four vertices in the order lower-left, upper-left, upper-right, lower-right and the triangles
    /// (0, 1, 2) and (2, 3, 0) over them, counted from the vertices already present.
    void AddUIVertexQuad(const std::array<UIVertex, 4>& quad);
    /// A quad over `rect` in one colour, with texture coordinates from uvMin (lower-left) to uvMax.
    void AddQuad(const Engine::Rect& rect, const Engine::Color& color, const Vector2& uvMin = {0.f, 0.f},
                 const Vector2& uvMax = {1.f, 1.f});

    const std::vector<UIVertex>& Vertices() const { return vertices; }
    /// Three indices per triangle.
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    /// Triangles refused by AddTriangle since the last Clear.
    int RejectedTriangles() const { return rejectedTriangles; }

private:
    std::vector<UIVertex> vertices;
    std::vector<std::uint32_t> indices;
    int rejectedTriangles = 0;
};

} // namespace Engine
