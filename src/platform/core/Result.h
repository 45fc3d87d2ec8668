#pragma once

#include <string>
#include <utility>
#include <variant>

namespace Engine {

/// The failure of an operation that depends on the environment (a file, a database, a parse): a
/// human-readable reason that names what was wrong, ready to be logged.
struct Error {
    std::string message;
};

/// A value or the Error that prevented it. Environment failures are returned as values and handled
/// by the caller; they are never thrown across the engine's boundaries.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value)
        : state(std::move(value)) {}
    Result(Error error)
        : state(std::move(error)) {}

    bool Ok() const { return std::holds_alternative<T>(state); }
    explicit operator bool() const { return Ok(); }

    T& Value() & { return std::get<T>(state); }
    const T& Value() const& { return std::get<T>(state); }
    T&& Value() && { return std::get<T>(std::move(state)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    /// The failure; only valid when !Ok().
    const Error& GetError() const { return std::get<Error>(state); }
    const std::string& ErrorMessage() const { return GetError().message; }

private:
    std::variant<T, Error> state;
};

/// Result of an operation that yields nothing but can fail.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : error(std::move(error.message))
        , failed(true) {}

    bool Ok() const { return !failed; }
    explicit operator bool() const { return Ok(); }
    const std::string& ErrorMessage() const { return error; }

private:
    std::string error;
    bool failed = false;
};

} // namespace Engine
