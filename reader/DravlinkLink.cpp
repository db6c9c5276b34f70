/*
 * Passes the session's port calls on to the link library's C functions and turns the answer
 * buffers back into strings. Open stores the port name and the other calls hand that stored name
 * to the library, so Open has to come first.
 */
#include "ReaderLink.h"

#include "dravlink.h"

#include <cstring>
#include <vector>

namespace {

// The library takes names and commands as writable C strings; it never writes to them.
class DravlinkLink : public ReaderLink {
public:
    int Open(const std::string& name) override {
        m_name.assign(name.begin(), name.end());
        m_name.push_back('\0');
        // The name stays stored when the open fails, so LastReason can still ask about that port.
        return openPort(m_name.data());
    }
    int Close() override { return closePort(Name()); }
    int SetBaud(unsigned long baud) override { return setBaud(Name(), baud); }
    int SetTimeout(unsigned milliseconds) override { return setTimeout(Name(), milliseconds); }
    int ClearBuffer() override { return clearBuffer(Name()); }

    int Request(const std::string& command, std::string& answer, int capacity) override {
        std::vector<char> text(command.begin(), command.end());
        text.push_back('\0');
        // At least one byte, so that back() below is valid for a capacity of zero or less.
        std::vector<char> received(static_cast<size_t>(capacity > 0 ? capacity : 1), '\0');
        int length = static_cast<int>(received.size());
        const int status =
            request(Name(), text.data(), static_cast<int>(command.size()), received.data(), &length);
        // Keeps strlen inside the buffer even when the answer fills it.
        received.back() = '\0';
        answer.clear();
        if (dravlink_carries_text(status))
            answer.assign(received.data(), strlen(received.data()));
        return status;
    }

    std::string LastReason() override {
        char reason[1024] = "";
        // A size of 1 is the closing NUL alone, an empty name.
        if (m_name.size() <= 1 || dravlink_last_reason(Name(), reason, sizeof reason) != 0)
            return std::string();
        return reason;
    }

    unsigned long Restorations() override {
        unsigned long count = 0;
        return dravlink_link_restorations(Name(), &count) == DRAVLINK_OK ? count : 0;
    }

private:
    char* Name() {
        // Before Open the vector is empty; this gives the library an empty C string.
        if (m_name.empty())
            m_name.push_back('\0');
        return m_name.data();
    }

    std::vector<char> m_name;
};

} // namespace

std::unique_ptr<ReaderLink> MakeDravlinkLink() {
    return std::make_unique<DravlinkLink>();
}
