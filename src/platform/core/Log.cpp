#include "platform/core/Log.h"

#include "platform/core/StackTrace.h"
#include "platform/fs/FileSystem.h"

#include <boost/core/demangle.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace Engine {
namespace {

/// Lines that can be in a spell of repeats at once.
constexpr std::size_t kMaxSpells = 32;
/// Frames in a row without a line that end its spell. Not one: a frame may run no physics step
/// (at 60 frames a second and 50 steps, one frame in six), and a contact goes on through it.
constexpr int kFramesToEndSpell = 4;

/// "2027-01-03T01:20:00.123Z ": the moment a line is written, in UTC to the millisecond.
constexpr std::size_t kTimeLength = 25;
void AppendUtcTime(std::string& out) {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(sinceEpoch.count() % 1000));
    out.append(text);
}

/// Opens the log file for appending, never through a link, and only a regular file; -1 otherwise.
int OpenLogFile(const std::string& path, int extraFlags) {
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extraFlags, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

Log::Log()
    : mainThread(std::this_thread::get_id()) {}

Log::~Log() {
    std::lock_guard lock(sinkMutex);
    CloseFile();
}

const char* Log::TypeName(LogType type) {
    switch (type) {
    case LogType::Error:
        return "Error";
    case LogType::Assert:
        return "Assert";
    case LogType::Warning:
        return "Warning";
    case LogType::Log:
        return "Info";
    case LogType::Exception:
        return "Exception";
    }
    return "Unknown";
}

void Log::Info(std::string_view text) {
    Write(LogType::Log, text);
}
void Log::Warning(std::string_view text) {
    Write(LogType::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogType::Error, text);
}

void Log::Exception(std::exception_ptr exception) {
    Write(LogType::Exception, DescribeException(exception), StackTrace::Of(exception));
}

void Log::Exception(const std::exception& exception) {
    // From a catch block the exception in flight is this one, so its throw-site trace is known.
    const std::exception_ptr current = std::current_exception();
    const std::string text = boost::core::demangle(typeid(exception).name()) + ": " + exception.what();
    Write(LogType::Exception, text, current ? StackTrace::Of(current) : StackTrace::Current(1));
}

void Log::Write(LogType type, std::string_view text, std::string_view stackTrace) {
    WriteSinks(type, text, stackTrace);
    if (std::this_thread::get_id() != mainThread || listeners.empty()) {
        return;
    }
    if (delivering > 0) {
        // A listener logging in turn: the reused texts are still being read further up.
        Deliver(std::string(text), std::string(stackTrace), type);
        return;
    }
    deliveredText.assign(text);
    deliveredTrace.assign(stackTrace);
    Deliver(deliveredText, deliveredTrace, type);
}

void Log::WriteSinks(LogType type, std::string_view text, std::string_view stackTrace) {
    std::lock_guard lock(sinkMutex);
    ++counts[static_cast<int>(type)];
    if (fileDescriptor < 0 && !echo) {
        return;
    }
    if (type == LogType::Log && stackTrace.empty()) {
        for (Spell& spell : spells) {
            if (spell.text == text) {
                ++spell.more; // written as one count when the spell ends
                spell.seen = true;
                return;
            }
        }
        // A handful of lines repeat at once (the parts a contact touches); past that, lines are
        // written as they come.
        if (spells.size() < kMaxSpells) {
            spells.push_back({std::string(text)});
        }
    }
    AppendEntry(type, text, stackTrace);
    if (type != LogType::Log) {
        WritePending(); // failures reach the file at once
    }
}

void Log::AppendEntry(LogType type, std::string_view text, std::string_view stackTrace) {
    entry.assign("[");
    entry.append(TypeName(type));
    entry.append("] ");
    entry.append(text);
    entry.push_back('\n');
    if (!stackTrace.empty()) {
        entry.append(stackTrace);
        if (stackTrace.back() != '\n') {
            entry.push_back('\n');
        }
    }
    if (fileDescriptor >= 0) {
        if (fileBytes > 0 && fileBytes + kTimeLength + entry.size() > settings.maxBytes) {
            Rotate();
        }
        AppendUtcTime(pending);
        pending.append(entry);
        fileBytes += kTimeLength + entry.size();
    }
    if (echo) {
        std::fwrite(entry.data(), 1, entry.size(), stderr);
    }
}

void Log::EndSpells(bool all) {
    std::erase_if(spells, [&](Spell& spell) {
        if (!all) {
            spell.framesMissed = spell.seen ? 0 : spell.framesMissed + 1;
            spell.seen = false;
            if (spell.framesMissed < kFramesToEndSpell) {
                return false;
            }
        }
        if (spell.more > 0) {
            AppendEntry(LogType::Log,
                        spell.text + " (came " + std::to_string(spell.more) + " more times since)", {});
        }
        return true;
    });
}

void Log::WritePending() {
    if (fileDescriptor >= 0 && !pending.empty()) {
        // A line that cannot be written (a full disk) is dropped: the log never holds up the game.
        (void)FileSystem::WriteAll(fileDescriptor, pending);
    }
    pending.clear();
}

void Log::Rotate() {
    WritePending();
    ::close(fileDescriptor);
    const std::string older = filePath + ".1";
    // Should the rename fail, the file starts again empty: the log stays bounded either way.
    (void)std::rename(filePath.c_str(), older.c_str());
    fileDescriptor = OpenLogFile(filePath, O_TRUNC);
    fileBytes = 0;
    if (fileDescriptor < 0) {
        std::fprintf(stderr, "[Error] Log: cannot start the log file %s again; the log goes on without it\n",
                     filePath.c_str());
    }
}

void Log::CloseFile() {
    EndSpells(true);
    WritePending();
    if (fileDescriptor >= 0) {
        ::close(fileDescriptor);
        fileDescriptor = -1;
    }
}

void Log::Flush() {
    std::lock_guard lock(sinkMutex);
    EndSpells(false);
    WritePending();
}

void Log::Deliver(const std::string& text, const std::string& stackTrace, LogType type) {
    // A listener may log in turn; those lines are delivered too, but a listener that logs on every
    // line it receives would never end, so deliveries nest only a few levels deep.
    if (delivering > 4) {
        return;
    }
    ++delivering;
    // Index loop: a listener may subscribe or unsubscribe others while it runs.
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (!listeners[i].listener) {
            continue; // unsubscribed during this delivery
        }
        Listener listener = listeners[i].listener;
        try {
            listener(text, stackTrace, type);
        } catch (...) {
            // A failing listener must not take the log down; it is reported on the sinks only.
            std::lock_guard lock(sinkMutex);
            if (echo) {
                std::fputs("[Error] a log listener threw\n", stderr);
            }
        }
    }
    if (--delivering == 0) {
        std::erase_if(listeners, [](const Subscription& s) { return !s.listener; });
    }
}

