/*
 * Turns trigger contacts at the marked spot into the bite sequence. Start gathers the heart
 * effect's particle systems and plays them. The player's entry then hides that effect, switches
 * the flying camera off and hands the bite pose to the player, while the exit just switches the
 * camera back on. Dead passes the end of the bite on to the puncher.
 */
#include "game/BiteSpot.h"

#include "game/ActiveChildren.h"
#include "game/EnemyPart.h"
#include "game/Player.h"
#include "game/Puncher.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/VirtualCamera.h"

#include <fmt/format.h>

namespace {

void ReportMissing(const Engine::Component& spot, const char* field, const char* consequence) {
    spot.Runtime().Log().Error(
        fmt::format("BiteSpot '{}': {} is not set; {}", spot.SceneObject().Name(), field, consequence));
}

} // namespace

void BiteSpot::Start() {
    // Emptied first, so that a spot without a heart effect leaves OnTriggerEnter nothing to loop
    // over.
    heartParticles.clear();
    if (!heartEffect) {
        return;
    }
    heartParticles = ActiveComponentsInChildren<Engine::ParticleSystem>(*heartEffect);
    for (const auto& particles : heartParticles) {
        particles->Play();
    }
}

void BiteSpot::OnTriggerEnter(Engine::Collider& other) {
    if (Player* player = other.GetComponent<Player>()) {
        if (flyingCamera) {
            flyingCamera->SceneObject().SetActive(false);
        }
        isPlayerEntered = true;
        if (heartEffect) {
            heartEffect->SetActive(false);
        }
        if (bitePosition) {
            player->Bite(*bitePosition);
        } else {
            ReportMissing(*this, "bitePosition", "the bite does not start");
        }
        for (const auto& particles : heartParticles) {
            if (particles) {
                particles->SetLoop(false);
            }
        }
    }
    // Tested apart from the player, so one collider can count as both; a later part replaces an
    // earlier one.
    if (EnemyPart* part = other.GetComponent<EnemyPart>()) {
        enemyPart = part;
    }
}

void BiteSpot::OnTriggerExit(Engine::Collider& other) {
    if (other.GetComponent<Player>() && flyingCamera) {
        flyingCamera->SceneObject().SetActive(true);
    }
}

void BiteSpot::Dead() {
    if (!puncher) {
        ReportMissing(*this, "puncher", "nothing punches");
        return;
    }
    puncher->Punch(nullptr);
}
