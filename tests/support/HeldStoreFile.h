#pragma once

#include <sqlite3.h>

#include <string>

// Another program's connection holding an SQLite file's write lock until released, as a second writer
// of the measurement history would.
class HeldStoreFile {
public:
    explicit HeldStoreFile(const std::string& path) {
        sqlite3_open(path.c_str(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldStoreFile() { Release(); }
    HeldStoreFile(const HeldStoreFile&) = delete;
    HeldStoreFile& operator=(const HeldStoreFile&) = delete;

    bool Held() const { return m_held; }
    void Release() {
        if (m_db != nullptr) {
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};
