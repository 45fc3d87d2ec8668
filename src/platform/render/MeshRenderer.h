#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Mesh.h"

#include <memory>
#include <vector>

namespace Engine {

class Material;
class SceneObject;

/// Draws a mesh with its object's world matrix. With several materials and one mesh, the first is
/// used for the whole mesh (a back end may draw sub-meshes later). A renderer without a mesh or
/// material draws nothing. Owned by its object; mesh and materials are shared assets.
class MeshRenderer final : public Behaviour {
public:
    std::shared_ptr<const Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    /// The first material, or null.
    const std::shared_ptr<Material>& SharedMaterial() const;
    /// Makes `material` the only material.
    void SetSharedMaterial(std::shared_ptr<Material> material);

    /// The object's local-to-world matrix (position, rotation, scale).
    Matrix4 WorldMatrix() const;

    /// True when it would draw: active and enabled, with a mesh and a first material.
    bool IsDrawable() const;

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
