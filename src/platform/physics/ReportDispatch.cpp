#include "platform/physics/ReportDispatch.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BodyRegistry.h"

#include <exception>

namespace Engine::Detail {

namespace {

/// Velocity of the collider's body as it was before the step's solve (kinematic: as Bullet has it).
Vector3 VelocityBefore(const Collider& collider) {
    const PhysicsBody* r = LinkOf(collider).record;
    if (!r || r->kind != BodyKind::Rigid) {
        return Math::kZero;
    }
    if (r->rigidbody->IsKinematic()) {
        return r->Body() ? FromBullet(r->Body()->getLinearVelocity()) : Math::kZero;
    }
    return FromBullet(r->velocityBeforeStep);
}

/// The component hook that hears the event (one of Detail::HookBits).
std::uint32_t HookOf(ContactEventKind kind, bool trigger) {
    switch (kind) {
    case ContactEventKind::Enter:
        return trigger ? kTriggerEnterHook : kCollisionEnterHook;
    case ContactEventKind::Stay:
        return trigger ? kTriggerStayHook : kCollisionStayHook;
    case ContactEventKind::Exit:
        return trigger ? kTriggerExitHook : kCollisionExitHook;
    }
    return 0;
}

/// Whether some component of the object has the hook (enabled or not).
bool SomeComponentHas(const SceneObject& object, std::uint32_t hook) {
    if (!(object.ComponentHooks() & hook)) {
        return false;
    }
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        if (object.ComponentAt(i).DefinedHooks() & hook) {
            return true;
        }
    }
    return false;
}

/// The hooks defined on the objects that hear of the collider's contacts: its own, and its body's.
std::uint32_t HooksHeard(const Collider& collider) {
    std::uint32_t hooks = collider.SceneObject().ComponentHooks();
    if (const Rigidbody* body = BodyRegistry::AttachedOf(collider)) {
        hooks |= body->SceneObject().ComponentHooks();
    }
    return hooks;
}

/// Learns (once while no component is added and no record changes) which hooks each side's objects
/// define, so that a side where nobody hears the event is passed over without reading its objects.
void LearnHooks(ContactRecorder::Pair& pair, std::uint64_t componentsAdded, std::uint64_t records) {
    if (pair.hooksComponents == componentsAdded && pair.hooksRecords == records) {
        return;
    }
    pair.hooksA = HooksHeard(*pair.a);
    pair.hooksB = HooksHeard(*pair.b);
    pair.hooksComponents = componentsAdded;
    pair.hooksRecords = records;
}

/// The component's hook for the event.
void Call(Component& component, ContactEventKind kind, bool trigger, Collider& other, Collision& collision) {
    if (trigger) {
        switch (kind) {
        case ContactEventKind::Enter:
            component.OnTriggerEnter(other);
            return;
        case ContactEventKind::Stay:
            component.OnTriggerStay(other);
            return;
        case ContactEventKind::Exit:
            component.OnTriggerExit(other);
            return;
        }
    }
    switch (kind) {
    case ContactEventKind::Enter:
        component.OnCollisionEnter(collision);
        return;
    case ContactEventKind::Stay:
        component.OnCollisionStay(collision);
        return;
    case ContactEventKind::Exit:
        component.OnCollisionExit(collision);
        return;
    }
}

} // namespace

ReportDispatch::ReportDispatch(Runtime& r)
    : runtime(r) {}

void ReportDispatch::Dispatch(ContactRecorder& contacts, const BodyRegistry& registry) {
    if (contacts.Events().empty()) {
        return;
    }
    const Scene& scene = runtime.Scene();
    // Ends first, so that moving from one part to the next reads as leaving one and entering the other.
    const auto& events = contacts.Events();
    for (ContactEventKind kind : {ContactEventKind::Exit, ContactEventKind::Enter, ContactEventKind::Stay}) {
        if (contacts.EventCount(kind) == 0) {
            continue;
        }
        for (std::size_t e = 0; e < events.size(); ++e) {
            const ContactRecorder::Event& event = events[e];
            if (event.kind != kind) {
                continue;
            }
            for (const bool sideA : {true, false}) {
                Collider* a = event.a;
                Collider* b = event.b;
                if (kind == ContactEventKind::Exit) {
                    // A handler may have destroyed one of them since.
                    a = event.heldA.Get();
                    b = event.heldB.Get();
                    if (!a || !b) {
                        break;
                    }
                } else {
                    // A handler may have taken one of them out of the world since: the contact has
                    // ended, and a side hears of an enter as it is delivered, so a handler that ends
                    // the contact meanwhile tells only the sides that heard it.
                    ContactRecorder::Pair* pair = contacts.ActivePairOf(event);
                    if (!pair) {
                        break;
                    }
                    if (kind == ContactEventKind::Enter) {
                        (sideA ? pair->enteredA : pair->enteredB) = true;
                    }
                    LearnHooks(*pair, scene.ComponentsAdded(), registry.Version());
                    if (!((sideA ? pair->hooksA : pair->hooksB) & HookOf(kind, event.trigger))) {
                        continue; // nobody on that side hears it
                    }
                }
                if (sideA ? event.toA : event.toB) {
                    Collider& own = sideA ? *a : *b;
                    Collider& other = sideA ? *b : *a;
                    Deliver(kind, event.trigger, own, BodyRegistry::AttachedOf(own), other, std::nullopt,
                            contacts.PointsOf(event), sideA, record);
                }
            }
        }
    }
    contacts.ClearEvents();
    record.contacts.clear();
    record.other.Reset();
    record.own.Reset();
    record.otherBody.Reset();
    record.otherObject.Reset();
}

