// Any answer bytes through the session's checks and decoders of data answers (block reads, inventory,
// custom command). A value may come out only of a whole answer: the command's header, exactly the digits
// it asks for, every one hex. The rules are restated here on their own, so the fuzzer checks the session
// against them rather than against itself; a refused answer must leave the caller's buffers untouched.
#include "CReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kSentinel = 0xA5A5A5A5u;
constexpr char kTextSentinel = '~';

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Whole(const std::string& answer, const char* header, size_t length) {
    if (answer.size() != length || answer.compare(0, 7, header) != 0)
        return false;
    for (size_t i = 7; i < answer.size(); ++i) {
        if (HexValue(answer[i]) < 0)
            return false;
    }
    return true;
}

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckBlockRead(const std::string& answer, int blocks) {
    uint32_t words[CReader::kMaxBlocksPerRead + 1];
    for (uint32_t& word : words)
        word = kSentinel;
    const bool whole = Whole(answer, "A4C120y", 7 + 8 * static_cast<size_t>(blocks));
    const int length = static_cast<int>(answer.size());
    Require(CReader::BlockAnswerAccepted(answer.data(), length, blocks) == whole);
    Require(CReader::DecodeBlockAnswer(words, answer.data(), length, blocks) == whole);
    for (int i = 0; i < blocks; ++i) {
        uint32_t expected = kSentinel;
        if (whole) {
            // Block bytes come least significant first, two digits each.
            expected = 0;
            for (int byte = 0; byte < 4; ++byte) {
                const char* pair = answer.data() + 7 + 8 * i + 2 * byte;
                expected |= static_cast<uint32_t>(HexValue(pair[0]) * 16 + HexValue(pair[1])) << (8 * byte);
            }
        }
        Require(words[i] == expected);
    }
    Require(words[blocks] == kSentinel);
}

void CheckInventory(const std::string& answer) {
    char text[CReader::kBufferSize];
    std::memset(text, kTextSentinel, sizeof text);
    const bool whole = Whole(answer, "A4C160y", 7 + 2 + CReader::kInventoryDigits);
    const int length = static_cast<int>(answer.size());
    Require(CReader::InventoryAnswerAccepted(answer.data(), length) == whole);
    Require(CReader::DecodeInventoryAnswer(text, answer.data(), length) == whole);
    if (!whole) {
        Require(text[0] == kTextSentinel);
        return;
    }
    // AFI, DSFID and the UID's bytes from the last pair to the first.
    std::string expected;
    for (int pair = CReader::kInventoryDigits / 2 - 1; pair >= 0; --pair) {
        expected += answer.substr(9 + 2 * static_cast<size_t>(pair), 2);
        if (pair > 0)
            expected += ' ';
    }
    Require(expected == text);
}

void CheckIcMfg(const std::string& answer) {
    const bool whole = Whole(answer, "A6C1E0y", 10);
    Require(CReader::IcMfgAnswerAccepted(answer.data(), static_cast<int>(answer.size())) == whole);
}

// The bare digit parser: only whole groups of hex digits become words, never more than asked.
void CheckDigits(const std::string& digits, int maxWords) {
    uint32_t words[CReader::kMaxBlocksPerRead + 1];
    for (uint32_t& word : words)
        word = kSentinel;
    const int stored =
        CReader::ParseBlockWords(words, digits.data(), static_cast<int>(digits.size()), maxWords);
    Require(stored >= 0 && stored <= maxWords && 8 * static_cast<size_t>(stored) <= digits.size());
    for (int i = 0; i < stored; ++i) {
        for (int j = 0; j < 8; ++j)
            Require(HexValue(digits[8 * i + j]) >= 0);
    }
    Require(words[stored] == kSentinel);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > CReader::kBufferSize)
        return 0;
    const int blocks = data[0] % CReader::kMaxBlocksPerRead + 1;
    const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckBlockRead(answer, blocks);
    CheckInventory(answer);
    CheckIcMfg(answer);
    CheckDigits(answer, blocks);
    return 0;
}
