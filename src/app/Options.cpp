#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace App {
namespace {

template <class T>
std::optional<T> ParseNumber(const std::string& text) {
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
            if (!seconds || *seconds <= 0.0 || *seconds > 10.0) {
                return bad(*text, "a frame time in seconds (above 0, at most 10)");
            }
            options.frameTime = *seconds;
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
        } else {
            return Engine::Error{"unknown option " + argument + " (try --help)"};
        }
    }
    return options;
}

std::string UsageText() {
    return "usage: mosquito [options]\n"
           "\n"
           "  --headless          run without a window, as fast as the machine allows\n"
           "  --frames N          stop after N frames\n"
           "  --frame-time S      seconds every headless frame reports (default 0.016667)\n"
           "  --seed N            seed of the random numbers (default 1)\n"
           "  --data-dir DIR      folder of the saved data (default $XDG_DATA_HOME/mosquito)\n"
           "  --verbose           also write the log to stderr\n"
           "  --help              this text\n";
}

std::string DefaultDataDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/mosquito";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/mosquito";
    }
    return "mosquito-data";
}

std::string AssetsDirectory() { return MOSQUITO_DEFAULT_ASSETS_DIR; }

} // namespace App
