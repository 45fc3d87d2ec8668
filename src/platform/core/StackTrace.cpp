#include "platform/core/StackTrace.h"

#include <boost/stacktrace.hpp>
#include <cstdint>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <sstream>
#include <typeinfo>

namespace Engine::StackTrace {
namespace {

// The last few throws on this thread with the stack at the throw. Kept as raw frame addresses;
// symbols are resolved only when a trace is printed.
struct ThrowRecord {
    void* object = nullptr;
    boost::stacktrace::stacktrace trace{0, 0};
};

constexpr int kRecordCount = 16;
thread_local ThrowRecord records[kRecordCount];
thread_local int nextRecord = 0;
thread_local bool recording = false;

std::string Format(const boost::stacktrace::stacktrace& trace, std::size_t skip) {
    std::ostringstream out;
    for (std::size_t i = skip; i < trace.size(); ++i) {
        // A captured frame holds a return address, which points just past the call: one byte back is
        // inside the call, so that the right function and line are named (also after noreturn calls).
        const auto address = reinterpret_cast<std::uintptr_t>(trace[i].address());
        const boost::stacktrace::frame frame(reinterpret_cast<const void*>(address - 1));
        std::string name = frame.name();
        if (name.empty()) {
            continue;
        }
        // Frames below the program's entry are the C runtime's and say nothing to a reader.
        if (name == "__libc_start_main" || name == "_start" || name.rfind("__libc_start_call_main", 0) == 0) {
            break;
        }
        out << name;
        const std::string file = frame.source_file();
        if (!file.empty()) {
            out << " (at " << file << ':' << frame.source_line() << ')';
        }
        out << '\n';
    }
    return out.str();
}

void* ObjectOf(const std::exception_ptr& exception) {
    // libstdc++'s exception_ptr holds exactly the pointer to the thrown object that __cxa_throw saw.
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    void* object = nullptr;
    std::memcpy(&object, &exception, sizeof object);
    return object;
}

} // namespace

std::string Current(int skip) {
    return Format(boost::stacktrace::stacktrace(), static_cast<std::size_t>(skip) + 1);
}

std::string Of(const std::exception_ptr& exception) {
    if (exception) {
        void* object = ObjectOf(exception);
        // Newest first: a freed exception's address is soon reused by the next throw.
        for (int age = 1; age <= kRecordCount; ++age) {
            const auto& record = records[(nextRecord - age + kRecordCount) % kRecordCount];
            if (record.object == object && !record.trace.empty()) {
                return Format(record.trace, 0);
            }
        }
    }
    return Current(1);
}

void RecordThrow(void* object);

void RecordThrow(void* object) {
    if (recording) {
        return;
    }
    recording = true;
    try {
        auto& record = records[nextRecord];
        nextRecord = (nextRecord + 1) % kRecordCount;
        record.object = object;
        // Skip this function and the __cxa_throw wrapper.
        record.trace = boost::stacktrace::stacktrace(2, 64);
    } catch (...) {
        // Out of memory while recording: the throw goes on without a recorded trace.
    }
    recording = false;
}

} // namespace Engine::StackTrace

// Every C++ throw passes through __cxa_throw. This definition, linked into the program, records the
// stack before handing the throw to the C++ runtime's own, so that a caught exception can be logged
// with the stack of the place that threw it rather than the place that caught it.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type,
                            void(_GLIBCXX_CDTOR_CALLABI* destructor)(void*)) {
    using CxaThrow = void (*)(void*, std::type_info*, void(_GLIBCXX_CDTOR_CALLABI*)(void*));
    static const auto original = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    Engine::StackTrace::RecordThrow(object);
    original(object, type, destructor);
    __builtin_unreachable();
}
} // namespace __cxxabiv1
