#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace App {
namespace {

template <class T> std::optional<T> ParseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseDouble(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Engine::Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    if (!arguments.empty() &&
        (arguments[0] == "save" || arguments[0] == "events" || arguments[0] == "report")) {
        options.command = arguments[0] == "save"     ? Options::Command::Save
                          : arguments[0] == "events" ? Options::Command::Events
                                                     : Options::Command::Report;
        options.commandArguments.assign(arguments.begin() + 1, arguments.end());
        return options;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        auto missing = [&] { return Engine::Error{"option " + argument + " needs a value"}; };
        auto bad = [&](const std::string& text, const std::string& expected) {
            return Engine::Error{"option " + argument + ": \"" + text + "\" is not " + expected};
        };

        if (argument == "--help" || argument == "-h") {
            options.command = Options::Command::Help;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--offscreen") {
            options.offscreen = true;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--frames") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto frames = ParseNumber<long long>(*text);
            if (!frames || *frames < 0) {
                return bad(*text, "a frame count (0 or more)");
            }
            options.frames = *frames;
        } else if (argument == "--frame-time") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto seconds = ParseDouble(*text);
            // Below a millisecond a level would take millions of frames.
            if (!seconds || *seconds < 0.001 || *seconds > 10.0) {
                return bad(*text, "a frame time in seconds (0.001 to 10)");
            }
            options.frameTime = *seconds;
            options.frameTimeGiven = true;
        } else if (argument == "--input" || argument == "--record-input") {
            auto text = value();
            if (!text) {
                return missing();
            }
            if (text->empty()) {
                return bad(*text, "a file name for the input script");
            }
            (argument == "--input" ? options.inputScriptPath : options.recordInputPath) = *text;
        } else if (argument == "--seed") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto seed = ParseNumber<std::uint64_t>(*text);
            if (!seed) {
                return bad(*text, "a seed (a whole number, 0 or more)");
            }
            options.seed = *seed;
        } else if (argument == "--data-dir") {
            auto text = value();
            if (!text) {
                return missing();
            }
            if (text->empty()) {
                return bad(*text, "a folder");
            }
            options.dataDirectory = *text;
        } else if (argument == "--levels") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto levels = ParseNumber<long long>(*text);
            if (!levels || *levels < 0) {
                return bad(*text, "a level count (0 or more)");
            }
            options.levels = *levels;
        } else if (argument == "--level-seconds") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto seconds = ParseDouble(*text);
            if (!seconds || *seconds <= 0.0 || *seconds > 3600.0) {
                return bad(*text, "a number of seconds above 0, at most 3600");
            }
            options.levelSeconds = *seconds;
        } else if (argument == "--stand-in-levels") {
            options.standInLevels = true;
        } else if (argument == "--autopilot") {
            options.autopilot = true;
        } else if (argument == "--no-autopilot") {
            options.autopilot = false;
        } else if (argument == "--level-time-limit") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto seconds = ParseDouble(*text);
            if (!seconds || *seconds <= 0.0 || *seconds > 3600.0) {
                return bad(*text, "a number of seconds above 0, at most 3600");
            }
            options.levelTimeLimit = *seconds;
        } else if (argument == "--screen") {
            auto text = value();
            if (!text) {
                return missing();
            }
            const std::size_t x = text->find('x');
            auto width = x == std::string::npos ? std::nullopt : ParseNumber<int>(text->substr(0, x));
            auto height = x == std::string::npos ? std::nullopt : ParseNumber<int>(text->substr(x + 1));
            if (!width || !height || *width < 16 || *height < 16 || *width > 16384 || *height > 16384) {
                return bad(*text, "a screen size WxH (16 to 16384 pixels a side)");
            }
            options.screenWidth = *width;
            options.screenHeight = *height;
        } else if (argument == "--dpi") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto dpi = ParseDouble(*text);
            if (!dpi || *dpi < 10.0 || *dpi > 2000.0) {
                return bad(*text, "a screen density in dots per inch (10 to 2000)");
            }
            options.dpi = static_cast<float>(*dpi);
        } else if (argument == "--refresh") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto hz = ParseNumber<int>(*text);
            if (!hz || *hz < 1 || *hz > 480) {
                return bad(*text, "a refresh rate in Hz (1 to 480)");
            }
            options.refreshHz = *hz;
        } else if (argument == "--ad-fill") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto fill = ParseDouble(*text);
            if (!fill || *fill < 0.0 || *fill > 1.0) {
                return bad(*text, "a fill probability from 0 to 1");
            }
            options.adFill = *fill;
        } else if (argument == "--ad-latency" || argument == "--ad-seconds") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto seconds = ParseDouble(*text);
            if (!seconds || *seconds < 0.0 || *seconds > 3600.0) {
                return bad(*text, "a number of seconds from 0 to 3600");
            }
            (argument == "--ad-latency" ? options.adLatency : options.adSeconds) = *seconds;
        } else if (argument == "--country") {
            auto text = value();
            if (!text) {
                return missing();
            }
            if (text->size() != 2 || !std::isalpha(static_cast<unsigned char>((*text)[0])) ||
                !std::isalpha(static_cast<unsigned char>((*text)[1]))) {
                return bad(*text, "a two-letter country code");
            }
            options.country = {static_cast<char>(std::toupper(static_cast<unsigned char>((*text)[0]))),
                               static_cast<char>(std::toupper(static_cast<unsigned char>((*text)[1])))};
        } else if (argument == "--offline") {
            options.offline = true;
        } else if (argument == "--tap-cursor") {
            options.tapCursor = true;
        } else if (argument == "--debug-lines") {
            options.debugLines = true;
        } else if (argument == "--analytics-unavailable") {
            options.analyticsUnavailable = true;
        } else if (argument == "--attribution-delay") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto seconds = ParseDouble(*text);
            if (!seconds || *seconds < 0.0 || *seconds > 86400.0) {
                return bad(*text, "a number of seconds from 0 to 86400");
            }
            options.attributionDelay = *seconds;
        } else if (argument == "--screenshot") {
            auto text = value();
            if (!text) {
                return missing();
            }
            if (text->empty()) {
                return bad(*text, "a file name for the PNG picture");
            }
            options.screenshotPath = *text;
        } else if (argument == "--at-frame") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto frame = ParseNumber<long long>(*text);
            if (!frame || *frame < 1) {
                return bad(*text, "a frame number from 1");
            }
            options.screenshotFrame = *frame;
        } else {
            return Engine::Error{"unknown option " + argument + " (try --help)"};
        }
    }
    return options;
}

