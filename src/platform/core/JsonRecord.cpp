#include "platform/core/JsonRecord.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

namespace Engine::Json::Detail {

/// A parsed JSON value. Nodes live in one std::deque owned by the parse, so containers refer to
/// their children by pointer and freeing a deeply nested text never recurses.
class Node {
public:
    // The parser reports a whole number without a minus sign as unsigned, so 5 becomes Unsigned
    // and -5 becomes Integer. The number readers therefore have to accept both kinds, whatever the
    // sign of their target type.
    enum class Kind { Null, Bool, Integer, Unsigned, Fraction, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedValue = 0;
    /// A number written with a fraction or an exponent: the value read as a double, and its text, kept
    /// so that a float is read from the text itself (through a double it can round twice).
    double fraction = 0;
    std::string text; // a String's value, or a Fraction's text
    // Filled for an Array, while members is filled for an Object. Both keep the order of the text,
    // and a repeated key keeps every one of its entries.
    std::vector<const Node*> elements;
    std::vector<std::pair<std::string, const Node*>> members;
};

namespace {

constexpr std::size_t kPrettyIndent = 4;
// Indenting costs the depth in spaces per line, so a deep (corrupt) text would grow quadratically;
// real records nest a few levels.
constexpr std::size_t kPrettyMaxDepth = 512;

/// Builds the nodes from nlohmann-json's SAX events; the parser itself keeps its nesting in a
/// vector, so no depth of text overflows the stack. The method names are the ones the parser calls.
class DocumentBuilder {
public:
    explicit DocumentBuilder(std::deque<Node>& nodes)
        : nodes(nodes) {}

    const std::string& Message() const { return message; }
    std::size_t Deepest() const { return deepest; }
    /// The numbers of the text that no double can hold, by their place among the parser's
    /// number_float calls, with their text (see WithoutOverflowingNumbers).
    void ExpectOverflows(std::deque<std::pair<std::size_t, std::string>> numbers) {
        overflows = std::move(numbers);
    }

    bool null() {
        Add(Node::Kind::Null);
        return true;
    }
    bool boolean(bool value) {
        Add(Node::Kind::Bool).boolean = value;
        return true;
    }
    bool number_integer(std::int64_t value) {
        Add(Node::Kind::Integer).integer = value;
        return true;
    }
    bool number_unsigned(std::uint64_t value) {
        Add(Node::Kind::Unsigned).unsignedValue = value;
        return true;
    }
    bool number_float(double value, const std::string& text) {
        Node& node = Add(Node::Kind::Fraction);
        if (!overflows.empty() && overflows.front().first == floats) {
            // A number beyond any double's range, read as the infinity it stands for; the member that
            // holds it fails on its own.
            node.text = std::move(overflows.front().second);
            node.fraction = node.text.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
            overflows.pop_front();
            ++floats;
            return true;
        }
        ++floats;
        node.fraction = value;
        // The parser spells the decimal point as the C locale's; JSON's is always '.'.
        node.text = text;
        for (char& c : node.text) {
            if ((c < '0' || c > '9') && c != '-' && c != '+' && c != 'e' && c != 'E') {
                c = '.';
            }
        }
        return true;
    }
    bool string(std::string& value) {
        Add(Node::Kind::String).text = std::move(value);
        return true;
    }
    bool binary(nlohmann::json::binary_t&) {
        message = "binary values are not JSON";
        return false;
    }
    bool start_object(std::size_t) {
        Open(Add(Node::Kind::Object));
        return true;
    }
    bool key(std::string& name) {
        pendingKey = std::move(name);
        return true;
    }
    bool end_object() {
        open.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        Open(Add(Node::Kind::Array));
        return true;
    }
    bool end_array() {
        open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 5: ..." without the tag.
        const std::string_view what = error.what();
        const std::size_t tagEnd = what.find("] ");
        message = tagEnd == std::string_view::npos ? what : what.substr(tagEnd + 2);
        return false;
    }

private:
    // The stack size after the push is the nesting level. For [[1],2] it reaches 2, and deepest
    // stays 2 after the inner array closes; a lone scalar leaves it at 0.
    void Open(Node& container) {
        open.push_back(&container);
        deepest = std::max(deepest, open.size());
    }

