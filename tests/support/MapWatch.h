#pragma once

#include <wx/window.h>

namespace WindowDriver {

// Follows what the display reports about a top-level window. The toolkit marks a window shown again
// when the display's late "mapped" notice arrives after a quick hide, so tests that show and hide in a
// row let each step reach the display first.
class MapWatch {
public:
    explicit MapWatch(wxWindow* window); // the window must outlive the watch
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    // Runs the event loop until the display has mapped (or unmapped) the window; false on timeout.
    bool WaitUntil(bool mapped, int timeoutMs = 2000);
    void Notice(bool mapped) { m_mapped = mapped; }

private:
    void* m_widget;
    unsigned long m_mapHandler;
    unsigned long m_unmapHandler;
    bool m_mapped;
};

} // namespace WindowDriver
