#pragma once

#include "platform/core/Result.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Save records are plain structs stored as one compact JSON object. A record declares its members,
// in the order they are written, right after the struct and in the same namespace:
//
//     struct KitRecord {
//         double totalPlayTime = 0;
//         std::int32_t levelIndex = 0;
//     };
//     ENGINE_JSON_RECORD(KitRecord, totalPlayTime, levelIndex)
//
// or, for a class with private members, with ENGINE_JSON_RECORD_INTRUSIVE(...) inside the class body.
// Each member is written under its own name. Supported member types: bool, every integer type but the
// character types, float, double, std::string, std::vector of any supported type, and other records.
//
// Numbers:
// - integers are written as integers; reading one needs a JSON integer inside the member's range
//   (2.5, 1e3, a string or true for an int32 are errors, and so is 3000000000);
// - float and double are written with the shortest text that reads back to the same value (250 for
//   250.0f, 0.1 for 0.1f, 213.33333 for 213.33333f), and read back bit for bit; -0 is written "-0.0"
//   so that its sign survives;
// - NaN and the infinities have no JSON form: they are written as null, and a null read into a
//   float or double leaves the value that is already there (the record's default, or 0 for a new list
//   element). A null anywhere else is a wrong type.
//
// Strings are written as UTF-8 with quotes, backslashes and control characters escaped. Bytes that are
// not well-formed UTF-8 are written as U+FFFD, so that what Write produces always parses again.

/// Declares the members of a record, in the order they are written. Place it at namespace scope after
/// the struct, in the struct's namespace (the reader and writer find it by argument-dependent lookup).
#define ENGINE_JSON_RECORD(Type, ...)                                                                        \
    template <class EngineJsonVisitor>                                                                       \
    void EngineJsonVisitMembers(Type& record, EngineJsonVisitor&& visitor) {                                 \
        ENGINE_JSON_DETAIL_VISIT_ALL(__VA_ARGS__)                                                            \
    }                                                                                                        \
    template <class EngineJsonVisitor>                                                                       \
    void EngineJsonVisitMembers(const Type& record, EngineJsonVisitor&& visitor) {                           \
        ENGINE_JSON_DETAIL_VISIT_ALL(__VA_ARGS__)                                                            \
    }

/// The same as ENGINE_JSON_RECORD, placed inside the class body; it may name private members.
#define ENGINE_JSON_RECORD_INTRUSIVE(Type, ...)                                                              \
    template <class EngineJsonVisitor>                                                                       \
    friend void EngineJsonVisitMembers(Type& record, EngineJsonVisitor&& visitor) {                          \
        ENGINE_JSON_DETAIL_VISIT_ALL(__VA_ARGS__)                                                            \
    }                                                                                                        \
    template <class EngineJsonVisitor>                                                                       \
    friend void EngineJsonVisitMembers(const Type& record, EngineJsonVisitor&& visitor) {                    \
        ENGINE_JSON_DETAIL_VISIT_ALL(__VA_ARGS__)                                                            \
    }

// Calls visitor("member", record.member) for each member. The FOR_EACH below rescans its arguments
// over 256 times, one member per scan: records of up to 340 members (more is a compile error).
#define ENGINE_JSON_DETAIL_VISIT_ALL(...)                                                                    \
    static_cast<void>(record);                                                                               \
    static_cast<void>(visitor);                                                                              \
    ENGINE_JSON_DETAIL_FOR_EACH(ENGINE_JSON_DETAIL_VISIT_ONE, __VA_ARGS__)
#define ENGINE_JSON_DETAIL_VISIT_ONE(member) visitor(#member, record.member);

