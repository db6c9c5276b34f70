#include "TagMemory.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
constexpr std::size_t kWordDigits = 8;

std::string stripComment(const std::string& line) {
    return line.substr(0, line.find('#'));
}

bool parseBlockNumber(const std::string& text, int& number) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::stoi(text);
    return number < TagMemory::kBlockCount;
}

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
        if (!(fields >> numberText)) {
            continue;
        }
        int number = 0;
        uint32_t word = 0;
        if (!(fields >> wordText) || (fields >> extra) || !parseBlockNumber(numberText, number) ||
            !parseWord(wordText, word)) {
            error = "line " + std::to_string(lineNumber) + ": expected <block 0-255> <8 hex digits>";
            return false;
        }
        parsed[static_cast<std::size_t>(number)] = word;
    }
    blocks_ = parsed;
    return true;
}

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
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!parseImage(text.str(), error)) {
        error = path + " " + error;
        return false;
    }
    return true;
}

bool TagMemory::saveFile(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::trunc);
    out << "# tag image: <block> <block word, least significant byte = block byte 0>\n" << imageText();
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
