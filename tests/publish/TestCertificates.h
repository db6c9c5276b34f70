#pragma once

#include <string>

// Certificates for a broker's TLS listener, made with the openssl command in a folder of the caller's
// (elliptic-curve keys: made in milliseconds), valid from now for two days:
//  - ca / otherCa: two certificate authorities of their own;
//  - server / serverKey: signed by ca, for 127.0.0.1 and localhost;
//  - otherHost / otherHostKey: signed by ca, for broker.invalid only.
struct TestCertificates {
    explicit TestCertificates(const std::string& folder); // throws when openssl fails

    std::string ca;
    std::string otherCa;
    std::string server;
    std::string serverKey;
    std::string otherHost;
    std::string otherHostKey;
};
