#pragma once

#include "platform/core/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Sqlite {

/// The storage class of a column's value in the current row.
enum class ColumnType { Integer, Float, Text, Blob, Null };
/// SQLite's own word for it ("integer", "real", "text", "blob", "null"), as typeof() says.
const char* TypeName(ColumnType type);

/// A prepared statement of one Database, finalized with this object (which must not outlive its
/// database). Every call that can fail returns an Engine::Result whose Error names the statement and
/// the database file; LastCode() then keeps SQLite's result code, for IsDamage and IsBusy.
///
/// Text is bound without a copy: the bound text must live until the statement is next reset (Run
/// does that, and so does the next Step after the last row).
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* statement, std::string name);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return statement != nullptr; }

    /// Parameters are numbered from 1, as in the SQL (?1, ?2, ...).
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    /// NULL when empty.
    Statement& Bind(int index, const std::optional<std::string>& text);
    Statement& Bind(int index, std::optional<double> value);
    Statement& BindNull(int index);

    /// Steps once: true with a row to read, false when the statement is done (it is then reset, and
    /// its bindings kept). A failure resets it too.
    Engine::Result<bool> Step();
    /// Steps to the end, skipping any rows, then resets the statement and clears its bindings, ready
    /// for the next use.
    Engine::Result<void> Run();
    /// Makes the statement ready for the next use and clears its bindings.
    void Reset();

    /// The columns of the current row, numbered from 0.
    ColumnType Type(int column) const;
    bool IsNull(int column) const { return Type(column) == ColumnType::Null; }
    std::int64_t Int64(int column) const;
    int Int(int column) const;
    double Double(int column) const;
    /// The value as text (an empty string for NULL).
    std::string Text(int column) const;
    /// Empty for NULL.
    std::optional<std::string> OptionalText(int column) const;

    /// The result code of the last Step or Run (0 after a success).
    int LastCode() const { return lastCode; }

private:
    Engine::Error Failure(int code) const;

    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    /// The start of the SQL, for error messages.
    std::string name;
    int lastCode = 0;
};

/// Whether an SQLite result code means the file's content is unusable (not a database, damaged)
/// rather than a failure of the environment (locks, permissions, I/O, a full disk).
bool IsDamage(int code);
/// Whether an SQLite result code means another connection held the file for longer than the wait.
bool IsBusy(int code);
/// The text of an SQLite result code, followed by the last message of `db` (which may be null) when
/// that says more.
std::string Describe(sqlite3* db, int code);

} // namespace Sqlite
