#pragma once

#include "platform/core/Component.h"

/// A marker for scenes that carry debugging aids; it has no behaviour of its own.
class DebugKit : public Engine::Behaviour {};
