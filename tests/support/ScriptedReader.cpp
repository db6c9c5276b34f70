/*
 * Plays a reader and its tag in memory behind the ReaderLink interface. A link end checks that it
 * is open and passes each command to the shared ScriptedReader, which records it, applies a loss,
 * looks for a scripted reply and otherwise makes a default one from the tag state. Since the state
 * lives in the ScriptedReader, a test can change memory, presence or loss between two commands and
 * the next answer follows it.
 */
#include "ScriptedReader.h"

#include "dravlink.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char* const kUidBytes = "4D3C2B1A20483EE0"; // E0 3E 48 20 1A 2B 3C 4D, least significant first

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The length is checked first, so a short text gives false and substr is not reached with a start
// past the end. A count of zero passes.
bool IsHex(const std::string& text, size_t from, size_t count) {
    return from + count <= text.size() &&
           text.substr(from, count).find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

unsigned Hex(const std::string& text, size_t from, size_t count) {
    return static_cast<unsigned>(std::stoul(text.substr(from, count), nullptr, 16));
}

// Writes the least significant byte first: 0x12345678 becomes "78563412". The block write in
// DefaultReply reads its digits in the same order.
std::string WordDigits(uint32_t word) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%02X%02X%02X%02X", word & 0xFFu, (word >> 8) & 0xFFu,
                  (word >> 16) & 0xFFu, (word >> 24) & 0xFFu);
    return digits;
}

ScriptedReader::Reply Text(std::string answer) {
    return {DRAVLINK_OK, std::move(answer)};
}

// A tag command's answer: "A", the code, the tag's status digit, y or n, then the data when it is 0.
ScriptedReader::Reply TagAnswer(const std::string& command, char status, const std::string& data = {}) {
    // For "4C16n" with status '1' this gives "A4C161n"; any data is dropped unless the status is
    // '0'.
    return Text("A" + command.substr(0, 4) + status + (status == '0' ? "y" + data : std::string("n")));
}

} // namespace

// The end of the link the session holds.
class ScriptedLinkEnd : public ReaderLink {
public:
    explicit ScriptedLinkEnd(ScriptedReader& reader) : m_reader(reader) {}

    int Open(const std::string& name) override {
        // The name is recorded even when the open is set to fail, so a test can see every attempt.
        m_reader.opened.push_back(name);
        m_open = m_reader.openStatus == 0;
        return m_reader.openStatus;
    }
    int Close() override {
        // Counts each call, also on a link that is not open.
        ++m_reader.closes;
        const bool wasOpen = m_open;
        m_open = false;
        return wasOpen ? DRAVLINK_OK : DRAVLINK_NOT_OPEN;
    }
    int SetBaud(unsigned long) override { return m_open ? DRAVLINK_OK : DRAVLINK_NOT_OPEN; }
    int SetTimeout(unsigned milliseconds) override {
        m_reader.timeouts.push_back(milliseconds);
        return m_open ? DRAVLINK_OK : DRAVLINK_NOT_OPEN;
    }
    int ClearBuffer() override {
        if (!m_open)
            return DRAVLINK_NOT_OPEN;
        return m_reader.lost ? DRAVLINK_FUNCTION_ERROR : DRAVLINK_OK;
    }
    int Request(const std::string& command, std::string& answer, int capacity) override {
        // Cleared first, so no text from an earlier exchange is left when this one fails.
        answer.clear();
        if (!m_open)
            return DRAVLINK_NOT_OPEN;
        return m_reader.Request(command, answer, capacity);
    }
    std::string LastReason() override { return m_reader.reason; }
    unsigned long Restorations() override { return m_reader.restorations; }

private:
    ScriptedReader& m_reader;
    bool m_open = false;
};

ScriptedReader::ScriptedReader() {
    for (size_t block = 0; block < memory.size(); ++block)
        memory[block] = 0;
}

std::unique_ptr<ReaderLink> ScriptedReader::Link() {
    return std::make_unique<ScriptedLinkEnd>(*this);
}

void ScriptedReader::Then(const std::string& commandPrefix, Reply reply, int times) {
    for (int i = 0; i < times; ++i)
        m_script.push_back({commandPrefix, reply});
}

