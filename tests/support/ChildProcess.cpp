/*
 * Starts a program with posix_spawn and serves its stdout to the caller as whole lines. The
 * constructor leaves the pipe's read end and the process id behind; ReadLine moves bytes from that
 * pipe into a buffer and cuts lines off it, while Send, Kill and Wait act on the process. A
 * positive pid means a child not yet collected, and Wait resets it, so later calls do nothing.
 */
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int fds[2];
    // Close-on-exec on both ends leaves the child only the stdout copy that dup2 makes.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return;
    }
    readEnd = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's own write end has to go as well, or the pipe would never report end of output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
        pid = -1;
    }
}

ChildProcess::~ChildProcess() {
    if (pid > 0) {
        Kill();
    }
    if (readEnd >= 0) {
        ::close(readEnd);
    }
}

bool ChildProcess::ReadLine(Clock::time_point deadline, std::string& line) {
    for (;;) {
        // Buffered lines go out before the deadline is looked at. Reading "a\nb\nc" at once serves
        // two calls, and "c" stays until its newline arrives.
        const auto newline = buffer.find('\n');
        if (newline != std::string::npos) {
            line.assign(buffer, 0, newline);
            buffer.erase(0, newline + 1);
            return true;
        }
        if (closed || readEnd < 0) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) {
            return false;
        }
        pollfd poller{readEnd, POLLIN, 0};
        // Timeouts and interrupted polls both return to the top, where the deadline is checked
        // again.
        if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = ::read(readEnd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue; // not the end of the output
        }
        if (got <= 0) {
            closed = true;
        } else {
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }
}

int ChildProcess::Kill() {
    if (pid <= 0) {
        return 0;
    }
    ::kill(pid, SIGKILL);
    return Wait();
}

void ChildProcess::Send(int signal) {
    if (pid > 0) {
        ::kill(pid, signal);
    }
}

int ChildProcess::Wait() {
    if (pid <= 0) {
        return 0;
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        // A status of 0 would read as a clean exit of a child that may still be running.
        ADD_FAILURE() << "waitpid " << pid << ": " << std::strerror(errno);
        status = -1;
    }
    // Once collected, the id may be reused by the system, so it must not be signalled again.
    pid = -1;
    return status;
}

} // namespace Testing
