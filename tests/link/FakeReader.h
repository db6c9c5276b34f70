// A scripted reader on a pseudo-terminal: the library opens the terminal side as a serial port, the
// fixture plays the reader. Each scripted step waits for the next complete command frame and answers
// with exact bytes (optionally delayed or paced at a bit rate), stays silent, or hangs up.
#ifndef TESTS_LINK_FAKEREADER_H
#define TESTS_LINK_FAKEREADER_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FakeReader {
public:
    FakeReader();
    ~FakeReader();
    FakeReader(const FakeReader&) = delete;
    FakeReader& operator=(const FakeReader&) = delete;

    const std::string& path() const { return slavePath; }
    // Points the library's COM<n> at this reader.
    void mapToCom(int n) const;

    void reply(const std::string& bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Answer in parts, each after its own pause (e.g. a frame that stops and one late byte).
    void replyInParts(const std::vector<std::pair<std::chrono::milliseconds, std::string>>& parts);
    // Answer bytes leave at the pace of a serial line (10 bits a byte) at bitsPerSecond.
    void replyPaced(const std::string& bytes, unsigned long bitsPerSecond);
    // Answers with bytes, then closes its side after a pause, as a cable pulled in mid-answer.
    void replyThenHangUp(const std::string& bytes,
                         std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    void stayQuiet();

    // Writes bytes at once, not as the answer to a command.
    void send(const std::string& bytes);
    void hangUp();
    // Command frames received so far, exactly as they came (STX ... ETX BCC).
    std::vector<std::string> frames();
    bool waitForFrames(size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
    // Waits until every scripted step has been played.
    bool waitScriptDone(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

    // A complete answer frame: [lead] STX data ETX BCC, BCC the XOR of every byte before it.
    static std::string frame(const std::string& data, char lead = 0);
    static char checksum(const std::string& bytes);

private:
    struct Step {
        enum class Kind { Reply, Paced, HangUp, Quiet } kind;
        std::vector<std::pair<std::chrono::milliseconds, std::string>> parts;
        unsigned long bitsPerSecond = 0;
    };

    void addStep(Step step);
    void run();
    void takeFrames(std::string& pending);
    void play(const Step& step);
    void writeAll(const std::string& bytes);
    void writePaced(const std::string& bytes, unsigned long bitsPerSecond);
    void closeMaster();

    int masterFd = -1;
    int slaveFd = -1;
    std::string slavePath;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Step> script;
    std::vector<std::string> received;
    bool stopping = false;
    std::thread worker;
};

#endif
