#include "CStatusBar.h"

#include <wx/control.h>
#include <wx/dc.h>

#ifdef __WXMSW__
CStatusBar::CStatusBar(wxWindow* parent, const wxString& name)
    : wxStatusBar(parent, wxID_ANY, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_MIDDLE | wxFULL_REPAINT_ON_RESIZE,
                  name) {}
#else
CStatusBar::CStatusBar(wxWindow* parent, const wxString& name)
    : wxStatusBar(parent, wxID_ANY, wxFULL_REPAINT_ON_RESIZE, name) {}
#endif

wxString CStatusBar::KeptEnd(const wxString& text) {
    size_t at = text.rfind(" - ");
    if (at == wxString::npos)
        at = text.rfind('/');
    return at == wxString::npos ? wxString() : text.Mid(at);
}

wxString CStatusBar::Shown(const wxString& text, const wxDC& dc, int width) {
    if (dc.GetTextExtent(text).x <= width)
        return text;
    const wxString end = KeptEnd(text);
    const int endWidth = dc.GetTextExtent(end).x;
    const wxString head = text.Left(text.length() - end.length());
    if (!end.empty() && !head.empty() && endWidth + dc.GetTextExtent(head.Left(4) + "...").x <= width)
        return wxControl::Ellipsize(head, dc, wxELLIPSIZE_END, width - endWidth) + end;
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, width);
}

#ifndef __WXMSW__
void CStatusBar::DrawFieldText(wxDC& dc, const wxRect& rect, int field, int textHeight) {
    const wxString text = GetStatusText(field);
    if (text.empty())
        return;
    wxDCClipper clip(dc, rect);
    dc.DrawText(Shown(text, dc, rect.width - 2 * kMargin), rect.x + kMargin,
                rect.y + (rect.height - textHeight) / 2);
}
#endif
