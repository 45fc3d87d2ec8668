#pragma once

#include <cstdint>

namespace Engine {

class Object;

namespace Detail {
/// The shared record behind every Ref to one object: it outlives the object while any Ref holds
/// it, and reads null once the object is gone. Main thread only, so the count is a plain integer.
struct Anchor {
    Object* target;
    std::uint32_t holders;
};
} // namespace Detail

/// Base of everything that lives in a scene (scene objects and components). Not copyable; the
/// scene owns every Object, and other code refers to one through Ref<T>.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// A number unique among the objects of this process.
    std::uint64_t InstanceId() const { return instanceId; }

private:
    template <class T> friend class Ref;

    Detail::Anchor* anchor;
    std::uint64_t instanceId;
};

} // namespace Engine
