#include "game/Player.h"

#include "game/ActiveChildren.h"
#include "game/BiteSpot.h"
#include "game/EnemyPart.h"
#include "game/MaterialColorTween.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/DebugLines.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/VirtualJoystick.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>

namespace {

constexpr float kAxisLineSeconds = 0.1f;
constexpr float kApproachSeconds = 1.f;
constexpr float kSuckingLoopSeconds = 1.f;
constexpr int kSuckingLoops = 5;

// One bit per field, collected in reportedMissing. Update runs every frame, so without them one
// unset field would flood the log.
enum MissingBit : unsigned {
    kMissingRb = 1u << 0,
    kMissingJoystick = 1u << 1,
    kMissingDirectionTarget = 1u << 2,
    kMissingDebugCube = 1u << 3,
    kMissingAnimator = 1u << 4,
    kMissingBiteEffect = 1u << 5,
    kMissingHipRig = 1u << 6,
    kMissingBiteSpot = 1u << 7,
    kMissingMaterials = 1u << 8,
};

// The frame the turn rate and the blends are tuned for. At 60 frames a second the stick turns the
// mosquito `rotationSpeed` degrees a frame and a blend goes dt of the way; other frame rates are
// scaled to match per second, so a slow phone steers the same path as a fast one.
constexpr float kReferenceFrameSeconds = 1.f / 60.f;

// The share of the way to its target that an orientation blend goes in a frame of `dt`: dt itself at
// 60 frames a second, otherwise the share that compounds to the same per second of game time.
float BlendFactor(float dt) {
    const float frames = dt / kReferenceFrameSeconds;
    if (frames == 1.f) {
        return dt;
    }
    // At 30 frames a second, frames is 2 and the share is 1 - (59/60)² ≈ 0.0331, the same as two
    // frames at 60. A dt of 0 gives 0, so nothing turns.
    return 1.f - std::pow(1.f - kReferenceFrameSeconds, frames);
}

// Used as "no contact yet": it is farther away than any finite point, so the next distance test in
// Update accepts the current contact.
Engine::Vector3 Infinity() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, inf};
}

} // namespace

void Player::Awake() {
    biteParticles.clear();
    if (biteEffect) {
        biteParticles = ActiveComponentsInChildren<Engine::ParticleSystem>(*biteEffect);
        // The effects under the mosquito may wake after it; they must not start before the bite.
        for (const auto& particles : biteParticles) {
            particles->playOnAwake = false;
            particles->Stop();
        }
    } else {
        ReportMissing("biteEffect", kMissingBiteEffect);
    }
    // The materials outlive a level instance, so the tint of an earlier bite has to be wiped
    // before play.
    ColorReset();
}

void Player::ColorReset() {
    for (const auto& material : enemyMaterials) {
        if (material) {
            material->SetColor(Engine::Color::White());
        }
    }
}

void Player::OnApplicationQuit() {
    ColorReset();
}

void Player::Update() {
    // During the bite the tween moves the transform; steering here as well would fight it.
    if (isBiting) {
        return;
    }
    if (!rb) {
        ReportMissing("rb", kMissingRb);
        return;
    }
    // Cleared every frame, so the mosquito stops as soon as the stick is released and a push from
    // a collision does not carry on.
    rb->SetVelocity(Engine::Math::kZero);
    rb->SetAngularVelocity(Engine::Math::kZero);

    float h = 0.f;
    float v = 0.f;
    if (joystick) {
        h = joystick->Horizontal();
        v = joystick->Vertical();
    } else {
        ReportMissing("joystick", kMissingJoystick);
    }
    const bool input = !(h == 0.f && v == 0.f);
    Engine::Transform& transform = Transform();
    if (input) {
        // Any deflection gives the full moveSpeed: a stick at 0.1 flies as fast as one at 1. Only
        // the turn and the shift in height scale with how far it is pushed.
        rb->SetVelocity(transform.Forward() * moveSpeed);
    }
    const float dt = Runtime().Time().DeltaTime();
    // With h = 1, rotationSpeed 2 and sensitivity 1, a frame of 1/30 s turns 2 × 2 = 4 degrees.
    // The axis is the mosquito's own up in world space, so yaw has to be multiplied from the left.
    const Engine::Quaternion yaw = Engine::Math::AngleAxis(
        h * rotationSpeed * joystickSensitivity * (dt / kReferenceFrameSeconds), transform.Up());
    const float blend = BlendFactor(dt);

    const Engine::Quaternion rotation = transform.Rotation();
    const Engine::Vector3 position = transform.Position();
    Engine::Quaternion next = rotation;
    if (!input && isEntryEnemy) {
        // Settle into the last clinging frame; the axes only move while the stick is held.
        const Engine::Quaternion target =
            Engine::Math::LookRotation(closestPointAxisZ - closestPoint, closestPointAxisY - closestPoint);
        if (directionTarget) {
            directionTarget->Transform().SetRotation(target);
        } else {
            ReportMissing("directionTarget", kMissingDirectionTarget);
        }
        next = Engine::Math::Lerp(rotation, target, blend);
    } else if (!input) {
        // Level out towards the horizontal forward direction. Flying straight up or down there is no
        // heading to level out to, so the orientation stays.
        const Engine::Vector3 forward = transform.Forward();
        // Removes the vertical part: a forward of (0, 0.6, 0.8) becomes (0, 0, 0.8).
        const Engine::Vector3 level =
            forward - Engine::Math::Dot(forward, Engine::Math::kUp) * Engine::Math::kUp;
        if (Engine::Math::Magnitude(level) > Engine::Math::kNormalizeEpsilon) {
            next = Engine::Math::Lerp(rotation, Engine::Math::LookRotation(level, Engine::Math::kUp), blend);
        }
    } else if (isEntryEnemy) {
        if (!(Engine::Math::Distance(mostClosestPoint, position) >
              Engine::Math::Distance(closestPoint, position))) {
            return;
        }
        const Engine::Quaternion target = ClingingStep(v, dt);
        // The yaw is applied after the blend, so the stick's turn counts in full and is not
        // reduced to the blend's small share.
        next = yaw * Engine::Math::Lerp(rotation, target, blend);
    } else {
        // The shift uses the direction left by the previous frame, before it is set to up. The
        // first free frame after clinging therefore still moves along the surface normal.
        transform.SetPosition(position + v * targetDirectionNormal * altitudeSpeed * dt);
        targetDirectionNormal = Engine::Math::kUp;
        next = yaw * rotation;
    }
    transform.SetRotation(next);
    mostClosestPoint = Infinity();
}

