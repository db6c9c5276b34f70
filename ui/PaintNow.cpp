#include "PaintNow.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace {

// The frame clock's layout phase, done now: a new text or gauge position may still wait for its
// allocation, and nothing is drawn before it has one. A window that waits for the display server to
// resize it is laid out in the size it has on the screen until then.
void LayOut(GtkWidget* toplevel) {
    gtk_container_check_resize(GTK_CONTAINER(toplevel));
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(toplevel, &minimum, nullptr);
    GtkAllocation allocation;
    gtk_widget_get_allocation(toplevel, &allocation);
    gtk_widget_size_allocate(toplevel, &allocation);
}

// The frame clock's paint phase, done now: every widget drawn into the window's own surface. The
// round trip at the end makes sure the display server shows it before the caller blocks.
void Draw(GtkWidget* toplevel) {
    GdkWindow* surface = gtk_widget_get_window(toplevel);
    cairo_region_t* region = gdk_window_get_clip_region(surface);
    GdkDrawingContext* context = gdk_window_begin_draw_frame(surface, region);
    gtk_widget_draw(toplevel, gdk_drawing_context_get_cairo_context(context));
    gdk_window_end_draw_frame(surface, context);
    cairo_region_destroy(region);
    gdk_display_sync(gdk_window_get_display(surface));
}

} // namespace

void PaintNow(wxWindow* window) {
    wxWindow* top = wxGetTopLevelParent(window);
    auto* toplevel = top != nullptr ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    if (toplevel == nullptr || !gtk_widget_get_mapped(toplevel))
        return; // nothing on the screen to bring up to date
    LayOut(toplevel);
    Draw(toplevel);
}