bool ScriptedReader::LoadImage(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int block = -1;
        std::string word;
        // A bad line ends the load with false, but blocks set by the lines before it keep their
        // new values. Text after the word is ignored.
        if (!(fields >> block >> word) || block < 0 || block >= static_cast<int>(memory.size()) ||
            !IsHex(word, 0, word.size()))
            return false;
        memory[static_cast<size_t>(block)] = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
    }
    return true;
}

void ScriptedReader::ComeBack() {
    // loseAt stays set, so the same command would lose the reader again.
    lost = false;
    ++restorations;
}

int ScriptedReader::Request(const std::string& command, std::string& answer, int capacity) {
    // Recorded before the loss check, so the command that loses the reader is in the list too.
    // While the reader is lost, scripted replies are not used up.
    sent.push_back(command);
    if (!loseAt.empty() && StartsWith(command, loseAt))
        lost = true;
    if (lost)
        return DRAVLINK_LINK_LOST;
    Reply reply;
    bool scripted = false;
    // Takes the oldest entry whose prefix fits, not just the front one, so entries for other
    // commands keep their place. Each entry serves once.
    for (auto it = m_script.begin(); it != m_script.end(); ++it) {
        if (StartsWith(command, it->prefix)) {
            reply = it->reply;
            m_script.erase(it);
            scripted = true;
            break;
        }
    }
    if (!scripted)
        reply = DefaultReply(command);
    // One place of the capacity is kept for a terminating null: a capacity of 10 passes on at most
    // 9 characters, and zero or less passes none.
    if (dravlink_carries_text(reply.status))
        answer = reply.answer.substr(0, static_cast<size_t>(capacity > 0 ? capacity - 1 : 0));
    return reply.status;
}

ScriptedReader::Reply ScriptedReader::DefaultReply(const std::string& command) {
    if (command == "1001")
        return Text("A" + family + "-01 scripted");
    // Ten-character configuration commands are echoed: "1011020002" gets "A1011020002".
    if (command == "1000" ||
        (command.size() == 10 && (StartsWith(command, "10") || StartsWith(command, "1c"))))
        return Text("A" + command);
    if (command == "F00000" || command == "F00001")
        return Text("A" + command + "y");
    const bool tagCommand = command == "4C16n" || StartsWith(command, "4C12") ||
                            StartsWith(command, "5C10") || StartsWith(command, "6C1E00");
    if (!tagCommand)
        return {DRAVLINK_TIMEOUT, {}};
    if (!tagPresent)
        return TagAnswer(command, '1');
    if (command == "4C16n")
        return TagAnswer(command, '0', std::string("01") + kUidBytes + "0001");
    if (StartsWith(command, "4C12") && command.size() == 9 && IsHex(command, 4, 4)) {
        // The count digits hold one less than the number of blocks: "4C12100Bn" starts at block 16
        // and reads 11 + 1 = 12 blocks, 16 to 27. A range past block 255 gets status 3.
        const unsigned first = Hex(command, 4, 2);
        const unsigned count = Hex(command, 6, 2) + 1;
        if (first + count > memory.size())
            return TagAnswer(command, '3');
        std::string data;
        for (unsigned block = first; block < first + count; ++block)
            data += WordDigits(memory[block]);
        return TagAnswer(command, '0', data);
    }
    if (StartsWith(command, "5C10") && command.size() == 15 && IsHex(command, 4, 2) && IsHex(command, 7, 8)) {
        uint32_t word = 0;
        // The first digit pair is the lowest byte, so "78563412" is stored as 0x12345678.
        // Character 6 of the command is not checked.
        for (unsigned byte = 0; byte < 4; ++byte)
            word |= Hex(command, 7 + 2 * byte, 2) << (8 * byte);
        memory[Hex(command, 4, 2)] = word;
        return TagAnswer(command, '0');
    }
    if (StartsWith(command, "6C1E00") && command.size() == 12 && IsHex(command, 6, 6)) {
        // Only the last two digits decide: "6C1E00000004" gives action 4, sets measuring and gets
        // "A6C1E0y004". Other actions are answered alike but leave measuring as it was.
        const unsigned action = Hex(command, 8, 4) & 0xFFu;
        if (action == 0x04)
            measuring = true;
        else if (action == 0x08)
            measuring = false;
        char result[3];
        std::snprintf(result, sizeof result, "%02X", action);
        return TagAnswer(command, '0', std::string("0") + result);
    }
    // A tag command of the wrong length or with bad digits ends as a timeout, like an unknown
    // command.
    return {DRAVLINK_TIMEOUT, {}};
}
