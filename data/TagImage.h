#pragma once

#include "DataStatus.h"
#include "MonitorResults.h"

#include <array>
#include <cstdint>
#include <string>

// The tag's 256 blocks as the image text the simulator loads (readersim --image): one
// "<block> <8 hex digits>" a line, the word's least significant byte being the block's byte 0; '#' starts
// a comment; blocks not listed are zero. Written with all 256 blocks, read also sparse.
class TagImage {
public:
    static constexpr int kBlockCount = TagLayout::kBlockCount;
    // Far beyond any image of 256 lines with comments; a larger file is not one.
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    uint32_t Block(int number) const { return m_blocks.at(static_cast<size_t>(number)); }
    void SetBlock(int number, uint32_t word) { m_blocks.at(static_cast<size_t>(number)) = word; }
    bool operator==(const TagImage& other) const { return m_blocks == other.m_blocks; }

    // The blocks a monitor results readout read into these results; the blocks it did not read are zero.
    static TagImage FromResults(const MonitorResults& results);
    // Puts the image into the results as a readout of this tag with a connected reader would: the banks
    // it reads, then the decoding. The report, series and exports then follow from the results.
    void LoadInto(MonitorResults& results) const;

    std::string Text() const;
    // On failure the image is unchanged; name is the file name for the message.
    DataStatus Parse(const std::string& text, const std::string& name);

    DataStatus Load(const std::string& path);
    DataStatus Save(const std::string& path, bool overwrite) const;

private:
    std::array<uint32_t, kBlockCount> m_blocks{};
};
