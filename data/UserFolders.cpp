/*
 * Takes the variable's folder if absolute, else builds one below HOME, or below / without HOME.
 */
#include "UserFolders.h"

#include <cstdlib>

std::string XdgUserFolder(const char* variable, const char* belowHome) {
    const char* folder = std::getenv(variable);
    if (folder != nullptr && folder[0] == '/')
        return folder;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/" + belowHome;
}
