#pragma once

#include "DataStatus.h"

#include <string>

// Saving the monitor results report. The report is Windows-1252 text in memory (0xB0 is the degree sign).
namespace ReportFile {

enum class Encoding {
    Utf8,        // the same characters as UTF-8 (Utf8FromWindows1252 of ShownText.h)
    Windows1252, // the bytes as they are
};

// The report exactly as shown, line ends included; an existing file is replaced only with overwrite.
DataStatus Save(const std::string& path, const std::string& report, Encoding encoding, bool overwrite);

} // namespace ReportFile
