#pragma once

#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Engine {

/// Kinds of log line, in the order engines traditionally number them.
enum class LogType { Error, Assert, Warning, Log, Exception };

/// The engine log. Lines go to the optional log file and the stderr echo, from any thread. The log
/// stream's subscribers receive the lines written on the main thread (the thread that created the
/// log) as they are written; lines from other threads reach only the file and stderr.
///
/// The file is buffered: information lines collect in memory and reach the file at Flush(), which
/// the runtime calls at the end of every frame and at quit, while a warning, error or exception
/// flushes at once (with everything before it). The trade: a process killed mid-frame loses at most
/// that frame's information lines, never a failure report, and a game that logs a line per physics
/// step does not pay a write per line. The stderr echo is written at once. Owned by the Runtime.
class Log {
public:
    /// Receives (text, stack trace, kind). The trace is empty for plain information lines.
    using Listener =
        std::function<void(const std::string& text, const std::string& stackTrace, LogType type)>;
    using ListenerId = std::uint32_t;

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Info(std::string_view text);
    void Warning(std::string_view text);
    void Error(std::string_view text);

    /// Logs a caught exception with the stack trace of the point where it was thrown (when the
    /// engine saw it thrown) or of the caller. Call it from a catch block or with an exception_ptr.
    void Exception(std::exception_ptr exception);
    void Exception(const std::exception& exception);

    /// A line of any kind with an explicit trace.
    void Write(LogType type, std::string_view text, std::string_view stackTrace = {});

    ListenerId Subscribe(Listener listener);
    void Unsubscribe(ListenerId id);

    /// Appends every line to this file (created with its folder's existing permissions). Returns
    /// false and keeps logging elsewhere when the file cannot be opened.
    bool OpenFile(const std::string& path);
    /// Writes the buffered lines to the file. Also done at destruction.
    void Flush();
    /// Echo every line to stderr as well.
    void SetEcho(bool echo);
    bool Echo() const;

    /// Lines written so far, by kind; lets tests and tools check that a failure was reported.
    int Count(LogType type) const;

    static const char* TypeName(LogType type);

private:
    void Deliver(const std::string& text, const std::string& stackTrace, LogType type);
    void WriteSinks(LogType type, std::string_view text, std::string_view stackTrace);

    std::thread::id mainThread;
    mutable std::mutex sinkMutex;
    std::ofstream file;
    std::string entry; // the line being written to the sinks, reused (under sinkMutex)
    // The texts handed to subscribers, reused while no delivery is running (main thread only).
    std::string deliveredText;
    std::string deliveredTrace;
    bool echo = false;
    int counts[5] = {};

    struct Subscription {
        ListenerId id;
        Listener listener;
    };
    std::vector<Subscription> listeners;
    ListenerId nextListenerId = 1;
    int delivering = 0;
};

/// A text for an exception_ptr: the what() of a std::exception, or a note for other thrown types.
std::string DescribeException(std::exception_ptr exception);

} // namespace Engine
