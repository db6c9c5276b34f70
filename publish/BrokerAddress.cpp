/*
 * Turns a broker URL into its parts and back into text. Parsing cuts off the scheme, checks the
 * whole remainder for forbidden characters, splits it at the first slash into authority and topic
 * prefix, and then takes host and port from the authority. The first problem found ends the parse
 * with its reason, and parts the URL leaves out keep their defaults.
 */
#include "BrokerAddress.h"

#include <cctype>

namespace {

// Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
// would count as control characters.
bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Topic levels as a prefix: no wildcards, no empty level, nothing a broker would refuse.
std::string PrefixProblem(const std::string& prefix) {
    if (prefix.empty()) {
        return "the topic prefix is empty";
    }
    if (prefix.size() > 200) {
        return "the topic prefix is longer than 200 characters";
    }
    size_t levelStart = 0;
    // The loop runs one step past the last character, so the end closes a level just as a slash
    // does. For "a/b/" levelStart is 4 after the last slash, and i = 4 then finds the empty level.
    for (size_t i = 0; i <= prefix.size(); ++i) {
        if (i == prefix.size() || prefix[i] == '/') {
            if (i == levelStart) {
                return "the topic prefix has an empty level";
            }
            levelStart = i + 1;
            continue;
        }
        const char c = prefix[i];
        if (c == '+' || c == '#') {
            return "the topic prefix may not hold the wildcards + or #";
        }
        if (IsControl(c)) {
            return "the topic prefix holds a control character";
        }
    }
    return {};
}

} // namespace

std::string BrokerAddress::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(tls ? "mqtts://" : "mqtt://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port) + "/" + prefix;
}

std::optional<BrokerAddress> BrokerAddress::Parse(const std::string& url, std::string& error) {
    BrokerAddress address;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        address.tls = true;
        address.port = kTlsPort;
        rest = url.substr(8);
    } else {
        error = "it must begin with mqtt:// or mqtts://";
        return std::nullopt;
    }
    for (const char c : rest) {
        if (IsControl(c) || c == ' ') {
            error = "it holds a blank or a control character";
            return std::nullopt;
        }
    }
    if (rest.find_first_of("?#") != std::string::npos) {
        error = "it may not hold a query (?) or a fragment (#)";
        return std::nullopt;
    }
    const size_t slash = rest.find('/');
    // Without a slash, substr gets npos as its length and takes the whole remainder. Only this
    // part is searched for @, so a prefix may hold one.
    const std::string authority = rest.substr(0, slash);
    if (authority.find('@') != std::string::npos) {
        error = "user name and password do not belong in the URL (use TEMPMON_MQTT_USER and "
                "TEMPMON_MQTT_PASSWORD or --mqtt-credentials)";
        return std::nullopt;
    }
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "the IPv6 address has no closing ]";
            return std::nullopt;
        }
        address.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                error = "unexpected text after the IPv6 address";
                return std::nullopt;
            }
            portText = after.substr(1);
            if (portText.empty()) {
                error = "the port is empty";
                return std::nullopt;
            }
        }
    } else {
        // An IPv6 address without brackets fails here: fe80::1 splits into host fe80 and port text
        // ":1", which the digit check refuses.
        const size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) {
                error = "the port is empty";
                return std::nullopt;
            }
        }
    }
    if (address.host.empty()) {
        error = "the broker's host name is missing";
        return std::nullopt;
    }
    if (!portText.empty()) {
        // At most five digits reach std::stoi, so it can neither throw nor overflow; 99999 still
        // gets through and is caught by the range check.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
            error = "the port must be a number from 1 to 65535";
            return std::nullopt;
        }
        const int port = std::stoi(portText);
        if (port < 1 || port > 65535) {
            error = "the port must be a number from 1 to 65535";
            return std::nullopt;
        }
        address.port = port;
    }
    if (slash != std::string::npos) {
        std::string prefix = rest.substr(slash + 1);
        if (!prefix.empty() || slash + 1 != rest.size()) {
            if (const std::string problem = PrefixProblem(prefix); !problem.empty()) {
                error = problem;
                return std::nullopt;
            }
            address.prefix = prefix;
        }
    }
    return address;
}
