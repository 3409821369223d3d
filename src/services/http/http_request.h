// One HTTP request as the game builds it: URL, method, headers in the order they were added,
// and a raw body. Plain data; HttpClient::Send turns it into a transfer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Http {

enum class Method { Get, Post };

struct Header {
    std::string name;
    std::string value;

    bool operator==(const Header&) const = default;
};

struct HttpRequest {
    std::string url;
    Method method = Method::Post;
    // Sent in this order, after the transport's own (Host, Content-Length, ...).
    std::vector<Header> headers;
    // Raw upload, sent as is (POST); an empty body is sent as Content-Length: 0.
    std::string body;

    // Sets a header by name: replaces the value of an earlier header of that name
    // (case-insensitive) in its place, else appends it.
    void SetHeader(std::string_view name, std::string_view value);
};

// A base URL for backend calls must be https; plain http is accepted only on loopback
// (127.0.0.1, localhost, [::1]). It must have a host and no user info, query or fragment.
[[nodiscard]] bool IsAcceptableBaseUrl(std::string_view url);

}  // namespace Http
