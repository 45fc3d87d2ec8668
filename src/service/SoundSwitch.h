#pragma once

namespace Quelt::HyperCasual {

/// The sound manager's master level as the player's sound switch and the pause want it: the level the
/// scene gave the manager while the game is audible, the silence threshold while it is not (sound
/// switched off, or the game paused). A change fades there linearly in decibels, as the manager's own
/// fades do, so that a pause does not cut the sound off with a click. Until Start it asks for nothing.
class SoundSwitch {
public:
    /// Seconds of a fade across the whole range, from full level to silence.
    float fadeSeconds = 0.3f;

    /// Takes the audible level and the silence threshold (dB) and jumps to the level `audible` asks
    /// for: a switch stored as off is silent from the first frame.
    void Start(float audibleDb, float silenceDb, bool audible);
    /// From now on fades towards the audible level or towards silence.
    void SetAudible(bool audible);
    /// Advances the fade by `deltaTime` seconds (real time: a paused game still fades).
    void Step(float deltaTime);

    bool Started() const { return started; }
    bool Audible() const { return audible; }
    /// The master level to apply, in dB.
    float Level() const { return level; }
    /// True while the level has not reached its target.
    bool Fading() const { return level != Target(); }

private:
    float Target() const { return audible ? audibleDb : silenceDb; }

    float audibleDb = 0.f;
    float silenceDb = -80.f;
    float level = 0.f;
    bool audible = true;
    bool started = false;
};

} // namespace Quelt::HyperCasual
