#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

class Runtime;
class Scene;

namespace Detail {
/// Which per-frame and contact hooks a component type defines, found at compile time so that the
/// loop and the contact reports call only those. A type that names its own Update (or inherits one
/// from a base other than Component) defines it.
enum HookBits : std::uint32_t {
    kUpdateHook = 1u,
    kFixedUpdateHook = 2u,
    kLateUpdateHook = 4u,
    kTriggerEnterHook = 8u,
    kTriggerStayHook = 16u,
    kTriggerExitHook = 32u,
    kCollisionEnterHook = 64u,
    kCollisionStayHook = 128u,
    kCollisionExitHook = 256u,
};

using HookCall = void (*)(Component*);

struct ComponentHooks {
    std::uint32_t mask = 0;
    HookCall update = nullptr;
    HookCall fixedUpdate = nullptr;
    HookCall lateUpdate = nullptr;
};

template <class T> constexpr ComponentHooks HooksOf() {
    ComponentHooks hooks;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) {
        hooks.mask |= kUpdateHook;
        hooks.update = [](Component* c) { static_cast<T*>(c)->T::Update(); };
    }
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>) {
        hooks.mask |= kFixedUpdateHook;
        hooks.fixedUpdate = [](Component* c) { static_cast<T*>(c)->T::FixedUpdate(); };
    }
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>) {
        hooks.mask |= kLateUpdateHook;
        hooks.lateUpdate = [](Component* c) { static_cast<T*>(c)->T::LateUpdate(); };
    }
    auto contactHook = [&](bool defined, std::uint32_t bit) {
        if (defined) {
            hooks.mask |= bit;
        }
    };
    contactHook(!std::is_same_v<decltype(&T::OnTriggerEnter), decltype(&Component::OnTriggerEnter)>,
                kTriggerEnterHook);
    contactHook(!std::is_same_v<decltype(&T::OnTriggerStay), decltype(&Component::OnTriggerStay)>,
                kTriggerStayHook);
    contactHook(!std::is_same_v<decltype(&T::OnTriggerExit), decltype(&Component::OnTriggerExit)>,
                kTriggerExitHook);
    contactHook(!std::is_same_v<decltype(&T::OnCollisionEnter), decltype(&Component::OnCollisionEnter)>,
                kCollisionEnterHook);
    contactHook(!std::is_same_v<decltype(&T::OnCollisionStay), decltype(&Component::OnCollisionStay)>,
                kCollisionStayHook);
    contactHook(!std::is_same_v<decltype(&T::OnCollisionExit), decltype(&Component::OnCollisionExit)>,
                kCollisionExitHook);
    return hooks;
}
} // namespace Detail

/// An entity of the scene graph: name, tag, active flag, a Transform, components and children.
/// Created by Scene::CreateObject or SceneObject::CreateChild; owned by its parent (or the scene for
/// a root) and destroyed with Engine::Destroy at the end of the frame.
class SceneObject final : public Object {
public:
    ~SceneObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    /// "Untagged" unless set.
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool CompareTag(std::string_view value) const { return tag == value; }

    /// The object's own active flag.
    bool ActiveSelf() const { return activeSelf; }
    /// True when this object and all its parents are active.
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    /// Activating runs Awake (first time) and OnEnable of the components now active, parents first;
    /// deactivating runs OnDisable and stops the routines of the components that stop running.
    void SetActive(bool active);

    Engine::Transform& Transform() { return transform; }
    const Engine::Transform& Transform() const { return transform; }
    Engine::Runtime& Runtime() const { return *runtime; }
    Engine::Scene& Scene() const;

    // Hierarchy.
    SceneObject* Parent() const { return parent; }
    std::size_t ChildCount() const { return children.size(); }
    SceneObject& Child(std::size_t index) const { return *children.at(index); }
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    /// Moves this object under `newParent` (null: to the scene root). With keepWorldPose the world
    /// position, rotation and scale stay; otherwise the local ones do. Reparenting under one of its
    /// own descendants is refused and logged.
    void SetParent(SceneObject* newParent, bool keepWorldPose = true);
    bool IsChildOf(const SceneObject& ancestor) const;
    /// A new active child at the local origin.
    SceneObject& CreateChild(std::string childName);
    /// The descendant at a '/'-separated path of child names ("Arm/Hand"), or null.
    SceneObject* Find(std::string_view path) const;

    // Components.
    template <class T, class... Args> T& AddComponent(Args&&... args);
    /// The first component of type T (or derived from it), or null.
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    /// Depth-first, this object first; inactive objects are skipped unless includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    /// This object, then its parents; inactive objects are skipped unless includeInactive.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    std::size_t ComponentCount() const { return components.size(); }
    /// The hooks (Detail::HookBits) that some component added to it defines, now or before: a caller
    /// that finds a hook's bit missing can skip the object without looking at its components.
    std::uint32_t ComponentHooks() const { return componentHooks; }
    Component& ComponentAt(std::size_t index) const { return *components.at(index); }

    /// True once Engine::Destroy has been called on it (it still exists until the frame ends).
    bool IsDestroying() const { return destroyRequested; }

private:
    friend class Scene;
    friend class Component;
    friend class Behaviour;

    SceneObject(Engine::Runtime& runtime, std::string name);

    void Attach(std::unique_ptr<Component> component, const Detail::ComponentHooks& hooks);
    void PropagateActive(bool parentActive);
    void ActivateComponent(Component& component);
    void DeactivateComponent(Component& component);
    std::unique_ptr<SceneObject> Detach();

    template <class T> T* FindInChildren(bool includeInactive) const;

    Engine::Runtime* runtime;
    std::string name;
    std::string tag = "Untagged";
    Engine::Transform transform{*this};
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    std::uint32_t componentHooks = 0; // every hook bit of the components ever added
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool destroyRequested = false;
};

template <class T, class... Args> T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs T derived from Engine::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    static constexpr Detail::ComponentHooks hooks = Detail::HooksOf<T>();
    Attach(std::move(component), hooks);
    return added;
}

template <class T> T* SceneObject::GetComponent() const {
    for (const auto& component : components) {
        if (component->tornDown) {
            continue;
        }
        if (auto* match = dynamic_cast<T*>(component.get())) {
            return match;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : components) {
        if (auto* match = dynamic_cast<T*>(component.get()); match && !component->tornDown) {
            found.push_back(match);
        }
    }
    return found;
}

template <class T> T* SceneObject::FindInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) {
        return nullptr;
    }
    if (T* own = GetComponent<T>()) {
        return own;
    }
    for (const auto& child : children) {
        if (T* found = child->FindInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    return FindInChildren<T>(includeInactive);
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) {
        return;
    }
    for (const auto& component : components) {
        if (auto* match = dynamic_cast<T*>(component.get()); match && !component->tornDown) {
            out.push_back(match);
        }
    }
    for (const auto& child : children) {
        child->GetComponentsInChildren<T>(out, includeInactive);
    }
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    GetComponentsInChildren<T>(found, includeInactive);
    return found;
}

template <class T> T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* node = this; node; node = node->parent) {
        if (!includeInactive && !node->activeInHierarchy) {
            continue;
        }
        if (T* found = node->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

// Component's look-ups forward to its object.
template <class T> T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
    return owner->GetComponentInParent<T>(includeInactive);
}

} // namespace Engine
