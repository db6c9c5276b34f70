/*
 * Reads and writes the text image of a tag's block memory. Loading runs in two stages: the file is
 * first read whole into a string under a size cap, then parsed into a temporary array that
 * replaces the blocks only once every line has been accepted. Whichever stage fails, the old
 * memory survives and the error text says why. Saving goes the other way, from blocks to text to
 * file, and leaves out zero blocks because parsing starts from zeros.
 */
#include "TagMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kWordDigits = 8;

// 256 blocks written out take about 3.4 KB (full-monitor.img, the largest shipped image, 3.5 KB); room
// for comments, and far below what would hurt the simulator.
constexpr std::size_t kMaxImageBytes = 16 * 1024;

const char* fileKind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// The whole file at path, when it is a regular file of at most kMaxImageBytes. Opened without blocking, so
// a FIFO without a writer is refused instead of waited for.
bool readImageFile(const std::string& path, std::string& text, std::string& error) {
    // O_NOCTTY keeps a terminal given as path from becoming the controlling terminal of the
    // process.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // The check runs on the open descriptor, not on the path, so the file examined is the same one
    // that is read below.
    if (::fstat(fd, &status) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "cannot read " + path + ": " + fileKind(status.st_mode) + ", not an image file";
        ::close(fd);
        return false;
    }
    const std::string tooLarge = "cannot read " + path + ": larger than " +
                                 std::to_string(kMaxImageBytes / 1024) + " KiB, not an image file";
    if (static_cast<std::size_t>(status.st_size) > kMaxImageBytes) {
        error = tooLarge;
        ::close(fd);
        return false;
    }
    // The file may still grow while it is read: never more than the cap and one byte.
    text.assign(kMaxImageBytes + 1, '\0');
    std::size_t length = 0;
    // read() may deliver less than asked for, so the loop goes on until end of file or a full
    // buffer. A full buffer holds 16385 bytes, one over the cap, which is how a file that grew
    // after fstat is noticed.
    while (length < text.size()) {
        const ssize_t got = ::read(fd, &text[length], text.size() - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (length > kMaxImageBytes) {
        error = tooLarge;
        return false;
    }
    text.resize(length);
    return true;
}

// Without a '#', find returns npos and substr keeps the whole line.
std::string stripComment(const std::string& line) {
    return line.substr(0, line.find('#'));
}

// At most three digits pass, so stoi cannot overflow; "007" gives 7, while "256" to "999" fail the
// final comparison.
bool parseBlockNumber(const std::string& text, int& number) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::stoi(text);
    return number < TagMemory::kBlockCount;
}

// Exactly eight hex digits fill 32 bits, so the cast loses nothing. A "0x" prefix is refused,
// since 'x' is no hex digit.
bool parseWord(const std::string& text, uint32_t& word) {
    if (text.size() != kWordDigits || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    word = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    return true;
}
} // namespace

bool TagMemory::parseImage(const std::string& text, std::string& error) {
    std::array<uint32_t, kBlockCount> parsed{};
    std::istringstream lines(text);
    std::string line;
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        std::istringstream fields(stripComment(line));
        std::string numberText, wordText, extra;
        // Blank and comment-only lines hold no field and are skipped, but they still count towards
        // the reported line number.
        if (!(fields >> numberText)) {
            continue;
        }
        int number = 0;
        uint32_t word = 0;
        // A third field is an error too: "5 00000001 7" is refused.
        if (!(fields >> wordText) || (fields >> extra) || !parseBlockNumber(numberText, number) ||
            !parseWord(wordText, word)) {
            error = "line " + std::to_string(lineNumber) + ": expected <block 0-255> <8 hex digits>";
            return false;
        }
        // A block listed twice keeps the word of its last line.
        parsed[static_cast<std::size_t>(number)] = word;
    }
    blocks_ = parsed;
    return true;
}

// Blocks come out in ascending order; block 5 holding 0x1A becomes "5 0000001A".
std::string TagMemory::imageText() const {
    std::string text;
    char line[32];
    for (int number = 0; number < kBlockCount; ++number) {
        if (block(number) != 0) {
            std::snprintf(line, sizeof line, "%d %08X\n", number, static_cast<unsigned>(block(number)));
            text += line;
        }
    }
    return text;
}

bool TagMemory::loadFile(const std::string& path, std::string& error) {
    std::string text;
    if (!readImageFile(path, text, error)) {
        return false;
    }
    if (!parseImage(text, error)) {
        error = path + " " + error;
        return false;
    }
    return true;
}

bool TagMemory::saveFile(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::trunc);
    out << "# tag image: <block> <block word, least significant byte = block byte 0>\n" << imageText();
    // A failed open, a failed write and a failed flush all leave the stream in a failed state, so
    // this one test covers them.
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
