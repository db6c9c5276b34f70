#pragma once
// Reads of the measurement history that can take seconds on a long history (the session list, a session
// for the plot, an export) run one after another on a thread of their own, each through that thread's own
// connection to the file, so the window keeps answering. What a job finds comes back to the GUI thread
// through a mailbox; a job that is cancelled or outlived by the window delivers nothing harmful.

#include "GuiMailbox.h"
#include "MeasurementStore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HistoryJobs {
public:
    // What a job sees on the worker thread: a store of its own (closed when the file is missing or cannot
    // be opened, with why in openStatus), whether it was cancelled, and where it counts the rows it did.
    struct Context {
        const MeasurementStore& store;
        const DataStatus& openStatus;
        const std::atomic<bool>& cancelled;
        std::atomic<int64_t>& rows;
    };
    using Done = std::function<void()>;         // GUI thread
    using Work = std::function<Done(Context&)>; // worker thread; returns what the GUI thread does then

    // delivered runs on the GUI thread after each job's Done.
    HistoryJobs(wxEvtHandler* window, int busyTimeoutMs, std::function<void()> delivered);
    // Cancels what runs or waits and ends the thread; nothing is delivered after.
    ~HistoryJobs();
    HistoryJobs(const HistoryJobs&) = delete;
    HistoryJobs& operator=(const HistoryJobs&) = delete;

    void SetPath(const std::string& path);
    // GUI thread. A job with a label is one the user waits for and may cancel: the label says what it does
    // in the progress line. A job with a group cancels the unfinished jobs of its group queued before it
    // (a newer read of the plot makes an older one useless).
    void Add(const std::string& label, int group, Work work);
    // GUI thread: cancels the jobs with a label; their Done still runs and sees Cancelled().
    void CancelLabelled();
    // GUI thread: a job is queued, runs or has not delivered yet.
    bool Busy() const { return !m_pending.empty(); }
    // GUI thread: the first labelled job not yet delivered, with its rows so far; false when none.
    bool Current(std::string& label, int64_t& rows) const;
    // GUI thread, inside a Done: whether the delivering job was cancelled.
    bool Cancelled() const { return m_deliveringCancelled; }

private:
    struct Job {
        std::string label;
        int group = 0;
        Work work;
        std::atomic<bool> cancelled{false};
        std::atomic<int64_t> rows{0};
    };
    void Run();
    void Deliver(const std::shared_ptr<Job>& job, const Done& done);

    std::shared_ptr<GuiMailbox> m_mailbox;
    int m_busyTimeoutMs;
    std::function<void()> m_delivered;
    std::deque<std::shared_ptr<Job>> m_pending; // GUI thread's view: added, not yet delivered

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue; // the worker's, under m_mutex
    std::string m_path;                       // under m_mutex
    bool m_stopping = false;
    bool m_deliveringCancelled = false;
    std::thread m_thread;
};
