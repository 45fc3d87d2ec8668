#pragma once

namespace Sdk {

/// When a local SDK hands an asynchronous answer (a start-up check, an install attribution) to the
/// game.
enum class AnswerClock {
    /// As soon as the work behind it has finished on its own thread: really asynchronous, as on a
    /// device. For the window, where frames follow the wall clock anyway.
    WallTime,
    /// At a set time of the runtime's clock (the frame times the host supplies). If the work has not
    /// finished by then, the main thread waits for it in that frame. Headless runs use it, so that
    /// the same seed and options give the same run however fast the machine is.
    GameTime,
};

} // namespace Sdk