    // Appends a node and links it into the innermost open container; the root finds none open and
    // stays unlinked. The pointers in elements, members and open stay valid because a std::deque
    // does not move its elements when it grows at the end. A std::vector would break them.
    Node& Add(Node::Kind kind) {
        Node& node = nodes.emplace_back();
        node.kind = kind;
        if (!open.empty()) {
            Node& container = *open.back();
            if (container.kind == Node::Kind::Object) {
                container.members.emplace_back(std::move(pendingKey), &node);
                // A moved-from string has an unspecified value, so it is reset to a known one.
                pendingKey.clear();
            } else {
                container.elements.push_back(&node);
            }
        }
        return node;
    }

    std::deque<Node>& nodes;
    std::vector<Node*> open;
    std::string pendingKey;
    std::string message = "unexpected input";
    std::size_t deepest = 0;
    std::deque<std::pair<std::size_t, std::string>> overflows;
    std::size_t floats = 0;
};

/// The parser refuses the whole text for one number beyond a double's range ("1e400"). Returns a copy
/// of `text` with each such number written as 0.0, and the numbers replaced (by their place among
/// the numbers the parser reads as floating point), or nothing when there is none.
std::optional<std::pair<std::string, std::deque<std::pair<std::size_t, std::string>>>>
WithoutOverflowingNumbers(std::string_view text) {
    std::optional<std::pair<std::string, std::deque<std::pair<std::size_t, std::string>>>> result;
    std::size_t floats = 0;
    std::size_t copied = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            continue;
        }
        std::size_t end = i;
        while (end < text.size() &&
               std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos) {
            ++end;
        }
        const std::string_view token = text.substr(i, end - i);
        bool floating = token.find_first_of(".eE") != std::string_view::npos;
        if (!floating) {
            std::int64_t signedValue = 0;
            std::uint64_t unsignedValue = 0;
            const bool fits =
                std::from_chars(token.data(), token.data() + token.size(), signedValue).ec == std::errc{} ||
                std::from_chars(token.data(), token.data() + token.size(), unsignedValue).ec == std::errc{};
            floating = !fits; // a larger integer is read as floating point
        }
        if (floating) {
            const std::string number(token);
            char* parsedEnd = nullptr;
            const double value = std::strtod(number.c_str(), &parsedEnd);
            if (parsedEnd == number.c_str() + number.size() && std::isinf(value)) {
                if (!result) {
                    result.emplace();
                }
                result->first.append(text.substr(copied, i - copied)).append("0.0");
                result->second.emplace_back(floats, number);
                copied = end;
            }
            ++floats;
        }
        i = end - 1;
    }
    if (result) {
        result->first.append(text.substr(copied));
    }
    return result;
}

/// Parses any JSON value into `nodes` (the root is nodes.front()) and returns its deepest nesting.
/// `subject` starts the error message.
Result<std::size_t> Parse(std::string_view text, std::string_view subject, std::deque<Node>& nodes) {
    if (text.empty()) {
        return Error{fmt::format("{} is empty", subject)};
    }
    // The parser takes a NUL byte for the end of the text and would ignore whatever follows it.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return Error{fmt::format("{} does not parse: a NUL byte at offset {}", subject, nul)};
    }
    DocumentBuilder builder(nodes);
    auto withoutOverflows = WithoutOverflowingNumbers(text);
    if (withoutOverflows) {
        builder.ExpectOverflows(std::move(withoutOverflows->second));
        text = withoutOverflows->first;
    }
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder) || nodes.empty()) {
        return Error{fmt::format("{} does not parse: {}", subject, builder.Message())};
    }
    return builder.Deepest();
}

const char* Describe(const Node& node) {
    switch (node.kind) {
    case Node::Kind::Null:
        return "null";
    case Node::Kind::Bool:
        return "a bool";
    case Node::Kind::Integer:
    case Node::Kind::Unsigned:
    case Node::Kind::Fraction:
        return "a number";
    case Node::Kind::String:
        return "a string";
    case Node::Kind::Array:
        return "an array";
    case Node::Kind::Object:
        return "an object";
    }
    return "an unknown value";
}

// Climbs from the innermost step to the root, then writes the steps in reverse. A root without a
// member name is left out. The steps "items", index 2 and "name" give "items[2].name".
std::string PathText(const Path& path) {
    std::vector<const Path*> chain;
    for (const Path* p = &path; p; p = p->parent) {
        if (p->parent || !p->member.empty()) {
            chain.push_back(p);
        }
    }
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path& step = **it;
        if (step.member.empty()) {
            fmt::format_to(std::back_inserter(text), "[{}]", step.index);
        } else {
            if (!text.empty()) {
                text.push_back('.');
            }
            text.append(step.member);
        }
    }
    return text;
}

