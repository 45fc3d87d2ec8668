#pragma once

#include "game/LevelPlayer.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/tween/Ease.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Animator;
class Material;
class ParticleSystem;
class Rigidbody;
class SceneObject;
class SphereCollider;
class VirtualJoystick;
} // namespace Engine

class BiteSpot;
class EnemyPart;

/// The mosquito the player steers with the virtual joystick. Any stick deflection flies it forward at
/// `moveSpeed`; the horizontal value turns it, the vertical one changes its altitude along
/// `targetDirectionNormal`. Inside an enemy part's trigger it clings: its up direction follows the
/// outward surface direction at the nearest point of the part. `Bite` flies it onto the bite spot and
/// plays the sucking sequence, after which the bite spot is told to die. All references are set by the
/// level template before the object is activated; a missing one is logged as a level-data error.
class Player : public Engine::Behaviour, public LevelPlayer {
public:
    Engine::Ref<Engine::VirtualJoystick> joystick;
    float joystickSensitivity = 1.f;
    Engine::Ref<Engine::Rigidbody> rb;
    /// World units per second while the stick is deflected.
    float moveSpeed = 1.f;
    /// Degrees per sixtieth of a second at full horizontal deflection: a frame at 60 fps turns this
    /// much, longer frames turn in proportion, so the turn rate per second is the same at any frame
    /// rate.
    float rotationSpeed = 1.f;
    /// World units per second at full vertical deflection.
    float altitudeSpeed = 1.f;
    /// Receives the clinging target orientation.
    Engine::Ref<Engine::SceneObject> directionTarget;
    Engine::Ref<Engine::SphereCollider> sphereCollider;
    /// Scaled up by the sucking sequence.
    Engine::Ref<Engine::SceneObject> hipRig;
    /// Moved to the current closest point while clinging.
    Engine::Ref<Engine::SceneObject> positionDebugCube;
    /// The up direction used for altitude changes.
    Engine::Vector3 targetDirectionNormal{0.f, 1.f, 0.f};
    /// Long-axis direction of the touched enemy part.
    Engine::Vector3 NormalizedAxisDirection{0.f, 0.f, 0.f};
    /// Nearest contact point accepted in the current frame; infinite between frames.
    Engine::Vector3 mostClosestPoint{std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity()};
    /// Point on the touched part nearest to the player.
    Engine::Vector3 closestPoint{0.f, 0.f, 0.f};
    /// End points of the clinging frame's axes, drawn from `closestPoint`: X along the part's axis,
    /// Y outward from the skin, Z around the part.
    Engine::Vector3 closestPointAxisX{0.f, 0.f, 0.f};
    Engine::Vector3 closestPointAxisY{0.f, 0.f, 0.f};
    Engine::Vector3 closestPointAxisZ{0.f, 0.f, 0.f};
    /// Receives the trigger "Bite".
    Engine::Ref<Engine::Animator> mosquitoAnimator;
    /// Parent of the bite particle effects.
    Engine::Ref<Engine::SceneObject> biteEffect;
    /// The active effects under `biteEffect`, collected (and stopped) at creation.
    std::vector<Engine::Ref<Engine::ParticleSystem>> biteParticles;
    /// A bite has begun; never cleared for this instance. Input has no effect from then on.
    bool isBiting = false;
    /// Told to die when the sucking sequence ends.
    Engine::Ref<BiteSpot> biteSpot;
    Engine::Ease biteEase = Engine::Ease::Linear;
    /// Hip scale reached by the first sucking loop; each further loop adds the same again.
    float hipSizeScale = 1.2f;
    /// Kept as a setting; the sucking loops last a fixed second each.
    float biteDuration = 1.f;
    /// Pause at the end of each sucking loop, in seconds.
    float biteDelay = 0.2f;
    /// The enemy's shared skin materials (at least two). Their colour outlives the level, which is why
    /// ColorReset runs whenever a level is loaded and at quit.
    std::vector<std::shared_ptr<Engine::Material>> enemyMaterials;
    /// Red and green of the skin tint reached by the first loop.
    float skinBlueFactor = 0.8f;
    /// The player is inside an enemy part's trigger.
    bool isEntryEnemy = false;

    /// Starts the bite on `bitePosition`, the pose the mosquito takes on the skin: a 1 s approach,
    /// then five sucking loops of 1 s plus `biteDelay`, then BiteSpot::Dead. A second call while
    /// biting starts a second approach and sequence.
    void Bite(Engine::SceneObject& bitePosition);
    /// Sets every material of `enemyMaterials` to opaque white.
    void ColorReset() override;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerStay(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;
    void OnApplicationQuit() override;

private:
    /// The clinging step with the stick held; returns the clinging target orientation.
    Engine::Quaternion ClingingStep(float v, float dt);
    void DrawClingingAxes();
    void StartSucking(Engine::SceneObject& bitePosition);
    /// Logs a missing reference once per field and instance.
    void ReportMissing(const char* field, unsigned bit);
    /// The enemy part on the collider of a trigger the mosquito is in, looked up once per trigger
    /// (a physics step reports every trigger it stays in; a component search per report is waste).
    struct EnteredPart;
    EnteredPart& PartOf(Engine::Collider& other);

    struct EnteredPart {
        Engine::Ref<Engine::Collider> collider;
        Engine::Ref<EnemyPart> part; // empty: the collider has none
        // The part's diagnostic line, written again only when the part's name is not the one in it.
        std::string nameLine;
    };
    std::vector<EnteredPart> enteredParts; // the triggers it is in
    unsigned reportedMissing = 0;
};
