/*
 * Works out what a save dialog needs: a suggested file name, the extension behind a chosen file
 * type, a path completed with that extension, and a folder to start in. FilterExtension returns
 * its extension without a dot, the form that WithExtension and Suggested take, and both treat an
 * empty one as nothing to add. Apart from DocumentsFolder, which reads the environment and the
 * disk, the functions work on their arguments and the local time zone.
 */
#include "SaveNames.h"

#include "UserFolders.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sys/stat.h>

namespace SaveNames {

std::string Suggested(const std::string& uid, int64_t unixSeconds, const std::string& what,
                      const std::string& extension) {
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // Ten characters and the terminator fit. If the conversion to local time fails the date stays
    // empty and the name is still built.
    char date[16] = "";
    if (localtime_r(&seconds, &local) != nullptr)
        std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::string name = uid.empty() ? std::string() : uid + "-";
    name += date;
    name += "-" + what;
    return extension.empty() ? name : name + "." + extension;
}

std::string FilterExtension(const std::string& wildcard, int filter) {
    // description|pattern pairs
    size_t start = 0;
    // With <= an empty last field is still looked at; after the last field start is one past the
    // size, which ends the loop.
    for (int field = 0; start <= wildcard.size(); ++field) {
        size_t end = wildcard.find('|', start);
        if (end == std::string::npos)
            end = wildcard.size();
        // Fields count from 0 and patterns are the odd ones: for filter 1 of "Text
        // (*.txt)|*.txt|CSV (*.csv)|*.csv" field 3 is "*.csv", giving "csv". A filter beyond the
        // last pair matches no field and gives an empty result.
        if (field == 2 * filter + 1) {
            const std::string pattern = wildcard.substr(start, end - start);
            // Of several patterns the first one counts: "*.jpg;*.jpeg" gives "jpg". A pattern with
            // a further wildcard, such as "*.*", names no extension.
            const std::string first = pattern.substr(0, pattern.find(';'));
            if (first.rfind("*.", 0) != 0 || first.find_first_of("*?", 2) != std::string::npos)
                return {};
            return first.substr(2);
        }
        start = end + 1;
    }
    return {};
}

std::string WithExtension(const std::string& path, const std::string& extension) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\:"); // C:name is a name in C:'s current folder
#else
    const size_t slash = path.rfind('/');
#endif
    // Only the last path component is searched, so a dot in a folder name such as "run.1/data"
    // does not count as an extension.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A leading dot makes a hidden file, not an extension.
    if (extension.empty() || name.empty() || (dot != std::string::npos && dot > 0 && dot + 1 < name.size()))
        return path;
    // A name ending in a dot gets no second one: "report." becomes "report.csv", just as "report"
    // does.
    return (name.back() == '.' ? path : path + ".") + extension;
}

#ifndef _WIN32 // Windows: DocumentsFolder is in win/DocumentsFolderWin.cpp
namespace {

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one.
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string DocumentsFolder() {
    const char* homeVariable = std::getenv("HOME");
    const std::string home = homeVariable != nullptr ? homeVariable : "";
    std::ifstream dirs(XdgUserFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        // The key ends in the opening quote, so the length test makes sure that the closing quote
        // is another character; otherwise the length computed below would wrap around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue; // only "$HOME/..." or an absolute path is valid there
        // "$HOME/" alone means the documents folder is disabled: home it is.
        if (IsFolder(value))
            return value;
    }
    // Reached when no line of the file named an existing folder. Without HOME the result can be
    // empty.
    if (IsFolder(home + "/Documents"))
        return home + "/Documents";
    return home;
}
#endif

} // namespace SaveNames
