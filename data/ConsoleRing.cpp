#include "ConsoleRing.h"

#include "OutputFile.h"
#include "ShownText.h"

#include <algorithm>

namespace {
// A twentieth of the ring goes at once: trimming a text view's start costs about the same for one line as
// for a thousand.
constexpr std::size_t kChunksPerRing = 20;
} // namespace

ConsoleRing::ConsoleRing(std::size_t limit)
    : m_limit(std::clamp(limit, kFewestLines, kMostLines)), m_chunk(m_limit / kChunksPerRing) {}

void ConsoleRing::Push(std::string_view line) {
    if (Size() == m_limit)
        DropOldestBlock();
    if (m_blocks.empty() || m_blocks.back().start.size() == m_chunk) {
        m_blocks.push_back(std::move(m_spare));
        m_spare = Block();
        m_blocks.back().text.clear();
        m_blocks.back().start.clear();
    }
    Block& block = m_blocks.back();
    block.start.push_back(static_cast<uint32_t>(block.text.size()));
    block.text.append(line);
    ++m_endLine;
    m_endOffset += line.size();
}

void ConsoleRing::DropOldestBlock() {
    Block& oldest = m_blocks.front();
    m_firstLine += oldest.start.size();
    m_firstOffset += oldest.text.size();
    m_spare = std::move(oldest);
    m_blocks.pop_front();
}

void ConsoleRing::Clear() {
    m_blocks.clear();
    m_firstLine = m_endLine;
    m_firstOffset = m_endOffset;
}

void ConsoleRing::AppendText(uint64_t from, std::string& out) const {
    from = std::max(from, m_firstLine);
    if (from >= m_endLine)
        return;
    // Every block before the last holds m_chunk lines, so the block of a line is found by division.
    const uint64_t index = from - m_firstLine;
    auto block = m_blocks.begin() + static_cast<std::ptrdiff_t>(index / m_chunk);
    std::size_t line = static_cast<std::size_t>(index % m_chunk);
    out.append(block->text, block->start[line], std::string::npos);
    for (++block; block != m_blocks.end(); ++block)
        out.append(block->text);
}

DataStatus ConsoleRing::Save(const std::string& path, bool overwrite) const {
    OutputFile file;
    if (DataStatus opened = file.Open(path, overwrite); !opened)
        return opened;
    ForEachBlockText([&file](std::string_view block) {
        file.Write(Utf8FromWindows1252(block));
        return true;
    });
    return file.Commit();
}
