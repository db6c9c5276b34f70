#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>

// Named pictures ("APPICON", "ICO_CONNECT_ON", ..., "BMP_OSTRELON_LOGO"), drawn as SVG and compiled in.
// Icons are square with a natural size of 32 px; the logo keeps its own aspect (natural size 261 x 64).
// An unknown name gives an invalid bundle, bitmap or icon (IsOk() false) and nothing else happens.

bool HasResource(const char* name);

// defaultSize: the size the bundle reports as its own; wxDefaultSize (or a -1 part) takes the natural size,
// or keeps the aspect when only one side is given.
wxBitmapBundle LoadResourceBundle(const char* name, const wxSize& defaultSize);

// size: square size in px (logo: its own aspect, height = size); 0 or less takes the natural size.
wxBitmap LoadResourceBitmap(const char* name, int size);
wxIcon LoadResourceIcon(const char* name, int size);
