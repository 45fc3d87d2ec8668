#pragma once

#include "platform/core/Component.h"

/// A component whose lifecycle is driven by explicit calls from an owner instead of the engine's
/// callbacks. Every operation does nothing unless a derived type overrides it. In a level's template the
/// owner is the Level, which drives every ManualComponent of its instance.
class ManualComponent : public Engine::Behaviour {
public:
    virtual void Initialize() {}
    virtual void ManualAwake() {}
    virtual void ManualStart() {}
    virtual void ManualUpdate() {}
    virtual void ManualFixedUpdate() {}
    virtual void ManualLateUpdate() {}
    virtual void ManualOnApplicationQuit() {}
};
