#include "ReportFile.h"

#include "OutputFile.h"
#include "ShownText.h"

namespace ReportFile {

DataStatus Save(const std::string& path, const std::string& report, Encoding encoding, bool overwrite) {
    return OutputFile::WriteWhole(path, encoding == Encoding::Utf8 ? Utf8FromWindows1252(report) : report,
                                  overwrite);
}

} // namespace ReportFile
