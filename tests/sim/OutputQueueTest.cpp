// Line-rate pacing and delayed release of answer bytes, checked through a pipe with explicit times.
#include "OutputQueue.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {
constexpr long kBaud = 1000; // 10 ms a byte

class OutputQueueTest : public ::testing::Test {
protected:
    int fds[2] = {-1, -1};
    void SetUp() override { ASSERT_EQ(::pipe(fds), 0); }
    void TearDown() override {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    std::size_t drained() {
        char buffer[256];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
};

TEST_F(OutputQueueTest, BytesLeaveNoFasterThanTheLineRate) {
    OutputQueue queue(kBaud);
    queue.push("0123456789", 1000);
    queue.flush(fds[1], 1000);
    EXPECT_EQ(drained(), 1u);
    EXPECT_EQ(queue.waitUs(1000), 10000);
    queue.flush(fds[1], 1000 + 55000);
    EXPECT_EQ(drained(), 5u); // bytes 2 to 6 were due at 10, 20, 30, 40 and 50 ms
    queue.flush(fds[1], 1000 + 200000);
    EXPECT_EQ(drained(), 4u);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.waitUs(0), OutputQueue::kIdle);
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
