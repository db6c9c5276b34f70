// The program's Windows conventions under Wine: where its files go, how save names take extensions, and
// the words a refused COM port gets. Run by tools/windows/check-windows.sh inside its sandbox, where the
// prefix's COM1..COM9 lead into the test's own folder and no other COM name exists.
#include "CReader.h"
#include "ConnectProblem.h"
#include "MeasurementStore.h"
#include "SaveNames.h"
#include "SerialPorts.h"
#include "dravlink.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string SystemText(DWORD code) {
    char text[256] = "";
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ExpectNoLinuxWords(const std::string& text) {
    for (const char* word : {"/dev", "dialout", "sudo", "/proc"})
        EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
}

} // namespace

TEST(WindowsFolders, TheHistoryIsTheUsersOwnUnderLocalAppData) {
    const std::string local = Environment("LOCALAPPDATA");
    ASSERT_FALSE(local.empty());
    const std::string saved = Environment(MeasurementStore::kPathVariable);
    _putenv_s(MeasurementStore::kPathVariable, "");
    EXPECT_EQ(MeasurementStore::DefaultPath(), local + "/tempmon/measurements.sqlite3");
    _putenv_s(MeasurementStore::kPathVariable, saved.c_str());
}

TEST(WindowsFolders, SaveDialogsStartInAnExistingDocumentsFolderOfTheUser) {
    const std::string documents = SaveNames::DocumentsFolder();
    const std::string profile = Environment("USERPROFILE");
    ASSERT_FALSE(profile.empty());
    EXPECT_TRUE(IsFolder(documents)) << documents;
    EXPECT_EQ(documents.rfind(profile, 0), 0u) << documents << " is not inside " << profile;
}

TEST(WindowsSaveNames, TheChosenTypesExtensionIsAddedOnlyToANameWithoutOne) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\results.2026\\report", "C:\\results.2026\\report.txt"}, // a dot in a folder is no extension
        {"C:\\results\\report.csv", "C:\\results\\report.csv"},
        {"D:report", "D:report.txt"},
        {"C:\\results/report", "C:\\results/report.txt"},
        {"\\\\server\\share.d\\report", "\\\\server\\share.d\\report.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveNames::WithExtension(c.path, "txt"), c.expected) << c.path;
}

TEST(WindowsConnectProblems, AComPortThatIsNotThereIsNamedWithDeviceManager) {
    // COM12 has no entry in the prefix: Windows' answer for a port that does not exist.
    CReader reader(nullptr);
    ASSERT_FALSE(reader.ConnectPort("COM12"));
    const std::string text = DescribeConnectProblem(reader.LastProblem());
    EXPECT_NE(text.find("There is no COM12 on this computer"), std::string::npos) << text;
    EXPECT_NE(text.find("Device Manager"), std::string::npos) << text;
    ExpectNoLinuxWords(text);
}

TEST(WindowsConnectProblems, EachRefusalOfThePortReadsInWindowsTerms) {
    const struct {
        DWORD code;
        const char* expected;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "There is no COM3 on this computer"},
        {ERROR_PATH_NOT_FOUND, "There is no COM3 on this computer"},
        {ERROR_ACCESS_DENIED, "COM3 is in use by another program"},
        {ERROR_SHARING_VIOLATION, "COM3 is in use by another program"},
        {ERROR_GEN_FAILURE, "Windows reports COM3 as not working"},
    };
    for (const auto& c : cases) {
        ConnectProblem problem;
        problem.port = "COM3";
        problem.status = DRAVLINK_CANNOT_OPEN;
        problem.systemReason = SystemText(c.code) + ": \\\\.\\COM3";
        const std::string text = DescribeConnectProblem(problem);
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.code << ": " << text;
        EXPECT_EQ(text.find("\\\\.\\"), std::string::npos) << text; // the user's name, not the device path
        ExpectNoLinuxWords(text);
    }
}

TEST(WindowsPortNames, PortsAreListedAndNamedByTheirComNames) {
    // The prefix has COM1 to COM9; the connect dialog lists them, and the window names the reader's port,
    // as Device Manager does.
    const std::vector<std::string> ports = ListSerialPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM5"), ports.end());
    for (const std::string& port : ports)
        EXPECT_EQ(port.rfind("COM", 0), 0u) << port;
    for (const char* name : {"COM5", "COM12", "192.168.1.10"}) {
        EXPECT_EQ(DescribePlace(name), name);
        EXPECT_EQ(StableName(name), name);
    }
}
