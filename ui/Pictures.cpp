/*
 * Fetches the named pictures and the application icon from the program's resources at the sizes
 * asked for.
 */
#include "Pictures.h"

#include "ResourceLookup.h"

wxBitmapBundle PictureBundle(const char* name, int size) {
    return LoadResourceBundle(name, wxSize(size, size));
}

wxBitmap PictureBitmap(const char* name, int size) {
    return LoadResourceBitmap(name, size);
}

wxIconBundle AppIcons() {
    wxIconBundle icons;
    // Gives 16, 32 and 128 pixels.
    for (int size : {kSmallPictureSize, kToolPictureSize, kLargePictureSize})
        icons.AddIcon(LoadResourceIcon("APPICON", size));
    return icons;
}
