#include "services/json/json.h"

namespace Json {
namespace detail {

void CheckLimits(std::string_view text) {
    if (text.size() > kMaxTextBytes) {
        throw JsonError("JSON text of " + std::to_string(text.size()) +
                        " bytes is over the limit of " + std::to_string(kMaxTextBytes));
    }
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > kMaxDepth) {
                    throw JsonError("JSON text nests deeper than " + std::to_string(kMaxDepth) +
                                    " levels");
                }
                break;
            case ']':
            case '}':
                // Unbalanced closers are left for the parser to report.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
}

ReadNode Parse(std::string_view text) {
    CheckLimits(text);
    try {
        return ReadNode::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("malformed JSON: ") + e.what());
    }
}

std::string Dump(const Node& node) {
    try {
        return node.dump();
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("cannot write JSON: ") + e.what());
    }
}

void ThrowWrongType(std::string_view field, std::string_view expected, const ReadNode& got) {
    throw JsonError("field '" + std::string(field) + "': expected " + std::string(expected) +
                    ", got " + got.type_name());
}

}  // namespace detail

const std::string& DictionaryValue::ToText() const {
    if (null_) throw JsonError("value is null");
    return text_;
}

std::string DictionaryValue::ToJson() const {
    if (null_) return "null";
    if (!string_) return text_;
    return detail::Dump(detail::Node(text_));
}

std::optional<Dictionary> ReadDictionary(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const detail::ReadNode node = detail::Parse(text);
    if (node.is_null()) return std::nullopt;
    if (!node.is_object()) {
        throw JsonError(std::string("JSON text is not an object but ") + node.type_name());
    }
    Dictionary result;
    for (const auto& [key, value] : node.items()) {
        if (value.is_null()) {
            result.insert_or_assign(key, DictionaryValue(true, false, {}));
        } else if (value.is_string()) {
            result.insert_or_assign(key, DictionaryValue(false, true, value.get<std::string>()));
        } else {
            // Parsed text is valid UTF-8 already, so dumping it back cannot fail.
            result.insert_or_assign(key, DictionaryValue(false, false, value.dump()));
        }
    }
    return result;
}

}  // namespace Json
