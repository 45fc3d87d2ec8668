#include "platform/sqlite/WriteAheadLog.h"

// In the browser the data folder is held in memory and stored in IndexedDB: there are no disk blocks
// to reserve, memory is taken as the log is written, and a full quota shows when the folder is
// synced (the page says so). Nothing is reserved, and nothing fails.
namespace Sqlite {

Engine::Result<void> ReserveLogSpace(const std::string&, std::int64_t) {
    return {};
}

} // namespace Sqlite
