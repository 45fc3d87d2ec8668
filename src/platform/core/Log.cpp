#include "platform/core/Log.h"

#include "platform/core/StackTrace.h"

#include <boost/core/demangle.hpp>
#include <cstdio>
#include <iostream>
#include <typeinfo>

namespace Engine {

Log::Log()
    : mainThread(std::this_thread::get_id()) {}

Log::~Log() {
    Flush();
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
    if (!file.is_open() && !echo) {
        return;
    }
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
    if (file.is_open()) {
        file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
        if (type != LogType::Log) {
            file.flush(); // failures reach the file at once
        }
    }
    if (echo) {
        std::fwrite(entry.data(), 1, entry.size(), stderr);
    }
}

void Log::Flush() {
    std::lock_guard lock(sinkMutex);
    if (file.is_open()) {
        file.flush();
    }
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

bool Log::OpenFile(const std::string& path) {
    std::lock_guard lock(sinkMutex);
    if (file.is_open()) {
        file.close();
    }
    file.open(path, std::ios::app);
    return file.is_open();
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
