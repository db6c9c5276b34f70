#include "Pictures.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#ifdef TEMPMON_HAVE_RESOURCES
#include "ResourceLookup.h"
#endif

namespace {

// Stand-in while the compiled-in pictures are not linked: a neutral square keeps tools and bitmaps valid.
wxBitmap PlaceholderBitmap(int width, int height) {
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, width, height);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

wxBitmapBundle PictureBundle(const char* name, int size) {
#ifdef TEMPMON_HAVE_RESOURCES
    if (HasResource(name))
        return LoadResourceBundle(name, wxSize(size, size));
#else
    (void)name;
#endif
    return wxBitmapBundle(PlaceholderBitmap(size, size));
}

wxBitmap PictureBitmap(const char* name, int size) {
#ifdef TEMPMON_HAVE_RESOURCES
    if (HasResource(name))
        return LoadResourceBitmap(name, size);
#else
    (void)name;
#endif
    return PlaceholderBitmap(size, size);
}

wxIconBundle AppIcons() {
    wxIconBundle icons;
    for (int size : {kSmallPictureSize, kToolPictureSize, kLargePictureSize}) {
        wxIcon icon;
        icon.CopyFromBitmap(PictureBitmap("APPICON", size));
        icons.AddIcon(icon);
    }
    return icons;
}
