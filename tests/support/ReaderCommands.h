#pragma once
// The reader commands that tests send, or expect the reader to have received, named for what they do.

#include <string>
#include <vector>

namespace cmd {

constexpr const char* kResetReader = "1001";   // the reader restarts and answers with its identity
constexpr const char* kReleaseReader = "1000"; // the end of a session: field off, the reader let go
constexpr const char* kFieldOn = "F00001";
constexpr const char* kFieldOff = "F00000";
constexpr const char* kInventory = "4C16n";
constexpr const char* kReadUid = "4C12000Fn";
constexpr const char* kReadMonreg = "4C12100Bn";
// The configuration a connection sends after the reset.
inline const std::vector<std::string> kConfigureReader = {"1011020002", "1c31010000", "1c31020000",
                                                          "1c31030001"};

// What a reader gets when a session starts: the reset, then the configuration.
inline std::vector<std::string> ResetAndConfiguration() {
    std::vector<std::string> commands = {kResetReader};
    commands.insert(commands.end(), kConfigureReader.begin(), kConfigureReader.end());
    return commands;
}

} // namespace cmd
