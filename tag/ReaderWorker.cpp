/*
 * Runs queued jobs on one thread, with m_mutex guarding the queue and the busy and finishing
 * flags. Loop sleeps on m_wake until there is work, and signals m_idle for WaitIdle when a job
 * ends with the queue empty.
 */
#include "ReaderWorker.h"

// The thread is the last member declared, so the session, mutex and queue exist before Loop starts
// using them.
ReaderWorker::ReaderWorker(ConsoleSink* console, std::unique_ptr<ReaderLink> link, ReaderClock* clock)
    : m_session(console, std::move(link), clock), m_thread([this] { Loop(); }) {}

ReaderWorker::~ReaderWorker() {
    Finish();
}

void ReaderWorker::Post(Job job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finishing)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ReaderWorker::Cancel() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.clear();
    if (m_busy)
        m_session.reader->RequestStop();
}

void ReaderWorker::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_finishing) {
            m_jobs.clear();
            if (m_busy)
                m_session.reader->RequestStop();
            // Disconnecting is queued as a job so that it happens on the worker's thread;
            // m_finishing, set under the same lock, keeps later posts from following it.
            m_jobs.push_back([](TagSession& session) { session.reader->Disconnect(); });
            m_finishing = true;
        }
    }
    m_wake.notify_one();
    // A thread cannot join itself, so the join is skipped when a job calls this.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void ReaderWorker::WaitIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy && m_jobs.empty(); });
}

void ReaderWorker::Call(const Job& job) {
    Post(job);
    WaitIdle();
}

void ReaderWorker::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_jobs.empty() || m_finishing; });
        if (m_jobs.empty()) {
            m_idle.notify_all();
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // The job runs unlocked, so Post and Cancel can get in meanwhile.
        lock.unlock();
        job(m_session);
        lock.lock();
        m_busy = false;
        // A stop asked for the job that just ended never reaches the next one.
        m_session.reader->ClearStopRequest();
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}
