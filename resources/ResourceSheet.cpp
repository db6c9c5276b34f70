// Draws every compiled-in picture at 16, 32 and 128 px, plus the small sizes enlarged pixel for pixel,
// on a light and a dark strip, and saves the sheet as a PNG: `tmresources_sheet OUT.png`.
#include "ResourceLookup.h"
#include "ResourceTable.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdio>

namespace {

const int kMargin = 8;
const int kLabelWidth = 200;
const int kRowHeight = 136;
const int kSizes[] = {16, 32, 128};
const int kZoom16 = 8;
const int kZoom32 = 4;
const wxColour kLight(255, 255, 255);
const wxColour kDark(60, 60, 60);

wxBitmap Enlarged(const wxBitmap& bitmap, int factor) {
    wxImage image = bitmap.ConvertToImage();
    return wxBitmap(
        image.Scale(image.GetWidth() * factor, image.GetHeight() * factor, wxIMAGE_QUALITY_NEAREST));
}

// Draws one picture's row and returns the x just past it.
int DrawRow(wxMemoryDC& dc, const ResourceEntry& entry, int top) {
    dc.DrawText(entry.name, kMargin, top + kMargin);
    int x = kLabelWidth;
    for (int size : kSizes) {
        const wxBitmap bitmap = LoadResourceBitmap(entry.name, size);
        dc.DrawBitmap(bitmap, x, top + kMargin, true);
        x += bitmap.GetWidth() + kMargin;
    }
    if (entry.width != entry.height) {
        return x; // the logo is large enough to judge as it is
    }
    for (int size : {16, 32}) {
        const wxBitmap big = Enlarged(LoadResourceBitmap(entry.name, size), size == 16 ? kZoom16 : kZoom32);
        dc.DrawBitmap(big, x, top + kMargin, true);
        x += big.GetWidth() + kMargin;
    }
    return x;
}

bool SaveSheet(const wxString& path) {
    const int strip = 1000;
    const int height = static_cast<int>(kResourceEntryCount) * kRowHeight + kMargin;
    wxBitmap sheet(2 * strip, height, 24);
    wxMemoryDC dc(sheet);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kLight));
    dc.DrawRectangle(0, 0, strip, height);
    dc.SetBrush(wxBrush(kDark));
    dc.DrawRectangle(strip, 0, strip, height);
    for (std::size_t i = 0; i < kResourceEntryCount; ++i) {
        const int top = static_cast<int>(i) * kRowHeight;
        dc.SetDeviceOrigin(0, 0);
        dc.SetTextForeground(*wxBLACK);
        DrawRow(dc, kResourceEntries[i], top);
        dc.SetDeviceOrigin(strip, 0);
        dc.SetTextForeground(*wxWHITE);
        DrawRow(dc, kResourceEntries[i], top);
    }
    dc.SelectObject(wxNullBitmap);
    return sheet.SaveFile(path, wxBITMAP_TYPE_PNG);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tmresources_sheet OUT.png\n");
        return 2;
    }
    const wxString path = wxString::FromUTF8(argv[1]);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "tmresources_sheet: no display\n");
        return 1;
    }
    wxInitAllImageHandlers();
    const bool saved = SaveSheet(path);
    wxEntryCleanup();
    return saved ? 0 : 1;
}
