/*
 * Finds a compiled-in picture by a linear scan over the table and draws its SVG at a size worked
 * out from its natural one. The loaders share the lookup and the size rule, and an icon is made
 * from the bitmap of the same name. An unknown name yields an invalid object, not an error.
 */
#include "ResourceLookup.h"

#include "ResourceTable.h"

#include <strings.h>

namespace {

// Letter case does not matter, as with resource names on the platform the program came from.
const ResourceEntry* FindEntry(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < kResourceEntryCount; ++i) {
        if (strcasecmp(kResourceEntries[i].name, name) == 0) {
            return &kResourceEntries[i];
        }
    }
    return nullptr;
}

// Rounds to nearest for positive values by adding half the denominator before dividing. A 261 x 64
// picture at height 32 gets the width (261 * 32 + 32) / 64 = 131. The denominator must not be
// zero.
int Scaled(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

// Fills in whatever the caller left unspecified from the picture's natural size, keeping its aspect.
wxSize ResolveSize(const ResourceEntry& entry, const wxSize& wanted) {
    const bool hasWidth = wanted.x > 0;
    const bool hasHeight = wanted.y > 0;
    if (hasWidth && hasHeight) {
        return wanted;
    }
    if (hasHeight) {
        return wxSize(Scaled(entry.width, wanted.y, entry.height), wanted.y);
    }
    if (hasWidth) {
        return wxSize(wanted.x, Scaled(entry.height, wanted.x, entry.width));
    }
    return wxSize(entry.width, entry.height);
}

} // namespace

bool HasResource(const char* name) {
    return FindEntry(name) != nullptr;
}

wxBitmapBundle LoadResourceBundle(const char* name, const wxSize& defaultSize) {
    const ResourceEntry* entry = FindEntry(name);
    if (entry == nullptr) {
        return wxBitmapBundle();
    }
    return wxBitmapBundle::FromSVG(entry->svg, ResolveSize(*entry, defaultSize));
}

wxBitmap LoadResourceBitmap(const char* name, int size) {
    const ResourceEntry* entry = FindEntry(name);
    if (entry == nullptr) {
        return wxNullBitmap;
    }
    // The width is left open (-1), so it follows from the height; a size of 0 or less leaves both
    // open.
    const wxSize pixels = ResolveSize(*entry, wxSize(wxDefaultCoord, size));
    return wxBitmapBundle::FromSVG(entry->svg, pixels).GetBitmap(pixels);
}

wxIcon LoadResourceIcon(const char* name, int size) {
    const wxBitmap bitmap = LoadResourceBitmap(name, size);
    wxIcon icon;
    if (bitmap.IsOk()) {
        icon.CopyFromBitmap(bitmap);
    }
    return icon;
}
