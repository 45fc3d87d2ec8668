// The level file loader on any text: a file is loaded or refused with a message, never a crash; the
// level rules judge any level the loader accepts, naming what they refuse.

#include "game/LevelDataCheck.h"
#include "game/LevelDataLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto level = LevelDataLoader::Parse("Levels/fuzz.json", text);
    if (!level && level.ErrorMessage().empty()) {
        std::abort();
    }
    if (level) {
        for (const LevelProblem& problem : LevelDataCheck::CheckLevel(*level)) {
            if (problem.problem.empty()) {
                std::abort();
            }
        }
    }
    const auto list = LevelDataLoader::ParseList("Levels/levels.json", text);
    if (!list && list.ErrorMessage().empty()) {
        std::abort();
    }
    return 0;
}
