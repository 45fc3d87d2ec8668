#pragma once

#include <cstddef>
#include <functional>

namespace Engine {

/// Runs job(0) … job(count − 1), each once, on up to `threads` threads (the caller's among them), and
/// returns when all have run. Each job must write only what is its own. Where the platform has no
/// worker threads (the browser build), or given one thread, they run here in order. The first
/// exception a job throws is thrown here once all have stopped.
void ParallelFor(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job);

} // namespace Engine
