#pragma once

namespace Engine::WorkerThreads {

/// True where the platform runs worker threads (the desktop). The browser build has none: the
/// engine's workers (background jobs, file I/O, the stores' writers) then do each job on the main
/// thread when it is asked for, in the same order and with the same results, and their callbacks
/// still reach the game through the dispatcher at the frame's dispatch point.
bool Available();

} // namespace Engine::WorkerThreads
