// WebSocket URIs of a chain node: ws://host[:port][/path][?query] and wss://...
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Services::Chain {

// Raised by Uri::Parse; the message names what is wrong.
class UriError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct Uri {
    std::string scheme;      // "ws" or "wss", lower case
    std::string host;        // name or address; an IPv6 address without its brackets
    std::uint16_t port = 0;  // 80 / 443 when the text gives none
    std::string target;      // path and query, "/" when empty

    bool IsSecure() const { return scheme == "wss"; }
    std::string ToString() const;

    // Throws UriError for anything that is not an absolute ws/wss URI with a host.
    [[nodiscard]] static Uri Parse(std::string_view text);
};

}  // namespace Services::Chain
