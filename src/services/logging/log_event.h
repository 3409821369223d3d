// Events of the structured logger: a level, a message template with named holes such as
// "Connected to {Url} after {Attempts} tries", the property values that fill them, and an
// optional attached failure text.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine::Logging {

// Lowest first.
enum class LogEventLevel { Verbose, Debug, Information, Warning, Error, Fatal };

const char* LevelName(LogEventLevel level);  // "Verbose", "Debug", "Information", ...

// A property value: null, bool, integer, floating point or text.
class LogValue {
public:
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string>;

    LogValue() = default;
    LogValue(std::nullptr_t) {}
    LogValue(bool b) : v_(b) {}
    template <std::signed_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) LogValue(T i)
        : v_(static_cast<std::int64_t>(i)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) LogValue(T u) : v_(static_cast<std::uint64_t>(u)) {}
    LogValue(double d) : v_(d) {}
    LogValue(float f) : v_(static_cast<double>(f)) {}
    LogValue(std::string s) : v_(std::move(s)) {}
    LogValue(std::string_view s) : v_(std::string(s)) {}
    LogValue(const char* s) : v_(std::string(s ? s : "")) {}

    const Storage& Get() const { return v_; }

    // Rendering in a message. Text is quoted ("value", with \" for a quote) unless `format` is
    // "l" (literal); bool is True/False; null is null; numbers in their shortest exact form.
    // Other format strings are ignored.
    std::string Render(std::string_view format = {}) const;

private:
    Storage v_;
};

struct LogProperty {
    std::string name;
    LogValue value;
};

// Renders a message template:
//  - "{Name}" (optionally "{@Name}", "{$Name}", "{Name,10}", "{Name,-10}", "{Name:l}") is
//    replaced by the property of that name; "{0}", "{1}" by name first, else by position;
//  - "{{" and "}}" are literal braces;
//  - a hole with no matching property, and any malformed hole, is written as it stands.
std::string RenderTemplate(std::string_view messageTemplate,
                           std::span<const LogProperty> properties);

// Doubles every brace so that RenderTemplate gives `text` back unchanged.
std::string EscapeTemplateText(std::string_view text);

struct LogEvent {
    std::chrono::system_clock::time_point timestamp{};
    LogEventLevel level = LogEventLevel::Information;
    std::string messageTemplate;
    std::vector<LogProperty> properties;
    std::string exception;  // text of an attached failure; empty when none

    // The message with its holes filled, as RenderTemplate.
    std::string RenderMessage() const { return RenderTemplate(messageTemplate, properties); }

    // An event whose message is `text` exactly (braces and all), e.g. a line already rendered
    // by another library.
    static LogEvent FromText(LogEventLevel level, std::string_view text,
                             std::string_view exception = {});
};

}  // namespace Engine::Logging
