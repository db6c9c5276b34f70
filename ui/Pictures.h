#pragma once
// The windows' access to the named pictures, at the sizes they use them.

#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

constexpr int kSmallPictureSize = 16;
constexpr int kToolPictureSize = 32;
constexpr int kLargePictureSize = 128;
constexpr int kLogoHeight = 80;

wxBitmapBundle PictureBundle(const char* name, int size);
wxBitmap PictureBitmap(const char* name, int size);
// The application icon at every size the window manager may ask for.
wxIconBundle AppIcons();
