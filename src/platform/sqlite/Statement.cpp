/*
 * Wraps SQLite's prepared-statement calls: values are bound, Step or Run drives the statement, and
 * the column readers pick values from the current row. Step and Run turn a failing result code
 * into an Error and keep the code in lastCode, where IsDamage and IsBusy can sort it afterwards.
 * The handle has one owner at a time, which finalizes it.
 */
#include "platform/sqlite/Statement.h"

#include <sqlite3.h>

#include <utility>

namespace Sqlite {

bool IsDamage(int code) {
    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
    // 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

bool IsBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// ColumnType follows SQLite's own numbering of the storage classes, from 1.
static_assert(SQLITE_INTEGER == 1 && SQLITE_FLOAT == 2 && SQLITE_TEXT == 3 && SQLITE_BLOB == 4 &&
              SQLITE_NULL == 5);

const char* TypeName(ColumnType type) {
    constexpr const char* kNames[] = {"integer", "real", "text", "blob", "null"};
    // Indexed by the enum's value from 0, so the names must stay in the order of ColumnType.
    return kNames[static_cast<int>(type)];
}

std::string Describe(sqlite3* db, int code) {
    std::string text = sqlite3_errstr(code);
    const char* detail = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    // The connection's message is often just the generic text of the code; comparing them keeps
    // "database is locked" from appearing twice.
    if (detail != nullptr && text != detail) {
        text += ": ";
        text += detail;
    }
    return text;
}

Statement::Statement(sqlite3* db, sqlite3_stmt* statement, std::string name)
    : db(db)
    , statement(statement)
    , name(std::move(name)) {}

// The source keeps a null handle, which sqlite3_finalize accepts as a no-op, so its destructor
// cannot finalize the statement a second time.
Statement::Statement(Statement&& other) noexcept
    : db(std::exchange(other.db, nullptr))
    , statement(std::exchange(other.statement, nullptr))
    , name(std::move(other.name))
    , lastCode(other.lastCode) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far would leak if its handle were overwritten first.
        sqlite3_finalize(statement);
        db = std::exchange(other.db, nullptr);
        statement = std::exchange(other.statement, nullptr);
        name = std::move(other.name);
        lastCode = other.lastCode;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(statement);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement, index, value);
    return *this;
}

Statement& Statement::Bind(int index, int value) {
    sqlite3_bind_int(statement, index, value);
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    sqlite3_bind_double(statement, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // The length is passed along, so the view needs no terminating zero. A view whose data pointer
    // is null binds NULL, not an empty string.
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::string>& text) {
    // The view points into the caller's optional, which therefore has to live as long as other
    // bound text.
    return text ? Bind(index, std::string_view(*text)) : BindNull(index);
}

Statement& Statement::Bind(int index, std::optional<double> value) {
    return value ? Bind(index, *value) : BindNull(index);
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(statement, index);
    return *this;
}

Engine::Error Statement::Failure(int code) const {
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    const std::string where = file != nullptr && *file != '\0' ? file : "(in memory)";
    return Engine::Error{"\"" + name + "\" failed on " + where + ": " + Describe(db, code)};
}

Engine::Result<bool> Statement::Step() {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        lastCode = SQLITE_OK;
        return true;
    }
    // Only a row leaves the statement active, so that its columns can be read; after the last row
    // or a failure the reset keeps it from holding a read open.
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE) {
        lastCode = SQLITE_OK;
        return false;
    }
    lastCode = rc;
    return Failure(rc);
}

Engine::Result<void> Statement::Run() {
    int rc = sqlite3_step(statement);
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
    }
    // The failure is described before the reset, which may change the connection's message.
    std::optional<Engine::Error> failure;
    if (rc != SQLITE_DONE) {
        failure = Failure(rc);
    }
    Reset();
    lastCode = rc == SQLITE_DONE ? SQLITE_OK : rc;
    if (failure) {
        return *failure;
    }
    return {};
}

void Statement::Reset() {
    sqlite3_reset(statement);
    // sqlite3_reset alone keeps the bindings. Clearing them leaves no pointer to a caller's text
    // behind, and a parameter not bound next time is NULL instead of the previous value.
    sqlite3_clear_bindings(statement);
}

ColumnType Statement::Type(int column) const {
    // SQLite counts from 1 and ColumnType from 0: SQLITE_TEXT is 3 and becomes 2,
    // ColumnType::Text.
    return static_cast<ColumnType>(sqlite3_column_type(statement, column) - 1);
}

std::int64_t Statement::Int64(int column) const {
    return sqlite3_column_int64(statement, column);
}

int Statement::Int(int column) const {
    return sqlite3_column_int(statement, column);
}

double Statement::Double(int column) const {
    return sqlite3_column_double(statement, column);
}

std::string Statement::Text(int column) const {
    // Reading the text may convert the value to UTF-8, so the byte count is asked for afterwards.
    // Using that count also keeps what follows an embedded zero byte.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Statement::OptionalText(int column) const {
    // Text gives an empty string for NULL too, so NULL has to be told apart first.
    if (IsNull(column)) {
        return std::nullopt;
    }
    return Text(column);
}

} // namespace Sqlite
