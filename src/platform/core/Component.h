#pragma once

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <vector>

namespace Engine {

class Collider;
class Collision;
class Runtime;
class SceneObject;
class Transform;

namespace Detail {
struct ComponentHooks;
}

/// A behaviour attached to a scene object. The engine calls its hooks: Awake once when its object is
/// first active, OnEnable/OnDisable as it becomes active and enabled or stops being so, Start once
/// before its first Update, then Update, FixedUpdate and LateUpdate every frame while active and
/// enabled, OnDestroy when destroyed. Per-frame hooks that a type does not define cost nothing.
/// Override the hooks as public members. Created with SceneObject::AddComponent; owned by its object.
class Component : public Object {
public:
    ~Component() override;

    Engine::SceneObject& SceneObject() const { return *owner; }
    Engine::Transform& Transform() const;
    Engine::Runtime& Runtime() const;

    /// True when the component runs: its object is active in the hierarchy and it is enabled.
    bool IsActiveAndEnabled() const;
    /// The hooks its type defines (Detail::HookBits), so that a caller skips the ones it would not
    /// define (contact reports call only the components that hear them).
    std::uint32_t DefinedHooks() const { return definedHooks; }

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;

    /// Starts a frame routine owned by this component: its first step runs at once; it stops when
    /// the object is destroyed or deactivated, or on StopRoutine. An empty Routine starts nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Hooks. Each runs only if the component's type defines it.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(Collision& collision) { (void)collision; }
    virtual void OnCollisionExit(Collision& collision) { (void)collision; }

protected:
    Component() = default;

    /// Behaviour flips this; a plain component is always enabled.
    bool enabledFlag = true;

private:
    friend class SceneObject;
    friend class Scene;
    friend class Behaviour;
    friend class RoutineScheduler;

    Engine::SceneObject* owner = nullptr;
    const Detail::ComponentHooks* hooks = nullptr; // the per-frame hooks the type defines
    std::uint32_t definedHooks = 0;                // hooks->mask, read without the hooks' definition
    std::uint64_t serial = 0;                      // creation order
    int runningRoutines = 0;                       // routines owned by this component
    bool awoken = false;
    bool enabledNotified = false; // OnEnable has run without a matching OnDisable
    bool started = false;
    bool pendingStart = false;
    bool live = false; // started, active and enabled: per-frame hooks run
    bool destroyRequested = false;
    bool tornDown = false; // OnDestroy has run; freed at the end of the frame
};

/// A component that can be switched off without deactivating its object.
class Behaviour : public Component {
public:
    bool Enabled() const { return enabledFlag; }
    void SetEnabled(bool enabled);

protected:
    Behaviour() = default;
};

} // namespace Engine
