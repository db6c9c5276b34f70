/*
 * Carries tag memory between three forms: the banks of monitor results, a flat array of block
 * words, and text. Load reads a file under a size limit and passes its bytes to Parse, which
 * replaces the array only once the whole text has been accepted; Save writes what Text produces.
 * FromResults and LoadInto copy between array and banks, taking the extent of USER and MONDAT from
 * the results' own plan.
 */
#include "TagImage.h"

#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kWordDigits = 8;
constexpr size_t kShownTextLimit = 40;

// An empty text is no number, though it holds no wrong character.
bool IsDigits(const std::string& text, const char* digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string::npos;
}

// A piece of a bad line as the message quotes it: printable, short.
std::string Quoted(const std::string& text) {
    std::string shown;
    for (const char c : text.substr(0, kShownTextLimit)) {
        // Bytes from 0x80 up become '?' whether char is signed (they compare below 0x20) or
        // unsigned (they compare above 0x7E).
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return "\"" + shown + (text.size() > kShownTextLimit ? "...\"" : "\"");
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    // At least one character is kept here, so the last position exists: " 7 \r" gives first 1,
    // last 1 and length 1.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

TagImage TagImage::FromResults(const MonitorResults& r) {
    TagImage image;
    for (int i = 0; i < TagLayout::kUidBlocks; ++i) {
        image.m_blocks[TagLayout::kUidFirstBlock + i] = r.uidBank.words[i];
    }
    for (int i = 0; i < TagLayout::kMonregBlocks; ++i) {
        image.m_blocks[TagLayout::kMonregFirstBlock + i] = r.monregBank.words[i];
    }
    // The count is held to kImageCapacity and each block to 0..255, so words that would land
    // outside the image are dropped.
    for (int i = 0; i < r.userCount && i < TagLayout::kImageCapacity; ++i) {
        const int block = r.UserFirstBlock() + i;
        if (block >= 0 && block < kBlockCount) {
            image.m_blocks[block] = r.userBank.words[i];
        }
    }
    for (int i = 0; i < r.mondatBlocksToRead && i < TagLayout::kImageCapacity; ++i) {
        const int block = TagLayout::kMondatFirstBlock + i;
        if (block < kBlockCount) {
            image.m_blocks[block] = r.mondatBank.words[i];
        }
    }
    return image;
}

void TagImage::LoadInto(MonitorResults& r) const {
    // The same reads in the same order as the readout: UID, MONREG, the plan, USER, MONDAT, decoding.
    r.ClearImages();
    for (int i = 0; i < TagLayout::kUidBlocks; ++i) {
        r.uidBank.words[i] = m_blocks[TagLayout::kUidFirstBlock + i];
    }
    for (int i = 0; i < TagLayout::kMonregBlocks; ++i) {
        r.monregBank.words[i] = m_blocks[TagLayout::kMonregFirstBlock + i];
    }
    // The loops below take their counts and USER's first block from the results, so the plan is
    // decoded after UID and MONREG are in place and before either loop runs.
    r.DecodeReadPlan(true);
    for (int i = 0; i < r.userCount && i < TagLayout::kImageCapacity; ++i) {
        const int block = r.UserFirstBlock() + i;
        r.userBank.words[i] = block < kBlockCount ? m_blocks[block] : 0;
    }
    for (int i = 0; i < r.mondatBlocksToRead && i < TagLayout::kImageCapacity; ++i) {
        r.mondatBank.words[i] = m_blocks[TagLayout::kMondatFirstBlock + i];
    }
    r.DecodeAll();
}

std::string TagImage::Text() const {
    std::string text = "# tag memory image: <block> <word, least significant byte = block byte 0>\n";
    char line[32];
    for (int number = 0; number < kBlockCount; ++number) {
        // The padding gives the exact eight digits Parse demands: block 5 holding 0x1A2B becomes
        // "5 00001A2B". The longest line, 13 characters and the terminator, fits the buffer.
        std::snprintf(line, sizeof line, "%d %08X\n", number, static_cast<unsigned>(m_blocks[number]));
        text += line;
    }
    return text;
}

DataStatus TagImage::Parse(const std::string& text, const std::string& name) {
    auto bad = [&](const std::string& why) {
        return DataStatus::Fail(DataError::BadInput, "Cannot open the tag image " + name + ": " + why);
    };
    if (text.empty()) {
        return bad("the file is empty");
    }
    if (text.size() > kMaxFileBytes) {
        return bad("the file is too large for a tag image (" + std::to_string(text.size()) +
                   " bytes, at most " + std::to_string(kMaxFileBytes) + ")");
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or bytes from 0x80 up could compare as negative and be refused; this way UTF-8
        // text in a comment passes.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') {
            return bad("it is not a text file (binary byte 0x" + std::string(1, "0123456789ABCDEF"[c >> 4]) +
                       std::string(1, "0123456789ABCDEF"[c & 15]) + " at offset " + std::to_string(i) + ")");
        }
    }
    std::array<uint32_t, kBlockCount> parsed{};
    // The line on which each block was given; 0 means not yet, as lines count from 1.
    std::array<int, kBlockCount> lineOf{};
    size_t start = 0;
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string raw = text.substr(start, end - start);
        start = end + 1;
        const std::string line = Trimmed(raw.substr(0, raw.find('#')));
        if (line.empty()) {
            continue;
        }
        const size_t gap = line.find_first_of(" \t");
        const std::string numberText = line.substr(0, gap);
        const std::string wordText = gap == std::string::npos ? std::string() : Trimmed(line.substr(gap));
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // The length and digit checks come first, so std::stoi gets one to three digits and cannot
        // throw. "007" is taken as block 7, while "7 0000002A 1" is refused because its word part
        // is ten characters long.
        if (numberText.size() > 3 || !IsDigits(numberText, "0123456789") ||
            std::stoi(numberText) >= kBlockCount || wordText.size() != kWordDigits ||
            !IsDigits(wordText, "0123456789abcdefABCDEF")) {
            return bad(where + "expected <block 0-255> <8 hex digits>, found " + Quoted(line));
        }
        const int number = std::stoi(numberText);
        if (lineOf[number] != 0) {
            return bad(where + "block " + std::to_string(number) + " is given again (first on line " +
                       std::to_string(lineOf[number]) + ")");
        }
        lineOf[number] = lineNumber;
        // Eight hex digits reach at most FFFFFFFF, which fits unsigned long even where that has 32
        // bits.
        parsed[number] = static_cast<uint32_t>(std::stoul(wordText, nullptr, 16));
    }
    m_blocks = parsed;
    return {};
}

