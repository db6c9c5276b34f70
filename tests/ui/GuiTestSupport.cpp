/*
 * Starts the toolkit once for the whole test program and gives the window tests their helpers. The
 * global environment, registered during static initialisation, points settings and measurements at
 * temporary folders through environment variables, starts wxWidgets and turns its assertions into
 * test failures. After the last test it shuts the toolkit down before it removes those folders.
 * The picture helpers need the running toolkit, as they convert and render bitmaps.
 */
#include "GuiTestSupport.h"

#include "Pictures.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 9;

// Turns every toolkit assertion into a test failure instead of a message box.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " at "
                  << file.utf8_str() << ":" << line << ": " << msg.utf8_str();
}

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The remembered reader goes to a configuration folder of the test's own, never the user's.
        char configFolder[] = "/tmp/tempmon-ui-config-XXXXXX";
        ASSERT_NE(::mkdtemp(configFolder), nullptr);
        m_configFolder = configFolder;
        ::setenv("XDG_CONFIG_HOME", configFolder, 1);
        // Static, so the strings outlive SetUp in case the toolkit keeps the pointers.
        static char arg0[] = "ui_test";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        // The toolkit owns this object: wxEntryCleanup deletes it.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
        wxInitAllImageHandlers();
        wxSetAssertHandler(FailOnAssert);
        // Measurements of the tests go to a file of their own, never into the user's history.
        std::string folder = "/tmp/tempmon-ui-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_storeFolder = folder;
        ::setenv("TEMPMON_MEASUREMENTS_DB", (folder + "/measurements.sqlite3").c_str(), 1);
    }
    void TearDown() override {
        wxEntryCleanup();
        if (!m_storeFolder.empty())
            std::system(("rm -rf '" + m_storeFolder + "'").c_str());
        std::filesystem::remove_all(m_configFolder);
    }

private:
    std::string m_storeFolder;
    std::string m_configFolder;
};
::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

} // namespace

namespace GuiTest {

void UnplugAllPorts() {
    // Port 4, for example, becomes DRAVLINK_COM4=/nonexistent/tempmon-test-COM4, replacing a
    // mapping an earlier test left.
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        const std::string name = "DRAVLINK_COM" + std::to_string(port);
        const std::string nowhere = "/nonexistent/tempmon-test-COM" + std::to_string(port);
        ::setenv(name.c_str(), nowhere.c_str(), 1);
    }
}

wxString ScreenshotPath(const std::string& name) {
    const wxString folder = UI_TEST_SCREENSHOT_DIR;
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return wxFileName(folder, name).GetFullPath();
}

bool SamePicture(const wxBitmap& a, const wxBitmap& b) {
    const wxImage left = a.ConvertToImage();
    const wxImage right = b.ConvertToImage();
    if (left.GetSize() != right.GetSize())
        return false;
    // Three colour bytes per pixel: a 16 by 16 picture compares 768 bytes. The sizes must already
    // be equal, or one of the reads would run past its buffer.
    const size_t bytes = static_cast<size_t>(left.GetWidth()) * left.GetHeight() * 3;
    if (std::memcmp(left.GetData(), right.GetData(), bytes) != 0)
        return false;
    if (left.HasAlpha() != right.HasAlpha())
        return false;
    // Here both pictures have alpha or neither has, so one check covers both. Alpha takes one byte
    // per pixel, 256 for 16 by 16.
    return !left.HasAlpha() || std::memcmp(left.GetAlpha(), right.GetAlpha(),
                                           static_cast<size_t>(left.GetWidth()) * left.GetHeight()) == 0;
}

bool ToolShows(wxToolBar* tools, int id, const char* picture) {
    const wxBitmap shown = tools->FindById(id)->GetNormalBitmap();
    // Rendered at the size the tool shows, because SamePicture rejects different sizes before it
    // looks at a pixel.
    return SamePicture(shown, PictureBundle(picture, kToolPictureSize).GetBitmap(shown.GetSize()));
}

} // namespace GuiTest
