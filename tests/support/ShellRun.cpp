/*
 * Runs a shell command through ChildProcess and folds its output and wait status into one result.
 */
#include "support/ShellRun.h"

#include <sys/wait.h>

#include "support/ChildProcess.h"

namespace Testing {

ShellRun RunShell(const std::string& command, std::chrono::seconds timeout) {
    ShellRun run;
    ChildProcess child("/bin/sh", {"-c", command});
    if (!child.Started()) {
        return run;
    }
    const auto deadline = ChildProcess::Clock::now() + timeout;
    for (std::string line; child.ReadLine(deadline, line);) {
        run.out += line + '\n';
    }
    const int wait = child.Wait();
    // Exit code 3 stays 3, while death by SIGKILL (9) becomes 137.
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    return run;
}

} // namespace Testing
