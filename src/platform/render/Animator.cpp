/*
 * Runs a state machine whose states, triggers and transitions refer to each other by index into
 * vectors that only grow, so stored indices stay valid. States must be added before the
 * transitions that name them. SetTrigger only raises a flag; the flag is consumed later, when
 * Advance walks the transitions and finds one leaving the current state. Update feeds Advance the
 * frame's delta time, and each state change goes through Enter.
 */
#include "platform/render/Animator.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>

namespace Engine {

int Animator::StateIndex(std::string_view name) const {
    const auto found = std::find(states.begin(), states.end(), name);
    return found == states.end() ? -1 : static_cast<int>(found - states.begin());
}

// Linear search by name; -1 when absent, which is also the mark of a timed transition.
int Animator::TriggerIndex(std::string_view name) const {
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        if (triggers[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Animator::AddState(std::string name) {
    if (StateIndex(name) >= 0) {
        return;
    }
    states.push_back(std::move(name));
    // current is negative only until the first state exists, so that state is entered at index 0
    // and later additions leave the current state alone.
    if (current < 0) {
        Enter(0);
    }
}

void Animator::AddTransition(std::string_view from, std::string_view to, std::string trigger) {
    const int a = StateIndex(from);
    const int b = StateIndex(to);
    if (a < 0 || b < 0) {
        Runtime().Log().Error(fmt::format("Animator on '{}': transition {} -> {} names an unknown state",
                                          SceneObject().Name(), from, to));
        return;
    }
    // Transitions naming the same trigger share one entry. An entry that SetTrigger made earlier
    // for an unknown name is reused too.
    int t = TriggerIndex(trigger);
    if (t < 0) {
        triggers.push_back(Trigger{std::move(trigger)});
        t = static_cast<int>(triggers.size() - 1);
    }
    transitions.push_back(Transition{a, b, t, 0.f});
}

void Animator::AddTransitionAfter(std::string_view from, std::string_view to, float seconds) {
    const int a = StateIndex(from);
    const int b = StateIndex(to);
    if (a < 0 || b < 0) {
        Runtime().Log().Error(fmt::format("Animator on '{}': transition {} -> {} names an unknown state",
                                          SceneObject().Name(), from, to));
        return;
    }
    // The -1 makes Advance test the time instead of a trigger. A negative delay becomes 0, so the
    // transition can fire on the first Advance in that state.
    transitions.push_back(Transition{a, b, -1, std::max(seconds, 0.f)});
}

void Animator::SetTrigger(std::string_view trigger) {
    const int t = TriggerIndex(trigger);
    if (t >= 0) {
        triggers[static_cast<std::size_t>(t)].set = true;
        return;
    }
    // No transition uses it: remember the name so that the warning comes once.
    triggers.push_back(Trigger{std::string(trigger), false, true});
    Runtime().Log().Warning(fmt::format("Animator on '{}': no transition uses the trigger \"{}\"",
                                        SceneObject().Name(), trigger));
}

void Animator::ResetTrigger(std::string_view trigger) {
    const int t = TriggerIndex(trigger);
    if (t >= 0) {
        triggers[static_cast<std::size_t>(t)].set = false;
    }
}

bool Animator::IsTriggerSet(std::string_view trigger) const {
    const int t = TriggerIndex(trigger);
    return t >= 0 && triggers[static_cast<std::size_t>(t)].set;
}

// The empty static gives the reference something to point to before any state exists. Otherwise it
// points into states, so a later AddState may invalidate it.
const std::string& Animator::CurrentState() const {
    static const std::string none;
    return current < 0 ? none : states[static_cast<std::size_t>(current)];
}

void Animator::Play(std::string_view state) {
    const int s = StateIndex(state);
    if (s < 0) {
        Runtime().Log().Error(fmt::format("Animator on '{}': no state \"{}\"", SceneObject().Name(), state));
        return;
    }
    Enter(s);
}

// Resets the time along with the state, so re-entering the current state restarts its clock.
void Animator::Enter(int state) {
    current = state;
    stateTime = 0.f;
}

void Animator::SetFloat(std::string_view name, float value) {
    for (FloatParameter& parameter : floats) {
        if (parameter.name == name) {
            parameter.value = value;
            return;
        }
    }
    floats.push_back(FloatParameter{std::string(name), value});
}

float Animator::GetFloat(std::string_view name) const {
    for (const FloatParameter& parameter : floats) {
        if (parameter.name == name) {
            return parameter.value;
        }
    }
    return 0.f;
}

// Bools live in the float list as 1 or 0, so a bool and a float of the same name are one
// parameter.
void Animator::SetBool(std::string_view name, bool value) {
    SetFloat(name, value ? 1.f : 0.f);
}

bool Animator::GetBool(std::string_view name) const {
    return GetFloat(name) != 0.f;
}

void Animator::Advance(float dt) {
    if (current < 0) {
        return;
    }
    // A negative dt counts as 0, so state time never runs backwards.
    stateTime += std::max(dt, 0.f);
    // One transition per frame at most, the first in the order they were added.
    for (const Transition& transition : transitions) {
        if (transition.from != current) {
            continue;
        }
        if (transition.trigger >= 0) {
            Trigger& trigger = triggers[static_cast<std::size_t>(transition.trigger)];
            if (trigger.set) {
                // Clears the flag before leaving, so one SetTrigger call pays for one transition.
                trigger.set = false;
                Enter(transition.to);
                return;
            }
        } else if (stateTime >= transition.afterSeconds) {
            // Time beyond the delay is not carried over: with a delay of 0.5 and a state time of
            // 0.6, the next state starts at 0, not 0.1.
            Enter(transition.to);
            return;
        }
    }
}

void Animator::Update() {
    Advance(Runtime().Time().DeltaTime());
}

} // namespace Engine
