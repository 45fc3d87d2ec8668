/*
 * Scales the masses of the part's rigid bodies in Awake, then keeps the direction towards the axis
 * object current in Update.
 */
#include "game/EnemyPart.h"

#include "game/ActiveChildren.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Rigidbody.h"

#include <fmt/format.h>

void EnemyPart::Awake() {
    rigidbodies = ActiveComponentsInChildren<Engine::Rigidbody>(SceneObject());
    for (const auto& body : rigidbodies) {
        // Scales the mass found now, so it must be set beforehand: 12 becomes 120 at factor 10.
        body->SetMass(body->Mass() * massScaleFactor);
    }
}

void EnemyPart::Update() {
    if (!axisObj) {
        if (!reportedMissingAxis) {
            reportedMissingAxis = true;
            Runtime().Log().Error(fmt::format("EnemyPart '{}': axisObj is not set", SceneObject().Name()));
        }
        return;
    }
    NormalizedAxisDirection =
        Engine::Math::Normalize(axisObj->Transform().Position() - Transform().Position());
}
