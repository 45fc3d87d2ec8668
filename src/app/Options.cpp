/*
 * Turns the game's command line into an Options value and finds the folders the program works
 * with. ParseOptions either recognises a subcommand and hands its arguments on unparsed, or runs
 * the arguments through the rows of GameOptionRows, which write straight into the Options object
 * they were built on. UsageText prints those same rows. The data folder functions build on one
 * another: the default from the environment, then the choice between a given folder and the
 * default, then the check that the folder exists.
 */
#include "app/Options.h"

#include "platform/fs/AssetsDirectory.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace App {
namespace {

/// Options that only matter together with another: given alone, they are warned about.
struct ModeDependency {
    // Both are full option names, since ParsedArguments::Has compares with row names and not with
    // aliases.
    const char* option;
    const char* needs;
};
// The spellings must match the rows in GameOptionRows. A misspelt `option` would never warn, and a
// misspelt `needs` would warn even when the other option is there. A new pair needs just a line
// here, as ParseOptions walks the whole table.
constexpr ModeDependency kModeDependencies[] = {
    {"--level-seconds", "--stand-in-levels"},
    {"--at-frame", "--screenshot"},
};

// `target` is captured by reference and must outlive the returned value. With `minIncluded` false
// a minimum of 0 refuses zero itself, as --level-seconds needs, while --ad-latency accepts 0.
OptionValue Seconds(double& target, double min, double max, bool minIncluded = true) {
    return RealNumber([&target](double value) { target = value; }, min, max, minIncluded,
                      "a number of seconds");
}

OptionValue ScreenSize(Options& options) {
    return {
        [&options](const std::string& text) {
            // The split is at the first lower-case x, so "1080X2400" is refused. In "1080x2400x3"
            // the second half is "2400x3", which WholeNumber refuses because text is left after
            // the digits.
            const std::size_t x = text.find('x');
            if (x == std::string::npos) {
                return false;
            }
            // Both sides are read into locals first, so a refused size changes neither option:
            // "1080x9" reads the width, fails on the height below 16 and leaves the old screen
            // size whole.
            int width = 0;
            int height = 0;
            const bool read =
                WholeNumber<int>([&](int value) { width = value; }, 16, 16384, "").store(text.substr(0, x)) &&
                WholeNumber<int>([&](int value) { height = value; }, 16, 16384, "").store(text.substr(x + 1));
            if (read) {
                options.screenWidth = width;
                options.screenHeight = height;
            }
            return read;
        },
        "a screen size WxH", "16 to 16384 pixels a side"};
}

OptionValue CountryCode(std::string& target) {
    return {[&target](const std::string& text) {
                // The length test comes first, so both characters exist when they are read. The
                // casts to unsigned char are needed because isalpha and toupper are undefined for
                // negative values, which bytes outside ASCII can have as plain char.
                if (text.size() != 2 || !std::isalpha(static_cast<unsigned char>(text[0])) ||
                    !std::isalpha(static_cast<unsigned char>(text[1]))) {
                    return false;
                }
                // Stored in upper case, so "de" and "DE" give the same country.
                target = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))),
                          static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])))};
                return true;
            },
            "a two-letter country code",
            {}};
}

