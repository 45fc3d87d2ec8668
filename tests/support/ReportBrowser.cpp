/*
 * Draws a page in headless Chromium and pulls the text of its finished status element out of the
 * dumped DOM. BrowserStatus runs the browser as a child process with a throwaway profile, and
 * StatusField then picks single values from the text it returns. PhoneFrame writes a wrapper page
 * that republishes the framed report's status in the form BrowserStatus searches for, so both
 * kinds of page are read the same way.
 */
#include "support/ReportBrowser.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string FindChromium() {
    // A variable that is set but empty counts as unset, and the search moves on to PATH.
    if (const char* configured = std::getenv("MOSQUITO_CHROMIUM");
        configured != nullptr && *configured != 0) {
        return configured;
    }
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(folder) / name;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
        }
    }
    return {};
}

std::string BrowserStatus(const std::string& chromium, const std::string& page, std::string& browserLog) {
    Testing::TempDirectory profile;
    const std::string logFile = profile / "chromium.log";
    // After -c and the script, the shell takes chromium as $0 and the rest as $@, so no argument
    // needs quoting. The exec puts the browser in the shell's place, under the pid that
    // ChildProcess holds. Stderr goes to the file named by LOG, since only stdout is piped.
    std::vector<std::string> args = {
        "-c", "exec \"$0\" \"$@\" 2>\"$LOG\"", chromium, "--headless", "--disable-gpu", "--disable-quic",
        "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + (profile / "profile"), "--window-size=1200,2000",
        // A page in a frame (the phone-sized view below) reads its report.
        "--allow-file-access-from-files", "--virtual-time-budget=5000", "--dump-dom", "file://" + page};
    // Chromium refuses to start as root with its sandbox on.
    if (::geteuid() == 0) {
        args.push_back("--no-sandbox");
    }
    ::setenv("LOG", logFile.c_str(), 1);
    Testing::ChildProcess browser("/bin/sh", args);
    std::string dom;
    const auto deadline = Testing::ChildProcess::Clock::now() + std::chrono::seconds(25);
    for (std::string line; browser.ReadLine(deadline, line);) {
        dom += line;
        dom += '\n';
    }
    browser.Wait();
    browserLog = ReadText(logFile);
    // This must match the dumped tag exactly, including attribute order; PhoneFrame's script sets
    // id before data-done for that reason.
    const std::string open = "<pre id=\"report-status\" data-done=\"true\">";
    const std::size_t begin = dom.find(open);
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = dom.find("</pre>", begin);
    return dom.substr(begin + open.size(), end - begin - open.size());
}

std::string StatusField(const std::string& status, const std::string& key) {
    const std::size_t at = status.find(key + "=");
    if (at == std::string::npos) {
        return {};
    }
    // For "a=1 b=22\n" and key "b", the match is at 4, the value begins at 6 and the newline at 8
    // ends it, giving "22". With no space or newline after it, the value runs to the end of the
    // text.
    const std::size_t begin = at + key.size() + 1;
    return status.substr(begin, status.find_first_of(" \n", begin) - begin);
}

std::string PhoneFrame(const std::string& folder, const std::string& report, int width) {
    const std::string page = (fs::path(folder) / ("frame-" + std::to_string(width) + ".html")).string();
    // The temporary stream closes at the end of this statement, so the page is on disk before its
    // path is returned. The same folder and width overwrite the earlier page.
    std::ofstream(page) << "<html><body style=\"margin:0\"><iframe id=\"f\" src=\"" << report
                        << "\" style=\"width:" << width
                        << "px;height:2000px;border:0\"></iframe><script>"
                           "const poll = setInterval(() => { const s = document.getElementById('f')"
                           ".contentDocument.getElementById('report-status');"
                           " if (s && s.getAttribute('data-done')) { clearInterval(poll);"
                           " const p = document.createElement('pre'); p.id = 'report-status';"
                           " p.setAttribute('data-done', 'true'); p.textContent = s.textContent;"
                           " document.body.appendChild(p); } }, 50);</script></body></html>";
    return page;
}

} // namespace Testing
