#pragma once

#include "ReaderLink.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// A reader and the tag in its field for the unit tier, inside this process: a test double of the
// session's ReaderLink. Unscripted, it answers every command as a reader of its family would, with the
// tag's memory behind the block reads and writes. Scripted answers (Then) go first, in the order given, to
// the commands they are for; a reader that is gone (Lose) answers nothing at all.
class ScriptedReader {
public:
    struct Reply {
        int status = 0;
        std::string answer; // the answer text as the link delivers it ("A..."), when status carries one
    };

    ScriptedReader();

    // A link to this reader for a CReader; the reader outlives it.
    std::unique_ptr<ReaderLink> Link();

    // The next command starting with commandPrefix gets reply, times times over, before any default answer.
    void Then(const std::string& commandPrefix, Reply reply, int times = 1);
    // The tag's blocks from an image file of readersim's form ("<block> <word in hex>" lines, # comments).
    bool LoadImage(const std::string& path);
    void SetBlock(int block, uint32_t word) { memory[static_cast<size_t>(block)] = word; }
    uint32_t Block(int block) const { return memory[static_cast<size_t>(block)]; }
    // Gone: the open link fails every exchange as lost and cannot be cleared. Back: answers again, counted as
    // a link the library made again by itself.
    void Lose() { lost = true; }
    void ComeBack();

    // Commands a test may count, in order.
    std::vector<std::string> sent;
    std::vector<unsigned> timeouts; // each SetTimeout asked for
    std::vector<std::string> opened;
    int closes = 0;

    std::string family = "RKB";
    bool tagPresent = true;
    int openStatus = 0; // what Open returns
    std::string reason; // LastReason
    unsigned long restorations = 0;
    bool lost = false;
    std::string loseAt;     // the reader goes away when a command starting with this comes
    bool measuring = false; // the tag's measurement was started and not yet stopped

    std::array<uint32_t, 256> memory{};

private:
    friend class ScriptedLinkEnd;
    int Request(const std::string& command, std::string& answer, int capacity);
    Reply DefaultReply(const std::string& command);

    struct Scripted {
        std::string prefix;
        Reply reply;
    };
    std::deque<Scripted> m_script;
};
