#pragma once

#include "game/BiteSpot.h"
#include "game/EnemyPart.h"
#include "game/Level.h"
#include "game/Player.h"
#include "game/Puncher.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/VirtualCamera.h"
#include "platform/ui/VirtualJoystick.h"

#include <memory>

#include "support/TestRuntime.h"

namespace Testing {

/// Where the pieces of a PlayScene stand.
struct PlaySceneLayout {
    /// Where the mosquito starts, facing +Z.
    Engine::Vector3 mosquitoStart{0.f, 1.f, -5.f};
    /// The enemy part's centre; its capsule (radius 0.5, height 2) stands along Y, axisObj 1 above.
    Engine::Vector3 partCentre{0.f, 1.f, 0.f};
    /// The bite spot's centre (sphere trigger, radius 0.25); the bite position sits at its centre.
    Engine::Vector3 biteSpotCentre{5.f, 1.f, 0.f};
    Engine::Vector3 handStart{-5.f, 1.f, 0.f};
};

/// A small level for play tests: a Level root holding a mosquito (Player with a gravity-free body and
/// a solid sphere collider, hip, bite effect, animator), a capsule enemy part standing upright with a
/// trigger collider, a bite spot (sphere trigger, bite position, heart effect, flying and bite
/// cameras), a punching hand with two path targets and a finishing camera, two skin materials and a
/// joystick the test sets with SetInput. The pieces are placed apart, so the mosquito touches nothing
/// until a test moves it. Built inactive; Activate() switches it on (Awake of every component).
/// Tests change fields between construction and Activate(); every pointer lives as long as the scene.
struct PlayScene {
    using Layout = PlaySceneLayout;

    TestRuntime runtime;
    Engine::SceneObject* root = nullptr;
    Level* level = nullptr;

    Engine::VirtualJoystick* joystick = nullptr;
    Engine::SceneObject* mosquito = nullptr;
    Player* player = nullptr;
    Engine::Rigidbody* mosquitoBody = nullptr;
    Engine::SphereCollider* mosquitoCollider = nullptr;
    Engine::SceneObject* hip = nullptr;
    Engine::SceneObject* directionTarget = nullptr;
    Engine::SceneObject* debugCube = nullptr;
    Engine::Animator* animator = nullptr;
    Engine::ParticleSystem* biteParticles = nullptr;
    std::shared_ptr<Engine::Material> skinA = Engine::Material::Create("SkinA");
    std::shared_ptr<Engine::Material> skinB = Engine::Material::Create("SkinB");

    Engine::SceneObject* partObject = nullptr;
    EnemyPart* part = nullptr;
    Engine::CapsuleCollider* partCollider = nullptr;
    Engine::Rigidbody* partBody = nullptr;
    Engine::SceneObject* axisObj = nullptr;

    Engine::SceneObject* spotObject = nullptr;
    BiteSpot* biteSpot = nullptr;
    Engine::SceneObject* bitePosition = nullptr;
    Engine::SceneObject* heartEffect = nullptr;
    Engine::ParticleSystem* heartParticles = nullptr;
    Engine::VirtualCamera* flyingCamera = nullptr;
    Engine::VirtualCamera* biteCamera = nullptr;

    Engine::SceneObject* hand = nullptr;
    Puncher* puncher = nullptr;
    Engine::Rigidbody* handBody = nullptr;
    Engine::SceneObject* pathTargetA = nullptr;
    Engine::SceneObject* pathTargetB = nullptr;
    Engine::SceneObject* finishedCamera = nullptr;

    explicit PlayScene(const Layout& layout = {}) {
        root = &runtime.Create("Level");
        root->SetActive(false);
        level = &root->AddComponent<Level>();
        joystick = &root->CreateChild("Joystick").AddComponent<Engine::VirtualJoystick>();
        BuildMosquito(layout);
        BuildEnemyPart(layout);
        BuildBiteSpot(layout);
        BuildPuncher(layout);
        level->_player = player;
        player->biteSpot = biteSpot;
        biteSpot->puncher = puncher;
        puncher->level = level;
    }

    void Activate() { root->SetActive(true); }

    /// Teleports the mosquito (its body follows at the next fixed step).
    void PlaceMosquito(const Engine::Vector3& position) { mosquito->Transform().SetPosition(position); }

