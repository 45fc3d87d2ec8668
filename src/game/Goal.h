#pragma once

#include "platform/core/Component.h"

/// Marks a goal object in a level template; it has no behaviour of its own. Level data puts it on a
/// prop marked "goal" (SurroundingsRecipe).
class Goal : public Engine::Behaviour {};
