/*
 * Turns the command line into one action and an exit status. The arguments are parsed and any
 * warnings go to stderr; then help or version text is printed here, or the remaining arguments are
 * handed to a subcommand whose return value becomes the process status. A command line that does
 * not parse ends with 2, and help or version text that cannot be written ends with 1.
 */
#include "app/CheckLevelsCommand.h"
#include "app/EventsCommand.h"
#include "app/GameHost.h"
#include "app/Options.h"
#include "app/ReportCommand.h"
#include "app/SaveCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto parsed = App::ParseOptions(arguments);
    if (!parsed) {
        std::fprintf(stderr, "mosquito: %s\n", parsed.ErrorMessage().c_str());
        return 2;
    }
    const App::Options& options = *parsed;
    for (const std::string& warning : options.warnings) {
        std::fprintf(stderr, "mosquito: warning: %s\n", warning.c_str());
    }
    switch (options.command) {
    case App::Options::Command::Help:
        // Buffered output may fail only when it is flushed, so the flush is checked too; otherwise
        // text lost to a full disk would still exit with 0.
        if (std::fputs(App::UsageText().c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "mosquito: cannot write the usage text to stdout\n");
            return 1;
        }
        return 0;
    case App::Options::Command::Version:
        if (std::printf("mosquito %s\n", MOSQUITO_VERSION) < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "mosquito: cannot write the version to stdout\n");
            return 1;
        }
        return 0;
    case App::Options::Command::Save:
        return App::RunSaveCommand(options.commandArguments);
    case App::Options::Command::Events:
        return App::RunEventsCommand(options.commandArguments);
    case App::Options::Command::Report:
        return App::RunReportCommand(options.commandArguments);
    case App::Options::Command::CheckLevels:
        return App::RunCheckLevelsCommand(options.commandArguments);
    // Leaves the switch, so that the game runs with the whole option set rather than with
    // `commandArguments`.
    case App::Options::Command::Play:
        break;
    }
    return App::RunGame(options);
}
