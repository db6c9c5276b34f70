// Windows: the program's files go where Windows programs keep theirs. Data (the measurement history) is
// the user's on this computer: %LOCALAPPDATA%. Settings roam with the user: %APPDATA%.
#include "UserFolders.h"

#include <cstdlib>
#include <cstring>

std::string XdgUserFolder(const char* variable, const char* belowHome) {
    const char* folder =
        std::getenv(std::strcmp(variable, "XDG_CONFIG_HOME") == 0 ? "APPDATA" : "LOCALAPPDATA");
    if (folder != nullptr && folder[0] != '\0') {
        return folder;
    }
    const char* home = std::getenv("USERPROFILE");
    return std::string(home != nullptr ? home : ".") + "/" + belowHome;
}
