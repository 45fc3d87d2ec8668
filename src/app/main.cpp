#include "app/Options.h"
#include "files/SaveDataPathUtil.h"
#include "platform/core/Runtime.h"
#include "platform/host/HeadlessHost.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto parsed = App::ParseOptions(arguments);
    if (!parsed) {
        std::fprintf(stderr, "mosquito: %s\n", parsed.ErrorMessage().c_str());
        return 2;
    }
    const App::Options& options = *parsed;
    if (options.command == App::Options::Command::Help) {
        std::fputs(App::UsageText().c_str(), stdout);
        return 0;
    }

    Engine::RuntimeSettings settings;
    settings.dataDirectory = options.dataDirectory.empty() ? App::DefaultDataDirectory() : options.dataDirectory;
    std::error_code error;
    std::filesystem::create_directories(settings.dataDirectory, error);
    if (error) {
        std::fprintf(stderr, "mosquito: cannot create the data folder %s: %s\n", settings.dataDirectory.c_str(),
                     error.message().c_str());
        return 1;
    }
    settings.resourceDirectory = App::AssetsDirectory() + "/Resources";
    settings.seed = options.seed;
    settings.logFile = settings.dataDirectory + "/mosquito.log";
    settings.echoLog = options.verbose;

    Quelt::SaveDataPathUtil::SetFolderPath(settings.dataDirectory);
    Engine::Runtime runtime(settings);
    if (!options.headless) {
        runtime.Log().Warning("The window host is not built yet; running headless");
    }
    Engine::HeadlessRunSettings run;
    run.frames = options.frames.value_or(-1);
    run.frameTime = options.frameTime;
    const long long frames = Engine::HeadlessHost::Run(runtime, run);
    std::printf("ran %lld frames (%.3f s of game time)\n", frames, runtime.Time().TimeSinceStart());
    return 0;
}
