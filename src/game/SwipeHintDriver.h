#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class Level;
class Main;

namespace Engine {
class VirtualJoystick;
}

namespace Quelt::HyperCasual {
class Instruction;
}

/// Shows the swipe hint over the joystick until the player has learned to steer: the hint appears
/// when a level starts and hides for good once the stick first gets input in this run, whether a
/// finger presses its area or the autopilot or the keyboard sets its value. A level that starts after
/// that shows no hint; the next run shows it again until its first input. Each frame it advances the
/// hint's strokes with the game's frame time. Owned by its object; the referenced components may be
/// destroyed, after which the driver does nothing.
class SwipeHintDriver : public Engine::Behaviour {
public:
    Engine::Ref<Quelt::HyperCasual::Instruction> instruction;
    /// The stick whose first input ends the hint.
    Engine::Ref<Engine::VirtualJoystick> joystick;
    /// Whose current level tells when a new level starts.
    Engine::Ref<Main> main;

    /// The stick has had input in this run: no hint shows any more.
    bool HasSteered() const { return steered; }

    void Start() override;
    void Update() override;

private:
    Engine::Ref<Level> level; // the level the hint was last shown or skipped for
    bool steered = false;
};
