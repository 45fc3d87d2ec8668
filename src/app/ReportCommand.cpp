/*
 * Runs the report command from its argument list to its exit status. The arguments fill an options
 * object through rows that write straight into it, the data folder is resolved and gathered into
 * one ReportData, and the page is rendered whole as a string before any of it is written. That
 * string goes to the output stream or, through a temporary file, to its target. Messages about
 * trouble go to the error stream, so a page sent to stdout is not mixed with them, and a damaged
 * store changes the exit status without stopping the page.
 */
#include "app/ReportCommand.h"

#include "app/Options.h"
#include "app/ReportData.h"
#include "app/ReportPage.h"
#include "platform/fs/FileSystem.h"
#include "platform/sdk/StoreTime.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace App {

namespace {

struct ReportOptions {
    std::string dataDirectory;
    std::string outFile = "mosquito-report.html";
    bool help = false;
};

/// The output that means stdout.
constexpr const char* kStdout = "-";

// The rows write into `o` when they are parsed, so `o` has to outlive them.
std::vector<OptionRow> ReportOptionRows(ReportOptions& o) {
    return {
        DataDirectoryOption(o.dataDirectory),
        Valued("--out", "FILE", "the page to write, - for stdout (default mosquito-report.html)",
               Text(o.outFile, "a file")),
        Flag(
            "--help", "this text", [&o] { o.help = true; }, "-h"),
    };
}

std::variant<ReportOptions, std::string> ParseReportOptions(const std::vector<std::string>& args) {
    ReportOptions options;
    // The result is checked only for failure: the values arrive in `options` through the rows, and
    // a field whose option is not given keeps its default.
    const Engine::Result<ParsedArguments> parsed =
        ParseArguments(ReportOptionRows(options), args, "try mosquito report --help");
    if (!parsed) {
        return parsed.ErrorMessage();
    }
    return options;
}

/// The permissions a newly created file gets under this process's umask.
mode_t NewFileMode() {
    // The mask can only be read by setting it, so it is zero for a moment, for the whole process,
    // until the next call puts it back. With a mask of 022 the result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

/// Writes `page` to `path` through a file beside it that is renamed over it once complete. The
/// temporary file is created exclusively under a random name, so nothing planted in the folder can
/// redirect the write; a target that exists and is not a regular file (a device, a link, a folder) is
/// refused, since the rename would replace it. Returns an empty string, or what failed with the file
/// named.
std::string WritePage(const std::string& path, const std::string& page) {
    struct stat target {};
    // lstat looks at a symbolic link itself, where stat would judge the file it points to. If
    // lstat fails, as it does for a new file, the write goes on.
    if (::lstat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        return "refusing to write " + path +
               ": it exists and is not a regular file (give a new file, a regular one, or - for stdout)";
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Staying in the target's folder keeps the rename within one file system. For `out/page.html`
    // the template is `out/.page.html.tmp-XXXXXX`; mkostemp replaces the X's in place, so
    // `temporary` then holds the real name.
    std::string temporary = (parent.empty() ? std::string(".") : parent.string()) + "/." +
                            std::filesystem::path(path).filename().string() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    // mkostemp gives access to the owner alone, hence the change of mode. writeError is an errno
    // value, with 0 for success.
    int writeError = ::fchmod(fd, NewFileMode()) == 0 ? Engine::FileSystem::WriteAll(fd, page) : errno;
    // The data has to reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (writeError == 0 && ::fsync(fd) != 0) {
        writeError = errno;
    }
    const bool written = writeError == 0;
    // The descriptor is closed after a failed write too, and errno is saved at once because the
    // unlink below may change it.
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(!written ? writeError : closeError);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(error);
    }
    return {};
}

/// Writes `page` to `out` (stdout); an empty string, or what failed.
std::string WritePageTo(std::ostream& out, const std::string& page) {
    // A failing stream need not set errno, so it is cleared first; otherwise an older, unrelated
    // error could be named as the cause.
    errno = 0;
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.flush();
    if (out) {
        return {};
    }
    return std::string("cannot write the page to stdout") +
           (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
}

} // namespace

std::string ReportUsageText() {
    // The rows need an object to refer to; nothing is parsed into this one.
    ReportOptions unused;
    return "usage: mosquito report [options]\n"
           "\n"
           "Writes one HTML page (no network needed to open it) with a summary of the stored data and\n"
           "plots: level time per pass, the resolution over the passes, the ad timeline, events per pass.\n"
           "\n" +
           OptionHelp(ReportOptionRows(unused));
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
    const Engine::Result<std::string> dataFolder = InspectedDataDirectory(options.dataDirectory);
    if (!dataFolder) {
        err << "mosquito report: " << dataFolder.ErrorMessage() << '\n';
        return kNoDataFolderStatus;
    }
    const std::string& folder = *dataFolder;
    const ReportData data = ReportData::Gather(folder);
    for (const ReportData::StoreState* state :
         {&data.analytics, &data.attribution, &data.settings, &data.log}) {
        if (state->kind == ReportData::StoreState::Kind::Damaged) {
            err << "mosquito report: " << state->message << '\n';
        }
    }
    ReportPage::Settings settings;
    settings.writtenAt = Sdk::FormatUtcTime(Sdk::UnixMicrosecondsNow());
    const bool toStdout = options.outFile == kStdout;
    const std::string page = ReportPage::Render(data, settings);
    const std::string failure = toStdout ? WritePageTo(out, page) : WritePage(options.outFile, page);
    if (!failure.empty()) {
        err << "mosquito report: " << failure << '\n';
        return 1;
    }
    // With the page on stdout this line would land inside the HTML, so it is printed only when a
    // file was written.
    if (!toStdout) {
        errno = 0;
        out << "mosquito report: wrote " << options.outFile << " (" << data.events << " events, "
            << data.levelPasses << " level passes)\n";
        out.flush();
        if (!out) {
            // The page is there, but whoever ran the command did not hear so.
            err << "mosquito report: wrote " << options.outFile << " but cannot write to stdout"
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return 1;
        }
    }
    if (data.events == 0) {
        err << "mosquito report: no events are stored in " << folder << "; the page says so\n";
    }
    return data.AnyDamaged() ? 1 : 0;
}

int RunReportCommand(const std::vector<std::string>& args) {
    return RunReportCommand(args, std::cout, std::cerr);
}

} // namespace App
