#include "app/SaveCommand.h"

#include "app/Options.h"
#include "platform/core/JsonRecord.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"
#include "platform/fs/FileSystem.h"

#include <cstdio>

namespace App {
namespace {

void PrintRecord(Engine::SettingsStore& store, const char* key) {
    std::printf("%s:\n", key);
    if (!store.HasKey(key)) {
        std::printf("  (none)\n");
        return;
    }
    const std::string text = store.GetString(key, "");
    auto pretty = Engine::Json::Pretty(text);
    if (pretty) {
        std::printf("%s\n", pretty->c_str());
    } else {
        // A record that does not parse is shown as it is, with the reason: the game reads it the same
        // way and starts afresh.
        std::printf("  (unreadable: %s)\n  %s\n", pretty.ErrorMessage().c_str(), text.c_str());
    }
}

} // namespace

int RunSaveCommand(const std::vector<std::string>& arguments) {
    std::string dataDirectory;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--data-dir" && i + 1 < arguments.size() && !arguments[i + 1].empty()) {
            dataDirectory = arguments[++i];
        } else {
            std::fprintf(stderr, "mosquito save: unknown or incomplete option %s\n", arguments[i].c_str());
            return 2;
        }
    }
    if (dataDirectory.empty()) {
        dataDirectory = DefaultDataDirectory();
    }
    const std::string path = dataDirectory + "/settings.sqlite";
    if (!Engine::FileSystem::FileExists(path)) {
        std::printf("No saved data at %s\n", path.c_str());
        return 0;
    }
    Engine::Log log;
    log.SetEcho(true);
    Engine::SettingsStore store = Engine::SettingsStore::Open(path, log);
    std::printf("Settings store: %s\n\n", path.c_str());
    std::printf("levelIndex: ");
    if (store.HasKey("levelIndex")) {
        std::printf("%d\n", store.GetInt("levelIndex", 0));
    } else {
        std::printf("(none)\n");
    }
    std::printf("\n");
    PrintRecord(store, "Quelt.HyperCasual.SystemService.SaveData");
    std::printf("\n");
    PrintRecord(store, "Quelt.HyperCasual.CpiTestKit.SaveData");
    return 0;
}

} // namespace App
