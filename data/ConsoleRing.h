#pragma once

#include "DataStatus.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The newest lines of the reader console, never more than a set number, so weeks of logging hold the same
// memory as an hour. Lines are kept in blocks of ChunkLines() and the oldest block goes as a whole when the
// ring is full: the text view that mirrors the ring trims its start in the same chunks, not line by line.
// Every line pushed gets the next line number and the byte offset it would have in one text of all lines
// ever pushed, so a view knows how many characters of its start are gone.
class ConsoleRing {
public:
    static constexpr std::size_t kDefaultLines = 20000;
    static constexpr std::size_t kFewestLines = 100;
    static constexpr std::size_t kMostLines = 10000000;

    // limit is clamped to kFewestLines..kMostLines.
    explicit ConsoleRing(std::size_t limit = kDefaultLines);

    void Push(std::string_view line);
    // Drops every line; numbers and offsets go on from where they were.
    void Clear();

    std::size_t Limit() const { return m_limit; }
    std::size_t ChunkLines() const { return m_chunk; }
    std::size_t Size() const { return static_cast<std::size_t>(m_endLine - m_firstLine); }
    uint64_t FirstLine() const { return m_firstLine; }
    uint64_t EndLine() const { return m_endLine; }
    uint64_t FirstOffset() const { return m_firstOffset; }
    uint64_t EndOffset() const { return m_endOffset; }

    // The lines from number `from` (at least FirstLine()) to the newest, appended to out as one text.
    void AppendText(uint64_t from, std::string& out) const;
    // The kept lines as UTF-8 text, written whole or not at all (OutputFile); an existing file is replaced
    // only with overwrite.
    DataStatus Save(const std::string& path, bool overwrite) const;
    // The kept text, oldest first, a block at a time, until write returns false; false when it did.
    template <typename Write> bool ForEachBlockText(Write write) const {
        for (const Block& block : m_blocks) {
            if (!write(std::string_view(block.text)))
                return false;
        }
        return true;
    }

private:
    struct Block {
        std::string text;            // the lines one after the other
        std::vector<uint32_t> start; // where each line begins in text
    };
    void DropOldestBlock();

    std::size_t m_limit;
    std::size_t m_chunk;
    std::deque<Block> m_blocks; // every block but the last holds exactly m_chunk lines
    Block m_spare;              // the last dropped block, reused so a full ring allocates nothing new
    uint64_t m_firstLine = 0;
    uint64_t m_endLine = 0;
    uint64_t m_firstOffset = 0;
    uint64_t m_endOffset = 0;
};
