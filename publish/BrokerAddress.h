#pragma once

#include <optional>
#include <string>

// Where measurements are published: mqtt://HOST[:PORT][/PREFIX] or mqtts://HOST[:PORT][/PREFIX] (TLS).
// An IPv6 host is written in brackets. User name and password never come from here: a URL is seen in
// `ps`, shell histories and logs.
struct BrokerAddress {
    static constexpr int kPlainPort = 1883;
    static constexpr int kTlsPort = 8883;
    static constexpr const char* kDefaultPrefix = "tempmon";

    bool tls = false;
    std::string host;
    int port = kPlainPort;
    std::string prefix = kDefaultPrefix; // topic levels without a leading or trailing '/'

    // The URL in its full form, with port and prefix; also the key of the history's publish marks.
    std::string Text() const;

    // The address, or nothing with the reason in `error`.
    static std::optional<BrokerAddress> Parse(const std::string& url, std::string& error);
};
