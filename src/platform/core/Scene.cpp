/*
 * Takes components from their first Start to their destruction and searches the object tree. A
 * component waits in pendingStarts until RunStarts calls its Start and enters its per-frame hooks
 * in lists sorted by serial, which the update passes walk, skipping entries that are not live.
 * Destroy only queues. FlushDestroyed runs the teardown hooks first, then purges the hook lists,
 * then frees memory, and that order matters because the lists hold raw pointers. Exceptions from
 * hooks are logged, so one failing component does not end a pass.
 */
#include "platform/core/Scene.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <algorithm>

namespace Engine {

Scene::Scene(Engine::Runtime& runtime)
    : runtime(runtime) {}

// Teardown hooks run from here and use the log and the routine scheduler. Runtime declares both
// before its scene, so they are destroyed after it and still work at this point.
Scene::~Scene() {
    DestroyAll();
}

// Out of line because the header only forward-declares Runtime, while the Guard template there
// needs a way to reach the log.
void Scene::LogException(std::exception_ptr exception) {
    runtime.Log().Exception(exception);
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    // The constructor is private and Scene is a friend, so std::make_unique could not call it.
    std::unique_ptr<SceneObject> object(new SceneObject(runtime, std::move(name)));
    SceneObject& created = *object;
    created.parent = parent;
    (parent ? parent->children : roots).push_back(std::move(object));
    // Set directly rather than through PropagateActive: a new object has no components or children
    // to notify.
    created.activeInHierarchy = parent ? parent->activeInHierarchy : true;
    return created;
}

SceneObject& Scene::Instantiate(const ObjectTemplate& objectTemplate, SceneObject* parent,
                                bool keepWorldPose) {
    SceneObject& root = CreateObject(objectTemplate.Name());
    // While the root is inactive, components added by Build are attached without Awake. They wake
    // together in the final SetActive, when the hierarchy is complete and parented. Under an
    // inactive parent they wait until that parent becomes active.
    root.SetActive(false);
    try {
        objectTemplate.Build(root);
    } catch (...) {
        // A failed build is logged, and whatever was built so far is still parented, activated and
        // returned.
        runtime.Log().Exception(std::current_exception());
    }
    root.SetParent(parent, keepWorldPose);
    root.SetActive(true);
    return root;
}

void Scene::Destroy(SceneObject& object) {
    // The flag keeps an object from being queued twice. Teardown of a parent also sets it on the
    // children, so a later request for one of them does nothing.
    if (object.destroyRequested) {
        return;
    }
    object.destroyRequested = true;
    objectsToDestroy.emplace_back(object);
}

void Scene::Destroy(Component& component) {
    if (component.destroyRequested) {
        return;
    }
    component.destroyRequested = true;
    componentsToDestroy.emplace_back(component);
}

void Scene::QueueStart(Component& component) {
    if (!component.pendingStart) {
        component.pendingStart = true;
        pendingStarts.push_back(&component);
    }
}

// Called once per component, after its Start. The mask selects the lists, so a component that
// defines only Update takes no slot in the other two.
void Scene::RegisterHooks(Component& component) {
    const Detail::ComponentHooks& hooks = *component.hooks;
    auto insert = [&](std::vector<HookEntry>& list, Detail::HookCall call) {
        const HookEntry entry{&component, call, component.serial};
        // Almost always the newest component: append. Otherwise keep creation order.
        if (list.empty() || list.back().serial < entry.serial) {
            list.push_back(entry);
            return;
        }
        // A component that was enabled late can be older than those already listed. With serials 3
        // and 7 in the list, serial 5 goes in before 7, giving 3, 5, 7.
        auto at =
            std::lower_bound(list.begin(), list.end(), entry.serial,
                             [](const HookEntry& e, std::uint64_t serial) { return e.serial < serial; });
        list.insert(at, entry);
    };
    if (hooks.mask & Detail::kUpdateHook) {
        insert(updateHooks, hooks.update);
    }
    if (hooks.mask & Detail::kFixedUpdateHook) {
        insert(fixedUpdateHooks, hooks.fixedUpdate);
    }
    if (hooks.mask & Detail::kLateUpdateHook) {
        insert(lateUpdateHooks, hooks.lateUpdate);
    }
}

void Scene::RunStarts() {
    // Start may create components that want their Start in this same pass.
    while (!pendingStarts.empty()) {
        // Swapping lets Start queue more components into pendingStarts without changing the vector
        // being iterated. The outer loop then picks those up.
        startBatch.swap(pendingStarts);
        for (Component* component : startBatch) {
            // CompactAfterTearDown nulls the entries of components that were torn down while
            // waiting.
            if (!component) {
                continue;
            }
            // Cleared before the checks so that QueueStart accepts the component again if it is
            // skipped now.
            component->pendingStart = false;
            if (component->started || !component->IsActiveAndEnabled()) {
                continue; // queued again when it becomes active and enabled
            }
            // Set before the call, so that a component deactivated and reactivated inside its own
            // Start is not queued a second time.
            component->started = true;
            Guard([&] { component->Start(); });
            if (!component->tornDown) {
                RegisterHooks(*component);
                // Read again after Start, which may have disabled the component or deactivated its
                // object.
                component->live = component->IsActiveAndEnabled();
            }
        }
        startBatch.clear();
    }
}

void Scene::RunHooks(std::vector<HookEntry>& hooks) {
    // The lists do not change during a pass: new components wait for their Start, and destroyed
    // ones are removed at the end of the frame.
    for (const HookEntry& entry : hooks) {
        if (entry.component->live) {
            try {
                entry.call(entry.component);
            } catch (...) {
                runtime.Log().Exception(std::current_exception());
            }
        }
    }
}

void Scene::RunUpdate() {
    RunHooks(updateHooks);
}
void Scene::RunFixedUpdate() {
    RunHooks(fixedUpdateHooks);
}
void Scene::RunLateUpdate() {
    RunHooks(lateUpdateHooks);
}

// Runs OnDisable, then OnDestroy, and marks the component without freeing it. The early return
// makes a second request harmless, for example when a component and its object are destroyed in
// the same frame.
void Scene::TearDown(Component& component) {
    if (component.tornDown) {
        return;
    }
    SceneObject& owner = *component.owner;
    // When the whole object is being torn down, PropagateActive has normally sent OnDisable
    // already and the owner is inactive, so this step is skipped.
    if (owner.activeInHierarchy) {
        owner.DeactivateComponent(component);
    }
    runtime.Routines().StopAllOwnedBy(&component);
    // A component that never had Awake, because its object was never active, gets no OnDestroy
    // either.
    if (component.awoken) {
        Guard([&] { component.OnDestroy(); });
    }
    component.tornDown = true;
    component.live = false;
    runtime.Routines().StopAllOwnedBy(&component); // OnDestroy may have started one
    needsCompaction = true;
}

void Scene::TearDown(SceneObject& object) {
    object.destroyRequested = true;
    if (object.activeInHierarchy) {
        // OnDisable for the whole subtree, as if it were deactivated, without touching activeSelf.
        const bool wasActive = object.activeSelf;
        object.activeSelf = false;
        object.PropagateActive(false);
        object.activeSelf = wasActive;
    }
    // Index loops because OnDestroy may add components or children, which would invalidate
    // iterators. An object's own components go before those of its children.
    for (std::size_t i = 0; i < object.components.size(); ++i) {
        TearDown(*object.components[i]);
    }
    for (std::size_t i = 0; i < object.children.size(); ++i) {
        TearDown(*object.children[i]);
    }
}

// Must run before the components are freed, since the predicate reads tornDown through the stored
// pointers.
void Scene::CompactAfterTearDown() {
    if (!needsCompaction) {
        return;
    }
    auto gone = [](const HookEntry& e) { return e.component->tornDown; };
    std::erase_if(updateHooks, gone);
    std::erase_if(fixedUpdateHooks, gone);
    std::erase_if(lateUpdateHooks, gone);
    for (Component*& pending : pendingStarts) {
        if (pending && pending->tornDown) {
            // Nulled rather than erased; RunStarts skips the gap.
            pending = nullptr;
        }
    }
    needsCompaction = false;
}

void Scene::FlushDestroyed() {
    if (objectsToDestroy.empty() && componentsToDestroy.empty()) {
        return;
    }
    // OnDisable/OnDestroy may destroy more; everything requested before the memory is freed goes
    // in this same flush.
    std::vector<Ref<SceneObject>> objects;
    std::vector<Ref<Component>> components;
    while (!objectsToDestroy.empty() || !componentsToDestroy.empty()) {
        // The queues are moved out so that hooks can add requests while a batch is processed. The
        // loop repeats until a round leaves both queues empty.
        auto objectBatch = std::move(objectsToDestroy);
        auto componentBatch = std::move(componentsToDestroy);
        objectsToDestroy.clear();
        componentsToDestroy.clear();
        for (auto& component : componentBatch) {
            if (component) {
                TearDown(*component);
                components.push_back(component);
            }
        }
        for (auto& object : objectBatch) {
            if (object) {
                TearDown(*object);
                objects.push_back(object);
            }
        }
    }
    CompactAfterTearDown();
    // Components are freed before objects, while the owner pointer used here is still valid.
    for (auto& component : components) {
        if (Component* target = component.Get()) {
            auto& list = target->owner->components;
            std::erase_if(list, [target](const auto& c) { return c.get() == target; });
        }
    }
    for (auto& object : objects) {
        // Checked again because an object freed earlier in this loop may have been an ancestor of
        // this one and taken it along.
        if (SceneObject* target = object.Get()) {
            target->Detach(); // frees it and its subtree
        }
    }
}

void Scene::DestroyAll() {
    for (auto& root : roots) {
        // Destroy only queues, so roots does not change during this loop.
        Destroy(*root);
    }
    FlushDestroyed();
    // Objects created by OnDestroy hooks during the flush go too.
    if (!roots.empty()) {
        for (auto& root : roots) {
            Destroy(*root);
        }
        FlushDestroyed();
    }
    roots.clear();
}

void Scene::BroadcastApplicationQuit() {
    // The list is collected before any hook runs, so components added by a hook are not called. It
    // includes inactive objects; the awoken test drops components that never ran.
    for (Component* component : FindObjectsOfType<Component>(true)) {
        if (component->awoken && !component->tornDown) {
            Guard([&] { component->OnApplicationQuit(); });
        }
    }
}

void Scene::BroadcastApplicationPause(bool paused) {
    for (Component* component : FindObjectsOfType<Component>(true)) {
        if (component->awoken && !component->tornDown) {
            Guard([&] { component->OnApplicationPause(paused); });
        }
    }
}

// For "Canvas/Button" the head is "Canvas" and the recursion looks for "Button" among its
// children. If the first active "Canvas" has no such child, the next one is tried.
SceneObject* Scene::FindFrom(const std::vector<std::unique_ptr<SceneObject>>& level,
                             std::string_view path) const {
    // Each step of the path may match several active objects of that name; try them in order.
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& object : level) {
        if (object->name != head || !object->activeInHierarchy) {
            continue;
        }
        if (slash == std::string_view::npos) {
            return object.get();
        }
        if (SceneObject* found = FindFrom(object->children, path.substr(slash + 1))) {
            return found;
        }
    }
    return nullptr;
}

