#pragma once

#include "platform/math/Math.h"
#include "platform/render/MeshBounds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

/// How a skinned mesh follows its bones and which material colours each vertex, one entry per vertex
/// of the mesh. A vertex moves with at most four bones (`bones` names them, `weights` says how much
/// each pulls; the weights sum to 1 and unused places weigh 0); `slots` picks the renderer's material
/// that colours the vertex (a colour between slots blends across the triangles between them).
/// `inverseBind` turns the mesh's own space into each bone's space as the bones stood when the mesh was
/// made; `boneBounds` holds, per bone, the box of the vertices that bone moves, in the mesh's space: a
/// posed vertex is a weighted mean of its bones' moves, so it lies within the union of those boxes moved
/// by their skinning matrices, and a renderer can bound the posed mesh without skinning it on the CPU.
struct MeshSkin {
    static constexpr std::size_t kMaxBones = 16;

    std::vector<std::array<std::uint8_t, 4>> bones;
    std::vector<Vector4> weights;
    std::vector<std::uint8_t> slots;
    std::vector<Matrix4> inverseBind;
    std::vector<MeshBounds> boneBounds;
    /// Optional, per bone: the one bone joined at its end (−1 for none) and its length along its own
    /// +Y to that joint. Where the child's joint has been pulled away from the end (a joint giving way
    /// under a hard pull), the bone is drawn turned and stretched to reach it, so the skin between
    /// them stays a limb rather than a thin sheet.
    std::vector<int> reachChild;
    std::vector<float> reachLength;
    /// Optional: a coarser closed surface over the same vertices (three indices per triangle), drawn
    /// instead of the mesh's own triangles where only depth from the light is wanted: a shadow map's
    /// texels are coarser than the screen's pixels, so most of the fine triangles are lost on it.
    std::vector<std::uint32_t> shadowIndices;
};

/// The built-in shapes, in the unit sizes game engines usually give them: a sphere of diameter 1; a
/// capsule of height 2 and radius 0.5 along Y; a cube of side 1; a cylinder of height 2 and diameter 1
/// along Y; a plane of 10 × 10 on XZ facing +Y; a quad of 1 × 1 on XY facing −Z (towards a camera that
/// looks along +Z). All are centred on the origin.
enum class PrimitiveType { Sphere, Capsule, Cube, Cylinder, Plane, Quad };

/// Immutable triangle geometry: positions, unit normals, texture coordinates and a triangle index
/// list (three indices per triangle), with its bounds. Triangles (a, b, c) wind so that
/// Math::Cross(b − a, c − a) points outwards. The engine's axes are left-handed (+X right, +Y up, +Z
/// forward), so through Camera::ViewMatrix, which turns them into GL's eye space, front faces appear
/// clockwise on screen: a GL back end sets glFrontFace(GL_CW). Shared by std::shared_ptr<const Mesh>;
/// a back end uploads it once and may key its cache on the pointer.
class Mesh {
public:
    /// The shared mesh of a primitive, built on first use and cached for the process.
    static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);

    /// A closed box of `size` (its edges, centred on the origin) whose edges and corners are rounded
    /// to `radius`, drawn at that size: scaling it would stretch the rounding. The radius is clamped
    /// to 0…half the shortest edge (0 gives sharp edges; half the shortest edge rounds that side
    /// fully). A new mesh per call; null when a size is not a positive finite number.
    static std::shared_ptr<const Mesh> RoundedBox(const Vector3& size, float radius);

    /// A mesh from arrays. Normals and uvs are optional (empty) or one per position; normals are
    /// normalised here. Indices must come in threes and lie within the positions; a mesh that breaks
    /// these rules is refused: the result is null and `error` (when given) says what was wrong. The
    /// mesh is Closed when `closed` says its surface has no holes.
    static std::shared_ptr<const Mesh> Create(std::string name, std::vector<Vector3> positions,
                                              std::vector<Vector3> normals, std::vector<Vector2> uvs,
                                              std::vector<std::uint32_t> indices,
                                              std::string* error = nullptr, bool closed = false);

    /// A mesh that bends with bones: as Create, and `skin` must give every vertex its bones, weights and
    /// slot, bones below its inverseBind count (at most MeshSkin::kMaxBones), weights of 0 or more that
    /// sum to 1, shadowIndices (if any) in threes within the positions. boneBounds is filled here. The mesh is Closed when `closed` says its surface has no
    /// holes. A mesh that breaks these rules is refused (null, with `error`).
    static std::shared_ptr<const Mesh> CreateSkinned(std::string name, std::vector<Vector3> positions,
                                                     std::vector<Vector3> normals,
                                                     std::vector<std::uint32_t> indices, MeshSkin skin,
                                                     bool closed, std::string* error = nullptr);

    const std::string& Name() const { return name; }
    const std::vector<Vector3>& Positions() const { return positions; }
    const std::vector<Vector3>& Normals() const { return normals; }
    const std::vector<Vector2>& Uvs() const { return uvs; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    std::size_t VertexCount() const { return positions.size(); }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    const MeshBounds& Bounds() const { return bounds; }
    /// The bones and material slots of a skinned mesh, or null for a rigid one.
    const MeshSkin* Skin() const { return skin.get(); }
    /// True for a surface without holes (the sphere, capsule, cube and cylinder): from outside only its
    /// front faces can be seen, so a back end may cull back or front faces, also when it draws depth
    /// for shadows. False for open sheets (the plane, the quad) and for meshes made by Create without
    /// `closed`, which are drawn two-sided wherever a back end does not know better.
    bool Closed() const { return closed; }

    /// A coarser version of the same shape with fewer segments around (the round primitives have
    /// three, each coarser than the one before), for when the shape covers few pixels on screen or few
    /// texels of a shadow map; null for the coarsest and for every other mesh.
    const std::shared_ptr<const Mesh>& Coarser() const { return coarser; }
    /// How far the outline may lie inside the true round shape, in the mesh's own units: the deepest
    /// that any edge between two points of the surface cuts inside it (at its middle), the error of
    /// drawing this level instead of a perfect shape. 0 for shapes drawn exactly (the cube, the
    /// plane, the quad, meshes made by Create).
    float SilhouetteError() const { return silhouetteError; }

private:
    Mesh() = default;
    /// SilhouetteError of a round mesh whose surface lies 0.5 from the centre or from the axis
    /// between y = ±halfLength.
    static float OutlineError(const Mesh& mesh, float halfLength);
    static std::shared_ptr<Mesh> Make(std::string name, std::vector<Vector3> positions,
                                      std::vector<Vector3> normals, std::vector<Vector2> uvs,
                                      std::vector<std::uint32_t> indices, std::string* error);

    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;
    MeshBounds bounds;
    bool closed = false;
    std::unique_ptr<const MeshSkin> skin;
    std::shared_ptr<const Mesh> coarser;
    float silhouetteError = 0.f;
};

} // namespace Engine
