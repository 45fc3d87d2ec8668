#pragma once

#include <optional>

namespace Engine {

/// Milliseconds since the kernel started this process (its exec), for start-up figures that must
/// include what happens before main: the dynamic loader and static initialisers. The kernel keeps
/// the start in clock ticks, so the figure is good to about 10 ms. Empty where the process table
/// cannot be read.
std::optional<double> MillisecondsSinceProcessStart();

} // namespace Engine
