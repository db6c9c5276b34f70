// The serial device of a COM_PORT link on Windows: the Win32 communications API on a port opened for
// exclusive overlapped access. Reads wait for one byte at a time within the caller's time limit and then
// take what the driver already holds into the read-ahead buffer, so a long answer costs few calls.
#include "SerialDevice.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

HANDLE portHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

int msUntil(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, INT_MAX - 1));
}

// The system's own text for a Win32 error, without its line end.
std::string systemText(DWORD error) {
    char text[256] = "";
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    return result.empty() ? "Win32 error " + std::to_string(error) : result;
}

} // namespace

SerialDevice::~SerialDevice() {
    close();
}

void SerialDevice::noteSystemFailure(unsigned long error, const std::string& path) {
    lastFailure = systemText(error) + ": " + path;
}

// errno values reach here only from the shared code; the Win32 paths use noteSystemFailure.
void SerialDevice::noteFailure(int error, const std::string& path) {
    lastFailure = std::string(std::strerror(error)) + ": " + path;
}

// No sharing: a port another program (or another link of this process) holds is refused by the system.
bool SerialDevice::open(const std::string& path) {
    close();
    HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        noteSystemFailure(GetLastError(), path);
        return false;
    }
    // No time-outs in the driver: every wait is this class's own, on the overlapped operation.
    COMMTIMEOUTS timeouts{};
    if (!SetCommTimeouts(opened, &timeouts)) {
        noteSystemFailure(GetLastError(), path);
        CloseHandle(opened);
        return false;
    }
    handle = opened;
    fd = 0;
    devicePath = path;
    readAheadStart = readAheadEnd = 0;
    return true;
}

void SerialDevice::close() {
    if (handle == nullptr) {
        return;
    }
    CancelIo(portHandle(handle));
    CloseHandle(portHandle(handle));
    handle = nullptr;
    fd = -1;
    readAheadStart = readAheadEnd = 0;
}

// Binary frames carry 0x11 and 0x13 (checksums): XON/XOFF stays off. CTS flow control stays as the port
// had it, as on Linux.
void SerialDevice::configure(unsigned long baud) {
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (handle == nullptr || !GetCommState(portHandle(handle), &settings)) {
        return;
    }
    settings.BaudRate = static_cast<DWORD>(baud);
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDsrSensitivity = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_DISABLE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    SetCommState(portHandle(handle), &settings);
}

// One overlapped ReadFile or WriteFile of count bytes, waiting at most waitMs for it; an operation that
// has not completed by then is cancelled, and what it moved until then counts.
bool SerialDevice::transfer(bool reading, char* bytes, int count, int waitMs, int* moved) {
    *moved = 0;
    OVERLAPPED operation{};
    operation.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (operation.hEvent == nullptr) {
        noteSystemFailure(GetLastError(), devicePath);
        return false;
    }
    const HANDLE port = portHandle(handle);
    const BOOL started = reading ? ReadFile(port, bytes, static_cast<DWORD>(count), nullptr, &operation)
                                 : WriteFile(port, bytes, static_cast<DWORD>(count), nullptr, &operation);
    bool ok = true;
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        noteSystemFailure(GetLastError(), devicePath);
        ok = false;
    } else if (WaitForSingleObject(operation.hEvent, static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0) {
        CancelIo(port);
    }
    DWORD done = 0;
    if (ok && !GetOverlappedResult(port, &operation, &done, TRUE) &&
        GetLastError() != ERROR_OPERATION_ABORTED) {
        noteSystemFailure(GetLastError(), devicePath);
        ok = false;
    }
    CloseHandle(operation.hEvent);
    *moved = static_cast<int>(done);
    return ok;
}

// One byte within waitMs, then whatever else the driver holds. A read that ends with no byte before its
// time is up is a hang-up (the other side closed), never an arrived byte.
SerialDevice::FillResult SerialDevice::awaitInput(int waitMs) {
    const Clock::time_point started = Clock::now();
    int got = 0;
    if (!transfer(true, readAhead, 1, waitMs, &got)) {
        return FillResult::Failed;
    }
    if (got == 0) {
        const bool early = Clock::now() - started < std::chrono::milliseconds(waitMs);
        if (early) {
            noteSystemFailure(ERROR_HANDLE_EOF, devicePath);
            return FillResult::Failed;
        }
        return FillResult::TimedOut;
    }
    readAheadStart = 0;
    readAheadEnd = 1;
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(portHandle(handle), &errors, &status) && status.cbInQue > 0) {
        const int waiting = static_cast<int>(std::min<DWORD>(status.cbInQue, kReadAheadSize - 1));
        int more = 0;
        if (transfer(true, readAhead + 1, waiting, INT_MAX - 1, &more)) {
            readAheadEnd += more;
        }
    }
    return FillResult::Filled;
}

SerialDevice::ReadResult SerialDevice::read(char* bytes, int count, unsigned timeoutMs) {
    if (handle == nullptr) {
        return ReadResult::Failed;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int got = takeReadAhead(bytes, count);
    while (got < count) {
        const FillResult filled = awaitInput(msUntil(deadline));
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

bool SerialDevice::write(const char* bytes, int count, unsigned timeoutMs) {
    if (handle == nullptr) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int sent = 0;
    while (sent < count) {
        int moved = 0;
        if (!transfer(false, const_cast<char*>(bytes) + sent, count - sent, msUntil(deadline), &moved)) {
            return false;
        }
        sent += moved;
        if (moved == 0 && msUntil(deadline) == 0) {
            noteSystemFailure(ERROR_TIMEOUT, devicePath);
            return false;
        }
    }
    return true;
}

bool SerialDevice::discard() {
    readAheadStart = readAheadEnd = 0;
    if (handle == nullptr) {
        return false;
    }
    DWORD errors = 0;
    ClearCommError(portHandle(handle), &errors, nullptr); // a line error must not block the next transfer
    return PurgeComm(portHandle(handle), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR) != 0;
}

bool SerialDevice::queueCounts(int* inQueue, int* outQueue) const {
    DWORD errors = 0;
    COMSTAT status{};
    if (handle == nullptr || !ClearCommError(portHandle(handle), &errors, &status)) {
        return false;
    }
    if (inQueue != nullptr) {
        *inQueue = static_cast<int>(status.cbInQue) + (readAheadEnd - readAheadStart);
    }
    if (outQueue != nullptr) {
        *outQueue = static_cast<int>(status.cbOutQue);
    }
    return true;
}
