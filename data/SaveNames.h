#pragma once
// Names and folders the save dialogs offer: a name carrying the tag's UID and the date, the extension of
// the chosen file type added to a name without one, and the user's documents folder.

#include <cstdint>
#include <string>

namespace SaveNames {

// "<uid>-<YYYY-MM-DD>-<what>.<extension>" on the local date of unixSeconds; without a UID the name
// starts at the date.
std::string Suggested(const std::string& uid, int64_t unixSeconds, const std::string& what,
                      const std::string& extension);

// The extension (without the dot) of the filter-th file type of a toolkit wildcard
// ("Text (*.txt)|*.txt|CSV (*.csv)|*.csv"); empty when that type has none or matches everything.
std::string FilterExtension(const std::string& wildcard, int filter);

// path with ".<extension>" added when its file name has no extension of its own.
std::string WithExtension(const std::string& path, const std::string& extension);

// The user's documents folder as xdg-user-dir DOCUMENTS names it: XDG_DOCUMENTS_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute path), else $HOME/Documents when it
// exists, else $HOME. Windows: the shell's Documents folder, else %USERPROFILE%.
std::string DocumentsFolder();

} // namespace SaveNames
