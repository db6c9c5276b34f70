#pragma once

#include <optional>
#include <string>

// The broker's user name and password: from TEMPMON_MQTT_USER and TEMPMON_MQTT_PASSWORD, or from a file
// (--mqtt-credentials) with the lines `user=NAME` and `password=SECRET`. Never from the command line,
// which every user of the machine can read. The password is never part of a message text.
struct MqttCredentials {
    static constexpr const char* kUserVariable = "TEMPMON_MQTT_USER";
    static constexpr const char* kPasswordVariable = "TEMPMON_MQTT_PASSWORD";

    std::string user; // empty: connect without a user name
    std::string password;
    bool hasPassword = false;

    // From the environment; nothing with the reason in `error` when only a password is set.
    static std::optional<MqttCredentials> FromEnvironment(std::string& error);
    // From the file, which must be a regular file that other users cannot read or write.
    static std::optional<MqttCredentials> FromFile(const std::string& path, std::string& error);
};