/// Every option of a game run, bound to `o`. Adding an option is adding its row.
std::vector<OptionRow> GameOptionRows(Options& o) {
    using Command = Options::Command;
    // The rows hold references into `o`, so it must outlive them and stay at its address. Their
    // order is the order of the help text, and the defaults named there are written by hand:
    // change them together with the initialisers in Options. --autopilot and --no-autopilot set
    // the same optional, so the later one wins, and with neither it stays empty.
    return {
        Flag("--headless", "run without a window, as fast as the machine allows",
             [&o] { o.headless = true; }),
        Flag("--offscreen", "play in an offscreen window of the phone's size on the real clock",
             [&o] { o.offscreen = true; }),
        Valued("--frames", "N", "stop after N frames",
               WholeNumber<long long>([&o](long long n) { o.frames = n; }, 0, {}, "a frame count")),
        Valued("--frame-time", "S",
               "seconds every headless frame reports (default 0.016667); given, every window frame "
               "reports it too (repeatable runs)",
               // Below a millisecond a level would take millions of frames.
               RealNumber(
                   [&o](double s) {
                       // The value alone can't tell a given frame time from the default, so the
                       // flag is set beside it.
                       o.frameTime = s;
                       o.frameTimeGiven = true;
                   },
                   0.001, 10.0, true, "a frame time in seconds")),
        Valued("--seed", "N", "seed of the random numbers (default 1)",
               WholeNumber<std::uint64_t>([&o](std::uint64_t n) { o.seed = n; }, 0, {},
                                          "a seed (a whole number)")),
        DataDirectoryOption(o.dataDirectory),
        Flag("--verbose", "also write the log to stderr", [&o] { o.verbose = true; }),
        Valued("--levels", "N", "stop after N level passes",
               WholeNumber<long long>([&o](long long n) { o.levels = n; }, 0, {}, "a level count")),
        Flag("--stand-in-levels", "play timer stand-ins instead of the real levels (service simulations)",
             [&o] { o.standInLevels = true; }),
        Valued("--levels-dir", "DIR", "play the levels of this folder (its levels.json; default the shipped)",
               Text(o.levelsDirectory, "a folder")),
        Valued("--level", "NAME", "play only this level (its name or file) on every pass",
               Text(o.levelName, "a level's name")),
        Valued("--level-seconds", "S", "game seconds until a stand-in level completes (default 10)",
               Seconds(o.levelSeconds, 0.0, 3600.0, false)),
        Flag("--autopilot", "let the autopilot steer the mosquito (the default when headless)",
             [&o] { o.autopilot = true; }),
        Flag("--no-autopilot", "leave the joystick to scripted input, also when headless",
             [&o] { o.autopilot = false; }),
        Valued("--level-time-limit", "S",
               "game seconds the autopilot gets per level before it fails (default 60)",
               Seconds(o.levelTimeLimit, 0.0, 3600.0, false)),
        Valued("--screen", "WxH", "the simulated phone screen (default 1080x2400)", ScreenSize(o)),
        Valued("--dpi", "D", "its density in dots per inch (default 400)",
               RealNumber([&o](double d) { o.dpi = static_cast<float>(d); }, 10.0, 2000.0, true,
                          "a screen density in dots per inch")),
        Valued("--refresh", "HZ", "its refresh rate (default 60)",
               WholeNumber<int>([&o](int hz) { o.refreshHz = hz; }, 1, 480, "a refresh rate in Hz")),
        Valued("--ad-fill", "P", "probability that an ad load fills (default 0.85)",
               RealNumber([&o](double p) { o.adFill = p; }, 0.0, 1.0, true, "a fill probability")),
        Valued("--ad-latency", "S", "seconds an ad load takes (default 1.5)",
               Seconds(o.adLatency, 0.0, 3600.0)),
        Valued("--ad-seconds", "S", "seconds a headless ad stays on screen (default 5)",
               Seconds(o.adSeconds, 0.0, 3600.0)),
        Valued("--country", "CC", "country the ad network reports (default: the system locale's)",
               CountryCode(o.country)),
        Flag("--offline", "simulate a device without network", [&o] { o.offline = true; }),
        Flag("--tap-cursor", "draw a hand cursor that shows the touches (for recordings)",
             [&o] { o.tapCursor = true; }),
        Valued("--input", "FILE", "play an input script (JSON Lines: fingers, mouse, keys, focus per frame)",
               Text(o.inputScriptPath, "a file name for the input script")),
        Valued("--record-input", "FILE", "record the window's input as such a script, to play it again",
               Text(o.recordInputPath, "a file name for the input script")),
        Flag("--debug-lines", "draw the diagnostic lines in the window (F3 toggles them)",
             [&o] { o.debugLines = true; }),
        Valued("--attribution-delay", "S", "seconds until the install attribution arrives (default 3)",
               Seconds(o.attributionDelay, 0.0, 86400.0)),
        Flag("--analytics-unavailable", "make the analytics SDK's start-up check fail",
             [&o] { o.analyticsUnavailable = true; }),
        Valued("--screenshot", "FILE", "write a PNG picture of a frame and end (headless: offscreen window)",
               Text(o.screenshotPath, "a file name for the PNG picture")),
        Valued("--at-frame", "N", "the frame the picture shows (default 1)",
               WholeNumber<long long>([&o](long long n) { o.screenshotFrame = n; }, 1, {}, "a frame number")),
        Flag("--version", "the program's version", [&o] { o.command = Command::Version; }),
        Flag(
            "--help", "this text", [&o] { o.command = Command::Help; }, "-h"),
    };
}

} // namespace

// Text refuses an empty value, so an empty `folder` after parsing means that the option was not
// given. DataDirectoryFor relies on this to choose the default.
OptionRow DataDirectoryOption(std::string& folder) {
    return Valued("--data-dir", "DIR", "folder of the saved data (default $XDG_DATA_HOME/mosquito)",
                  Text(folder, "a folder"));
}

