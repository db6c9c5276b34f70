/*
 * Reads the broker's user name and password from the environment or from a small key=value file.
 * Both ways fill the same structure and end in the same check of the pair. The file is opened
 * once, examined and read through that descriptor, and parsed only after it is closed. Having
 * neither value is a valid result, not an error.
 */
#include "MqttCredentials.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxFileSize = 4096;

// The test uses hasPassword rather than the password's text, so an empty password that was given
// still needs a user name. A user name alone passes.
bool Check(MqttCredentials& credentials, std::string& error) {
    if (credentials.hasPassword && credentials.user.empty()) {
        error = "a password is given without a user name";
        return false;
    }
    // MQTT carries both as strings of at most 65535 bytes.
    if (credentials.user.size() > 65535 || credentials.password.size() > 65535) {
        error = "the user name or the password is longer than MQTT allows";
        return false;
    }
    return true;
}

} // namespace

std::optional<MqttCredentials> MqttCredentials::FromEnvironment(std::string& error) {
    MqttCredentials credentials;
    // getenv returns null for an unset variable. A user variable set to nothing ends up the same
    // as an unset one, while an empty password variable still counts as a password.
    if (const char* user = std::getenv(kUserVariable)) {
        credentials.user = user;
    }
    if (const char* password = std::getenv(kPasswordVariable)) {
        credentials.password = password;
        credentials.hasPassword = true;
    }
    if (!Check(credentials, error)) {
        error = std::string(kPasswordVariable) + " is set but " + kUserVariable + " is not";
        return std::nullopt;
    }
    return credentials;
}

std::optional<MqttCredentials> MqttCredentials::FromFile(const std::string& path, std::string& error) {
    // O_NONBLOCK: a FIFO put in its place does not hang the program before the type check.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open " + path + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    struct stat info {};
    std::string text;
    // fstat looks at the open descriptor, not the path, so the checks apply to the very file that
    // is read even if the path is replaced meanwhile. Only the bits for other users matter: mode
    // 0640 passes, 0644 is refused.
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        error = "cannot examine " + path + " (" + std::strerror(errno) + ")";
    } else if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        ok = false;
    } else if ((info.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        // As ssh with a private key: a secret every user can read is refused, not used.
        error = path + " can be read or written by other users (chmod o-rwx " + path + ")";
        ok = false;
    } else if (info.st_size > static_cast<off_t>(kMaxFileSize)) {
        error = path + " is larger than " + std::to_string(kMaxFileSize) + " bytes";
        ok = false;
    } else {
        // The extra byte reveals a file that grew after fstat: a total of 4097 is over the limit.
        // Once the buffer is full, read is asked for 0 bytes and returns 0, which ends the loop.
        char buffer[kMaxFileSize + 1];
        ssize_t got = 0;
        size_t total = 0;
        while ((got = read(fd, buffer + total, sizeof buffer - total)) > 0) {
            total += static_cast<size_t>(got);
        }
        if (got < 0) {
            error = "cannot read " + path + " (" + std::strerror(errno) + ")";
            ok = false;
        } else if (total > kMaxFileSize) {
            error = path + " is larger than " + std::to_string(kMaxFileSize) + " bytes";
            ok = false;
        }
        text.assign(buffer, ok ? total : 0);
        std::memset(buffer, 0, sizeof buffer);
    }
    // Every outcome after a successful open passes here, so the descriptor is closed once. The
    // messages using errno are already built, as close may change it.
    close(fd);
    if (!ok) {
        return std::nullopt;
    }
    MqttCredentials credentials;
    bool hasUser = false;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // For a last line without a newline this goes one past the size and ends the loop.
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The first equals sign separates key and value, so password=a=b gives a=b. Blanks are not
        // trimmed and belong to the key or value.
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        // The line itself is never quoted: it may be the password.
        if (equals == std::string::npos || (key != "user" && key != "password")) {
            error = path + " line " + std::to_string(lineNumber) + ": expected user=NAME or password=SECRET";
            return std::nullopt;
        }
        const bool isUser = key == "user";
        // hasUser is kept apart from the name itself, so a second user line is noticed even when
        // the first was an empty "user=".
        if ((isUser && hasUser) || (!isUser && credentials.hasPassword)) {
            error = path + " line " + std::to_string(lineNumber) + ": " + key + " is given twice";
            return std::nullopt;
        }
        if (isUser) {
            credentials.user = line.substr(equals + 1);
            hasUser = true;
        } else {
            credentials.password = line.substr(equals + 1);
            credentials.hasPassword = true;
        }
    }
    if (!Check(credentials, error)) {
        error = path + ": " + error;
        return std::nullopt;
    }
    return credentials;
}
