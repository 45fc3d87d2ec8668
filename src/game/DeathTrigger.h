#pragma once

#include "platform/core/Component.h"

/// Marks a death area in a level template; it has no behaviour of its own. Level data puts it on a
/// prop marked "deathTrigger" (SurroundingsRecipe).
class DeathTrigger : public Engine::Behaviour {};
