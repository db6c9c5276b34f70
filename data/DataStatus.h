#pragma once

#include <string>
#include <utility>

// The outcome of a data operation: nothing in this library throws to its caller. A failure carries a
// sentence for the status line that names the file and what is wrong, and a kind for callers that react
// differently (ask before overwriting, offer another file).
enum class DataError {
    None,
    Locked,        // another program holds the database's write lock
    DiskFull,      // no space left for the file
    ReadOnly,      // the file or its folder cannot be written
    NotDatabase,   // the file is not an SQLite database
    ForeignSchema, // an SQLite database of another program
    NewerSchema,   // a measurement database of a newer version of this program
    Exists,        // the target exists and the caller did not allow overwriting it
    BadInput,      // a file or value whose content is wrong (image syntax, record without a value)
    Io,            // anything else the system refused
};

class DataStatus {
public:
    DataStatus() = default;
    static DataStatus Fail(DataError error, std::string message) {
        DataStatus status;
        status.m_error = error;
        status.m_message = std::move(message);
        return status;
    }

    bool Ok() const { return m_error == DataError::None; }
    explicit operator bool() const { return Ok(); }
    DataError Error() const { return m_error; }
    // Empty when Ok().
    const std::string& Message() const { return m_message; }

private:
    DataError m_error = DataError::None;
    std::string m_message;
};
