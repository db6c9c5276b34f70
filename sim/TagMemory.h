#pragma once

#include <array>
#include <cstdint>
#include <string>

// The tag's 256 blocks of 32 bits, and their image text: one "<block> <8 hex digits>" a line,
// '#' starts a comment, blocks not listed are zero.
class TagMemory {
public:
    static constexpr int kBlockCount = 256;

    uint32_t block(int number) const { return blocks_.at(static_cast<std::size_t>(number)); }
    void setBlock(int number, uint32_t word) { blocks_.at(static_cast<std::size_t>(number)) = word; }

    // Replaces the whole memory; on a syntax error nothing changes and error names the line.
    bool parseImage(const std::string& text, std::string& error);
    std::string imageText() const;

    // A regular file of at most 16 KiB; anything else (a device, a FIFO, a directory, a larger file) is
    // refused with its reason and the memory stays as it was.
    bool loadFile(const std::string& path, std::string& error);
    bool saveFile(const std::string& path, std::string& error) const;

private:
    std::array<uint32_t, kBlockCount> blocks_{};
};