#define ENGINE_JSON_DETAIL_PARENS ()
#define ENGINE_JSON_DETAIL_EXPAND(...)                                                                       \
    ENGINE_JSON_DETAIL_EXPAND4(                                                                              \
        ENGINE_JSON_DETAIL_EXPAND4(ENGINE_JSON_DETAIL_EXPAND4(ENGINE_JSON_DETAIL_EXPAND4(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND4(...)                                                                      \
    ENGINE_JSON_DETAIL_EXPAND3(                                                                              \
        ENGINE_JSON_DETAIL_EXPAND3(ENGINE_JSON_DETAIL_EXPAND3(ENGINE_JSON_DETAIL_EXPAND3(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND3(...)                                                                      \
    ENGINE_JSON_DETAIL_EXPAND2(                                                                              \
        ENGINE_JSON_DETAIL_EXPAND2(ENGINE_JSON_DETAIL_EXPAND2(ENGINE_JSON_DETAIL_EXPAND2(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND2(...)                                                                      \
    ENGINE_JSON_DETAIL_EXPAND1(                                                                              \
        ENGINE_JSON_DETAIL_EXPAND1(ENGINE_JSON_DETAIL_EXPAND1(ENGINE_JSON_DETAIL_EXPAND1(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND1(...) __VA_ARGS__
#define ENGINE_JSON_DETAIL_FOR_EACH(macro, ...)                                                              \
    __VA_OPT__(ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ENGINE_JSON_DETAIL_FOR_EACH_STEP(macro, first, ...)                                                  \
    macro(first) __VA_OPT__(ENGINE_JSON_DETAIL_FOR_EACH_AGAIN ENGINE_JSON_DETAIL_PARENS(macro, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_FOR_EACH_AGAIN() ENGINE_JSON_DETAIL_FOR_EACH_STEP

namespace Engine::Json {

namespace Detail {

struct ProbeVisitor {
    template <class Member> void operator()(std::string_view, const Member&) const {}
};

} // namespace Detail

/// A type whose members were declared with ENGINE_JSON_RECORD or ENGINE_JSON_RECORD_INTRUSIVE.
template <class T>
concept Record = requires(const T& record, Detail::ProbeVisitor visitor) {
    EngineJsonVisitMembers(record, visitor);
};

namespace Detail {

/// A parsed JSON value; defined in JsonRecord.cpp, seen here only by reference.
class Node;

/// Where a value sits inside the record, for error messages ("settings.msaa", "groups[2]"). Lives on
/// the reader's stack and is built from member names and indexes, so building one never allocates.
/// The record itself is the Path without parent and member; it adds nothing to the text.
struct Path {
    const Path* parent = nullptr;
    std::string_view member; // empty for an element of a list
    std::size_t index = 0;
};

void AppendBool(std::string& out, bool value);
void AppendSigned(std::string& out, std::int64_t value);
void AppendUnsigned(std::string& out, std::uint64_t value);
void AppendFloat(std::string& out, float value);
void AppendDouble(std::string& out, double value);
void AppendString(std::string& out, std::string_view value);

// Each reader leaves `out` untouched when it returns an Error.
Result<void> ReadBool(const Node& node, const Path& path, bool& out);
Result<void> ReadSigned(const Node& node, const Path& path, int bits, std::int64_t& out);
Result<void> ReadUnsigned(const Node& node, const Path& path, int bits, std::uint64_t& out);
Result<void> ReadFloat(const Node& node, const Path& path, float& out);
Result<void> ReadDouble(const Node& node, const Path& path, double& out);
Result<void> ReadString(const Node& node, const Path& path, std::string& out);
/// The number of elements, or an Error naming the path when the node is not an array.
Result<std::size_t> ArraySize(const Node& node, const Path& path);
const Node& ArrayElement(const Node& array, std::size_t index);
Result<void> ExpectObject(const Node& node, const Path& path);
/// The member of that name (the last one when the text repeats it), or null when it is absent.
const Node* FindMember(const Node& object, std::string_view name);

/// Parses `text`, checks that it is an object and hands the root to `readRoot`. Never throws.
Result<void> ReadDocument(std::string_view text,
                          const std::function<Result<void>(const Node& root)>& readRoot);

template <class T> struct IsVector : std::false_type {};
template <class T, class Allocator> struct IsVector<std::vector<T, Allocator>> : std::true_type {};

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                  !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                  !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

template <class T> inline constexpr bool kUnsupportedMember = false;

template <class T> void WriteValue(std::string& out, const T& value);
template <class T> Result<void> ReadValue(const Node& node, const Path& path, T& out);

struct MemberWriter {
    std::string& out;
    bool first = true;

    template <class Member> void operator()(std::string_view name, const Member& value) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
        AppendString(out, name);
        out.push_back(':');
        WriteValue(out, value);
    }
};

struct MemberReader {
    const Node& object;
    const Path* parent;
    Result<void> status;

    template <class Member> void operator()(std::string_view name, Member& value) {
        if (!status) {
            return;
        }
        if (const Node* node = FindMember(object, name)) {
            status = ReadValue(*node, Path{.parent = parent, .member = name}, value);
        }
    }
};

/// Reads the top-level members one by one: a member that cannot be read keeps its value and its
/// error is collected, so that the others still count.
struct EachMemberReader {
    const Node& object;
    std::vector<std::string>& rejected;

    template <class Member> void operator()(std::string_view name, Member& value) {
        if (const Node* node = FindMember(object, name)) {
            Member read = value;
            if (Result<void> result = ReadValue(*node, Path{.parent = nullptr, .member = name}, read);
                result) {
                value = std::move(read);
            } else {
                rejected.push_back(result.ErrorMessage());
            }
        }
    }
};

template <class T> void WriteValue(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        AppendBool(out, value);
    } else if constexpr (Integer<T> && std::is_signed_v<T>) {
        AppendSigned(out, static_cast<std::int64_t>(value));
    } else if constexpr (Integer<T>) {
        AppendUnsigned(out, static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        AppendFloat(out, value);
    } else if constexpr (std::is_same_v<T, double>) {
        AppendDouble(out, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        AppendString(out, value);
    } else if constexpr (IsVector<T>::value) {
        out.push_back('[');
        bool first = true;
        for (const typename T::value_type& element : value) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            WriteValue(out, element);
        }
        out.push_back(']');
    } else if constexpr (Record<T>) {
        out.push_back('{');
        EngineJsonVisitMembers(value, MemberWriter{out});
        out.push_back('}');
    } else {
        static_assert(kUnsupportedMember<T>, "a JSON record member must be bool, an integer, float, double, "
                                             "std::string, a std::vector of these, or a declared record");
    }
}

template <class T> Result<void> ReadValue(const Node& node, const Path& path, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        return ReadBool(node, path, out);
    } else if constexpr (Integer<T> && std::is_signed_v<T>) {
        std::int64_t value = 0;
        Result<void> result = ReadSigned(node, path, static_cast<int>(sizeof(T) * CHAR_BIT), value);
        if (result) {
            out = static_cast<T>(value);
        }
        return result;
    } else if constexpr (Integer<T>) {
        std::uint64_t value = 0;
        Result<void> result = ReadUnsigned(node, path, static_cast<int>(sizeof(T) * CHAR_BIT), value);
        if (result) {
            out = static_cast<T>(value);
        }
        return result;
    } else if constexpr (std::is_same_v<T, float>) {
        return ReadFloat(node, path, out);
    } else if constexpr (std::is_same_v<T, double>) {
        return ReadDouble(node, path, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return ReadString(node, path, out);
    } else if constexpr (IsVector<T>::value) {
        // A list is replaced as a whole; its new elements start from their defaults.
        Result<std::size_t> size = ArraySize(node, path);
        if (!size) {
            return size.GetError();
        }
        T elements;
        elements.reserve(*size);
        for (std::size_t i = 0; i < *size; ++i) {
            typename T::value_type element{};
            Result<void> result =
                ReadValue(ArrayElement(node, i), Path{.parent = &path, .member = {}, .index = i}, element);
            if (!result) {
                return result;
            }
            elements.push_back(std::move(element));
        }
        out = std::move(elements);
        return {};
    } else if constexpr (Record<T>) {
        // A nested record is merged like the top-level one: absent members keep their values. The
        // caller reads into a copy, so a failure part-way leaves the caller's record as it was.
        Result<void> result = ExpectObject(node, path);
        if (!result) {
            return result;
        }
        MemberReader reader{.object = node, .parent = &path, .status = {}};
        EngineJsonVisitMembers(out, reader);
        return reader.status;
    } else {
        static_assert(kUnsupportedMember<T>, "a JSON record member must be bool, an integer, float, double, "
                                             "std::string, a std::vector of these, or a declared record");
    }
}

} // namespace Detail

/// The record as one compact JSON object: its members in declared order, under their own names.
template <Record T> std::string Write(const T& record) {
    std::string out;
    out.reserve(256);
    Detail::WriteValue(out, record);
    return out;
}

/// Reads a JSON object into `record`. Members present in the text overwrite the record's; members
/// absent keep their current values; unknown members are ignored. A text that is empty, does not
/// parse, is not an object, or has a member of the wrong type or out of range returns an Error naming
/// the problem and the member, and leaves `record` exactly as it was (the text is read into a copy
/// that replaces the record only when every member was read). Never throws, short of running out
/// of memory while copying the record.
template <Record T> Result<void> Read(std::string_view text, T& record) {
    T copy = record;
    Result<void> result = Detail::ReadDocument(
        text, [&copy](const Detail::Node& root) { return Detail::ReadValue(root, Detail::Path{}, copy); });
    if (result) {
        record = std::move(copy);
    }
    return result;
}

/// Reads a JSON object into `record` member by member: as Read, except that a member of the wrong
/// type or out of range keeps its current value and its error (naming the member) is appended to
/// `rejected`, while the other members are read. An Error, with `record` left as it was, only when
/// the text is empty, does not parse or is not an object. For stored records, where one damaged
/// member must not cost the rest.
template <Record T>
Result<void> ReadEachMember(std::string_view text, T& record, std::vector<std::string>& rejected) {
    T copy = record;
    std::vector<std::string> problems;
    Result<void> result = Detail::ReadDocument(text, [&](const Detail::Node& root) -> Result<void> {
        EngineJsonVisitMembers(copy, Detail::EachMemberReader{root, problems});
        return {};
    });
    if (result) {
        record = std::move(copy);
        rejected.insert(rejected.end(), problems.begin(), problems.end());
    }
    return result;
}

/// The same JSON indented by four spaces, one member or element per line, in the text's own order and
/// with its numbers spelled as they were; for inspecting stored records. An Error when the text is
/// empty, does not parse, or nests deeper than 512 levels.
Result<std::string> Pretty(std::string_view compactJson);

} // namespace Engine::Json