// Builds a frame at the contact point and returns the orientation that stands on the surface. Y
// points from the contact to the mosquito, X against the part's axis, and Z, the facing direction,
// is their cross product. For an axis (0, 1, 0) and a mosquito at (0, 0, -1) from the contact, X
// is (0, -1, 0), Y is (0, 0, -1) and Z is (1, 0, 0), so it faces around the part, not along it.
// The axes are stored as world points, hence the subtractions of cp.
Engine::Quaternion Player::ClingingStep(float v, float dt) {
    Engine::Transform& transform = Transform();
    const Engine::Vector3 position = transform.Position();
    const Engine::Vector3 cp = closestPoint;
    mostClosestPoint = cp;
    closestPointAxisX = cp - NormalizedAxisDirection;
    closestPointAxisY = cp + Engine::Math::Normalize(position - cp);
    closestPointAxisZ =
        cp + Engine::Math::Normalize(Engine::Math::Cross(closestPointAxisX - cp, closestPointAxisY - cp));
    if (positionDebugCube) {
        positionDebugCube->Transform().SetPosition(cp);
    } else {
        ReportMissing("positionDebugCube", kMissingDebugCube);
    }
    targetDirectionNormal = closestPointAxisY - cp;
    DrawClingingAxes();
    // Positive v lifts the mosquito off the surface along the normal, negative v presses it
    // closer.
    transform.SetPosition(position + v * targetDirectionNormal * altitudeSpeed * dt);
    const Engine::Quaternion target =
        Engine::Math::LookRotation(closestPointAxisZ - cp, closestPointAxisY - cp);
    if (directionTarget) {
        directionTarget->Transform().SetRotation(target);
    } else {
        ReportMissing("directionTarget", kMissingDirectionTarget);
    }
    return target;
}

void Player::DrawClingingAxes() {
    Engine::DebugLines& lines = Engine::DebugLines::Of(Runtime());
    lines.DrawLine(closestPoint, closestPointAxisX, Engine::Color::Red(), kAxisLineSeconds);
    lines.DrawLine(closestPoint, closestPointAxisY, Engine::Color::Green(), kAxisLineSeconds);
    lines.DrawLine(closestPoint, closestPointAxisZ, Engine::Color::Blue(), kAxisLineSeconds);
}

void Player::OnTriggerEnter(Engine::Collider& other) {
    if (other.GetComponent<EnemyPart>()) {
        isEntryEnemy = true;
    }
}

void Player::OnTriggerExit(Engine::Collider& other) {
    std::erase_if(enteredParts, [&](const EnteredPart& entry) {
        return !entry.collider || entry.collider.Get() == &other;
    });
    if (other.GetComponent<EnemyPart>()) {
        isEntryEnemy = false;
    }
}

Player::EnteredPart& Player::PartOf(Engine::Collider& other) {
    for (EnteredPart& entry : enteredParts) {
        if (entry.collider.Get() == &other) {
            return entry;
        }
    }
    EnemyPart* part = other.GetComponent<EnemyPart>();
    return enteredParts.emplace_back(
        EnteredPart{Engine::Ref<Engine::Collider>(&other), Engine::Ref<EnemyPart>(part), {}});
}

