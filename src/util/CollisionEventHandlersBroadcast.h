#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {
class Collider;
class Collision;
} // namespace Engine

namespace Utilities {

/// Republishes the physics contacts of its scene object as six subscribable events, each called with
/// the engine's contact argument and the object's own collider (null when the object has none), so
/// that other code can react to an object's contacts without a component of its own on it.
/// Subscribing and unsubscribing are safe from any thread; the events are raised on the main thread.
class CollisionEventHandlersBroadcast : public Engine::Behaviour {
public:
    /// A subscribable callable with an identity: copies of one Handler are equal, two Handlers made
    /// separately are not (even from the same function). Keep the Handler to unsubscribe it.
    template <class... Args> class Handler {
    public:
        Handler() = default;
        template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                    !std::is_same_v<std::decay_t<F>, Handler>>>
        Handler(F&& function)
            : id(NextId())
            , call(std::make_shared<const std::function<void(Args...)>>(std::forward<F>(function))) {}

        void operator()(Args... args) const {
            if (call && *call) {
                (*call)(std::forward<Args>(args)...);
            }
        }
        /// 0 for an empty handler.
        std::uint64_t Id() const { return id; }
        explicit operator bool() const { return call && *call; }
        bool operator==(const Handler& other) const { return id == other.id; }

    private:
        std::uint64_t id = 0;
        std::shared_ptr<const std::function<void(Args...)>> call;
    };

    /// An ordered list of handlers. The list is an immutable snapshot replaced by compare-and-swap,
    /// so subscribers on other threads never block the main thread and a raise that is under way
    /// calls the handlers of the snapshot it started with.
    template <class... Args> class Event {
    public:
        using HandlerType = Handler<Args...>;
        using List = std::vector<HandlerType>;

        Event() = default;
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

        /// Adds `handler` at the end (an empty handler is ignored).
        void Subscribe(const HandlerType& handler) {
            if (!handler) {
                return;
            }
            std::shared_ptr<const List> current = handlers.load();
            std::shared_ptr<const List> next;
            do {
                auto copy = current ? std::make_shared<List>(*current) : std::make_shared<List>();
                copy->push_back(handler);
                next = std::move(copy);
            } while (!handlers.compare_exchange_weak(current, next));
        }
        /// Removes the most recently added handler equal to `handler`; false when there is none.
        bool Unsubscribe(const HandlerType& handler) {
            std::shared_ptr<const List> current = handlers.load();
            std::shared_ptr<const List> next;
            do {
                if (!current) {
                    return false;
                }
                auto found = std::find(current->rbegin(), current->rend(), handler);
                if (found == current->rend()) {
                    return false;
                }
                if (current->size() == 1) {
                    next = nullptr; // an event without handlers holds no list
                } else {
                    auto copy = std::make_shared<List>(*current);
                    copy->erase(copy->begin() + (std::distance(found, current->rend()) - 1));
                    next = std::move(copy);
                }
            } while (!handlers.compare_exchange_weak(current, next));
            return true;
        }
        Event& operator+=(const HandlerType& handler) {
            Subscribe(handler);
            return *this;
        }
        Event& operator-=(const HandlerType& handler) {
            Unsubscribe(handler);
            return *this;
        }

        /// The current snapshot; null when no handler is subscribed.
        std::shared_ptr<const List> Handlers() const { return handlers.load(); }
        std::size_t Count() const {
            auto list = handlers.load();
            return list ? list->size() : 0;
        }
        bool Empty() const { return Count() == 0; }

    private:
        std::atomic<std::shared_ptr<const List>> handlers;
    };

    using CollisionHandler = Handler<Engine::Collision&, Engine::Collider*>;
    using TriggerHandler = Handler<Engine::Collider&, Engine::Collider*>;
    using CollisionEvent = Event<Engine::Collision&, Engine::Collider*>;
    using TriggerEvent = Event<Engine::Collider&, Engine::Collider*>;

    CollisionEvent OnCollisionEnterHandler;
    /// Raised for every fixed step of a continuing solid contact.
    CollisionEvent OnCollisionStayHandler;
    CollisionEvent OnCollisionExitHandler;
    TriggerEvent OnTriggerEnterHandler;
    /// Raised once per fixed step while the trigger contact continues.
    TriggerEvent OnTriggerStayHandler;
    TriggerEvent OnTriggerExitHandler;

    /// The collider on the same scene object, found at creation (null when there is none).
    Engine::Collider* TargetCollider() const;
    /// Looks up the collider on the same scene object again.
    void Initialize();

    void Awake() override;
    void OnCollisionEnter(Engine::Collision& collision) override;
    void OnCollisionStay(Engine::Collision& collision) override;
    void OnCollisionExit(Engine::Collision& collision) override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerStay(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

private:
    static std::uint64_t NextId();
    /// Calls each handler of the snapshot in order; one that throws is logged and the rest still run.
    template <class... Args, class... Values> void Raise(const Event<Args...>& event, Values&&... values);

    Engine::Ref<Engine::Collider> _collider;
};

} // namespace Utilities