Engine::Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    // A subcommand counts only as the first argument: in "--verbose save" the word "save" goes to
    // the option parser and is refused as unknown.
    if (!arguments.empty() && (arguments[0] == "save" || arguments[0] == "events" ||
                               arguments[0] == "report" || arguments[0] == "check-levels")) {
        // The last branch stands for check-levels only because the condition above admits just
        // these four names. A new subcommand has to be added in both places.
        options.command = arguments[0] == "save"     ? Options::Command::Save
                          : arguments[0] == "events" ? Options::Command::Events
                          : arguments[0] == "report" ? Options::Command::Report
                                                     : Options::Command::CheckLevels;
        options.commandArguments.assign(arguments.begin() + 1, arguments.end());
        return options;
    }
    // The rows are a temporary bound to the local `options` and are gone after this statement, so
    // no reference into it outlives the return. --help and --version merely set the command;
    // parsing goes on, and a bad option after them still gives an Error.
    const Engine::Result<ParsedArguments> parsed =
        ParseArguments(GameOptionRows(options), arguments, "try --help");
    if (!parsed) {
        // The half-filled `options` is dropped here, so a caller sees no values from a refused
        // command line.
        return parsed.GetError();
    }
    // This runs after all arguments are parsed, so the order of the two options doesn't matter.
    // "--at-frame 5" alone is accepted with the warning "--at-frame has no effect without
    // --screenshot".
    for (const ModeDependency& dependency : kModeDependencies) {
        if (parsed->Has(dependency.option) && !parsed->Has(dependency.needs)) {
            options.warnings.push_back(std::string(dependency.option) + " has no effect without " +
                                       dependency.needs);
        }
    }
    return options;
}

std::string UsageText() {
    // Building the rows needs an Options to bind to; OptionHelp reads their texts and runs no
    // store, so it keeps its defaults.
    Options unused;
    return "usage: mosquito [options]\n"
           "       mosquito save [--data-dir DIR]\n"
           "       mosquito events [--data-dir DIR] [--last N] [--json] [--user-properties | --attribution]\n"
           "       mosquito report [--data-dir DIR] [--out FILE|-]\n"
           "       mosquito check-levels [DIR]\n"
           "       mosquito COMMAND --help\n"
           "\n"
           "Options take their value as --name VALUE or --name=VALUE; [..] is the range a value must be in.\n"
           "\n" +
           OptionHelp(GameOptionRows(unused));
}

std::string DefaultDataDirectory() {
    // A relative data home would put the data wherever the program happens to be started; such a
    // value is ignored, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::string(xdg) + "/mosquito";
    }
    // Reached when XDG_DATA_HOME is unset, empty or relative. The pointer is tested before its
    // first character is read, as getenv returns null for an unset variable.
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::string(home) + "/.local/share/mosquito";
    }
    return {};
}

Engine::Result<std::string> DataDirectoryFor(const std::string& given) {
    // A given folder is returned as it stands: it may be relative, unlike the default, and whether
    // it exists is not checked here.
    if (!given.empty()) {
        return given;
    }
    std::string folder = DefaultDataDirectory();
    if (folder.empty()) {
        return Engine::Error{"no data folder: neither XDG_DATA_HOME nor HOME names an absolute folder; give "
                             "one with --data-dir DIR"};
    }
    return folder;
}

Engine::Result<std::string> InspectedDataDirectory(const std::string& given) {
    Engine::Result<std::string> folder = DataDirectoryFor(given);
    if (!folder) {
        return folder;
    }
    struct stat status {};
    // errno means something only after a failed call, so it is read just in that case and 0 stands
    // for success.
    const int error = ::stat(folder->c_str(), &status) == 0 ? 0 : errno;
    // ENOENT and ENOTDIR mean that nothing is at this path and get the message below. Other
    // errors, such as a denied permission, say nothing about whether data exists, so they are
    // reported with the system's own reason.
    if (error != 0 && error != ENOENT && error != ENOTDIR) {
        return Engine::Error{"cannot reach the data folder " + *folder + ": " + std::strerror(error)};
    }
    // `status` is filled only when stat succeeded, so the error test must come first. A plain file
    // at the path counts as no data folder, while a link to a folder passes, since stat follows
    // links.
    if (error != 0 || !S_ISDIR(status.st_mode)) {
        return Engine::Error{"no data folder at " + *folder +
                             ": nothing has been stored there (give another with --data-dir DIR)"};
    }
    return folder;
}

// A failed search becomes an empty string, so callers must test for that before joining a file
// name to it.
std::string AssetsDirectory() {
    auto found = Engine::FindAssetsDirectory();
    return found ? *found : std::string{};
}

} // namespace App