void ReportDispatch::EndContacts(const std::vector<ContactRecorder::Ended>& ended, Collider& collider,
                                 Rigidbody* body) {
    if (ended.empty()) {
        return;
    }
    const Ref<Collider> self(&collider);
    Collision collision; // the step's record may be in use by a handler further up
    for (const ContactRecorder::Ended& end : ended) {
        Collider* other = end.other.Get();
        if (!other || !self) {
            continue;
        }
        const Ref<Rigidbody> bodyRef(body);
        if (end.otherEntered) {
            Deliver(ContactEventKind::Exit, end.trigger, *other, BodyRegistry::AttachedOf(*other), collider,
                    bodyRef.Get(), {}, true, collision);
        }
        if (end.selfEntered && self && end.other) {
            Deliver(ContactEventKind::Exit, end.trigger, collider, bodyRef.Get(), *other,
                    BodyRegistry::AttachedOf(*other), {}, true, collision);
        }
    }
}

void ReportDispatch::FillCollision(Collision& collision, Collider& own, Collider& other, Rigidbody* otherBody,
                                   std::span<const ContactRecorder::Point> points, bool ownIsA) {
    collision.other = Ref<Collider>(&other);
    collision.own = Ref<Collider>(&own);
    collision.otherBody = Ref<Rigidbody>(otherBody);
    collision.otherObject = Ref<SceneObject>(&other.SceneObject());
    collision.contacts.clear();
    collision.impulse = Math::kZero;
    collision.relativeVelocity = VelocityBefore(other) - VelocityBefore(own);
    for (const ContactRecorder::Point& p : points) {
        const Vector3 normal = ownIsA ? p.normal : -p.normal;
        collision.contacts.push_back(ContactPoint{p.position, normal, p.separation, &own, &other});
        collision.impulse += normal * p.impulse;
    }
}

void ReportDispatch::Deliver(ContactEventKind kind, bool trigger, Collider& own, Rigidbody* ownBody,
                             Collider& other, std::optional<Rigidbody*> otherBody,
                             std::span<const ContactRecorder::Point> points, bool ownIsA,
                             Collision& collision) {
    // Only components whose type defines the event's hook hear it; the record of a solid contact is
    // filled for the first of them.
    const std::uint32_t hook = HookOf(kind, trigger);
    bool filled = trigger;
    // The collider's own object, then its body's object when that is another one.
    SceneObject* targets[2] = {&own.SceneObject(), nullptr};
    if (ownBody && &ownBody->SceneObject() != targets[0]) {
        targets[1] = &ownBody->SceneObject();
    }
    if (!SomeComponentHas(*targets[0], hook) && !(targets[1] && SomeComponentHas(*targets[1], hook))) {
        return; // nobody there hears it
    }
    const Ref<Collider> otherRef(&other);
    for (SceneObject* target : targets) {
        if (!target) {
            continue;
        }
        const Ref<SceneObject> targetRef(target);
        for (std::size_t i = 0; targetRef && i < target->ComponentCount(); ++i) {
            Component& component = target->ComponentAt(i);
            if (!(component.DefinedHooks() & hook) || !component.IsActiveAndEnabled() || !otherRef) {
                continue;
            }
            if (!filled) {
                FillCollision(collision, own, other, otherBody ? *otherBody : BodyRegistry::AttachedOf(other),
                              points, ownIsA);
                filled = true;
            }
            try {
                Call(component, kind, trigger, other, collision);
            } catch (...) {
                runtime.Log().Exception(std::current_exception());
            }
        }
    }
}

} // namespace Engine::Detail