Error MemberError(const Path& path, std::string_view problem) {
    return Error{fmt::format("JSON member '{}': {}", PathText(path), problem)};
}

Error WrongType(const Path& path, std::string_view expected, const Node& node) {
    return MemberError(path, fmt::format("expected {}, got {}", expected, Describe(node)));
}

// Meant for number nodes: the default case serves Fraction, which returns the digits as written
// instead of formatting the double again.
std::string NumberText(const Node& node) {
    switch (node.kind) {
    case Node::Kind::Integer:
        return fmt::format("{}", node.integer);
    case Node::Kind::Unsigned:
        return fmt::format("{}", node.unsignedValue);
    default:
        return node.text;
    }
}

void AppendPrettyIndent(std::string& out, std::size_t depth) {
    out.push_back('\n');
    out.append(depth * kPrettyIndent, ' ');
}

void AppendScalar(std::string& out, const Node& node) {
    switch (node.kind) {
    case Node::Kind::Null:
        out.append("null");
        break;
    case Node::Kind::Bool:
        AppendBool(out, node.boolean);
        break;
    case Node::Kind::Integer:
    case Node::Kind::Unsigned:
    case Node::Kind::Fraction:
        out.append(NumberText(node));
        break;
    case Node::Kind::String:
        AppendString(out, node.text);
        break;
    case Node::Kind::Array:
    case Node::Kind::Object:
        break;
    }
}

/// Writes the tree with an explicit stack, so a deeply nested text cannot overflow the call stack.
std::string PrettyText(const Node& root) {
    struct Open {
        const Node* node;
        // The index of the child to write next, which is also the number of children already
        // begun.
        std::size_t next;
    };
    std::string out;
    std::vector<Open> stack;
    const auto appendValue = [&out, &stack](const Node& node) {
        const bool isObject = node.kind == Node::Kind::Object;
        if (node.kind != Node::Kind::Array && !isObject) {
            AppendScalar(out, node);
        } else if (node.elements.empty() && node.members.empty()) {
            // An empty container is finished on the spot and never enters the stack, so the
            // closing step below can put its bracket on a new line.
            out.append(isObject ? "{}" : "[]");
        } else {
            out.push_back(isObject ? '{' : '[');
            stack.push_back(Open{&node, 0});
        }
    };
    // A scalar root leaves the stack empty, and the loop is skipped.
    appendValue(root);
    while (!stack.empty()) {
        const Node& node = *stack.back().node;
        const bool isObject = node.kind == Node::Kind::Object;
        const std::size_t next = stack.back().next;
        const std::size_t count = isObject ? node.members.size() : node.elements.size();
        if (next == count) {
            // Popped before indenting, so that the bracket lines up with the line that opened it.
            // In {"a":[1]} the 1 is indented by 8 spaces at depth 2, the ] by 4 and the } by 0.
            stack.pop_back();
            AppendPrettyIndent(out, stack.size());
            out.push_back(isObject ? '}' : ']');
            continue;
        }
        ++stack.back().next; // before appendValue, which may grow the stack
        if (next > 0) {
            out.push_back(',');
        }
        AppendPrettyIndent(out, stack.size());
        if (isObject) {
            AppendString(out, node.members[next].first);
            out.append(": ");
            appendValue(*node.members[next].second);
        } else {
            appendValue(*node.elements[next]);
        }
    }
    return out;
}

} // namespace

void AppendBool(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

void AppendSigned(std::string& out, std::int64_t value) {
    fmt::format_to(std::back_inserter(out), "{}", value);
}

void AppendUnsigned(std::string& out, std::uint64_t value) {
    fmt::format_to(std::back_inserter(out), "{}", value);
}

// JSON has no NaN or infinity, so they become null, which ReadFloat takes as "leave the value
// alone". Other values get the shortest digits that read back as the same float: 0.1f gives 0.1,
// where widening to double first would give 0.10000000149011612.
void AppendFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out.append("null");
    } else if (value == 0.0f && std::signbit(value)) {
        out.append("-0.0"); // "-0" would read back as the integer 0
    } else {
        fmt::format_to(std::back_inserter(out), "{}", value);
    }
}

void AppendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
    } else if (value == 0.0 && std::signbit(value)) {
        out.append("-0.0");
    } else {
        fmt::format_to(std::back_inserter(out), "{}", value);
    }
}

void AppendString(std::string& out, std::string_view value) {
    // nlohmann-json's own escaping, so that whatever is written here its parser reads back; bytes
    // that are not well-formed UTF-8 become U+FFFD instead of making the whole record unreadable.
    out.append(nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Result<void> ReadBool(const Node& node, const Path& path, bool& out) {
    if (node.kind != Node::Kind::Bool) {
        return WrongType(path, "a bool", node);
    }
    out = node.boolean;
    return {};
}

Result<void> ReadSigned(const Node& node, const Path& path, int bits, std::int64_t& out) {
    const std::string typeName = fmt::format("an int{}", bits);
    // For 8 bits this is (1 << 7) - 1 = 127, and min below becomes -128. 64 bits take the library
    // limit, because the shifted value minus one would overflow.
    const std::int64_t max =
        bits >= 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (bits - 1)) - 1;
    const std::int64_t min = -max - 1;
    if (node.kind == Node::Kind::Integer && node.integer >= min && node.integer <= max) {
        out = node.integer;
        return {};
    }
    // The kind is Unsigned, so the comparison is made unsigned: max is never negative and converts
    // exactly, while casting a huge value to signed first could turn it negative.
    if (node.kind == Node::Kind::Unsigned && node.unsignedValue <= static_cast<std::uint64_t>(max)) {
        out = static_cast<std::int64_t>(node.unsignedValue);
        return {};
    }
    if (node.kind == Node::Kind::Integer || node.kind == Node::Kind::Unsigned) {
        return MemberError(path, fmt::format("{} is out of range for int{}", NumberText(node), bits));
    }
    // The spelling decides, not the value: 1.0 and 1e3 are refused as well, since a fraction or an
    // exponent makes the node a Fraction.
    if (node.kind == Node::Kind::Fraction) {
        return MemberError(path,
                           fmt::format("expected {}, got the non-integer number {}", typeName, node.text));
    }
    return WrongType(path, typeName, node);
}

Result<void> ReadUnsigned(const Node& node, const Path& path, int bits, std::uint64_t& out) {
    const std::string typeName = fmt::format("a uint{}", bits);
    // For 8 bits this is (1 << 8) - 1 = 255. Shifting a 64-bit value by 64 is undefined, hence the
    // separate case.
    const std::uint64_t max =
        bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    if (node.kind == Node::Kind::Unsigned && node.unsignedValue <= max) {
        out = node.unsignedValue;
        return {};
    }
    // The sign is tested before the cast, because -1 would convert to the largest uint64 and pass
    // the 64-bit range check.
    if (node.kind == Node::Kind::Integer && node.integer >= 0 &&
        static_cast<std::uint64_t>(node.integer) <= max) {
        out = static_cast<std::uint64_t>(node.integer);
        return {};
    }
    if (node.kind == Node::Kind::Integer || node.kind == Node::Kind::Unsigned) {
        return MemberError(path, fmt::format("{} is out of range for uint{}", NumberText(node), bits));
    }
    if (node.kind == Node::Kind::Fraction) {
        return MemberError(path,
                           fmt::format("expected {}, got the non-integer number {}", typeName, node.text));
    }
    return WrongType(path, typeName, node);
}

Result<void> ReadFloat(const Node& node, const Path& path, float& out) {
    switch (node.kind) {
    case Node::Kind::Null:
        return {}; // a NaN or infinity was written as null: keep the value already there
    case Node::Kind::Integer:
        // Whole numbers are accepted for a float, but beyond 2^24 not each one has an exact float:
        // 16777217 becomes 16777216.
        out = static_cast<float>(node.integer);
        return {};
    case Node::Kind::Unsigned:
        out = static_cast<float>(node.unsignedValue);
        return {};
    case Node::Kind::Fraction: {
        float value = 0.0f;
        const char* end = node.text.data() + node.text.size();
        const std::from_chars_result parsed = std::from_chars(node.text.data(), end, value);
        // std::from_chars reports the same error for too large and too small and leaves value
        // untouched, so the double tells them apart. 1e-60 becomes 0, while 1e39 fits a double but
        // not a float and is an error. The sign survives, so -1e-60 gives -0.
        if (parsed.ec == std::errc::result_out_of_range && std::fabs(node.fraction) < 1.0) {
            value = std::signbit(node.fraction) ? -0.0f : 0.0f; // below the smallest float
        } else if (parsed.ec == std::errc::result_out_of_range) {
            // The second test catches text that was read just in part.
            return MemberError(path, fmt::format("{} is out of range for a float", node.text));
        } else if (parsed.ec != std::errc{} || parsed.ptr != end) {
            return MemberError(path, fmt::format("the number {} does not read as a float", node.text));
        }
        out = value;
        return {};
    }
    default:
        return WrongType(path, "a float", node);
    }
}

Result<void> ReadDouble(const Node& node, const Path& path, double& out) {
    switch (node.kind) {
    case Node::Kind::Null:
        return {}; // a NaN or infinity was written as null: keep the value already there
    case Node::Kind::Integer:
        out = static_cast<double>(node.integer);
        return {};
    case Node::Kind::Unsigned:
        out = static_cast<double>(node.unsignedValue);
        return {};
    case Node::Kind::Fraction:
        // The parser read it with strtod (correctly rounded); a number beyond a double is infinite.
        if (std::isinf(node.fraction)) {
            return MemberError(path, fmt::format("{} is out of range for a double", node.text));
        }
        out = node.fraction;
        return {};
    default:
        return WrongType(path, "a double", node);
    }
}

Result<void> ReadString(const Node& node, const Path& path, std::string& out) {
    if (node.kind != Node::Kind::String) {
        return WrongType(path, "a string", node);
    }
    // Copied, because the node's text is gone once the document has been read.
    out = node.text;
    return {};
}

// Doubles as the type check for ArrayElement, which makes none of its own.
Result<std::size_t> ArraySize(const Node& node, const Path& path) {
    if (node.kind != Node::Kind::Array) {
        return WrongType(path, "an array", node);
    }
    return node.elements.size();
}

const Node& ArrayElement(const Node& array, std::size_t index) {
    // The index is not checked: it must be below the size that ArraySize returned for this same
    // node.
    return *array.elements[index];
}

Result<void> ExpectObject(const Node& node, const Path& path) {
    if (node.kind != Node::Kind::Object) {
        return WrongType(path, "an object", node);
    }
    return {};
}

const Node* FindMember(const Node& object, std::string_view name) {
    // Searched from the back, so the last of several equal keys wins: {"a":1,"a":2} yields 2. A
    // missing member gives nullptr, which differs from a member that is present with the value
    // null.
    for (auto it = object.members.rbegin(); it != object.members.rend(); ++it) {
        if (it->first == name) {
            return it->second;
        }
    }
    return nullptr;
}

Result<void> ReadDocument(std::string_view text,
                          const std::function<Result<void>(const Node& root)>& readRoot) {
    // The callback runs inside this try too, so a std::exception thrown while the caller reads its
    // members also comes back as an error.
    try {
        std::deque<Node> nodes;
        if (Result<std::size_t> parsed = Parse(text, "JSON record", nodes); !parsed) {
            return parsed.GetError();
        }
        const Node& root = nodes.front();
        if (root.kind != Node::Kind::Object) {
            return Error{fmt::format("JSON record is not an object: got {}", Describe(root))};
        }
        return readRoot(root);
    } catch (const std::exception& exception) {
        return Error{fmt::format("JSON record could not be read: {}", exception.what())};
    }
}

} // namespace Engine::Json::Detail

namespace Engine::Json {

Result<std::string> Pretty(std::string_view compactJson) {
    try {
        std::deque<Detail::Node> nodes;
        Result<std::size_t> parsed = Detail::Parse(compactJson, "JSON text", nodes);
        if (!parsed) {
            return parsed.GetError();
        }
        // Checked after parsing, when the depth is known, and before any output is built. 512
        // levels still pass and 513 are refused; at the limit the innermost lines start with 512 *
        // 4 = 2048 spaces.
        if (*parsed > Detail::kPrettyMaxDepth) {
            return Error{fmt::format("JSON text nests {} levels deep; indenting stops at {}", *parsed,
                                     Detail::kPrettyMaxDepth)};
        }
        return Detail::PrettyText(nodes.front());
    } catch (const std::exception& exception) {
        return Error{fmt::format("JSON text could not be indented: {}", exception.what())};
    }
}

} // namespace Engine::Json
