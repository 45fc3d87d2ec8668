#pragma once

// Delivery of the step's contact events to the components: internal to the physics library.

#include "platform/physics/Collision.h"
#include "platform/physics/ContactRecorder.h"

#include <optional>
#include <span>
#include <vector>

namespace Engine {
class Runtime;
}

namespace Engine::Detail {

class BodyRegistry;

/// Tells the components of both sides of each contact event: trigger enter/stay/exit with the other
/// collider, collision enter/stay/exit with a Collision record that describes the other side. Each
/// side's collider object hears it, then its body's object when that is another one. A handler may
/// destroy, disable or add anything: a side whose collider has left the world since hears no more of
/// the step's enters and stays, and an exception from a handler is logged and the delivery goes on.
class ReportDispatch {
public:
    explicit ReportDispatch(Runtime& runtime);

    /// Delivers the recorder's events of the step: every exit, then every enter, then every stay.
    void Dispatch(ContactRecorder& contacts, const BodyRegistry& registry);
    /// Reports the end of the pairs a leaving collider was part of, to both sides (each only when it
    /// heard the enter). `body` is the rigid body the collider belonged to.
    void EndContacts(const std::vector<ContactRecorder::Ended>& ended, Collider& collider, Rigidbody* body);

private:
    /// One event to one side: `own` hears of `other`, whose body is `otherBody` (when not given, it is
    /// looked up once a component hears the event). `points` are the contact's, seen from side a (`ownIsA`
    /// says whether `own` is that side).
    void Deliver(ContactEventKind kind, bool trigger, Collider& own, Rigidbody* ownBody, Collider& other,
                 std::optional<Rigidbody*> otherBody, std::span<const ContactRecorder::Point> points,
                 bool ownIsA, Collision& collision);
    static void FillCollision(Collision& collision, Collider& own, Collider& other, Rigidbody* otherBody,
                              std::span<const ContactRecorder::Point> points, bool ownIsA);

    Runtime& runtime;
    Collision record; // reused for every solid report of a step
};

} // namespace Engine::Detail
