// A port name as the library and the programs on it take it: the one parser of "COM<n>", device paths,
// USB, RS-485 and network names. Internal to the library; the reader session compiles it too.
#ifndef DRAVLINK_PORTNAME_H
#define DRAVLINK_PORTNAME_H

#include <string>

// Serial: "/..." (a device by its path) or a name starting "CO" ("COM3"); Usb: "US..."; Rs485: "RS48...";
// Network: any name not starting with a letter; Invalid: anything else. Letter case does not count.
enum class PortKind { Serial, Usb, Rs485, Network, Invalid };

class PortName {
public:
    // The largest number a COM name may carry (nine digits).
    static constexpr unsigned long kMaxComNumber = 999999999;

    static PortName parse(const std::string& text);

    const std::string& text() const { return m_text; }
    PortKind kind() const { return m_kind; }
    // n of "COM<n>" (any letter case, 1 to 9 digits, n at least 1); 0 for any other name.
    unsigned long comNumber() const { return m_comNumber; }
    bool isCom() const { return m_comNumber != 0; }
    bool isDevicePath() const { return !m_text.empty() && m_text[0] == '/'; }

private:
    std::string m_text;
    PortKind m_kind = PortKind::Invalid;
    unsigned long m_comNumber = 0;
};

#endif
