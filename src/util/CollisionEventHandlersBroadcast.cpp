/*
 * Passes six physics callbacks on to the subscribers of the matching events, adding the object's
 * own collider as looked up by Awake. All six go through Raise, which works on a snapshot of the
 * handler list and keeps a throwing handler from cutting off the others.
 */
#include "util/CollisionEventHandlersBroadcast.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

namespace Utilities {

std::uint64_t CollisionEventHandlersBroadcast::NextId() {
    // Counting starts at 1 because 0 is the id of an empty handler; relaxed order is enough since
    // only uniqueness matters.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Engine::Collider* CollisionEventHandlersBroadcast::TargetCollider() const {
    return _collider.Get();
}

void CollisionEventHandlersBroadcast::Initialize() {
    _collider = GetComponent<Engine::Collider>();
}

void CollisionEventHandlersBroadcast::Awake() {
    Initialize();
}

template <class... Args, class... Values>
void CollisionEventHandlersBroadcast::Raise(const Event<Args...>& event, Values&&... values) {
    // Holding the snapshot keeps it alive while handlers subscribe or unsubscribe: if the first of
    // two removes the second, the second still runs this time.
    const auto list = event.Handlers();
    if (!list) {
        return;
    }
    for (const auto& handler : *list) {
        try {
            handler(values...);
        } catch (...) {
            Runtime().Log().Exception(std::current_exception());
        }
    }
}

void CollisionEventHandlersBroadcast::OnCollisionEnter(Engine::Collision& collision) {
    Raise(OnCollisionEnterHandler, collision, _collider.Get());
}
void CollisionEventHandlersBroadcast::OnCollisionStay(Engine::Collision& collision) {
    Raise(OnCollisionStayHandler, collision, _collider.Get());
}
void CollisionEventHandlersBroadcast::OnCollisionExit(Engine::Collision& collision) {
    Raise(OnCollisionExitHandler, collision, _collider.Get());
}
// The first argument is the other object's collider; the second is this object's own, a pointer
// because it can be null.
void CollisionEventHandlersBroadcast::OnTriggerEnter(Engine::Collider& other) {
    Raise(OnTriggerEnterHandler, other, _collider.Get());
}
void CollisionEventHandlersBroadcast::OnTriggerStay(Engine::Collider& other) {
    Raise(OnTriggerStayHandler, other, _collider.Get());
}
void CollisionEventHandlersBroadcast::OnTriggerExit(Engine::Collider& other) {
    Raise(OnTriggerExitHandler, other, _collider.Get());
}

} // namespace Utilities
