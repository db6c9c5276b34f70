#pragma once
// Where a user's files of one kind live, by the XDG base directory rules.

#include <string>

// The folder named by the environment variable (e.g. "XDG_DATA_HOME") when it holds an absolute path;
// otherwise, a relative path being invalid there, $HOME/<belowHome> (e.g. ".local/share").
std::string XdgUserFolder(const char* variable, const char* belowHome);
