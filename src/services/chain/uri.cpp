/*
 * Parses WebSocket URIs into scheme, host, port and target, and writes them back as text. Parsing
 * cuts the text at the scheme separator, then at the first path, query or fragment mark, and
 * checks each piece, throwing on the first problem. Writing restores what parsing removed, such as
 * IPv6 brackets, and omits a default port.
 */
#include "services/chain/uri.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Services::Chain {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool ValidHostChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
}

}  // namespace

std::string Uri::ToString() const {
    const bool v6 = host.find(':') != std::string::npos;
    std::string out;
    out.append(scheme).append("://");
    if (v6) out.push_back('[');
    out.append(host);
    if (v6) out.push_back(']');
    // The default depends on the scheme: port 443 is left out for wss but written for ws.
    const bool defaultPort = (scheme == "ws" && port == 80) || (scheme == "wss" && port == 443);
    if (!defaultPort) out.append(":").append(std::to_string(port));
    out.append(target);
    return out;
}

Uri Uri::Parse(std::string_view text) {
    const std::size_t sep = text.find("://");
    if (sep == std::string_view::npos) throw UriError("URI has no scheme");
    Uri uri;
    uri.scheme = Lower(text.substr(0, sep));
    if (uri.scheme != "ws" && uri.scheme != "wss") {
        throw UriError("URI scheme must be ws or wss");
    }
    std::string_view rest = text.substr(sep + 3);
    // The authority ends at the first of these marks, so "node:9944?a=1#b" splits into "node:9944"
    // and "?a=1#b". Without a mark the position is npos and the authority takes everything.
    const std::size_t pathStart = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view tail =
        pathStart == std::string_view::npos ? std::string_view{} : rest.substr(pathStart);
    // The fragment is dropped and never reaches the target.
    if (const std::size_t hash = tail.find('#'); hash != std::string_view::npos)
        tail = tail.substr(0, hash);
    // Only the authority is searched, so '@' stays legal in a path or query.
    if (authority.find('@') != std::string_view::npos)
        throw UriError("URI user info is not supported");
    if (authority.empty()) throw UriError("URI has no host");

    std::string_view portText;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) throw UriError("URI has an unclosed IPv6 address");
        uri.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') throw UriError("URI has text after the IPv6 address");
            portText = after.substr(1);
            if (portText.empty()) throw UriError("URI has an empty port");
        }
        if (uri.host.empty() ||
            uri.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
            throw UriError("URI has an invalid IPv6 address");
        }
    } else {
        // The last colon splits off the port. With several colons the rest stay in the host and
        // fail the character check, so an IPv6 address is accepted only in brackets. With no
        // colon, substr(0, npos) takes the whole authority.
        const std::size_t colon = authority.rfind(':');
        uri.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) throw UriError("URI has an empty port");
        }
        if (uri.host.empty()) throw UriError("URI has no host");
        if (!std::all_of(uri.host.begin(), uri.host.end(), ValidHostChar)) {
            throw UriError("URI host holds an invalid character");
        }
    }
    if (!portText.empty()) {
        unsigned value = 0;
        const auto [ptr, ec] =
            std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // from_chars stops at the first non-digit, so the end pointer must be compared to reject
        // "80x". It reports numbers too large for unsigned through ec; 0 and values above 65535
        // are refused before the narrowing cast.
        if (ec != std::errc() || ptr != portText.data() + portText.size() || value == 0 ||
            value > 65535) {
            throw UriError("URI port is invalid");
        }
        uri.port = static_cast<std::uint16_t>(value);
    } else {
        uri.port = uri.IsSecure() ? 443 : 80;
    }
    // Spaces, control characters, DEL and non-ASCII bytes are refused, so the target cannot
    // contain a line break; such characters must arrive percent-encoded.
    for (char c : tail) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            throw UriError("URI path holds an invalid character");
        }
    }
    // The target must start with a slash: "?a=1" becomes "/?a=1", and an empty tail, also one that
    // held only a fragment, becomes "/".
    if (tail.empty() || tail.front() == '?') uri.target.push_back('/');
    uri.target.append(tail);
    return uri;
}

}  // namespace Services::Chain
