#pragma once

#include "app/Options.h"

namespace App {

/// Runs the game as the options ask: a runtime with the phone screen, the local SDKs and the audio
/// device, the game scene, and a headless frame loop that prints one line per level pass. Returns
/// the process exit status: 0 at the end, 1 with a message on a configuration error.
int RunGame(const Options& options);

} // namespace App
