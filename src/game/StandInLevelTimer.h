#pragma once

#include "platform/core/Component.h"

class Level;

/// A stand-in for real level play until the playable levels exist: completes the Level on its object
/// after a number of seconds of game time. It will be replaced by the player, enemy and bite spot.
class StandInLevelTimer : public Engine::Behaviour {
public:
    /// Game seconds until the level completes.
    float seconds = 10.f;

    void Update() override;

    float Elapsed() const { return elapsed; }

private:
    float elapsed = 0.f;
};
