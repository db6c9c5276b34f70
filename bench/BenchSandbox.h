#pragma once
// What every benchmark that starts the program keeps to itself: no COM name reaches a real port until the
// benchmark maps one to its simulator, and settings and history live in a folder of the benchmark's own.

#include <cstdlib>
#include <string>

// Maps COM1..COM9 to missing paths and makes /tmp/<name>-XXXXXX the settings folder (XDG_CONFIG_HOME);
// the folder, or empty when it could not be made.
inline std::string SealBenchmark(const std::string& name) {
    for (int port = 1; port <= 9; ++port)
        ::setenv(("DRAVLINK_COM" + std::to_string(port)).c_str(),
                 ("/nonexistent/" + name + "-COM" + std::to_string(port)).c_str(), 1);
    std::string folder = "/tmp/" + name + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return {};
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
}
