// The JSON record reader on any text: reading the save records never crashes, never reads out of
// bounds, and a record it accepts writes back to text that reads to the same record.

#include "platform/core/JsonRecord.h"
#include "service/SaveData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Quelt::HyperCasual::SystemServiceSaveData record;
    if (!Engine::Json::Read(text, record)) {
        return 0;
    }
    record.Verify(250.f);
    (void)record.RepairOutOfRange(250.f);
    const std::string written = Engine::Json::Write(record);
    Quelt::HyperCasual::SystemServiceSaveData again;
    if (!Engine::Json::Read(written, again) || Engine::Json::Write(again) != written) {
        std::abort(); // what the writer produces must read back the same
    }
    return 0;
}