void Player::OnTriggerStay(Engine::Collider& other) {
    EnteredPart& entered = PartOf(other);
    const EnemyPart* part = entered.part.Get();
    if (!part || !part->Enabled()) {
        return;
    }
    constexpr std::string_view kPrefix = "partName: ";
    const std::string& name = part->SceneObject().Name();
    if (entered.nameLine.size() != kPrefix.size() + name.size() ||
        entered.nameLine.compare(kPrefix.size(), name.size(), name) != 0) {
        entered.nameLine.assign(kPrefix);
        entered.nameLine.append(name);
    }
    Runtime().Log().Info(entered.nameLine);
    closestPoint = other.ClosestPoint(Transform().Position());
    NormalizedAxisDirection = part->NormalizedAxisDirection;
    DrawClingingAxes();
}

void Player::Bite(Engine::SceneObject& bitePosition) {
    isBiting = true;
    // The approach carries the mosquito onto the spot, the body frozen from its start: a flight speed
    // left on it (a whole frame's flight at a low frame rate) or the skin it presses against would
    // push it out of the spot between frames and into it again, starting the bite over and over.
    if (rb) {
        rb->SetVelocity(Engine::Math::kZero);
        rb->SetAngularVelocity(Engine::Math::kZero);
        rb->SetConstraints(Engine::RigidbodyConstraints::FreezeAll);
    }
    if (mosquitoAnimator) {
        mosquitoAnimator->SetTrigger("Bite");
    } else {
        ReportMissing("mosquitoAnimator", kMissingAnimator);
    }
    Engine::Runtime& runtime = Runtime();
    const Engine::Transform& pose = bitePosition.Transform();
    // The bite's tweens belong to the mosquito: a level that ends during the bite takes them along.
    Engine::Sequence approach = Engine::Tweening::CreateSequence(runtime).SetOwner(SceneObject());
    approach.Append(Engine::Tweening::Move(Transform(), pose.Position(), kApproachSeconds));
    approach.Join(Engine::Tweening::Rotate(Transform(), pose.Rotation(), kApproachSeconds));
    approach.OnComplete(
        [self = Engine::Ref<Player>(this), target = Engine::Ref<Engine::SceneObject>(bitePosition)] {
            if (self && target) {
                self->StartSucking(*target);
            }
        });
}

void Player::StartSucking(Engine::SceneObject& bitePosition) {
    if (rb) {
        rb->SetConstraints(Engine::RigidbodyConstraints::FreezeAll);
    } else {
        ReportMissing("rb", kMissingRb);
    }
    Engine::Transform& transform = Transform();
    transform.SetPosition(bitePosition.Transform().Position());
    transform.SetRotation(bitePosition.Transform().Rotation());
    for (const auto& particles : biteParticles) {
        if (particles) {
            particles->Play();
        }
    }

    if (enemyMaterials.size() < 2 || !enemyMaterials[0] || !enemyMaterials[1]) {
        if (!(reportedMissing & kMissingMaterials)) {
            reportedMissing |= kMissingMaterials;
            Runtime().Log().Error(fmt::format("Player '{}': enemyMaterials needs two skin materials, has {}; "
                                              "the sucking sequence does not run",
                                              SceneObject().Name(), enemyMaterials.size()));
        }
        return;
    }
    if (!hipRig) {
        ReportMissing("hipRig", kMissingHipRig);
        return;
    }

    Engine::Runtime& runtime = Runtime();
    const Engine::Color tint{skinBlueFactor, skinBlueFactor, 1.f, 1.f};
    // It tints the shared skin materials, which outlive the level: it ends with the mosquito.
    Engine::Sequence sucking = Engine::Tweening::CreateSequence(runtime).SetOwner(SceneObject());
    sucking.Append(
        Engine::Tweening::Scale(hipRig->Transform(), hipSizeScale * Engine::Math::kOne, kSuckingLoopSeconds)
            .SetEase(biteEase));
    sucking.Join(MaterialColorTween(runtime, enemyMaterials[0], tint, kSuckingLoopSeconds).SetEase(biteEase));
    sucking.Join(MaterialColorTween(runtime, enemyMaterials[1], tint, kSuckingLoopSeconds).SetEase(biteEase));
    sucking.AppendInterval(biteDelay);
    sucking.SetLoops(kSuckingLoops, Engine::LoopType::Incremental);
    sucking.OnComplete([self = Engine::Ref<Player>(this)] {
        if (!self) {
            return;
        }
        if (self->biteSpot) {
            self->biteSpot->Dead();
        } else {
            self->ReportMissing("biteSpot", kMissingBiteSpot);
        }
    });
}

// Logs the first report of a field and ignores later ones: once bit 4 is set, further calls with 4
// return at once while other fields can still be reported.
void Player::ReportMissing(const char* field, unsigned bit) {
    if (reportedMissing & bit) {
        return;
    }
    reportedMissing |= bit;
    Runtime().Log().Error(fmt::format("Player '{}': {} is not set", SceneObject().Name(), field));
}