SceneObject* Scene::FirstActive(const std::function<bool(const SceneObject&)>& matches) const {
    // Depth first in hierarchy order; an inactive object hides its whole subtree.
    std::vector<const SceneObject*> stack;
    // Pushed in reverse so that the first root is popped first. With roots A and B, A and its
    // whole subtree are visited before B.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        stack.push_back(it->get());
    }
    while (!stack.empty()) {
        const SceneObject* node = stack.back();
        stack.pop_back();
        if (!node->activeInHierarchy) {
            continue;
        }
        if (matches(*node)) {
            return const_cast<SceneObject*>(node);
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

SceneObject* Scene::Find(std::string_view nameOrPath) const {
    // A plain name matches at any depth, while a path must begin at a root.
    if (nameOrPath.find('/') != std::string_view::npos) {
        return FindFrom(roots, nameOrPath);
    }
    return FirstActive([nameOrPath](const SceneObject& node) { return node.name == nameOrPath; });
}

std::vector<SceneObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    // The callback collects matches as a side effect. Its constant false keeps FirstActive from
    // stopping, so the result is in hierarchy order.
    FirstActive([&](const SceneObject& node) {
        if (node.tag == tag) {
            found.push_back(const_cast<SceneObject*>(&node));
        }
        return false; // visit them all
    });
    return found;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    return FirstActive([tag](const SceneObject& node) { return node.tag == tag; });
}

void Destroy(SceneObject& object) {
    object.Scene().Destroy(object);
}
void Destroy(Component& component) {
    component.SceneObject().Scene().Destroy(component);
}

SceneObject& Instantiate(const ObjectTemplate& objectTemplate, SceneObject& parent, bool keepWorldPose) {
    return parent.Scene().Instantiate(objectTemplate, &parent, keepWorldPose);
}

} // namespace Engine
