#include "services/http/http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

namespace Http {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::optional<std::string> Part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
    CurlString owned(raw);
    return std::string(owned.get());
}

}  // namespace

void HttpRequest::SetHeader(std::string_view name, std::string_view value) {
    for (auto& header : headers) {
        if (EqualsNoCase(header.name, name)) {
            header.value = std::string(value);
            return;
        }
    }
    headers.push_back(Header{std::string(name), std::string(value)});
}

bool IsAcceptableBaseUrl(std::string_view text) {
    if (text.empty() || text.size() > 2048) return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return false;
    const std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return false;
    const auto scheme = Part(url.get(), CURLUPART_SCHEME);
    const auto host = Part(url.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return false;
    if (Part(url.get(), CURLUPART_USER) || Part(url.get(), CURLUPART_PASSWORD) ||
        Part(url.get(), CURLUPART_QUERY) || Part(url.get(), CURLUPART_FRAGMENT)) {
        return false;
    }
    if (EqualsNoCase(*scheme, "https")) return true;
    if (!EqualsNoCase(*scheme, "http")) return false;
    return *host == "127.0.0.1" || EqualsNoCase(*host, "localhost") || *host == "[::1]";
}

}  // namespace Http
