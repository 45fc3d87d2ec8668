#include "app/ReportCommand.h"

#include "app/Options.h"
#include "app/ReportData.h"
#include "app/ReportPage.h"
#include "platform/sdk/StoreTime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include <variant>

namespace App {

namespace {

struct ReportOptions {
    std::string dataDirectory;
    std::string outFile = "mosquito-report.html";
    bool help = false;
};

std::variant<ReportOptions, std::string> ParseReportOptions(const std::vector<std::string>& args) {
    ReportOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        const bool hasValue = i + 1 < args.size();
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--data-dir" || argument == "--out") {
            if (!hasValue) {
                return "option " + argument + (argument == "--out" ? " needs a file" : " needs a folder");
            }
            std::string& target = argument == "--out" ? options.outFile : options.dataDirectory;
            target = args[++i];
            if (target.empty()) {
                return "option " + argument + ": \"\" is not a " + (argument == "--out" ? "file" : "folder");
            }
        } else {
            return "unknown option " + argument + " (try mosquito report --help)";
        }
    }
    return options;
}

/// Writes `page` to `path` through a file beside it that is renamed over it once complete. Returns an
/// empty string, or what failed with the file named.
std::string WritePage(const std::string& path, const std::string& page) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    const std::size_t written = std::fwrite(page.data(), 1, page.size(), file);
    const int writeError = written == page.size() ? 0 : errno;
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (written != page.size() || !flushed || !closed) {
        std::remove(temporary.c_str());
        const int error = writeError != 0 ? writeError : (!flushed ? flushError : closeError);
        return "cannot write " + path + ": " + std::strerror(error);
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return "cannot write " + path + ": " + ec.message();
    }
    return {};
}

} // namespace

std::string ReportUsageText() {
    return "usage: mosquito report [options]\n"
           "\n"
           "Writes one HTML page (no network needed to open it) with a summary of the stored data and\n"
           "plots: level time per pass, the resolution over the passes, the ad timeline, events per pass.\n"
           "\n"
           "  --data-dir DIR      folder of the saved data (default $XDG_DATA_HOME/mosquito)\n"
           "  --out FILE          the page to write (default mosquito-report.html)\n"
           "  --help              this text\n";
}

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto parsed = ParseReportOptions(args);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        err << "mosquito report: " << *message << '\n';
        return 2;
    }
    const ReportOptions& options = std::get<ReportOptions>(parsed);
    if (options.help) {
        out << ReportUsageText();
        return 0;
    }
    const std::string folder = options.dataDirectory.empty() ? DefaultDataDirectory() : options.dataDirectory;
    const ReportData data = ReportData::Gather(folder);
    for (const ReportData::StoreState* state :
         {&data.analytics, &data.attribution, &data.settings, &data.log}) {
        if (state->kind == ReportData::StoreState::Kind::Damaged) {
            err << "mosquito report: " << state->message << '\n';
        }
    }
    ReportPage::Settings settings;
    settings.writtenAt = Sdk::FormatUtcTime(Sdk::UnixMicrosecondsNow());
    const std::string failure = WritePage(options.outFile, ReportPage::Render(data, settings));
    if (!failure.empty()) {
        err << "mosquito report: " << failure << '\n';
        return 1;
    }
    out << "mosquito report: wrote " << options.outFile << " (" << data.events << " events, "
        << data.levelPasses << " level passes)\n";
    if (data.events == 0) {
        err << "mosquito report: no events are stored in " << folder << "; the page says so\n";
    }
    return data.AnyDamaged() ? 1 : 0;
}

int RunReportCommand(const std::vector<std::string>& args) {
    return RunReportCommand(args, std::cout, std::cerr);
}

} // namespace App
