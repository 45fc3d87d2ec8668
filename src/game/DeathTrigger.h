#pragma once

#include "platform/core/Component.h"

/// Marks a death area in a level template; it has no behaviour of its own.
class DeathTrigger : public Engine::Behaviour {};
