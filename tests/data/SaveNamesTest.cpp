// What the save dialogs offer: names with UID and date, the chosen type's extension, the documents folder.

#include "SaveNames.h"
#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sys/stat.h>

namespace {

// The time used is 2026-12-18 10:00 UTC. In a zone eleven hours west it is 23:00 on the 17th,
// which shows that the date is the local one.
TEST(SaveNamesTest, SuggestedNamesCarryTheUidAndTheLocalDate) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    EXPECT_EQ(SaveNames::Suggested("E03E123456789ABC", 1797588000, "report", "txt"),
              "E03E123456789ABC-2026-12-18-report.txt");
    // Without a UID its hyphen goes too, so the name does not begin with one.
    EXPECT_EQ(SaveNames::Suggested("", 1797588000, "measurements", "csv"), "2026-12-18-measurements.csv");
    ::setenv("TZ", "XYZ11", 1); // eleven hours west: still the day before
    ::tzset();
    EXPECT_EQ(SaveNames::Suggested("E03E", 1797588000, "plot", "png"), "E03E-2026-12-17-plot.png");
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
}

TEST(SaveNamesTest, TheChosenTypesExtensionIsAddedOnlyToANameWithoutOne) {
    // The text holds pairs of description and patterns separated by bars, and the index counts
    // pairs, not pieces.
    const std::string wildcard = "Text, UTF-8 (*.txt)|*.txt|CSV (*.csv)|*.csv;*.CSV|All files (*)|*";
    EXPECT_EQ(SaveNames::FilterExtension(wildcard, 0), "txt");
    // Of several patterns for one type the first gives the extension.
    EXPECT_EQ(SaveNames::FilterExtension(wildcard, 1), "csv");
    // The bare pattern * names no extension, and index 3 is past the last pair; both give an empty
    // text.
    EXPECT_EQ(SaveNames::FilterExtension(wildcard, 2), "");
    EXPECT_EQ(SaveNames::FilterExtension(wildcard, 3), "");
    EXPECT_EQ(SaveNames::FilterExtension("", 0), "");
    const struct {
        const char* path;
        const char* extended;
    } cases[] = {
        {"/home/u/report", "/home/u/report.txt"},
        {"/home/u/report.txt", "/home/u/report.txt"},
        {"/home/u/report.text", "/home/u/report.text"},
        {"/home/u/report.", "/home/u/report.txt"},
        {"/home/u.d/report", "/home/u.d/report.txt"},
        {"/home/u/.report", "/home/u/.report.txt"},
        {"report", "report.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveNames::WithExtension(c.path, "txt"), c.extended) << c.path;
    // An empty extension, as the all-files type gives, must not leave a dot behind.
    EXPECT_EQ(SaveNames::WithExtension("/home/u/report", ""), "/home/u/report");
}

// The answers change from step to step within one process, so the folder has to be worked out anew
// on each call and not remembered.
TEST(SaveNamesTest, TheDocumentsFolderIsTheOneTheUsersDirsFileNamesElseHome) {
    ScratchFolder home;
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::mkdir((home / "config").c_str(), 0700);
    EXPECT_EQ(SaveNames::DocumentsFolder(), home.Path()) << "no Documents folder: home";
    ::mkdir((home / "Documents").c_str(), 0700);
    EXPECT_EQ(SaveNames::DocumentsFolder(), home / "Documents");
    ::mkdir((home / "Dokumente").c_str(), 0700);
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before DocumentsFolder reads it. Opening it again later replaces the former content.
    std::ofstream(home / "config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                  << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                  << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // $HOME is replaced by the home folder, and the setting wins over Documents, which exists too.
    EXPECT_EQ(SaveNames::DocumentsFolder(), home / "Dokumente");
    std::ofstream(home / "config/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << home.Path() << "/Dokumente\"\n";
    EXPECT_EQ(SaveNames::DocumentsFolder(), home / "Dokumente");
    // A relative or missing folder is not used.
    std::ofstream(home / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"Dokumente\"\n";
    // Dokumente does exist under home, so it is the relative path itself that is refused. The
    // answer falls back to Documents, not straight to home.
    EXPECT_EQ(SaveNames::DocumentsFolder(), home / "Documents");
    std::ofstream(home / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n";
    EXPECT_EQ(SaveNames::DocumentsFolder(), home / "Documents");
}

} // namespace
