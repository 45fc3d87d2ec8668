#pragma once

#include "platform/core/Component.h"

/// A marker for scenes that carry debugging aids; it has no behaviour of its own. The game scene
/// carries one on its root.
class DebugKit : public Engine::Behaviour {};
