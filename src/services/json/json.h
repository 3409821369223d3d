// Field-ordered JSON records and a dictionary reader.
//
// A record lists its public fields once, in declaration order, with KV_JSON_RECORD (at
// namespace scope, after the type) or KV_JSON_FIELDS (inside the class body; needed for class
// templates). ToJson writes one compact object (no whitespace) with the fields in that order.
// FromJson ignores unknown keys, leaves missing keys (and keys holding JSON null) at the
// field's default, and raises JsonError for a value of the wrong JSON type. Input is refused
// before parsing when it is larger than kMaxTextBytes or nested deeper than kMaxDepth, so no
// input can exhaust the stack.
//
// Field types: std::string, bool, integers, float/double, nested records, std::vector<T> and
// std::optional<T> (written as null when empty) of these.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Json {

// Data error: malformed JSON, a non-object where an object is needed, a value of the wrong
// type or out of range, input over the limits, or a value that cannot be written.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects that is accepted (the top-level object counts as 1).
inline constexpr std::size_t kMaxDepth = 64;
// Largest JSON text that is accepted for reading, in bytes.
inline constexpr std::size_t kMaxTextBytes = 4u * 1024u * 1024u;

namespace detail {

// Writing keeps insertion order; reading uses the sorted map, whose insertion stays
// logarithmic for objects with many keys.
using Node = nlohmann::ordered_json;
using ReadNode = nlohmann::json;

// Throws JsonError when `text` is over the size limit or nests deeper than kMaxDepth.
// Linear scan that only tracks strings and brackets; it runs before the real parser.
void CheckLimits(std::string_view text);
// Parses after CheckLimits; throws JsonError on malformed text.
ReadNode Parse(std::string_view text);
// Compact dump; throws JsonError on text fields that are not valid UTF-8.
std::string Dump(const Node& node);
[[noreturn]] void ThrowWrongType(std::string_view field, std::string_view expected,
                                 const ReadNode& got);

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Visitor that accepts any (name, value) pair; used only to detect the field hooks.
struct AnyField {
    template <class V>
    void operator()(const char*, V&) const {}
};

template <class T>
concept IntrusiveRecord = requires(T& t) {
    T::KvJsonEachField(t, AnyField{});
};
template <class T>
concept AdlRecord = requires(T& t) {
    KvJsonEachField(t, AnyField{});
};

}  // namespace detail

// True for a type that declared its fields with KV_JSON_RECORD or KV_JSON_FIELDS.
template <class T>
concept Record = detail::IntrusiveRecord<T> || detail::AdlRecord<T>;

namespace detail {

template <class T, class F>
void EachField(T& record, F&& f) {
    if constexpr (IntrusiveRecord<std::remove_const_t<T>>) {
        std::remove_const_t<T>::KvJsonEachField(record, f);
    } else {
        KvJsonEachField(record, f);
    }
}

template <class T>
Node Write(const T& value, std::string_view field);

template <class T>
Node WriteRecord(const T& record) {
    Node object = Node::object();
    EachField(record,
              [&](const char* name, const auto& member) { object[name] = Write(member, name); });
    return object;
}

template <class T>
Node Write(const T& value, std::string_view field) {
    if constexpr (std::same_as<T, std::string>) {
        return Node(value);
    } else if constexpr (std::same_as<T, bool>) {
        return Node(value);
    } else if constexpr (std::is_integral_v<T>) {
        return Node(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            throw JsonError("field '" + std::string(field) + "': not a finite number");
        }
        return Node(value);
    } else if constexpr (IsOptional<T>::value) {
        return value ? Write(*value, field) : Node(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Node array = Node::array();
        for (const auto& element : value) array.push_back(Write(element, field));
        return array;
    } else {
        static_assert(Record<T>, "field type is not supported by the JSON records");
        return WriteRecord(value);
    }
}

template <class T>
void Read(const ReadNode& node, T& out, std::string_view field);

template <class T>
void ReadRecord(const ReadNode& node, T& record, std::string_view field) {
    if (!node.is_object()) ThrowWrongType(field, "object", node);
    EachField(record, [&](const char* name, auto& member) {
        auto it = node.find(name);
        if (it != node.end()) Read(*it, member, name);
    });
}

template <class T>
void Read(const ReadNode& node, T& out, std::string_view field) {
    // JSON null means "no value": the field keeps its default.
    if (node.is_null()) {
        if constexpr (IsOptional<T>::value) out.reset();
        return;
    }
    if constexpr (std::same_as<T, std::string>) {
        if (!node.is_string()) ThrowWrongType(field, "string", node);
        out = node.get_ref<const std::string&>();
    } else if constexpr (std::same_as<T, bool>) {
        if (!node.is_boolean()) ThrowWrongType(field, "boolean", node);
        out = node.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (node.is_number_unsigned()) {
            const auto v = node.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                ThrowWrongType(field, "integer in range", node);
            }
            out = static_cast<T>(v);
        } else if (node.is_number_integer()) {
            const auto v = node.get<std::int64_t>();
            if (!std::in_range<T>(v)) ThrowWrongType(field, "integer in range", node);
            out = static_cast<T>(v);
        } else if (node.is_number_float()) {
            // Accept 3.0 for an int; refuse fractions and anything out of range.
            const double v = node.get<double>();
            if (v != std::trunc(v) || !(v >= static_cast<double>(std::numeric_limits<T>::min())) ||
                !(v <= static_cast<double>(std::numeric_limits<T>::max()))) {
                ThrowWrongType(field, "integer in range", node);
            }
            out = static_cast<T>(v);
        } else {
            ThrowWrongType(field, "integer", node);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!node.is_number()) ThrowWrongType(field, "number", node);
        // A number beyond the field's range would become infinity, which no write accepts.
        const double v = node.get<double>();
        if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<T>::max()))) {
            ThrowWrongType(field, "number in range", node);
        }
        out = static_cast<T>(v);
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type inner{};
        Read(node, inner, field);
        out = std::move(inner);
    } else if constexpr (IsVector<T>::value) {
        if (!node.is_array()) ThrowWrongType(field, "array", node);
        T result;
        result.reserve(node.size());
        for (const auto& element : node) {
            typename T::value_type item{};
            Read(element, item, field);
            result.push_back(std::move(item));
        }
        out = std::move(result);
    } else {
        static_assert(Record<T>, "field type is not supported by the JSON records");
        ReadRecord(node, out, field);
    }
}

}  // namespace detail

