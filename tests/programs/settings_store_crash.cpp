// Saves to a settings store in an endless loop until it is killed, so that a test can kill it at
// random points of a save and check what the file holds afterwards.
//
// Usage: mosquito_test_settings_store_crash <database path>
// Each round stores, in one Save(): "counter" = N, "text" = TextFor(N) (about 4 KB, so a save takes
// a while) and "half" = N / 2 as a float, where N continues from the stored counter. It prints
// "ready N" once the store is open (N = the counter found), then "committed N" after each Save()
// that returned, so the reader knows the last state that must have reached the file.
// Exit codes: 2 usage, 3 the store did not open cleanly, 4 a save failed.

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The test checks the same text; keep the two in step.
std::string TextFor(int counter) {
    std::string text = "value-" + std::to_string(counter) + "-";
    text.resize(4096, static_cast<char>('a' + counter % 26));
    return text;
}

void Report(const char* what, int counter) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %d\n", what, counter);
    // One write per line: the reader sees whole lines, and nothing waits in a buffer when we die.
    if (::write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) != length) {
        std::_Exit(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <database path>\n", argv[0]);
        return 2;
    }
    Engine::Log log;
    log.SetEcho(true);
    Engine::SettingsStore store = Engine::SettingsStore::Open(argv[1], log);
    if (!store.Persistent() || log.Count(Engine::LogType::Error) > 0) {
        return 3;
    }
    int counter = store.GetInt("counter", 0);
    Report("ready", counter);
    for (;;) {
        ++counter;
        store.SetInt("counter", counter);
        store.SetString("text", TextFor(counter));
        store.SetFloat("half", static_cast<float>(counter) * 0.5f);
        if (!store.Save()) {
            return 4;
        }
        Report("committed", counter);
    }
}
