#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace Engine {

namespace Detail {
/// Logs the exception a handler of `target` threw; the event goes on to the other handlers.
void LogHandlerException(const SceneObject& target);
} // namespace Detail

/// Sends UI events to the handler interfaces of scene objects.
namespace ExecuteEvents {

/// True when `component` is running and implements H.
template <class H> H* HandlerOf(Component& component) {
    auto* handler = dynamic_cast<H*>(&component);
    return handler && component.IsActiveAndEnabled() ? handler : nullptr;
}

/// True when the object has a running component that implements H.
template <class H> bool CanHandle(const SceneObject* target) {
    if (!target) {
        return false;
    }
    for (std::size_t i = 0; i < target->ComponentCount(); ++i) {
        if (HandlerOf<H>(target->ComponentAt(i))) {
            return true;
        }
    }
    return false;
}

/// Calls `send(handler)` for every running component of `target` that implements H, in component
/// order; an exception from one is logged and the others still run. Returns whether any did. Handlers may add
/// or destroy components meanwhile (destruction is deferred), so the components are re-counted at each step.
template <class H, class F> bool Execute(SceneObject* target, F&& send) {
    if (!target) {
        return false;
    }
    bool handled = false;
    for (std::size_t i = 0; i < target->ComponentCount(); ++i) {
        if (H* handler = HandlerOf<H>(target->ComponentAt(i))) {
            handled = true;
            try {
                send(*handler);
            } catch (...) {
                Detail::LogHandlerException(*target);
            }
        }
    }
    return handled;
}

/// The first object from `start` upwards that has a running handler H, or null.
template <class H> SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* object = start; object; object = object->Parent()) {
        if (CanHandle<H>(object)) {
            return object;
        }
    }
    return nullptr;
}

/// Sends the event to the first object from `start` upwards that handles it; returns that object or
/// null when none does.
template <class H, class F> SceneObject* ExecuteHierarchy(SceneObject* start, F&& send) {
    SceneObject* target = GetEventHandler<H>(start);
    if (target) {
        Execute<H>(target, send);
    }
    return target;
}

} // namespace ExecuteEvents
} // namespace Engine
