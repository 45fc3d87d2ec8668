#pragma once

#include "platform/core/Component.h"

/// Keeps its object's forward direction level: every frame the pitch that lifts the forward
/// direction out of the horizontal plane is taken away; heading and roll stay.
class AlignToGround : public Engine::Behaviour {
public:
    void Update() override;
};