Log::ListenerId Log::Subscribe(Listener listener) {
    const ListenerId id = nextListenerId++;
    listeners.push_back({id, std::move(listener)});
    return id;
}

void Log::Unsubscribe(ListenerId id) {
    if (delivering > 0) {
        // Removing now would shift the entries the delivery loop is walking.
        for (auto& subscription : listeners) {
            if (subscription.id == id) {
                subscription.listener = nullptr;
            }
        }
        return;
    }
    std::erase_if(listeners, [id](const Subscription& s) { return s.id == id; });
}

bool Log::OpenFile(const std::string& path, FileSettings fileSettings) {
    std::lock_guard lock(sinkMutex);
    CloseFile();
    fileDescriptor = OpenLogFile(path, 0);
    if (fileDescriptor < 0) {
        return false;
    }
    struct stat status {};
    fileBytes = ::fstat(fileDescriptor, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    filePath = path;
    settings = fileSettings;
    return true;
}

std::string_view Log::WithoutTime(std::string_view fileLine) {
    if (fileLine.size() >= kTimeLength && fileLine[kTimeLength - 2] == 'Z' &&
        fileLine[kTimeLength - 1] == ' ' && fileLine[10] == 'T') {
        fileLine.remove_prefix(kTimeLength);
    }
    return fileLine;
}

std::optional<std::int64_t> Log::TimeOf(std::string_view fileLine) {
    if (WithoutTime(fileLine).size() == fileLine.size()) {
        return std::nullopt;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    const std::string head(fileLine.substr(0, kTimeLength));
    if (std::sscanf(head.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &year, &month, &day, &hour, &minute,
                    &second, &millisecond) != 7) {
        return std::nullopt;
    }
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&utc)) * 1000 + millisecond;
}

void Log::SetEcho(bool value) {
    std::lock_guard lock(sinkMutex);
    echo = value;
}

bool Log::Echo() const {
    std::lock_guard lock(sinkMutex);
    return echo;
}

int Log::Count(LogType type) const {
    std::lock_guard lock(sinkMutex);
    return counts[static_cast<int>(type)];
}

std::string DescribeException(std::exception_ptr exception) {
    if (!exception) {
        return "Exception: (none)";
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return boost::core::demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "Exception of a type that is not a std::exception";
    }
}

} // namespace Engine
