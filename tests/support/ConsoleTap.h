#pragma once

#include "ConsoleSink.h"
#include "SimProcess.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Keeps the reader's console lines and, when a chosen line appears, sends a control line to the simulator
// before the exchange that follows the line goes out: a fault lands exactly on that operation. The lines
// may come on the reader thread.
class ConsoleTap : public ConsoleSink {
public:
    void Append(const char* text) override {
        std::function<void()> seen;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.emplace_back(text);
            if (!m_armed.empty() && text == m_armedLine && --m_untilArmed == 0) {
                if (sim != nullptr)
                    sim->control(m_armed);
                m_armed.clear();
                seen = std::move(m_onArmed);
            }
        }
        if (seen)
            seen();
    }
    // Arms the fault for the occurrence-th time the line appears from now on; onArmed runs once it is set.
    void FaultOn(const std::string& line, const std::string& fault, int occurrence = 1,
                 std::function<void()> onArmed = {}) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armedLine = line;
        m_armed = fault;
        m_untilArmed = occurrence;
        m_onArmed = std::move(onArmed);
    }
    bool Saw(const std::string& line) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

    SimProcess* sim = nullptr;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::string m_armedLine;
    std::string m_armed;
    int m_untilArmed = 0;
    std::function<void()> m_onArmed;
};
