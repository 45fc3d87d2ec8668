/*
 * Registers a mesh component with the render scene and works out the matrices and bounds needed to
 * draw it. Enabling adds the component to RenderScene; disabling or destroying it takes it out
 * again. For a skinned mesh, SkinPalette turns the bones' world matrices into skinning matrices,
 * calling Reach where a child joint has moved, and WorldBounds takes that same palette to box the
 * posed mesh. A rigid mesh needs just its object's world matrix.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/RenderScene.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Engine {

const std::shared_ptr<Material>& MeshRenderer::SharedMaterial() const {
    // The result is a reference, so the empty case needs a null pointer that outlives the call.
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
    // Spare bones are ignored, but with too few the loop below would read past the end of the
    // list.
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
        palette[i] = bone->Transform().LocalToWorldMatrix();
    }
    if (skin->reachChild.size() == palette.size() && skin->reachLength.size() == palette.size()) {
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const int child = skin->reachChild[i];
            if (child >= 0 && static_cast<std::size_t>(child) < palette.size()) {
                // Reach keeps a bone's origin, so column 3 of the child is the same whether or not
                // the child was adjusted earlier in this loop, and the order of the bones does not
                // matter.
                palette[i] = Reach(palette[i], Vector3(palette[static_cast<std::size_t>(child)][3]),
                                   skin->reachLength[i]);
            }
        }
    }
    // The inverse bind matrices come last because Reach needs plain world matrices, with the joint
    // in column 3 and the bone's axis in column 1.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = palette[i] * skin->inverseBind[i];
    }
    return true;
}

Matrix4 MeshRenderer::Reach(const Matrix4& bone, const Vector3& target, float length) {
    const Vector3 origin{bone[3]};
    const Vector3 axis = Vector3(bone[1]);
    const Vector3 toTarget = target - origin;
    const float distance = Math::Magnitude(toTarget);
    const float axisLength = Math::Magnitude(axis);
    // Within a millimetre of its rest reach the bone stays as the physics left it.
    if (length <= 0.f || axisLength <= 0.f || distance <= 1e-6f ||
        (std::abs(distance - length) < 1e-3f &&
         Math::Dot(toTarget, axis) > 0.9999f * distance * axisLength)) {
        return bone;
    }
    // The shortest turn from the bone's axis onto the target (half way round, any turn about a
    // perpendicular), then a stretch along the new axis.
    const Vector3 from = axis / axisLength;
    const Vector3 to = toTarget / distance;
    const float cosine = Math::Dot(from, to);
    // Normalised, (1 + cos, cross) is the quaternion of half the angle. For a quarter turn it is 1
    // with a unit vector, which scales to cos 45° and sin 45°.
    Quaternion turn{1.f + cosine, Math::Cross(from, to)};
    // Near a half turn both parts approach zero and give no usable axis, so the bone's own X,
    // perpendicular to its Y, is used instead.
    if (cosine < -0.9999f) {
        turn = Quaternion(0.f, Math::Normalize(Vector3(bone[0])));
    }
    turn = glm::normalize(turn);
    const Matrix4 rotation = glm::mat4_cast(turn);
    Matrix4 reached(1.f);
    reached[0] = rotation * bone[0];
    // With a unit axis, length 0.5 and distance 0.6, the factor is 1.2, so the point 0.5 along the
    // bone lands 0.6 away, on the target.
    reached[1] = rotation * bone[1] * (distance / length);
    reached[2] = rotation * bone[2];
    reached[3] = Vector4(origin, 1.f);
    return reached;
}

MeshBounds MeshRenderer::WorldBounds(const std::vector<Matrix4>& palette) const {
    const MeshSkin* skin = mesh->Skin();
    // An empty palette from a failed SkinPalette does not match a skin with bones, so the unposed
    // bounds are used. `mesh` must not be null here.
    if (!skin || palette.size() != skin->boneBounds.size()) {
        return mesh->Bounds().Transformed(WorldMatrix());
    }
    // The box starts inside out, so the first bone's box replaces both corners.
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
    // Until both mesh and material are set, IsDrawable answers false for the new component.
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
    // Covers destruction without a preceding OnDisable, which would leave the scene holding a dead
    // renderer. The scene system itself may already be absent, hence the null check.
    if (registered) {
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
