/*
 * Prints the texts of tag operations, keeping the link status with each, and reconnects a lost
 * reader.
 */
#include "TagPrinters.h"

#include "ShownText.h"

#include <cmath>

// Rounds to the nearest: 0.0996 gives 100, not 99.
int Milliseconds(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000.0));
}

void MeasurementPrinter::Show(const std::string& text) {
    // An empty text prints nothing and leaves the previous snapshot in place.
    if (text.empty()) {
        return;
    }
    m_snapshot.Take(text);
    const std::string shown = ReaderTextAsUtf8(text);
    if (m_statusAsResults) {
        m_output.Record("status", {{"text", shown}}, shown);
    } else {
        m_output.Progress(shown);
    }
}

bool ReopenReader(Session& session) {
    if (!session.reader().Reconnect()) {
        return false;
    }
    session.TellReaderBack();
    return true;
}
