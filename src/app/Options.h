#pragma once

#include "app/OptionTable.h"
#include "platform/core/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace App {

/// What the command line asked for. Every option has the default a player gets without it.
struct Options {
    enum class Command { Play, Help, Version, Save, Events, Report, CheckLevels };
    Command command = Command::Play;
    bool headless = false;
    /// Play in SDL's offscreen window at the phone's size with the real frame time: what this machine's
    /// rendering really costs, measured without a display.
    bool offscreen = false;
    /// Frames to run; none runs until the game ends.
    std::optional<long long> frames;
    /// Real duration of every frame of a headless run, in seconds.
    double frameTime = 1.0 / 60.0;
    /// --frame-time was given: an --offscreen window reports it too instead of the real clock, so that a
    /// scripted run through the window is repeatable.
    bool frameTimeGiven = false;
    std::uint64_t seed = 1;
    /// The persistent data folder; empty means the default (XDG data folder).
    std::string dataDirectory;
    bool verbose = false;
    /// Stop after this many level passes.
    std::optional<long long> levels;
    /// Game seconds after which a stand-in level completes itself.
    double levelSeconds = 10.0;
    /// Play stand-in timer levels instead of the real ones (long simulations of the service layer).
    bool standInLevels = false;
    /// The folder of the level files (its levels.json and the files it lists); empty: the shipped
    /// levels of the resource folder.
    std::string levelsDirectory;
    /// Play only the level of this name (or file name) on every pass; empty: every level in order.
    std::string levelName;
    /// Whether the autopilot steers the mosquito; none: on in a headless run, off in a window.
    std::optional<bool> autopilot;
    /// Game seconds the autopilot is given per level before the level fails.
    double levelTimeLimit = 60.0;
    /// The simulated phone screen of a headless run.
    int screenWidth = 1080;
    int screenHeight = 2400;
    float dpi = 400.f;
    int refreshHz = 60;
    /// The local ad network: fill probability, load latency, seconds an ad stays on screen.
    double adFill = 0.85;
    double adLatency = 1.5;
    double adSeconds = 5.0;
    /// Two-letter country code the ad network reports; empty means the system locale's.
    std::string country;
    /// Simulate a device without network.
    bool offline = false;
    /// Draw the tap cursor overlay, for recordings of play.
    bool tapCursor = false;
    /// Draw the diagnostic lines (the player's axes and the like) in the window.
    bool debugLines = false;
    /// Real seconds until the local attribution SDK reports the install's attribution.
    double attributionDelay = 3.0;
    /// Make the local analytics SDK's start-up check fail (its events are then dropped).
    bool analyticsUnavailable = false;
    /// Write a PNG picture of frame `screenshotFrame` (1 = the first) to this file, then end the run;
    /// with --headless through the offscreen window. Empty: no picture.
    std::string screenshotPath;
    long long screenshotFrame = 1;
    /// An input script (JSON Lines) played before the frames it stamps; empty: none.
    std::string inputScriptPath;
    /// Record the window's input to this script file; empty: none.
    std::string recordInputPath;
    /// Arguments of a subcommand (everything after its name).
    std::vector<std::string> commandArguments;
    /// Options given that have no effect in the mode given, one sentence each, for stderr.
    std::vector<std::string> warnings;
};

/// Parses the arguments after the program name (`--name value` or `--name=value`). Unknown options,
/// missing values and bad values are refused with a message that names them.
Engine::Result<Options> ParseOptions(const std::vector<std::string>& arguments);

/// The usage text printed by --help.
std::string UsageText();

/// $XDG_DATA_HOME/mosquito, else $HOME/.local/share/mosquito, each only when the variable holds an
/// absolute path; empty when neither does.
std::string DefaultDataDirectory();

/// The data folder of a command: `given` (--data-dir) when not empty, else the default; an Error that
/// says how to give one when there is no default.
Engine::Result<std::string> DataDirectoryFor(const std::string& given);

/// The `--data-dir DIR` option that every command takes, kept in `folder`.
OptionRow DataDirectoryOption(std::string& folder);

/// The data folder an inspection command (save, events, report) reads: as DataDirectoryFor, and an
/// Error as well when that folder does not exist, since nothing was ever stored there. Every command
/// exits with kNoDataFolderStatus on such an Error.
Engine::Result<std::string> InspectedDataDirectory(const std::string& given);
inline constexpr int kNoDataFolderStatus = 1;

/// The folder of the shipped assets, found at run time (Engine::FindAssetsDirectory); empty when it
/// cannot be found.
std::string AssetsDirectory();

} // namespace App
