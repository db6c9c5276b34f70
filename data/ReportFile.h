#pragma once

#include "DataStatus.h"

#include <string>

// Saving the monitor results report. The report is Windows-1252 text in memory (0xB0 is the degree sign).
namespace ReportFile {

// The text with every line end (LF or CR LF) made lineEnd.
std::string WithLineEnds(const std::string& text, const char* lineEnd);

enum class Encoding {
    Utf8,        // the same characters as UTF-8 (Utf8FromWindows1252 of ShownText.h)
    Windows1252, // the bytes as they are (a spreadsheet or editor on Windows reads CR LF)
};

// The report as shown, each line ending in LF for UTF-8 and in CR LF for Windows-1252, whatever mix the
// text has; an existing file is replaced only with overwrite.
DataStatus Save(const std::string& path, const std::string& report, Encoding encoding, bool overwrite);

} // namespace ReportFile
