// Line-rate pacing and delayed release of answer bytes, checked through a pipe with explicit times.
#include "OutputQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
constexpr long kBaud = 1000; // 10 ms a byte

class OutputQueueTest : public ::testing::Test {
protected:
    int fds[2] = {-1, -1};
    void SetUp() override { ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0); }
    void TearDown() override {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    std::size_t drained() {
        char buffer[256];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    std::size_t drainedAll() {
        std::size_t total = 0;
        for (std::size_t n = drained(); n > 0; n = drained())
            total += n;
        return total;
    }
};

// A byte is handed over once the line has carried all ten of its bits, the first byte of an answer too.
TEST_F(OutputQueueTest, BytesLeaveNoFasterThanTheLineRate) {
    OutputQueue queue(kBaud);
    queue.push("0123456789", 1000);
    queue.flush(fds[1], 1000);
    EXPECT_EQ(queue.waitUs(1000), 10000);
    queue.flush(fds[1], 10999);
    EXPECT_EQ(drained(), 0u);
    queue.flush(fds[1], 11000);
    EXPECT_EQ(drained(), 1u);
    queue.flush(fds[1], 1000 + 55000);
    EXPECT_EQ(drained(), 4u); // bytes 2 to 5 were carried by 20, 30, 40 and 50 ms
    EXPECT_EQ(queue.waitUs(1000 + 55000), 5000);
    queue.flush(fds[1], 1000 + 200000);
    EXPECT_EQ(drained(), 5u);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.waitUs(0), OutputQueue::kIdle);
}

// Rates whose byte time is no whole number of microseconds keep their exact pace over a long answer (and
// the next answer sent back to back continues it): a second carries exactly baud / 10 bytes.
TEST_F(OutputQueueTest, ByteTimeIsNotRoundedAtRatesWithoutAWholeMicrosecondPerByte) {
    for (const long baud : {230400L, 115200L, 9600L}) {
        SCOPED_TRACE(baud);
        OutputQueue queue(baud);
        const std::size_t perSecond = static_cast<std::size_t>(baud / 10);
        queue.push(std::string(perSecond / 2, 'a'), 0);
        queue.push(std::string(perSecond - perSecond / 2, 'b'), 0);
        std::size_t total = 0;
        for (const int64_t nowUs : {int64_t{250000}, int64_t{999999}}) {
            queue.flush(fds[1], nowUs);
            total += drainedAll();
            EXPECT_EQ(total, static_cast<std::size_t>(nowUs * baud / 10 / 1000000)) << nowUs;
        }
        EXPECT_EQ(queue.waitUs(999999), 1);
        queue.flush(fds[1], 1000000);
        EXPECT_EQ(total + drainedAll(), perSecond);
        EXPECT_TRUE(queue.empty());
    }
}

TEST_F(OutputQueueTest, HeldAnswerWaitsForItsReleaseTime) {
    OutputQueue queue;
    queue.push("abc", 50000);
    queue.flush(fds[1], 49999);
    EXPECT_EQ(queue.waitUs(49999), 1);
    queue.flush(fds[1], 50000);
    EXPECT_EQ(drained(), 3u);
}
} // namespace
