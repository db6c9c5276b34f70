#pragma once

#include "CReader.h"
#include "MonitorResults.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// The reader session and the tag state the operations leave behind. Only the worker's thread touches it.
// link and clock are the reader's way to its reader and its waits: the link library and the system's clock
// when null (tests give a scripted link and a clock that does not wait).
struct TagSession {
    explicit TagSession(ConsoleSink* console, std::unique_ptr<ReaderLink> link = nullptr,
                        ReaderClock* clock = nullptr)
        : reader(std::make_unique<CReader>(console, std::move(link), clock)) {}

    std::unique_ptr<CReader> reader;
    MonitorResults results; // bank images and decoded fields of the last tag operation
    // Raw temperature limits (high, low) the user wrote in a setup; "Configure Tag" keeps them.
    std::optional<std::pair<int, int>> setupLimits;
};

// One thread that owns the reader session and runs the jobs posted to it, one after the other, in the
// order they came. A job reports back on its own (the window posts to its event loop, a command-line
// program may wait). Nothing here assumes an event loop; timers between jobs belong to the caller.
class ReaderWorker {
public:
    using Job = std::function<void(TagSession&)>;

    // console receives the session's trace lines on the worker's thread; it may be null. link and clock
    // as for TagSession.
    explicit ReaderWorker(ConsoleSink* console, std::unique_ptr<ReaderLink> link = nullptr,
                          ReaderClock* clock = nullptr);
    // Finish(), so the reader is let go and no thread is left.
    ~ReaderWorker();
    ReaderWorker(const ReaderWorker&) = delete;
    ReaderWorker& operator=(const ReaderWorker&) = delete;

    // Queues a job; ignored once Finish() has begun.
    void Post(Job job);
    // Drops the queued jobs; the running one ends after its current exchange.
    void Cancel();
    // Cancel(), then the reader disconnected ("1000" when connected) and the thread ended. Returns once the
    // thread is gone; safe to call more than once.
    void Finish();
    // Waits until no job is queued or running.
    void WaitIdle();
    // Posts the job and waits for it (tests and command-line use; never from the GUI thread while a
    // reader may be slow).
    void Call(const Job& job);

private:
    void Loop();

    TagSession m_session;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_finishing = false;
    std::thread m_thread;
};
