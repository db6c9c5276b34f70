#include "ReaderMemory.h"

#include "ConsoleRing.h"
#include "OutputFile.h"
#include "UserFolders.h"

#include <algorithm>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/mstream.h>

namespace {
constexpr const char* kLastReaderKey = "/Reader/Last";
constexpr const char* kReconnectKey = "/Reader/ReconnectAtStart";
constexpr const char* kConsoleLinesKey = "/Console/Lines";
constexpr const char* kCsvByteOrderMarkKey = "/Files/CsvByteOrderMark";
} // namespace

ReaderMemory::ReaderMemory()
    : m_config(std::make_unique<wxFileConfig>("tempmon", wxEmptyString, FilePath(), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE)) {}

ReaderMemory::~ReaderMemory() = default;

wxString ReaderMemory::FilePath() {
    return wxString::FromUTF8(XdgUserFolder("XDG_CONFIG_HOME", ".config") + "/tempmon/tempmon.conf");
}

std::string ReaderMemory::LastReader() const {
    return m_config->Read(kLastReaderKey, wxEmptyString).utf8_string();
}

bool ReaderMemory::ReconnectAtStart() const {
    return m_config->ReadBool(kReconnectKey, false);
}

std::size_t ReaderMemory::ConsoleLines() const {
    // Read as text: the toolkit's number reading reports a malformed value in a message box.
    unsigned long lines = 0;
    const wxString text = m_config->Read(kConsoleLinesKey, wxEmptyString).Strip(wxString::both);
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](wxUniChar c) { return c >= '0' && c <= '9'; });
    if (!digits || !text.ToULong(&lines) || lines == 0)
        return ConsoleRing::kDefaultLines;
    return std::clamp(static_cast<std::size_t>(lines), ConsoleRing::kFewestLines, ConsoleRing::kMostLines);
}

void ReaderMemory::SetLastReader(const std::string& name) {
    m_config->Write(kLastReaderKey, wxString::FromUTF8(name));
    Save();
}

void ReaderMemory::SetReconnectAtStart(bool reconnect) {
    m_config->Write(kReconnectKey, reconnect);
    Save();
}

bool ReaderMemory::CsvByteOrderMark() const {
    return m_config->ReadBool(kCsvByteOrderMarkKey, false);
}

void ReaderMemory::SetCsvByteOrderMark(bool mark) {
    m_config->Write(kCsvByteOrderMarkKey, mark);
    Save();
}

void ReaderMemory::Save() {
    // The folder may not exist yet on a fresh account; XDG asks for folders only the user can enter.
    constexpr int kPrivateFolder = 0700;
    wxFileName::Mkdir(wxFileName(FilePath()).GetPath(), kPrivateFolder, wxPATH_MKDIR_FULL);
    // Written as every file of the program is: whole or not at all, a linked file (a dotfiles folder)
    // replaced behind its link, its permissions kept. A file that cannot be written only loses the memory.
    wxMemoryOutputStream bytes;
    if (!m_config->Save(bytes, wxConvUTF8))
        return;
    std::string text(bytes.GetLength(), '\0');
    bytes.CopyTo(text.data(), text.size());
    OutputFile::WriteWhole(FilePath().utf8_string(), text, true);
}
