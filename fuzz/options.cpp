// The option parser on any argument list: it refuses or accepts, never crashes, and what it accepts
// is within the bounds a run needs to end.

#include "app/Options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments are separated by NUL bytes, as in a process's command line.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    const Engine::Result<App::Options> parsed = App::ParseOptions(arguments);
    if (!parsed) {
        if (parsed.ErrorMessage().empty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    const App::Options& options = *parsed;
    if (!(options.frameTime >= 0.001 && options.frameTime <= 10.0) ||
        !(options.levelSeconds > 0.0 && options.levelSeconds <= 3600.0) ||
        !(options.levelTimeLimit > 0.0 && options.levelTimeLimit <= 3600.0)) {
        std::abort();
    }
    return 0;
}
