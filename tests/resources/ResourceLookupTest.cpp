/*
 * Exercises the resource lookup by name: icons and the logo must exist, decode at the requested
 * pixel size and show visible content, while unknown names must give invalid objects. A global
 * environment starts the GUI toolkit before the first test and shuts it down after the last, so
 * the tests themselves need no setup. They pass their bitmaps to one shared check, which looks at
 * validity, then size, then the share of opaque pixels.
 */
#include "ResourceLookup.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>

#include <string>

namespace {

// Bitmaps need the GUI toolkit up, as in the program.
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static storage keeps these pointers valid after SetUp returns. The closing null follows
        // the argv convention and is not counted in argc.
        static char arg0[] = "resources_test";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        // The app object has to be installed before wxEntryStart, which otherwise chooses one
        // itself. wxEntryCleanup deletes it, so nothing here does.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
    }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

const char* const kIconNames[] = {
    "APPICON",
    "ICO_CONNECT_ON",
    "ICO_CONNECT_OFF",
    "ICO_CONSOLE_ON",
    "ICO_CONSOLE_OFF",
    "ICO_ABOUT",
    "ICO_EXIT",
    "ICO_PAUSE",
    "ICO_CLEAR",
    "ICO_INVENTORY_SEARCH",
    "ICO_INVENTORY_FOUND",
    "ICO_INVENTORY_FAIL",
    "ICO_CONNECT_SEARCH",
    "ICO_CONNECT_FOUND",
    "ICO_CONNECT_FAIL",
};
const char kLogoName[] = "BMP_OSTRELON_LOGO";
const wxSize kLogoNaturalSize(261, 64);
const int kSizes[] = {16, 32, 128};

// A picture that failed to parse comes out fully transparent; a real one covers a good part of its area.
double CoveredShare(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    // Without an alpha channel each pixel is opaque, and GetAlpha may not be called on such an
    // image.
    if (!image.HasAlpha()) {
        return 1.0;
    }
    int covered = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            covered += image.GetAlpha(x, y) > 128 ? 1 : 0;
        }
    }
    return static_cast<double>(covered) / (image.GetWidth() * image.GetHeight());
}

void ExpectDrawn(const wxBitmap& bitmap, const wxSize& size, const std::string& what) {
    // An invalid bitmap must not reach the size and coverage checks. ASSERT leaves only this
    // helper, so the calling test carries on.
    ASSERT_TRUE(bitmap.IsOk()) << what;
    EXPECT_EQ(bitmap.GetSize(), size) << what;
    EXPECT_GT(CoveredShare(bitmap), 0.1) << what;
}

TEST(ResourceLookup, EveryIconLoadsAtEachSizeTheWindowsUse) {
    for (const char* name : kIconNames) {
        EXPECT_TRUE(HasResource(name)) << name;
        for (int size : kSizes) {
            const std::string what = std::string(name) + " at " + std::to_string(size);
            ExpectDrawn(LoadResourceBitmap(name, size), wxSize(size, size), what);
            const wxIcon icon = LoadResourceIcon(name, size);
            ASSERT_TRUE(icon.IsOk()) << what;
            EXPECT_EQ(icon.GetSize(), wxSize(size, size)) << what;
        }
        EXPECT_EQ(LoadResourceBundle(name, wxDefaultSize).GetDefaultSize(), wxSize(32, 32)) << name;
    }
}

TEST(ResourceLookup, LogoKeepsItsAspectAtEachHeight) {
    ASSERT_TRUE(HasResource(kLogoName));
    for (int height : kSizes) {
        // Adding half the divisor rounds to the nearest pixel: at height 32 the exact width is
        // 130.5, and (8352 + 32) / 64 gives 131.
        const int width = (kLogoNaturalSize.x * height + kLogoNaturalSize.y / 2) / kLogoNaturalSize.y;
        ExpectDrawn(LoadResourceBitmap(kLogoName, height), wxSize(width, height),
                    "logo at " + std::to_string(height));
    }
    // Height 0 asks for the natural size.
    EXPECT_EQ(LoadResourceBitmap(kLogoName, 0).GetSize(), kLogoNaturalSize);
    const wxBitmapBundle bundle = LoadResourceBundle(kLogoName, wxDefaultSize);
    EXPECT_EQ(bundle.GetDefaultSize(), kLogoNaturalSize);
    EXPECT_EQ(bundle.GetBitmap(wxSize(522, 128)).GetSize(), wxSize(522, 128));
}

TEST(ResourceLookup, NamesIgnoreLetterCase) {
    EXPECT_TRUE(HasResource("appicon"));
    ExpectDrawn(LoadResourceBitmap("Ico_Exit", 16), wxSize(16, 16), "Ico_Exit");
}

TEST(ResourceLookup, UnknownNameFailsCleanly) {
    // Matching covers the whole name: a trailing space or a mere prefix of real names is unknown.
    for (const char* name : {"ICO_NOTHING", "", "APPICON ", "ICO_CONNECT"}) {
        EXPECT_FALSE(HasResource(name)) << '"' << name << '"';
        EXPECT_FALSE(LoadResourceBundle(name, wxSize(32, 32)).IsOk()) << name;
        EXPECT_FALSE(LoadResourceBitmap(name, 32).IsOk()) << name;
        EXPECT_FALSE(LoadResourceIcon(name, 32).IsOk()) << name;
    }
    EXPECT_FALSE(HasResource(nullptr));
    EXPECT_FALSE(LoadResourceBitmap(nullptr, 16).IsOk());
}

} // namespace