// Compact JSON of one record: {"field1":...,"field2":...} in declaration order.
// Throws JsonError for a text field that is not valid UTF-8 or a non-finite number.
template <Record T>
[[nodiscard]] std::string ToJson(const T& record) {
    return detail::Dump(detail::WriteRecord(record));
}

// A missing record (nullptr / nullopt) serialises as the empty text.
template <Record T>
[[nodiscard]] std::string ToJson(const std::optional<T>& record) {
    return record ? ToJson(*record) : std::string();
}

// Reads a record from JSON text. Empty text gives nullopt; text that is not a JSON object,
// malformed, over the limits or with a wrongly typed field raises JsonError.
template <Record T>
[[nodiscard]] std::optional<T> FromJson(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const detail::ReadNode node = detail::Parse(text);
    if (!node.is_object()) throw JsonError("JSON text is not an object");
    T record{};
    detail::ReadRecord(node, record, "(top level)");
    return record;
}

// One value of a dictionary read by ReadDictionary.
class DictionaryValue {
public:
    DictionaryValue() = default;
    DictionaryValue(bool isNull, bool isString, std::string text)
        : null_(isNull), string_(isString), text_(std::move(text)) {}

    bool IsNull() const { return null_; }
    bool IsString() const { return string_; }
    // The value as text: a JSON string's contents, or the compact JSON of any other value
    // (numbers, booleans, arrays, objects). Throws JsonError for JSON null.
    const std::string& ToText() const;
    // Compact JSON of the value as it stood ("null" for null, quoted for strings).
    std::string ToJson() const;

private:
    bool null_ = true;
    bool string_ = false;
    std::string text_;
};

using Dictionary = std::map<std::string, DictionaryValue, std::less<>>;

// Reads a JSON object into a map of its keys. Empty text and the JSON text `null` give
// nullopt; any other non-object, malformed text or text over the limits raises JsonError.
// With duplicate keys the last one wins.
[[nodiscard]] std::optional<Dictionary> ReadDictionary(std::string_view text);

}  // namespace Json

// ---- field lists (up to 27 fields per record) ------------------------------------------

#define KV_JSON_PARENS ()
#define KV_JSON_EXPAND(...) KV_JSON_EXPAND3(KV_JSON_EXPAND3(KV_JSON_EXPAND3(__VA_ARGS__)))
#define KV_JSON_EXPAND3(...) KV_JSON_EXPAND2(KV_JSON_EXPAND2(KV_JSON_EXPAND2(__VA_ARGS__)))
#define KV_JSON_EXPAND2(...) KV_JSON_EXPAND1(KV_JSON_EXPAND1(KV_JSON_EXPAND1(__VA_ARGS__)))
#define KV_JSON_EXPAND1(...) __VA_ARGS__
#define KV_JSON_FOR_EACH(macro, ...) \
    __VA_OPT__(KV_JSON_EXPAND(KV_JSON_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define KV_JSON_FOR_EACH_HELPER(macro, a1, ...) \
    macro(a1) __VA_OPT__(KV_JSON_FOR_EACH_AGAIN KV_JSON_PARENS(macro, __VA_ARGS__))
#define KV_JSON_FOR_EACH_AGAIN() KV_JSON_FOR_EACH_HELPER
#define KV_JSON_VISIT_FIELD(name) visit(#name, self.name);

// Inside a class body: declares the JSON fields of this class, in order.
#define KV_JSON_FIELDS(...)                                      \
    template <class KvSelf, class KvVisit>                       \
    static void KvJsonEachField(KvSelf& self, KvVisit&& visit) { \
        KV_JSON_FOR_EACH(KV_JSON_VISIT_FIELD, __VA_ARGS__)       \
    }

// At namespace scope, in the namespace of Type: declares the JSON fields of Type, in order.
#define KV_JSON_RECORD(Type, ...)                            \
    template <class KvSelf, class KvVisit>                   \
    requires std::same_as<std::remove_const_t<KvSelf>, Type> \
    void KvJsonEachField(KvSelf& self, KvVisit&& visit) {    \
        KV_JSON_FOR_EACH(KV_JSON_VISIT_FIELD, __VA_ARGS__)   \
    }
