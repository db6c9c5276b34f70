/*
 * Keeps a flag in step with the display's map and unmap events for one GTK widget, and waits on
 * that flag by running the event loop. The flag starts from the widget's present state, so a wait
 * for that state ends without a new event.
 */
#include "MapWatch.h"

#include "WindowDriver.h"

#include <gtk/gtk.h>

namespace WindowDriver {

namespace {
gboolean NoticeMap(GtkWidget*, GdkEvent*, gpointer watch) {
    static_cast<MapWatch*>(watch)->Notice(true);
    // FALSE lets GTK carry on with its other handlers.
    return FALSE;
}
gboolean NoticeUnmap(GtkWidget*, GdkEvent*, gpointer watch) {
    static_cast<MapWatch*>(watch)->Notice(false);
    return FALSE;
}
} // namespace

MapWatch::MapWatch(wxWindow* window)
    : m_widget(window->GetHandle()), m_mapped(gtk_widget_get_mapped(static_cast<GtkWidget*>(m_widget))) {
    m_mapHandler = g_signal_connect(m_widget, "map-event", G_CALLBACK(NoticeMap), this);
    m_unmapHandler = g_signal_connect(m_widget, "unmap-event", G_CALLBACK(NoticeUnmap), this);
}

// The handlers hold a raw pointer to this watch, so they must be disconnected before it goes.
MapWatch::~MapWatch() {
    g_signal_handler_disconnect(m_widget, m_mapHandler);
    g_signal_handler_disconnect(m_widget, m_unmapHandler);
}

bool MapWatch::WaitUntil(bool mapped, int timeoutMs) {
    return RunUntil([this, mapped] { return m_mapped == mapped; }, timeoutMs);
}

} // namespace WindowDriver
