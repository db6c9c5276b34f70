// Windows: the save dialogs start in the user's Documents folder as the shell names it (it may have been
// moved, e.g. into a synchronised folder), in the system's code page as every path of the data code.
#include "SaveNames.h"

#include <shlobj.h>

#include <cstdlib>

namespace SaveNames {

std::string DocumentsFolder() {
    char folder[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK &&
        folder[0] != '\0')
        return folder;
    const char* profile = std::getenv("USERPROFILE");
    return profile != nullptr ? profile : "";
}

} // namespace SaveNames
