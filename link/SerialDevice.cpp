/*
 * Talks to a Linux tty through a non-blocking descriptor, so a transfer waits only in poll and one
 * deadline can cover all of its waits. A read is served from the read-ahead buffer first;
 * fillReadAhead refills that buffer from the driver and takeReadAhead hands the bytes on. The
 * bytes between readAheadStart and readAheadEnd belong to the current descriptor, so open, close
 * and discard empty the range. configure needs an open device and does nothing without one. Rates
 * that have a termios constant go through termios, others through setArbitraryRate.
 */
#include "SerialDevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "SerialRate.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RateConstant {
    unsigned long baud;
    speed_t constant;
};

constexpr RateConstant kRateConstants[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Looks baud up by its number, because the B constants are codes that need not equal the rate:
// 115200 yields B115200, while 250000 has no entry, returns false and leaves *constant untouched.
bool rateConstant(unsigned long baud, speed_t* constant) {
    for (const RateConstant& rate : kRateConstants) {
        if (rate.baud == baud) {
            *constant = rate.constant;
            return true;
        }
    }
    return false;
}

// Milliseconds left until deadline, rounded up so that a wait never ends early.
int msUntil(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // Rounding up matters for the last fraction: with 0.3 ms left, truncation would give 0 and
    // poll would return at once. The cap at INT_MAX keeps a very long wait from turning negative,
    // which poll would take as no limit.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

// Binary frames carry 0x11 and 0x13 (checksums), so XON/XOFF must not act on them; hardware flow
// control (CRTSCTS) stays as the port had it.
void makeRaw(termios* settings) {
    settings->c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK | IXON | IXOFF | IXANY);
    settings->c_oflag &= ~OPOST;
    settings->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CSIZE is a field of several bits, so it is cleared before CS8 is set; otherwise bits of the
    // old character size could remain.
    settings->c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    settings->c_cflag |= CS8 | CREAD | CLOCAL;
    // One byte is enough to complete a driver read. With VMIN at 0, a read with nothing waiting
    // could return 0, which fillReadAhead treats as a hang-up.
    settings->c_cc[VMIN] = 1;
    settings->c_cc[VTIME] = 0;
}

} // namespace

SerialDevice::~SerialDevice() {
    close();
}

bool SerialDevice::open(const std::string& path) {
    close();
    // O_NONBLOCK keeps the open from waiting for a carrier and stays set for later reads and
    // writes. O_NOCTTY stops the port from becoming the controlling terminal, and O_CLOEXEC keeps
    // a started program from inheriting the descriptor and the lock with it.
    const int opened = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        noteFailure(errno, path);
        return false;
    }
    termios settings{};
    // TIOCEXCL keeps other programs out, the advisory lock also root and this process's other links.
    // A lock held elsewhere is a busy port, as TIOCEXCL held elsewhere is.
    int failure = 0;
    // The settings read here are not used; the call fails on anything that is not a terminal, such
    // as a regular file, before a lock is taken.
    if (tcgetattr(opened, &settings) != 0) {
        failure = errno;
    } else if (flock(opened, LOCK_EX | LOCK_NB) != 0) {
        failure = EBUSY;
    } else if (ioctl(opened, TIOCEXCL) != 0) {
        failure = errno;
    }
    // The members still describe a closed device here, so the new descriptor has to be closed by
    // hand; that also releases a lock already taken.
    if (failure != 0) {
        noteFailure(failure, path);
        ::close(opened);
        return false;
    }
    fd = opened;
    devicePath = path;
    readAheadStart = readAheadEnd = 0;
    return true;
}

void SerialDevice::noteFailure(int error, const std::string& path) {
    lastFailure = std::string(std::strerror(error)) + ": " + path;
}

void SerialDevice::close() {
    if (fd < 0) {
        return;
    }
    // This needs the descriptor and so comes before the close. devicePath and lastFailure are kept
    // and can still be asked for afterwards.
    ioctl(fd, TIOCNXCL); // others may open the port again once we let go
    ::close(fd);
    fd = -1;
    readAheadStart = readAheadEnd = 0;
}

void SerialDevice::configure(unsigned long baud) {
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0) {
        return;
    }
    makeRaw(&settings);
    speed_t constant = B0;
    const bool standardRate = rateConstant(baud, &constant);
    if (standardRate) {
        cfsetispeed(&settings, constant);
        cfsetospeed(&settings, constant);
    }
    // This has to precede setArbitraryRate, which reads the settings back and replaces only the
    // rate bits. In the opposite order, this call would write the old rate over the new one.
    tcsetattr(fd, TCSANOW, &settings);
    if (!standardRate) {
        setArbitraryRate(fd, baud);
    }
    setModemLines();
    requestLowLatency();
}

