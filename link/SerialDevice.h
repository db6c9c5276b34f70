// POSIX serial device behind a COM_PORT link: exclusive open, raw 8N1 line settings and a read-ahead
// buffer, so that the frame layer's one-byte reads cost no system call while bytes are waiting.
// On Windows the same class is the Win32 communications port of win/SerialDeviceWin.cpp.
#ifndef DRAVLINK_SERIALDEVICE_H
#define DRAVLINK_SERIALDEVICE_H

#include <string>

class SerialDevice {
public:
    enum class ReadResult { Arrived, TimedOut, Failed };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens path for exclusive use (refused when another holder has it, root included).
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return fd >= 0; }
    const std::string& path() const { return devicePath; }
    // The system's reason for the last failed open, read or write: "<errno text>: <path>".
    const std::string& failure() const { return lastFailure; }

    // Raw 8N1 at baud, DTR on, RTS off, software flow control off, low latency where the driver has it.
    void configure(unsigned long baud);
    // Waits at most timeoutMs in total for count bytes.
    ReadResult read(char* bytes, int count, unsigned timeoutMs);
    bool write(const char* bytes, int count, unsigned timeoutMs);
    // Drops input and output waiting in the driver and in the read-ahead buffer.
    bool discard();
    // Bytes waiting in the input (read-ahead included) and output queues.
    bool queueCounts(int* inQueue, int* outQueue) const;

private:
    enum class FillResult { Filled, TimedOut, Failed };
    FillResult fillReadAhead(int waitMs);
    int takeReadAhead(char* bytes, int count);
    void setModemLines();
    void requestLowLatency();
    void noteFailure(int error, const std::string& path);

    static constexpr int kReadAheadSize = 4096;
#ifdef _WIN32
    // The port's HANDLE (win/SerialDeviceWin.cpp), null while closed; fd is 0 while it is open.
    void* handle = nullptr;
    FillResult awaitInput(int waitMs);
    bool transfer(bool reading, char* bytes, int count, int waitMs, int* moved);
    void noteSystemFailure(unsigned long error, const std::string& path);
#endif
    int fd = -1;
    std::string devicePath;
    std::string lastFailure;
    char readAhead[kReadAheadSize];
    int readAheadStart = 0;
    int readAheadEnd = 0;
};

#endif
