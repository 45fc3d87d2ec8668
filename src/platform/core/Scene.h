#pragma once

#include "platform/core/ObjectTemplate.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Runtime;

/// The scene graph of one runtime: it owns the root objects (and through them everything else),
/// keeps the per-frame hook lists in creation order, runs Start for new components and performs the
/// deferred destruction at the end of each frame.
class Scene {
public:
    explicit Scene(Engine::Runtime& runtime);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// A new active object at the local origin, under `parent` or at the root.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);

    /// Builds the template's hierarchy under a fresh inactive root, parents it and activates it.
    /// With keepWorldPose false the root keeps its local pose under the new parent.
    SceneObject& Instantiate(const ObjectTemplate& objectTemplate, SceneObject* parent = nullptr,
                             bool keepWorldPose = false);

    /// Deferred: the object (with its children) or the component is destroyed at the end of the frame;
    /// until then it still exists and answers look-ups.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    /// Everything destroyed now, with OnDisable and OnDestroy (the runtime's shutdown).
    void DestroyAll();

    std::size_t RootCount() const { return roots.size(); }
    SceneObject& Root(std::size_t index) const { return *roots.at(index); }

    /// The active object with this name or '/'-separated path from a root ("Canvas/Button"), or null.
    SceneObject* Find(std::string_view nameOrPath) const;
    /// The first active object with this tag, or null.
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // Frame phases, called by the runtime.
    void RunStarts();
    void RunUpdate();
    void RunFixedUpdate();
    void RunLateUpdate();
    void FlushDestroyed();
    void BroadcastApplicationQuit();
    void BroadcastApplicationPause(bool paused);

    /// Components added so far to its objects: what a caller learnt of objects' components (which
    /// hooks they define) holds while this stays the same.
    std::uint64_t ComponentsAdded() const { return nextSerial - 1; }

    /// Components whose per-frame hooks are registered (diagnostics and benchmarks).
    std::size_t UpdateHookCount() const { return updateHooks.size(); }

private:
    friend class SceneObject;
    friend class Behaviour;

    struct HookEntry {
        Component* component;
        Detail::HookCall call;
        std::uint64_t serial;
    };

    void RunHooks(std::vector<HookEntry>& hooks);
    void RegisterHooks(Component& component);
    void QueueStart(Component& component);
    void TearDown(SceneObject& object);
    void TearDown(Component& component);
    void CompactAfterTearDown();
    SceneObject* FindFrom(const std::vector<std::unique_ptr<SceneObject>>& level,
                          std::string_view path) const;
    /// The first active object (depth first) for which `matches` is true, or null.
    SceneObject* FirstActive(const std::function<bool(const SceneObject&)>& matches) const;

    /// Runs one hook of user code; an exception is logged with its trace and the frame goes on.
    template <class F> void Guard(F&& call) {
        try {
            call();
        } catch (...) {
            LogException(std::current_exception());
        }
    }
    void LogException(std::exception_ptr exception);

    Engine::Runtime& runtime;
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::vector<HookEntry> updateHooks;
    std::vector<HookEntry> fixedUpdateHooks;
    std::vector<HookEntry> lateUpdateHooks;
    std::vector<Component*> pendingStarts;
    std::vector<Component*> startBatch;
    std::vector<Ref<SceneObject>> objectsToDestroy;
    std::vector<Ref<Component>> componentsToDestroy;
    std::uint64_t nextSerial = 1;
    bool needsCompaction = false;
};

namespace Detail {
template <class T> void CollectOfType(const SceneObject& object, bool includeInactive, std::vector<T*>& out) {
    object.GetComponentsInChildren<T>(out, includeInactive);
}
} // namespace Detail

template <class T> T* Scene::FindObjectOfType(bool includeInactive) const {
    for (const auto& root : roots) {
        if (T* found = root->GetComponentInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    for (const auto& root : roots) {
        Detail::CollectOfType<T>(*root, includeInactive, found);
    }
    return found;
}

/// Deferred destruction of a scene object or component, at the end of the frame.
void Destroy(SceneObject& object);
void Destroy(Component& component);
/// Instantiates a template under `parent` (required: the runtime is the parent's).
SceneObject& Instantiate(const ObjectTemplate& objectTemplate, SceneObject& parent,
                         bool keepWorldPose = false);

} // namespace Engine
