#include "app/SaveCommand.h"

#include "app/Options.h"
#include "app/TerminalText.h"
#include "platform/core/JsonRecord.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"
#include "platform/fs/FileSystem.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace App {
namespace {

void PrintRecord(std::string& out, Engine::SettingsStore& store, const char* key) {
    out += fmt::format("{}:\n", key);
    if (!store.HasKey(key)) {
        out += "  (none)\n";
        return;
    }
    const std::string text = store.GetString(key, "");
    auto pretty = Engine::Json::Pretty(text);
    if (pretty) {
        out += *pretty + "\n";
    } else {
        // A record that does not parse is shown as it is, with the reason: the game reads it the same
        // way and starts afresh.
        out += fmt::format("  (unreadable: {})\n  {}\n", pretty.ErrorMessage(), text);
    }
}

/// Writes `text` to stdout and flushes it; false (with the reason on stderr) when any of it failed.
bool WriteStdout(const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    std::fprintf(stderr, "mosquito save: cannot write the output: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return false;
}

std::vector<OptionRow> SaveOptionRows(std::string& folder, bool& help) {
    return {DataDirectoryOption(folder), Flag(
                                             "--help", "this text", [&help] { help = true; }, "-h")};
}

} // namespace

std::string SaveUsageText() {
    std::string unusedFolder;
    bool unusedHelp = false;
    return "usage: mosquito save [options]\n"
           "\n"
           "Prints the stored progress: the level index and the saved records.\n"
           "\n" +
           OptionHelp(SaveOptionRows(unusedFolder, unusedHelp));
}

int RunSaveCommand(const std::vector<std::string>& arguments) {
    std::string given;
    bool help = false;
    const Engine::Result<ParsedArguments> parsed =
        ParseArguments(SaveOptionRows(given, help), arguments, "try mosquito save --help");
    if (!parsed) {
        std::fprintf(stderr, "mosquito save: %s\n", parsed.ErrorMessage().c_str());
        return 2;
    }
    if (help) {
        return WriteStdout(SaveUsageText()) ? 0 : 1;
    }
    const Engine::Result<std::string> folder = InspectedDataDirectory(given);
    if (!folder) {
        std::fprintf(stderr, "mosquito save: %s\n", folder.ErrorMessage().c_str());
        return kNoDataFolderStatus;
    }
    const std::string path = *folder + "/settings.sqlite";
    if (!Engine::FileSystem::FileExists(path)) {
        return WriteStdout(fmt::format("No saved data at {}\n", path)) ? 0 : 1;
    }
    // Inspecting must not change what it inspects: the store is only read, and a damaged one is
    // reported (its error is echoed to stderr), never moved aside or replaced.
    Engine::Log log;
    log.SetEcho(true);
    Engine::SettingsStore store = Engine::SettingsStore::Open(path, log, {.readOnly = true});
    if (!store.Persistent()) {
        std::fprintf(stderr, "mosquito save: %s cannot be read; it is left as it is\n", path.c_str());
        return 1;
    }
    std::string out = fmt::format("Settings store: {}\n\nlevelIndex: ", path);
    if (store.HasKey("levelIndex")) {
        out += fmt::format("{}\n", store.GetInt("levelIndex", 0));
    } else {
        out += "(none)\n";
    }
    out += "\n";
    PrintRecord(out, store, "Quelt.HyperCasual.SystemService.SaveData");
    out += "\n";
    PrintRecord(out, store, "Quelt.HyperCasual.CpiTestKit.SaveData");
    // A record is shown as stored, also when it is not JSON: what it holds must not reach the
    // terminal as control codes.
    return WriteStdout(TerminalSafe(out, true)) ? 0 : 1;
}

} // namespace App