std::string UsageText() {
    return "usage: mosquito [options]\n"
           "       mosquito save [--data-dir DIR]\n"
           "       mosquito events [--data-dir DIR] [--last N] [--json] [--user-properties | --attribution]\n"
           "       mosquito report [--data-dir DIR] [--out FILE]\n"
           "\n"
           "  --headless          run without a window, as fast as the machine allows\n"
           "  --offscreen         play in an offscreen window of the phone's size on the real clock\n"
           "  --frames N          stop after N frames\n"
           "  --frame-time S      seconds every headless frame reports (default 0.016667); with\n"
           "                      --offscreen every window frame reports it too (repeatable runs)\n"
           "  --seed N            seed of the random numbers (default 1)\n"
           "  --data-dir DIR      folder of the saved data (default $XDG_DATA_HOME/mosquito)\n"
           "  --verbose           also write the log to stderr\n"
           "  --levels N          stop after N level passes\n"
           "  --stand-in-levels   play timer stand-ins instead of the real levels (service simulations)\n"
           "  --level-seconds S   game seconds until a stand-in level completes (default 10)\n"
           "  --autopilot         let the autopilot steer the mosquito (the default when headless)\n"
           "  --no-autopilot      leave the joystick to scripted input, also when headless\n"
           "  --level-time-limit S  game seconds the autopilot gets per level before it fails (default 60)\n"
           "  --screen WxH        the simulated phone screen (default 1080x2400)\n"
           "  --dpi D             its density in dots per inch (default 400)\n"
           "  --refresh HZ        its refresh rate (default 60)\n"
           "  --ad-fill P         probability that an ad load fills (default 0.85)\n"
           "  --ad-latency S      seconds an ad load takes (default 1.5)\n"
           "  --ad-seconds S      seconds a headless ad stays on screen (default 5)\n"
           "  --country CC        country the ad network reports (default: the system locale's)\n"
           "  --offline           simulate a device without network\n"
           "  --tap-cursor        draw a hand cursor that shows the touches (for recordings)\n"
           "  --input FILE        play an input script (JSON Lines: fingers, mouse, keys, focus per frame)\n"
           "  --record-input FILE record the window's input as such a script, to play it again\n"
           "  --debug-lines       draw the diagnostic lines in the window (F3 toggles them)\n"
           "  --attribution-delay S  seconds until the install attribution arrives (default 3)\n"
           "  --analytics-unavailable  make the analytics SDK's start-up check fail\n"
           "  --screenshot FILE   write a PNG picture of a frame and end (headless: offscreen window)\n"
           "  --at-frame N        the frame the picture shows (default 1)\n"
           "  --help              this text\n";
}

std::string DefaultDataDirectory() {
    // A relative data home would put the data wherever the program happens to be started; such a
    // value is ignored, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::string(xdg) + "/mosquito";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::string(home) + "/.local/share/mosquito";
    }
    return {};
}

Engine::Result<std::string> DataDirectoryFor(const std::string& given) {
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

std::string AssetsDirectory() {
    return MOSQUITO_DEFAULT_ASSETS_DIR;
}

} // namespace App
