#include "ReportFile.h"

#include "OutputFile.h"
#include "ShownText.h"

namespace ReportFile {

std::string WithLineEnds(const std::string& text, const char* lineEnd) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the line end follows
        if (text[i] == '\n')
            out += lineEnd;
        else
            out += text[i];
    }
    return out;
}

DataStatus Save(const std::string& path, const std::string& report, Encoding encoding, bool overwrite) {
    // One convention per file: the report is built of lines from several writers, some ending in LF.
    const std::string bytes = encoding == Encoding::Utf8 ? WithLineEnds(Utf8FromWindows1252(report), "\n")
                                                         : WithLineEnds(report, "\r\n");
    return OutputFile::WriteWhole(path, bytes, overwrite);
}

} // namespace ReportFile
