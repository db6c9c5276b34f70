/*
 * Divides the bar's width among its three texts and cuts the ones that do not fit. A resize
 * schedules FitFields, which measures the texts and sets pixel widths; outside Windows,
 * DrawFieldText then draws each text through Shown, which cuts in front of the part KeptEnd
 * returns. FitFields reserves room with KeptEnd too, so both agree on what has to stay. A new text
 * does not size the fields by itself: whoever sets it calls FitFields.
 */
#include "CStatusBar.h"

#include <algorithm>
#include <iterator>
#include <wx/control.h>
#include <wx/dc.h>

#ifdef __WXMSW__
// Windows' own status bar draws its texts itself and gives up a long text's middle.
static constexpr long kStyle = wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_MIDDLE | wxFULL_REPAINT_ON_RESIZE;
#else
// No ellipsize flag, since DrawFieldText shortens the text itself. Where it is cut depends on the
// width, so a resize repaints everything.
static constexpr long kStyle = wxFULL_REPAINT_ON_RESIZE;
#endif

CStatusBar::CStatusBar(wxWindow* parent, const wxString& name) : wxStatusBar(parent, wxID_ANY, kStyle, name) {
    SetFieldsCount(3);
    const int widths[] = {-3, -4, -4};
    SetStatusWidths(3, widths);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // The base class handles the resize first; FitFields runs after the event, when the client
        // size is settled.
        event.Skip();
        CallAfter([this] { FitFields(); });
    });
    // Each field's whole text as the tooltip of the field under the pointer.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        event.Skip();
        for (int field = 0; field < GetFieldsCount(); ++field) {
            wxRect rect;
            if (GetFieldRect(field, rect) && rect.Contains(event.GetPosition())) {
                const wxString text = GetStatusText(field);
                if (GetToolTipText() != text)
                    SetToolTip(text);
                return;
            }
        }
    });
}

// A " - " wins even when a "/" follows it: "a/b - see c/d" keeps " - see c/d", while "a/b/log.csv"
// keeps "/log.csv".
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
    // The end is kept whole only if the first four characters and the dots fit beside it; in a
    // narrower field the whole text loses its middle instead.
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

void CStatusBar::FitFields() {
    if (GetFieldsCount() != 3)
        return;
    static constexpr int kPadding = 16; // the field's border and a little air
    static constexpr int kMinimum = 60;
    const int room = std::max(3 * kMinimum, GetClientSize().x - kPadding);
    int wanted[3];
    for (int field = 0; field < 3; ++field)
        wanted[field] = std::max(kMinimum, GetTextExtent(GetStatusText(field)).x + kPadding);
    int widths[3] = {wanted[0], wanted[1], wanted[2]};
    const int total = wanted[0] + wanted[1] + wanted[2];
    if (total <= room) {
        widths[kFieldSystem] += room - total; // the rest of the bar, after the texts that matter
    } else {
        // A cut text keeps its end (a lost reader's hint, a file name) and the start that says what it is.
        static constexpr int kHead = 240;
        // The floor is never above the wanted width, because the whole text's width caps it; a
        // short text asks for no spare room.
        auto floorOf = [this](int field) {
            const wxString text = GetStatusText(field);
            return std::max(
                kMinimum, std::min(GetTextExtent(text).x, GetTextExtent(KeptEnd(text)).x + kHead) + kPadding);
        };
        const int reader = wanted[kFieldReader];
        const int data = wanted[kFieldData];
        int readerFloor = floorOf(kFieldReader);
        int dataFloor = floorOf(kFieldData);
        // The system field gives way first, down to a little.
        widths[kFieldSystem] =
            std::min({wanted[kFieldSystem], std::max(kMinimum, room / 6),
                      std::max(kMinimum, room - std::min(reader, readerFloor) - std::min(data, dataFloor))});
        const int rest = room - widths[kFieldSystem];
        if (reader + data <= rest) {
            widths[kFieldReader] = reader;
            widths[kFieldData] = rest - reader;
        } else {
            if (readerFloor + dataFloor > rest) {
                // Not even that: the reader's hint first.
                readerFloor = std::min(readerFloor, rest - kMinimum);
                dataFloor = rest - readerFloor;
            }
            // The spare room is shared by how much each text still lacks. With 667 left, floors of
            // 300 and 280 and wanted widths of 600 and 500, 87 is spare; the reader gets 87 * 300
            // / 520 = 50, so the fields become 350 and 317.
            const int spare = rest - readerFloor - dataFloor;
            const int readerMore = reader - readerFloor;
            const int dataMore = std::max(0, data - dataFloor);
            const int readerShare =
                readerMore + dataMore > 0
                    ? static_cast<int>(static_cast<long long>(spare) * std::max(0, readerMore) /
                                       (std::max(0, readerMore) + dataMore))
                    : spare / 2;
            widths[kFieldReader] = readerFloor + readerShare;
            widths[kFieldData] = rest - widths[kFieldReader];
        }
    }
    int current[3];
    for (int field = 0; field < 3; ++field)
        current[field] = GetStatusWidth(field);
    // Setting equal widths again would only repaint the bar.
    if (!std::equal(std::begin(widths), std::end(widths), std::begin(current)))
        SetStatusWidths(3, widths);
}
