#pragma once

#include "platform/core/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace App {

/// What the command line asked for. Every option has the default a player gets without it.
struct Options {
    enum class Command { Play, Help };
    Command command = Command::Play;
    bool headless = false;
    /// Frames to run; none runs until the game ends.
    std::optional<long long> frames;
    /// Real duration of every frame of a headless run, in seconds.
    double frameTime = 1.0 / 60.0;
    std::uint64_t seed = 1;
    /// The persistent data folder; empty means the default (XDG data folder).
    std::string dataDirectory;
    bool verbose = false;
};

/// Parses the arguments after the program name. Unknown options, missing values and bad values are
/// refused with a message that names them.
Engine::Result<Options> ParseOptions(const std::vector<std::string>& arguments);

/// The usage text printed by --help.
std::string UsageText();

/// $XDG_DATA_HOME/mosquito, else ~/.local/share/mosquito, else ./mosquito-data.
std::string DefaultDataDirectory();

/// The folder of the shipped assets (assets/ of the source tree this program was built from).
std::string AssetsDirectory();

} // namespace App
