#pragma once

#include "platform/core/RuntimeSystem.h"

#include <cstdint>
#include <vector>

namespace Engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class Runtime;
class VirtualCamera;

/// The drawable part of a runtime's scene: the components that are active and enabled right now, kept
/// up to date by the components themselves (they join on OnEnable and leave on OnDisable or destruction).
/// Renderers and the camera brain read these lists every frame instead of walking the scene, so a frame
/// allocates nothing. Pointers in the lists are valid until the next change of the scene; read them
/// within a frame phase, never hold them. Main thread only.
class RenderScene final : public RuntimeSystem {
public:
    /// The runtime's render scene, added the first time it is asked for.
    static RenderScene& Of(Runtime& runtime);

    const std::vector<MeshRenderer*>& MeshRenderers() const { return meshRenderers; }
    const std::vector<Camera*>& Cameras() const { return cameras; }
    const std::vector<VirtualCamera*>& VirtualCameras() const { return virtualCameras; }
    const std::vector<Light*>& Lights() const { return lights; }
    const std::vector<ParticleSystem*>& ParticleSystems() const { return particleSystems; }

    /// The first enabled directional light, or null.
    Light* MainLight() const;

    // Membership, called by the components.
    void Add(MeshRenderer& renderer);
    void Remove(MeshRenderer& renderer);
    void Add(Camera& camera);
    void Remove(Camera& camera);
    /// Also returns the activation serial: later activations get higher numbers.
    std::uint64_t Add(VirtualCamera& camera);
    void Remove(VirtualCamera& camera);
    void Add(Light& light);
    void Remove(Light& light);
    void Add(ParticleSystem& system);
    void Remove(ParticleSystem& system);

private:
    std::vector<MeshRenderer*> meshRenderers;
    std::vector<Camera*> cameras;
    std::vector<VirtualCamera*> virtualCameras;
    std::vector<Light*> lights;
    std::vector<ParticleSystem*> particleSystems;
    std::uint64_t nextActivation = 1;
};

} // namespace Engine
