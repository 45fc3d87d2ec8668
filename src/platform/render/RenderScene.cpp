/*
 * Keeps one list of non-owning pointers per component kind, in the order they were added. Adding
 * twice or removing something absent changes no list, so a component's disable and destruction
 * paths can both call Remove.
 */
#include "platform/render/RenderScene.h"

#include "platform/core/Runtime.h"
#include "platform/render/Light.h"

#include <algorithm>

namespace Engine {

namespace {
template <class T> void AddOnce(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) {
        list.push_back(&item);
    }
}
template <class T> void RemoveItem(std::vector<T*>& list, T& item) {
    // Order is kept: renderers and the brain see components in activation order.
    const auto found = std::find(list.begin(), list.end(), &item);
    if (found != list.end()) {
        // Erasing shifts the later entries down; swapping in the last one would be cheaper but
        // would change which light MainLight finds first.
        list.erase(found);
    }
}
} // namespace

RenderScene& RenderScene::Of(Runtime& runtime) {
    // Looked up first so that every caller shares one scene per runtime.
    if (auto* existing = runtime.GetSystem<RenderScene>()) {
        return *existing;
    }
    return runtime.AddSystem<RenderScene>();
}

Light* RenderScene::MainLight() const {
    for (Light* light : lights) {
        // The earliest added directional light wins; when it is removed, the next one in the list
        // takes over.
        if (light->type == LightType::Directional) {
            return light;
        }
    }
    return nullptr;
}

void RenderScene::Add(MeshRenderer& renderer) {
    AddOnce(meshRenderers, renderer);
}
void RenderScene::Remove(MeshRenderer& renderer) {
    RemoveItem(meshRenderers, renderer);
}
void RenderScene::Add(Camera& camera) {
    AddOnce(cameras, camera);
}
void RenderScene::Remove(Camera& camera) {
    RemoveItem(cameras, camera);
}
std::uint64_t RenderScene::Add(VirtualCamera& camera) {
    AddOnce(virtualCameras, camera);
    // The serial advances even if the camera was already listed, so adding it again yields a newer
    // number while its place in the list stays.
    return nextActivation++;
}
void RenderScene::Remove(VirtualCamera& camera) {
    RemoveItem(virtualCameras, camera);
}
void RenderScene::Add(Light& light) {
    AddOnce(lights, light);
}
void RenderScene::Remove(Light& light) {
    RemoveItem(lights, light);
}
void RenderScene::Add(ParticleSystem& system) {
    AddOnce(particleSystems, system);
}
void RenderScene::Remove(ParticleSystem& system) {
    RemoveItem(particleSystems, system);
}

} // namespace Engine
