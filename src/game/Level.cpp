/*
 * Runs a level's ManualComponents from one place: Start gathers them from the level's object and
 * its children and initialises them, and the frame callbacks then pass each step on through Drive.
 * The list is filled once, so a component added later is not driven. CoLevel waits, frame by
 * frame, until a flag ends the level.
 */
#include "game/Level.h"

#include "game/LevelPlayer.h"
#include "game/ManualComponent.h"
#include "platform/core/SceneObject.h"

Engine::Routine Level::CoLevel() {
    while (!isFailed && !isCompleted && !isReset) {
        co_await Engine::NextFrame{};
    }
}

void Level::Initialize() {
    if (auto* player = dynamic_cast<LevelPlayer*>(_player.Get())) {
        player->ColorReset();
    }
}

void Level::Start() {
    for (ManualComponent* component : SceneObject().GetComponentsInChildren<ManualComponent>(true)) {
        manualComponents.emplace_back(component);
    }
    for (const Engine::Ref<ManualComponent>& component : manualComponents) {
        // Each step may destroy what a later one would reach.
        if (component) {
            component->Initialize();
        }
        if (component) {
            component->ManualAwake();
        }
        if (component) {
            component->ManualStart();
        }
    }
}

void Level::Update() {
    Drive(&ManualComponent::ManualUpdate);
}

void Level::FixedUpdate() {
    Drive(&ManualComponent::ManualFixedUpdate);
}

void Level::LateUpdate() {
    Drive(&ManualComponent::ManualLateUpdate);
}

void Level::OnApplicationQuit() {
    // Unlike Drive, this reaches disabled and inactive components too.
    for (const Engine::Ref<ManualComponent>& component : manualComponents) {
        if (component) {
            component->ManualOnApplicationQuit();
        }
    }
}

void Level::Drive(void (ManualComponent::*step)()) {
    for (const Engine::Ref<ManualComponent>& component : manualComponents) {
        // Looked up anew at each turn, since an earlier component's step may have destroyed,
        // disabled or deactivated this one.
        if (ManualComponent* driven = component.Get();
            driven && driven->Enabled() && driven->SceneObject().ActiveInHierarchy()) {
            (driven->*step)();
        }
    }
}
