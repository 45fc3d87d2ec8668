#pragma once

#include "platform/core/Component.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// A small animation state machine: named states, transitions fired by triggers, transitions taken
/// after a time in a state, and float and bool parameters. The first state added is the entry state.
/// Transitions are evaluated each Update: a set trigger stays set until a transition from the current
/// state uses it (or ResetTrigger). Setting a trigger that no transition names is logged once per name
/// as a warning. Procedural animation (WingFlap) reads CurrentState(). Owned by its object.
class Animator final : public Behaviour {
public:
    /// Adds a state (a repeat is ignored). The first state becomes current.
    void AddState(std::string name);
    /// From `from` to `to` when `trigger` is set. Unknown states are refused and logged.
    void AddTransition(std::string_view from, std::string_view to, std::string trigger);
    /// From `from` to `to` once `seconds` have been spent in `from`.
    void AddTransitionAfter(std::string_view from, std::string_view to, float seconds);

    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);
    bool IsTriggerSet(std::string_view trigger) const;

    /// The current state's name ("" before any state is added).
    const std::string& CurrentState() const;
    bool IsInState(std::string_view name) const { return CurrentState() == name; }
    /// Seconds of game time in the current state.
    float StateTime() const { return stateTime; }
    /// Jumps to a state at once (time 0); unknown names are logged and ignored.
    void Play(std::string_view state);

    void SetFloat(std::string_view name, float value);
    /// 0 for a parameter never set.
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    /// Evaluates transitions and advances the state time by `dt` (Update does this each frame).
    void Advance(float dt);

    void Update() override;

private:
    struct Transition {
        int from;
        int to;
        int trigger; // index into triggers, or -1 for a timed transition
        float afterSeconds;
    };
    struct Trigger {
        std::string name;
        bool set = false;
        bool warned = false;
    };
    struct FloatParameter {
        std::string name;
        float value;
    };

    int StateIndex(std::string_view name) const;
    int TriggerIndex(std::string_view name) const;
    void Enter(int state);

    std::vector<std::string> states;
    std::vector<Transition> transitions;
    std::vector<Trigger> triggers;
    std::vector<FloatParameter> floats;
    int current = -1;
    float stateTime = 0.f;
};

} // namespace Engine