// Not every device has modem lines (a pseudo-terminal has none); their absence is not an error.
void SerialDevice::setModemLines() {
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    // TIOCMBIS sets and TIOCMBIC clears just the bits passed, so the other modem lines keep their
    // state.
    ioctl(fd, TIOCMBIS, &dtr);
    ioctl(fd, TIOCMBIC, &rts);
}

// USB serial drivers otherwise hold received bytes up to their latency timer (often 16 ms).
void SerialDevice::requestLowLatency() {
    serial_struct serial{};
    // The driver's present values are read first, so that writing them back changes nothing but
    // the flag. A driver that refuses either call keeps its own latency.
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        return;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}

SerialDevice::ReadResult SerialDevice::read(char* bytes, int count, unsigned timeoutMs) {
    if (fd < 0) {
        return ReadResult::Failed;
    }
    // The deadline is fixed once, so bytes that trickle in do not extend the wait. With a timeout
    // of 0, bytes already waiting are still collected.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int got = takeReadAhead(bytes, count);
    while (got < count) {
        // This point is reached only when takeReadAhead gave less than was asked, so the buffer is
        // empty and may be overwritten. On a timeout, the bytes copied so far have already left
        // the buffer.
        const FillResult filled = fillReadAhead(msUntil(deadline));
        if (filled == FillResult::TimedOut) {
            return ReadResult::TimedOut;
        }
        if (filled == FillResult::Failed) {
            return ReadResult::Failed;
        }
        got += takeReadAhead(bytes + got, count - got);
    }
    return ReadResult::Arrived;
}

int SerialDevice::takeReadAhead(char* bytes, int count) {
    const int taken = std::min(count, readAheadEnd - readAheadStart);
    if (taken > 0) {
        std::memcpy(bytes, readAhead + readAheadStart, taken);
        readAheadStart += taken;
    }
    return taken;
}

// A hang-up (unplugged adapter, closed pseudo-terminal) is a failure, never an arrived byte.
SerialDevice::FillResult SerialDevice::fillReadAhead(int waitMs) {
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, waitMs);
    if (ready < 0) {
        // An interrupted wait counts as Filled with nothing added: read takes 0 bytes and waits
        // again for what is left of the same deadline.
        return errno == EINTR ? FillResult::Filled : FillResult::Failed;
    }
    if (ready == 0) {
        return FillResult::TimedOut;
    }
    // POLLIN is tested rather than POLLHUP, so bytes that arrived before a hang-up are still
    // delivered.
    if ((watched.revents & POLLIN) == 0) {
        noteFailure(EIO, devicePath); // hung up: what a read would report
        return FillResult::Failed;
    }
    const ssize_t n = ::read(fd, readAhead, sizeof readAhead);
    if (n > 0) {
        readAheadStart = 0;
        readAheadEnd = static_cast<int>(n);
        return FillResult::Filled;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return FillResult::Filled;
    }
    noteFailure(n < 0 ? errno : EIO, devicePath);
    return FillResult::Failed;
}

bool SerialDevice::write(const char* bytes, int count, unsigned timeoutMs) {
    if (fd < 0) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The write is tried before any wait, so the time limit counts only once the driver's queue is
    // full. Success means that the driver accepted all bytes, not that they have left the port.
    int sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(fd, bytes + sent, count - sent);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            noteFailure(errno, devicePath);
            return false;
        }
        pollfd watched{fd, POLLOUT, 0};
        const int ready = poll(&watched, 1, msUntil(deadline));
        if (ready <= 0 || (watched.revents & POLLOUT) == 0) {
            noteFailure(ready == 0 ? ETIMEDOUT : EIO, devicePath);
            return false;
        }
    }
    return true;
}

bool SerialDevice::discard() {
    // The read-ahead is emptied even when the device is closed, although the result is then false.
    readAheadStart = readAheadEnd = 0;
    return fd >= 0 && tcflush(fd, TCIOFLUSH) == 0;
}

bool SerialDevice::queueCounts(int* inQueue, int* outQueue) const {
    int waitingIn = 0;
    int waitingOut = 0;
    // Both counts are fetched before either result is stored, so a failure leaves the caller's
    // values alone. With 12 bytes in the driver and 5 in the read-ahead, the input count is 17.
    if (fd < 0 || ioctl(fd, FIONREAD, &waitingIn) != 0 || ioctl(fd, TIOCOUTQ, &waitingOut) != 0) {
        return false;
    }
    if (inQueue != nullptr) {
        *inQueue = waitingIn + (readAheadEnd - readAheadStart);
    }
    if (outQueue != nullptr) {
        *outQueue = waitingOut;
    }
    return true;
}