DataStatus TagImage::Load(const std::string& path) {
    const std::string prefix = "Cannot open the tag image " + path + ": ";
    // O_NONBLOCK: a FIFO or device offered as an image must not hang the caller in open().
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return DataStatus::Fail(DataError::Io, prefix + std::strerror(errno));
    }
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answer holds for the very file that is
    // read below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return DataStatus::Fail(DataError::BadInput, prefix + "it is not a regular file");
    }
    // One byte more than allowed tells a too large file without reading all of it.
    std::string text(kMaxFileBytes + 1, '\0');
    size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = read(fd, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Kept before close, which may change errno.
            const int error = errno;
            close(fd);
            return DataStatus::Fail(DataError::Io, prefix + std::strerror(error));
        }
        if (got == 0) {
            break;
        }
        length += static_cast<size_t>(got);
    }
    close(fd);
    // Unfilled zero bytes left at the end would make Parse refuse the text as binary.
    text.resize(length);
    if (length > kMaxFileBytes) {
        // The message takes the size from fstat, since length stops at 65537.
        return DataStatus::Fail(DataError::BadInput,
                                prefix + "the file is too large for a tag image (" +
                                    std::to_string(static_cast<long long>(info.st_size)) +
                                    " bytes, at most " + std::to_string(kMaxFileBytes) + ")");
    }
    return Parse(text, path);
}

DataStatus TagImage::Save(const std::string& path, bool overwrite) const {
    return OutputFile::WriteWhole(path, Text(), overwrite);
}
