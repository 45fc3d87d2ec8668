#pragma once

#include "platform/core/Object.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Engine {

namespace Detail {
[[noreturn]] void FailEmptyRef();
}

/// A weak reference to a scene object or component. It reads as empty once its target has been
/// destroyed, so anything held across frames (routines, callbacks, other components) refers to
/// objects through Ref and checks it. Copying is cheap; main thread only.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object)
        : anchor(object ? static_cast<const Object*>(object)->anchor : nullptr) {
        Hold();
    }
    Ref(T& object)
        : Ref(&object) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other)
        : anchor(other.anchor) {
        Hold();
    }

    Ref(const Ref& other)
        : anchor(other.anchor) {
        Hold();
    }
    Ref(Ref&& other) noexcept
        : anchor(std::exchange(other.anchor, nullptr)) {}
    Ref& operator=(const Ref& other) {
        if (anchor != other.anchor) {
            Release();
            anchor = other.anchor;
            Hold();
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Release();
            anchor = std::exchange(other.anchor, nullptr);
        }
        return *this;
    }
    ~Ref() { Release(); }

    /// The target, or null once it has been destroyed (or when the Ref is empty).
    T* Get() const {
        // Checked here rather than on the class, so that a Ref to a type only declared so far can be a
        // member; the check runs wherever the Ref is read.
        static_assert(std::is_base_of_v<Object, T> || std::is_same_v<Object, std::remove_cv_t<T>>,
                      "Ref<T> needs T derived from Engine::Object");
        return anchor && anchor->target ? static_cast<T*>(anchor->target) : nullptr;
    }
    /// Dereferencing an empty Ref is a programming error: it stops the program with a message
    /// (also in optimised builds) instead of reading freed memory. Check the Ref first.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return Get() != nullptr; }

    void Reset() {
        Release();
        anchor = nullptr;
    }

    /// Two Refs are equal when they name the same object (two empty Refs are equal; a Ref to a
    /// destroyed object equals an empty one).
    template <class U> bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* object) const { return Get() == object; }

private:
    template <class U> friend class Ref;

    T* Checked() const {
        T* target = Get();
        if (!target) {
            Detail::FailEmptyRef();
        }
        return target;
    }

    void Hold() {
        if (anchor) {
            ++anchor->holders;
        }
    }
    void Release() {
        if (anchor && --anchor->holders == 0) {
            delete anchor;
        }
    }

    Detail::Anchor* anchor = nullptr;
};

} // namespace Engine
