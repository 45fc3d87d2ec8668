// Opening a settings store on a file of any bytes: the store always comes up usable (the file read,
// or moved aside for a fresh store), never crashes, and a value saved to it reads back after a
// reopen.

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mosquito-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = Folder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::filesystem::remove(entry.path(), ec);
    }
    const std::string path = (folder / "settings.sqlite").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Engine::Log log;
    {
        Engine::SettingsStore store = Engine::SettingsStore::Open(path, log);
        (void)store.GetInt("levelIndex", 0);
        (void)store.GetString("Quelt.HyperCasual.SystemService.SaveData");
        store.SetInt("levelIndex", 41);
        if (store.Persistent() && !store.Save()) {
            std::abort();
        }
    }
    Engine::SettingsStore again = Engine::SettingsStore::Open(path, log);
    if (again.Persistent() && again.GetInt("levelIndex", 0) != 41) {
        std::abort(); // what was saved must be there after a reopen
    }
    return 0;
}
