#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/Mesh.h"

#include <memory>
#include <vector>

namespace Engine {

class Material;
class SceneObject;

/// Draws a mesh with its object's world matrix. With several materials and one rigid mesh, the first is
/// used for the whole mesh. A skinned mesh (Mesh::Skin) is drawn bent by `bones` instead, each vertex
/// coloured by the material its slot names (slots past the list take the first). A renderer without a
/// mesh or material draws nothing, nor does a skinned one whose bones are not all there. Owned by its
/// object; mesh and materials are shared assets.
class MeshRenderer final : public Behaviour {
public:
    std::shared_ptr<const Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    /// The objects whose world matrices move a skinned mesh's bones, in the mesh's bone order.
    std::vector<Ref<Engine::SceneObject>> bones;
    /// Where the tint of a skinned mesh's first two materials (a skin's) starts: as the tint deepens
    /// (its weakest channel falls from 1 to 0) it spreads from this object's position over those slots, reaching
    /// `tintReach` metres at its deepest; until it arrives the skin keeps its base colour. None: the
    /// tint shows everywhere at once.
    Ref<Engine::SceneObject> tintOrigin;
    float tintReach = 2.5f;

    /// The first material, or null.
    const std::shared_ptr<Material>& SharedMaterial() const;
    /// Makes `material` the only material.
    void SetSharedMaterial(std::shared_ptr<Material> material);

    /// The object's local-to-world matrix (position, rotation, scale).
    Matrix4 WorldMatrix() const;

    /// True when it would draw: active and enabled, with a mesh and a first material, and for a
    /// skinned mesh every bone it names.
    bool IsDrawable() const;

    /// The skinning matrices of a skinned mesh this frame: per bone, the bone's world matrix times the
    /// mesh's inverse bind matrix, taking a vertex from the mesh's space to the world. Written into
    /// `palette` (resized, so a reused vector does not allocate); false, leaving it empty, for a rigid
    /// mesh or a missing bone.
    bool SkinPalette(std::vector<Matrix4>& palette) const;

    /// The world box around the drawn mesh: the mesh's bounds through WorldMatrix, or for a skinned
    /// mesh the union of each bone's vertex box through that bone's skinning matrix in `palette`.
    MeshBounds WorldBounds(const std::vector<Matrix4>& palette) const;

    /// `bone` (a world matrix whose +Y runs along the bone) turned about its origin and stretched along
    /// its axis so that the point `length` along it lands on `target`.
    static Matrix4 Reach(const Matrix4& bone, const Vector3& target, float length);

    /// Adds a renderer of a primitive mesh with one material to `object`.
    static MeshRenderer& AddPrimitive(Engine::SceneObject& object, PrimitiveType type,
                                      std::shared_ptr<Material> material);

    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

private:
    bool registered = false;
};

} // namespace Engine
