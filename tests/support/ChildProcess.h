#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Testing {

/// A helper program started by a test, with its stdout on a pipe that the test reads line by line.
/// The destructor kills the child if it still runs.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    /// Starts `program` with `arguments`; Started() tells whether that worked (the reason is a test
    /// failure already).
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Started() const { return pid > 0; }

    /// Reads the next whole line into `line`; false once `deadline` passes or the child closed its
    /// stdout with no whole line left.
    bool ReadLine(Clock::time_point deadline, std::string& line);

    /// Sends SIGKILL and returns the wait status.
    int Kill();
    /// Sends `signal` and returns at once (Wait() collects the status).
    void Send(int signal);
    /// Waits for the child to end by itself and returns the wait status.
    int Wait();

private:
    pid_t pid = -1;
    int readEnd = -1;
    bool closed = false;
    std::string buffer;
};

} // namespace Testing
