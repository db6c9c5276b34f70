#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <wx/event.h>

// Hands work from the reader thread to the GUI thread of one window. Once the window has closed the
// mailbox, whatever is posted or still queued is dropped, so a late answer never reaches a window that
// is gone. Shared by the window and the jobs it posts.
class GuiMailbox : public std::enable_shared_from_this<GuiMailbox> {
public:
    explicit GuiMailbox(wxEvtHandler* window) : m_window(window) {}

    static std::shared_ptr<GuiMailbox> For(wxEvtHandler* window) {
        return std::make_shared<GuiMailbox>(window);
    }

    // Any thread: runs work on the GUI thread, after everything posted before it.
    void Post(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_window == nullptr)
            return;
        m_window->CallAfter([self = shared_from_this(), work = std::move(work)] {
            if (self->IsOpen())
                work();
        });
    }
    // GUI thread, before the window goes.
    void Close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_window = nullptr;
    }
    bool IsOpen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_window != nullptr;
    }

private:
    std::mutex m_mutex;
    wxEvtHandler* m_window;
};
