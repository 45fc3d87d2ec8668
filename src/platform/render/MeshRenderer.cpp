/*
 * Lists a mesh component in the runtime's RenderScene from OnEnable to OnDisable, with the
 * destructor as a backstop. Listing does not depend on having a mesh or a material, so IsDrawable
 * is a separate test for that.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/RenderScene.h"

#include <utility>

namespace Engine {

const std::shared_ptr<Material>& MeshRenderer::SharedMaterial() const {
    // Static because a reference is returned: it must outlive the call when the list is empty.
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
    return IsActiveAndEnabled() && mesh && SharedMaterial();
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
    // Still listed here means OnDisable has not run, and the scene would keep a dangling pointer.
    // GetSystem is used because Of would add a missing scene during destruction.
    if (registered) {
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