    void SetStick(float h, float v) { joystick->SetInput({h, v}); }

private:
    void BuildMosquito(const Layout& layout) {
        mosquito = &root->CreateChild("Mosquito");
        mosquito->Transform().SetPosition(layout.mosquitoStart);
        mosquitoBody = &mosquito->AddComponent<Engine::Rigidbody>();
        mosquitoBody->SetUseGravity(false);
        mosquitoBody->SetSleepThreshold(0.f);
        mosquitoCollider = &mosquito->AddComponent<Engine::SphereCollider>();
        mosquitoCollider->SetRadius(0.05f);
        hip = &mosquito->CreateChild("Hip");
        Engine::SceneObject& effect = mosquito->CreateChild("BiteEffect");
        biteParticles = &effect.CreateChild("Drops").AddComponent<Engine::ParticleSystem>();
        animator = &mosquito->AddComponent<Engine::Animator>();
        animator->AddState("Fly");
        animator->AddState("Bite");
        animator->AddTransition("Fly", "Bite", "Bite");
        directionTarget = &root->CreateChild("DirectionTarget");
        debugCube = &root->CreateChild("PositionDebugCube");

        player = &mosquito->AddComponent<Player>();
        player->joystick = joystick;
        player->rb = mosquitoBody;
        player->sphereCollider = mosquitoCollider;
        player->hipRig = hip;
        player->directionTarget = directionTarget;
        player->positionDebugCube = debugCube;
        player->mosquitoAnimator = animator;
        player->biteEffect = &effect;
        player->enemyMaterials = {skinA, skinB};
    }

    void BuildEnemyPart(const Layout& layout) {
        partObject = &root->CreateChild("UpperArm");
        partObject->Transform().SetPosition(layout.partCentre);
        partBody = &partObject->AddComponent<Engine::Rigidbody>();
        partBody->SetIsKinematic(true);
        partBody->SetMass(2.f);
        partCollider = &partObject->AddComponent<Engine::CapsuleCollider>();
        partCollider->SetRadius(0.5f);
        partCollider->SetHeight(2.f);
        partCollider->SetIsTrigger(true);
        axisObj = &partObject->CreateChild("Axis");
        axisObj->Transform().SetLocalPosition({0.f, 1.f, 0.f});
        part = &partObject->AddComponent<EnemyPart>();
        part->axisObj = axisObj;
    }

    void BuildBiteSpot(const Layout& layout) {
        spotObject = &root->CreateChild("BiteSpot");
        spotObject->Transform().SetPosition(layout.biteSpotCentre);
        auto& trigger = spotObject->AddComponent<Engine::SphereCollider>();
        trigger.SetRadius(0.25f);
        trigger.SetIsTrigger(true);
        bitePosition = &spotObject->CreateChild("BitePosition");
        bitePosition->Transform().SetLocalRotation(Engine::Math::Euler(0.f, 90.f, 0.f));
        heartEffect = &spotObject->CreateChild("Heart");
        heartParticles = &heartEffect->CreateChild("Hearts").AddComponent<Engine::ParticleSystem>();
        heartParticles->settings.looping = true;
        flyingCamera = &root->CreateChild("FlyingCamera").AddComponent<Engine::VirtualCamera>();
        biteCamera = &root->CreateChild("BiteCamera").AddComponent<Engine::VirtualCamera>();
        biteSpot = &spotObject->AddComponent<BiteSpot>();
        biteSpot->flyingCamera = flyingCamera;
        biteSpot->biteCamera = biteCamera;
        biteSpot->bitePosition = bitePosition;
        biteSpot->heartEffect = heartEffect;
    }

    void BuildPuncher(const Layout& layout) {
        hand = &root->CreateChild("Hand");
        hand->Transform().SetPosition(layout.handStart);
        handBody = &hand->AddComponent<Engine::Rigidbody>();
        handBody->SetIsKinematic(true);
        auto& handCollider = hand->AddComponent<Engine::SphereCollider>();
        handCollider.SetRadius(0.1f);
        pathTargetA = &root->CreateChild("PathA");
        pathTargetA->Transform().SetPosition(layout.handStart + Engine::Vector3{1.f, 1.f, 0.f});
        pathTargetB = &root->CreateChild("PathB");
        pathTargetB->Transform().SetPosition(layout.handStart + Engine::Vector3{2.f, 0.f, 0.f});
        finishedCamera = &root->CreateChild("FinishedCamera");
        finishedCamera->AddComponent<Engine::VirtualCamera>();
        finishedCamera->SetActive(false);
        puncher = &hand->AddComponent<Puncher>();
        puncher->puncherRb = handBody;
        puncher->doPathTargets = {pathTargetA, pathTargetB};
        puncher->finishedCamera = finishedCamera;
    }
};

} // namespace Testing
