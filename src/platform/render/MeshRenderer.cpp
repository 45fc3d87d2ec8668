#include "platform/render/MeshRenderer.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/RenderScene.h"

#include <limits>
#include <utility>

namespace Engine {

const std::shared_ptr<Material>& MeshRenderer::SharedMaterial() const {
    static const std::shared_ptr<Material> none;
    return materials.empty() ? none : materials.front();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    materials.clear();
    materials.push_back(std::move(material));
}

Matrix4 MeshRenderer::WorldMatrix() const {
    return Transform().LocalToWorldMatrix();
}

bool MeshRenderer::IsDrawable() const {
    if (!IsActiveAndEnabled() || !mesh || !SharedMaterial()) {
        return false;
    }
    const MeshSkin* skin = mesh->Skin();
    if (!skin) {
        return true;
    }
    if (bones.size() < skin->inverseBind.size()) {
        return false;
    }
    for (std::size_t i = 0; i < skin->inverseBind.size(); ++i) {
        if (!bones[i]) {
            return false;
        }
    }
    return true;
}

bool MeshRenderer::SkinPalette(std::vector<Matrix4>& palette) const {
    palette.clear();
    const MeshSkin* skin = mesh ? mesh->Skin() : nullptr;
    if (!skin || bones.size() < skin->inverseBind.size()) {
        return false;
    }
    palette.resize(skin->inverseBind.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Engine::SceneObject* bone = bones[i].Get();
        if (!bone) {
            palette.clear();
            return false;
        }
        palette[i] = bone->Transform().LocalToWorldMatrix() * skin->inverseBind[i];
    }
    return true;
}

MeshBounds MeshRenderer::WorldBounds(const std::vector<Matrix4>& palette) const {
    const MeshSkin* skin = mesh->Skin();
    if (!skin || palette.size() != skin->boneBounds.size()) {
        return mesh->Bounds().Transformed(WorldMatrix());
    }
    Vector3 lo{std::numeric_limits<float>::max()};
    Vector3 hi{std::numeric_limits<float>::lowest()};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const MeshBounds box = skin->boneBounds[i].Transformed(palette[i]);
        lo = glm::min(lo, box.Min());
        hi = glm::max(hi, box.Max());
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

MeshRenderer& MeshRenderer::AddPrimitive(Engine::SceneObject& object, PrimitiveType type,
                                         std::shared_ptr<Material> material) {
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.mesh = Mesh::Primitive(type);
    renderer.SetSharedMaterial(std::move(material));
    return renderer;
}

void MeshRenderer::OnEnable() {
    RenderScene::Of(Runtime()).Add(*this);
    registered = true;
}

void MeshRenderer::OnDisable() {
    RenderScene::Of(Runtime()).Remove(*this);
    registered = false;
}

MeshRenderer::~MeshRenderer() {
    if (registered) {
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
