#pragma once

#include <chrono>
#include <string>

namespace Testing {

/// What a shell command printed on stdout, and how it ended: its exit status, or 128 + the signal
/// that killed it (-1 when it could not be started).
struct ShellRun {
    int status = -1;
    std::string out;
};

/// Runs `command` with /bin/sh, collecting its stdout line by line until it closes it or `timeout`
/// passes, then waits for it to end.
ShellRun RunShell(const std::string& command, std::chrono::seconds timeout = std::chrono::seconds(60));

/// `text` in single quotes, for a shell command line (paths of the tests' own folders).
inline std::string ShellQuoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace Testing
