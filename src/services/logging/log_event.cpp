/*
 * Turns property values, message templates and plain text into what a log message shows.
 * RenderTemplate walks a template from left to right and hands each opening brace that is not
 * doubled to RenderHole, which finds the property through FindProperty and formats it through
 * LogValue::Render. EscapeTemplateText is the reverse step: FromText uses it so that foreign text
 * survives that walk. Nothing here keeps state between calls.
 */
#include "services/logging/log_event.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace Engine::Logging {

const char* LevelName(LogEventLevel level) {
    switch (level) {
        case LogEventLevel::Verbose:
            return "Verbose";
        case LogEventLevel::Debug:
            return "Debug";
        case LogEventLevel::Information:
            return "Information";
        case LogEventLevel::Warning:
            return "Warning";
        case LogEventLevel::Error:
            return "Error";
        case LogEventLevel::Fatal:
            return "Fatal";
    }
    return "Unknown";
}

namespace {

// Without a precision, to_chars gives the shortest text that reads back as the same number,
// whatever the locale. 64 bytes hold any int64, uint64 or double in this form, so the error code
// is not read.
template <typename T>
std::string NumberText(T value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

struct Renderer {
    std::string_view format;
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t i) const { return NumberText(i); }
    std::string operator()(std::uint64_t u) const { return NumberText(u); }
    std::string operator()(double d) const {
        if (d != d) return "NaN";
        if (d == std::numeric_limits<double>::infinity()) return "Infinity";
        if (d == -std::numeric_limits<double>::infinity()) return "-Infinity";
        return NumberText(d);
    }
    std::string operator()(const std::string& s) const {
        if (format == "l") return s;
        std::string out = "\"";
        for (const char c : s) {
            if (c == '"') out += '\\';
            out += c;
        }
        out += '"';
        return out;
    }
};

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first exact name match wins, even for digits: if the second property is named "0", {0}
// yields that one. Only then does an all-digit name count as a zero-based index. The result points
// into the caller's span.
const LogProperty* FindProperty(std::string_view name, std::span<const LogProperty> props) {
    for (const LogProperty& p : props)
        if (p.name == name) return &p;
    bool numeric = !name.empty();
    for (const char c : name) numeric = numeric && c >= '0' && c <= '9';
    // Five digits at most keep atoi within int range.
    if (numeric && name.size() < 6) {
        const std::size_t index = static_cast<std::size_t>(std::atoi(std::string(name).c_str()));
        if (index < props.size()) return &props[index];
    }
    return nullptr;
}

// Parses the hole starting at `open` ('{'); on success appends its rendering and returns the
// index after '}', else returns npos.
std::size_t RenderHole(std::string_view t, std::size_t open, std::span<const LogProperty> props,
                       std::string& out) {
    const std::size_t close = t.find('}', open + 1);
    if (close == std::string_view::npos) return close;
    std::string_view body = t.substr(open + 1, close - open - 1);
    if (!body.empty() && (body[0] == '@' || body[0] == '$')) body.remove_prefix(1);
    std::string_view format;
    // The colon is split off before the comma, so a comma inside the format is not read as an
    // alignment: "Price,8:a,b" gives format "a,b", then name "Price" and alignment 8.
    if (const auto colon = body.find(':'); colon != std::string_view::npos) {
        format = body.substr(colon + 1);
        body = body.substr(0, colon);
    }
    int alignment = 0;
    if (const auto comma = body.find(','); comma != std::string_view::npos) {
        const std::string_view a = body.substr(comma + 1);
        const auto res = std::from_chars(a.data(), a.data() + a.size(), alignment);
        // The number must fill the whole part after the comma: "8" and "-8" pass; an empty part, "
        // 8" or "8x" makes the hole malformed.
        if (res.ec != std::errc() || res.ptr != a.data() + a.size() || alignment < -1000 ||
            alignment > 1000)
            return std::string_view::npos;
        body = body.substr(0, comma);
    }
    if (body.empty()) return std::string_view::npos;
    for (const char c : body)
        if (!IsNameChar(c)) return std::string_view::npos;
    const LogProperty* p = FindProperty(body, props);
    if (!p) {
        out.append(t.substr(open, close - open + 1));
        return close + 1;
    }
    std::string text = p->value.Render(format);
    // Width counts bytes, including the quotes Render adds: the text Al under {Name,6} gets two
    // spaces in front, under {Name,-6} two behind.
    const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
    if (text.size() < width) {
        if (alignment > 0)
            text.insert(0, width - text.size(), ' ');
        else
            text.append(width - text.size(), ' ');
    }
    out += text;
    return close + 1;
}

}  // namespace

std::string LogValue::Render(std::string_view format) const {
    return std::visit(Renderer{format}, v_);
}

std::string RenderTemplate(std::string_view t, std::span<const LogProperty> properties) {
    std::string out;
    out.reserve(t.size() + 16);
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '{') {
            if (i + 1 < t.size() && t[i + 1] == '{') {
                out += '{';
                i += 2;
                continue;
            }
            const std::size_t next = RenderHole(t, i, properties, out);
            if (next != std::string_view::npos) {
                i = next;
                continue;
            }
            // Only the brace of a malformed hole is copied and the walk resumes right after it, so
            // in "{a b {X}" the first brace stays and {X} is still filled.
            out += c;
            ++i;
        } else if (c == '}') {
            out += '}';
            i += (i + 1 < t.size() && t[i + 1] == '}') ? 2 : 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string EscapeTemplateText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        // "a{b}" becomes "a{{b}}", which RenderTemplate reads as two literal braces, not as a
        // hole.
        if (c == '{' || c == '}') out += c;
    }
    return out;
}

LogEvent LogEvent::FromText(LogEventLevel level, std::string_view text,
                            std::string_view exception) {
    LogEvent e;
    e.timestamp = std::chrono::system_clock::now();
    e.level = level;
    e.messageTemplate = EscapeTemplateText(text);
    e.exception = std::string(exception);
    return e;
}

}  // namespace Engine::Logging
