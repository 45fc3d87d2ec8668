/*
 * Keeps an object's place in the hierarchy and carries active state down to its components. Each
 * object in the tree is owned by one list, its parent's children or the scene's roots, and
 * reparenting moves that ownership. SetActive and SetParent both end in PropagateActive, which
 * updates the cached activeInHierarchy and walks the subtree; Attach joins the same path for a new
 * component. The hooks called on the way may change the state again, so it is checked anew after
 * them.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"

#include <algorithm>

namespace Engine {

SceneObject::SceneObject(Engine::Runtime& runtime, std::string name)
    : runtime(&runtime)
    , name(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, then components, so that nothing outlives what it hangs from.
    children.clear();
    components.clear();
}

Scene& SceneObject::Scene() const {
    return runtime->Scene();
}

// Under an inactive parent only the object's own flag changes; hooks wait until the parent becomes
// active.
void SceneObject::SetActive(bool active) {
    if (activeSelf == active) {
        return;
    }
    activeSelf = active;
    PropagateActive(parent ? parent->activeInHierarchy : true);
}

void SceneObject::PropagateActive(bool parentActive) {
    const bool now = activeSelf && parentActive;
    if (now == activeInHierarchy) {
        return;
    }
    // Set before the hooks, so that a hook calling SetActive starts from the new state. Its nested
    // walk then covers the whole object, and the loops here stop because the state no longer
    // equals `now`.
    activeInHierarchy = now;
    // Index loops: a hook may add components or children while this runs.
    for (std::size_t i = 0; i < components.size() && activeInHierarchy == now; ++i) {
        Component& component = *components[i];
        if (component.tornDown) {
            continue;
        }
        if (now) {
            ActivateComponent(component);
        } else {
            DeactivateComponent(component);
            // After OnDisable, so routines started in that hook end too.
            runtime->Routines().StopAllOwnedBy(&component);
        }
    }
    for (std::size_t i = 0; i < children.size() && activeInHierarchy == now; ++i) {
        children[i]->PropagateActive(activeInHierarchy);
    }
}

void SceneObject::ActivateComponent(Component& component) {
    Engine::Scene& scene = Scene();
    if (!component.awoken) {
        // Set before the call: Awake runs once, even if it throws or reactivates the object.
        component.awoken = true;
        scene.Guard([&] { component.Awake(); });
    }
    // Awake may have deactivated the object or torn the component down; OnEnable must not follow
    // then.
    if (!activeInHierarchy || component.tornDown) {
        return;
    }
    if (component.enabledFlag && !component.enabledNotified) {
        component.enabledNotified = true;
        scene.Guard([&] { component.OnEnable(); });
    }
    if (component.enabledFlag && !component.started) {
        scene.QueueStart(component);
    }
    // Worked out last because OnEnable may have disabled the component or the object. While
    // `started` is false the component stays out of `live`.
    component.live = component.started && component.enabledFlag && activeInHierarchy;
}

void SceneObject::DeactivateComponent(Component& component) {
    component.live = false;
    if (component.enabledNotified) {
        // Pairs each OnDisable with an earlier OnEnable; cleared first so a nested deactivation
        // does not send it twice.
        component.enabledNotified = false;
        Scene().Guard([&] { component.OnDisable(); });
    }
}

// Owner, hooks, serial and list entry must be in place before activation, since Awake can run
// inside this call. On an inactive object it waits for activation.
void SceneObject::Attach(std::unique_ptr<Component> component, const Detail::ComponentHooks& hooks) {
    Component& added = *component;
    added.owner = this;
    added.hooks = &hooks;
    added.definedHooks = hooks.mask;
    componentHooks |= hooks.mask;
    added.serial = Scene().nextSerial++;
    components.push_back(std::move(component));
    if (activeInHierarchy) {
        ActivateComponent(added);
    }
}

std::size_t SceneObject::SiblingIndex() const {
    const auto& level = parent ? parent->children : runtime->Scene().roots;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (level[i].get() == this) {
            return i;
        }
    }
    return 0;
}

void SceneObject::SetSiblingIndex(std::size_t index) {
    auto& level = parent ? parent->children : runtime->Scene().roots;
    const std::size_t current = SiblingIndex();
    // The index counts after removal: in [A, B, C], moving A to 2, or to 99, gives [B, C, A].
    index = std::min(index, level.size() - 1);
    if (current == index) {
        return;
    }
    auto self = std::move(level[current]);
    level.erase(level.begin() + static_cast<std::ptrdiff_t>(current));
    level.insert(level.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// An object counts as its own child here, which lets SetParent also refuse an object as its own
// parent.
bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* node = this; node; node = node->parent) {
        if (node == &ancestor) {
            return true;
        }
    }
    return false;
}

// The object must be in its level's list. The caller receives sole ownership; dropping the result
// destroys the object.
std::unique_ptr<SceneObject> SceneObject::Detach() {
    auto& level = parent ? parent->children : runtime->Scene().roots;
    auto it = std::find_if(level.begin(), level.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<SceneObject> self = std::move(*it);
    level.erase(it);
    parent = nullptr;
    transform.MarkParentChanged();
    return self;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorldPose) {
    if (newParent == parent) {
        return;
    }
    if (newParent && newParent->IsChildOf(*this)) {
        runtime->Log().Error("SetParent: cannot move \"" + name + "\" under its own descendant \"" +
                             newParent->name + "\"");
        return;
    }
    // Read before Detach, while the old parent still determines the world pose.
    const Vector3 worldPosition = transform.Position();
    const Quaternion worldRotation = transform.Rotation();
    const Vector3 worldScale = transform.LossyScale();

    std::unique_ptr<SceneObject> self = Detach();
    parent = newParent;
    (newParent ? newParent->children : runtime->Scene().roots).push_back(std::move(self));
    transform.MarkParentChanged();

    if (keepWorldPose) {
        transform.SetPosition(worldPosition);
        transform.SetRotation(worldRotation);
        // World scale 2 under a parent scale of 4 becomes local 0.5. An axis with parent scale
        // zero takes the world scale, avoiding a division by zero.
        const Vector3 parentScale = newParent ? newParent->transform.LossyScale() : Math::kOne;
        transform.SetLocalScale({parentScale.x != 0.f ? worldScale.x / parentScale.x : worldScale.x,
                                 parentScale.y != 0.f ? worldScale.y / parentScale.y : worldScale.y,
                                 parentScale.z != 0.f ? worldScale.z / parentScale.z : worldScale.z});
    }
    // Last, so hooks see the new parent and pose; a move that leaves the active state unchanged
    // calls none.
    PropagateActive(newParent ? newParent->activeInHierarchy : true);
}

SceneObject& SceneObject::CreateChild(std::string childName) {
    return Scene().CreateObject(std::move(childName), this);
}

// Descends one exact name per part, inactive children included. The first match is final: with two
// children "A", "A/B" looks only in the first. An empty path gives null.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* node = this;
    while (!path.empty() && node) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& child : node->children) {
            if (child->name == part) {
                next = child.get();
                break;
            }
        }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(node == this ? nullptr : node);
}

} // namespace Engine
