#pragma once

#include <string>

// A small tmpfs of the test's own, in a private mount namespace of the test process, so that a full disk
// and a read-only folder are real file system states (root bypasses permission bits, not a read-only
// mount). Needs CAP_SYS_ADMIN or unprivileged user namespaces.
class ScratchMount {
public:
    // Why it cannot be made here, or empty when it can.
    static std::string Unavailable();

    ScratchMount(const std::string& folder, size_t bytes); // throws std::runtime_error
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    const std::string& Folder() const { return m_folder; }
    void RemountReadOnly();
    // Writes a file until the file system has no room left; returns its path.
    std::string FillUp();

private:
    std::string m_folder;
};
