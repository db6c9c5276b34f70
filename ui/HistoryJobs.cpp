/*
 * Runs queued jobs in order on one worker thread and brings their results back to the GUI thread.
 * Add puts a job on two lists: m_queue, which Run empties under m_mutex, and m_pending, which the
 * GUI thread keeps until the job is delivered through the mailbox. Cancelling only sets a flag, so
 * a cancelled job still passes through Run and Deliver unless the object is being destroyed.
 */
#include "HistoryJobs.h"

#include <algorithm>
#include <sys/stat.h>

// m_thread is declared last and so starts last, when the mutex, the queue and the other members
// Run uses exist.
HistoryJobs::HistoryJobs(wxEvtHandler* window, int busyTimeoutMs, std::function<void()> delivered)
    : m_mailbox(GuiMailbox::For(window)), m_busyTimeoutMs(busyTimeoutMs), m_delivered(std::move(delivered)),
      m_thread([this] { Run(); }) {}

HistoryJobs::~HistoryJobs() {
    // Closed first, so that no delivery still queued runs with a pointer to this destroyed object.
    m_mailbox->Close();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (const auto& job : m_queue)
            job->cancelled = true;
        // The running job has already left m_queue and is found only here; its flag lets the work
        // stop early instead of holding up the join.
        for (const auto& job : m_pending)
            job->cancelled = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HistoryJobs::SetPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
}

void HistoryJobs::Add(const std::string& label, int group, Work work) {
    auto job = std::make_shared<Job>();
    job->label = label;
    job->group = group;
    job->work = std::move(work);
    if (group != 0) {
        for (const auto& earlier : m_pending) {
            if (earlier->group == group)
                earlier->cancelled = true;
        }
    }
    m_pending.push_back(job);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(job);
    }
    m_wake.notify_one();
}

void HistoryJobs::CancelLabelled() {
    for (const auto& job : m_pending) {
        if (!job->label.empty())
            job->cancelled = true;
    }
}

bool HistoryJobs::Current(std::string& label, int64_t& rows) const {
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [](const std::shared_ptr<Job>& job) { return !job->label.empty(); });
    if (it == m_pending.end())
        return false;
    label = (*it)->label;
    rows = (*it)->rows.load();
    return true;
}

void HistoryJobs::Deliver(const std::shared_ptr<Job>& job, const Done& done) {
    m_mailbox->Post([this, job, done] {
        // Taken off before done runs, so that Busy and Current, asked from done or m_delivered, no
        // longer count this job.
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), job), m_pending.end());
        // Read at delivery, so a cancel that comes after the work ended still counts.
        m_deliveringCancelled = job->cancelled.load();
        if (done)
            done();
        m_deliveringCancelled = false;
        if (m_delivered)
            m_delivered();
    });
}

void HistoryJobs::Run() {
    MeasurementStore store;
    DataStatus openStatus;
    std::string openedPath;
    for (;;) {
        std::shared_ptr<Job> job;
        std::string path;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = m_queue.front();
            m_queue.pop_front();
            // Read when the job starts, not when it was added: a job queued before SetPath can
            // still get the new path.
            path = m_path;
        }
        // The file is opened for reading only once it exists: this thread never makes it.
        if (!store.IsOpen() || path != openedPath) {
            store.Close();
            openStatus = DataStatus();
            struct stat info {};
            if (!path.empty() && stat(path.c_str(), &info) == 0) {
                openStatus = store.Open(path, m_busyTimeoutMs);
                if (!openStatus)
                    store.Close();
            } else {
                openStatus = DataStatus::Fail(DataError::BadInput, "No measurements stored yet in " + path);
            }
            // Left empty after a failure; the closed store makes the next job try again, so a file
            // created meanwhile is picked up.
            openedPath = store.IsOpen() ? path : std::string();
        }
        // A job cancelled before it starts still runs: it sees that at its first step and says so.
        Context context{store, openStatus, job->cancelled, job->rows};
        Deliver(job, job->work(context));
    }
}
