// Every control of the main window shows its whole text whatever font the desktop has: the face
// differs from machine to machine (a fresh system may have only one), and the sizes with it.
#include "CAboutDialog.h"
#include "CConnectDialog.h"
#include "CHistoryDialog.h"
#include "DataTestSupport.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "InventoryPage.h"
#include "MeasurementPage.h"
#include "ResultsPage.h"
#include "SimProcess.h"
#include "TagImage.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCloseTimeoutMs = 2000;
// Time given to the event loop before sizes are read. The field and image checks use a quarter of
// it, 50 ms for each text or image.
constexpr int kSettleMs = 200;

// The degree sign as its two UTF-8 bytes, decoded explicitly so that the result does not depend on
// the locale.
const wxString kDegrees = wxString::FromUTF8("\xC2\xB0");

// The desktop's font as GTK has it from the user's settings: face, then size.
class DesktopFont {
public:
    // The setting belongs to the whole process, so the old value is kept for the destructor to put
    // back; otherwise later tests would run in this font. g_object_get hands over a newly
    // allocated string, which is why it is copied and then freed.
    explicit DesktopFont(const char* name) {
        GtkSettings* settings = gtk_settings_get_default();
        gchar* previous = nullptr;
        g_object_get(settings, "gtk-font-name", &previous, nullptr);
        previous_ = previous;
        g_free(previous);
        g_object_set(settings, "gtk-font-name", name, nullptr);
    }
    ~DesktopFont() { g_object_set(gtk_settings_get_default(), "gtk-font-name", previous_.c_str(), nullptr); }

private:
    std::string previous_;
};

// Sets the font named by the test parameter before the main frame is built, so the controls are
// created and laid out with it, and restores the old one after the frame has been torn down.
class FontFitTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        GuiTest::UnplugAllPorts();
        font_ = std::make_unique<DesktopFont>(GetParam());
        frame = FrameDriver::NewMainFrame();
        frame->Show(true);
        WindowDriver::RunFor(kSettleMs);
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        // Destroy only schedules the deletion of a top-level window, so the event loop must run
        // for it to happen. The weak reference turns null when the frame is gone, which ends the
        // wait; the font is restored after that.
        WindowDriver::RunUntil([this] { return !frame; }, kCloseTimeoutMs);
        font_.reset();
    }
    void ShowPage(wxWindow* page) {
        frame->Notebook()->SetSelection(frame->Notebook()->GetPageIndex(page));
        // Selecting a page only starts the change; sizes read before the event loop has run could
        // be those from before the page was laid out.
        WindowDriver::RunFor(kSettleMs);
    }
    // Each control lies within its page or dialog, and a control with a label has at least the room its
    // label asks for (the toolkit cuts a label given less).
    void ExpectShowsEverything(wxWindow* page) {
        const wxRect area(page->GetClientSize());
        // Only direct children are visited. Their rectangles are relative to the page, so they
        // compare directly with an area that starts at 0,0.
        for (wxWindow* control : page->GetChildren()) {
            if (!control->IsShown())
                continue;
            SCOPED_TRACE(control->GetClassInfo()->GetClassName() + wxString(" ") + control->GetLabel());
            EXPECT_TRUE(area.Contains(control->GetRect()))
                << "at " << control->GetRect().x << "," << control->GetRect().y << " size "
                << control->GetSize().x << "x" << control->GetSize().y << " on a page of " << area.width
                << "x" << area.height;
            // Text controls only have to lie inside the area here. Whether a one-line field holds
            // its text is measured by ExpectTextWhole.
            if (dynamic_cast<wxTextCtrl*>(control) == nullptr)
                ExpectRoomFor(control, control->GetBestSize());
        }
    }
    void ExpectRoomFor(wxWindow* control, const wxSize& needed) {
        EXPECT_GE(control->GetSize().x, needed.x);
        EXPECT_GE(control->GetSize().y, needed.y);
    }

    // GTK draws a one-line field's text into its text area and cuts whatever lies outside.
    static void ExpectTextWhole(wxTextCtrl* field) {
        // Works for one-line fields only, as a multi-line wxTextCtrl is not a GtkEntry.
        GtkEntry* entry = GTK_ENTRY(field->GetHandle());
        GdkRectangle area{};
        gtk_entry_get_text_area(entry, &area);
        PangoRectangle text{};
        // Takes the logical extents, not the ink ones: they cover the full line height, so the
        // result does not hinge on whether the text has letters with descenders.
        pango_layout_get_pixel_extents(gtk_entry_get_layout(entry), nullptr, &text);
        EXPECT_LE(text.width, area.width) << "text cut at the sides";
        EXPECT_LE(text.height, area.height) << "text cut at top or bottom";
    }

    wxWeakRef<CMainFrame> frame;

private:
    std::unique_ptr<DesktopFont> font_;
};

TEST_P(FontFitTest, TheDesktopFaceIsTheFaceOfEveryLabel) {
    const wxFont desktop = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxString desktopFace = desktop.GetFaceName();
    // Face and size together must spell the parameter: "DejaVu Sans" and 10 give "DejaVu Sans 10".
    // Without this check the comparisons below could pass with the font never having changed.
    ASSERT_EQ(wxString::Format("%s %d", desktopFace, desktop.GetPointSize()), GetParam())
        << "the desktop font did not change";
    const std::vector<wxWindow*> controls = {
        frame->Inventory().InventoryButton(), frame->Inventory().ContinuousBox(),
        frame->Measurement().TemperatureField(), frame->Measurement().StartButton(), frame->Notebook()};
    for (wxWindow* control : controls) {
        EXPECT_EQ(control->GetFont().GetFaceName(), desktopFace) << control->GetLabel();
    }
}

TEST_P(FontFitTest, EveryFieldHoldsTheWidestTextsItShows) {
    const struct {
        wxWindow* page;
        wxTextCtrl* field;
        std::vector<wxString> texts;
    } cases[] = {
        {&frame->Measurement(),
         frame->Measurement().TemperatureField(),
         {"-40.00 " + kDegrees + "C", "650.25 " + kDegrees + "C", "Bat Error"}},
        {&frame->Measurement(),
         frame->Measurement().StatusField(),
         {"Logging usually active, hard reset STARTMON", "Tag Configured for batteryless measurement!",
          "Reading MONDAT Bank - Error"}},
        {&frame->Measurement(), frame->Measurement().IntervalField(), {"3600"}},
        {&frame->Measurement(), frame->Measurement().LoadTimeField(), {"3600"}},
        {&frame->Inventory(),
         frame->Inventory().UidField(),
         {"E0 3E 48 20 1A 2B 3C 4D", "Reader set to default status", "Not Found"}},
        {&frame->Inventory(), frame->Inventory().AfiField(), {"01"}},
        {&frame->Inventory(), frame->Inventory().DsfidField(), {"00"}},
    };
    for (const auto& c : cases) {
        // The page must be on screen first, since the text area is taken from the size GTK has
        // given the field.
        ShowPage(c.page);
        for (const wxString& text : c.texts) {
            SCOPED_TRACE(text.utf8_string());
            // ChangeValue sends no text event, so handlers for edits do not run on these sample
            // texts.
            c.field->ChangeValue(text);
            WindowDriver::RunFor(kSettleMs / 4);
            ExpectTextWhole(c.field);
        }
    }
}

TEST_P(FontFitTest, EveryPageShowsEveryControlWhole) {
    for (wxWindow* page :
         std::initializer_list<wxWindow*>{&frame->Inventory(), &frame->Measurement(), &frame->Results()}) {
        SCOPED_TRACE(frame->Notebook()->GetPageText(frame->Notebook()->GetPageIndex(page)).utf8_string());
        ShowPage(page);
        ExpectShowsEverything(page);
    }
    // While a measurement holds the reader, a note joins two of the pages.
    for (wxStaticText* note : {frame->Inventory().HeldNote(), frame->Results().HeldNote()}) {
        note->Show();
        // Showing the note does not move its neighbours by itself; the layout makes room for it.
        // The second layout, after hiding it, returns the page to its usual arrangement for the
        // checks that follow.
        note->GetParent()->Layout();
        const wxAuiNotebook* pages = frame->Notebook();
        SCOPED_TRACE("with the note on " +
                     pages->GetPageText(pages->GetPageIndex(note->GetParent())).utf8_string());
        ShowPage(note->GetParent());
        ExpectShowsEverything(note->GetParent());
        note->Hide();
        note->GetParent()->Layout();
    }
    // The RF button takes each of its labels in turn.
    for (const char* label : {"RF On", "RF Off"}) {
        frame->Measurement().RfButton()->SetLabel(label);
        // The best size is asked for again after each label, and the test calls no Layout in
        // between, so the button must already have room for both.
        ExpectRoomFor(frame->Measurement().RfButton(), frame->Measurement().RfButton()->GetBestSize());
    }
    // A picture to look at: the page with the largest text, holding its widest.
    ShowPage(&frame->Measurement());
    frame->Measurement().TemperatureField()->ChangeValue("-40.00 " + kDegrees + "C");
    frame->Measurement().StatusField()->ChangeValue("Logging usually active, hard reset STARTMON");
    WindowDriver::RunFor(kSettleMs);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test name ends in a slash and the parameter's name, so the part after the slash keeps
    // the pictures apart: "DejaVu_Sans_10" gives font-fit-DejaVu_Sans_10.png.
    WindowDriver::SaveScreenshot(
        frame, GuiTest::ScreenshotPath("font-fit-" + name.substr(name.find('/') + 1) + ".png"));
}

TEST_P(FontFitTest, TheSummaryColumnsHoldTheirTextsAndHeadersForEveryImage) {
    ScratchFolder scratch;
    const std::string zeros = scratch / "zeros.img";
    ASSERT_TRUE(TagImage::FromResults(MonitorResults()).Save(zeros, false));
    ShowPage(&frame->Results());
    wxListCtrl* summary = frame->Results().Summary();
    auto expectFits = [summary](const char* what) {
        SCOPED_TRACE(what);
        // The generic list pads a cell's text by a few pixels on each side.
        constexpr int kPadding = 8;
        for (int column = 0; column < 2; ++column) {
            wxListItem header;
            header.SetMask(wxLIST_MASK_TEXT);
            summary->GetColumn(column, header);
            // Checked even when the list has no rows. With the padding, a header 90 pixels wide
            // needs a column of at least 98.
            EXPECT_GE(summary->GetColumnWidth(column), summary->GetTextExtent(header.GetText()).x + kPadding);
            for (long row = 0; row < summary->GetItemCount(); ++row) {
                const wxString text = summary->GetItemText(row, column);
                EXPECT_GE(summary->GetColumnWidth(column), summary->GetTextExtent(text).x + kPadding)
                    << text.utf8_string();
            }
        }
        // The second column must have room for a temperature whether or not a row shows one, so
        // this holds for the empty list as well.
        EXPECT_GE(summary->GetColumnWidth(1), summary->GetTextExtent("28.50 " + kDegrees + "C").x + kPadding);
    };
    expectFits("before any readout");
    for (const std::string& image : {SimProcess::imagePath("full-monitor.img"), zeros}) {
        // The path has to be queued before the click that leads to the file being asked for.
        FrameDriver::Prompts(*frame).openPaths.push_back(wxString::FromUTF8(image));
        WindowDriver::Click(frame->Results().OpenImageButton());
        WindowDriver::RunFor(kSettleMs / 4);
        // With no rows, expectFits would skip its loop over the cells and say nothing about this
        // image, so the test stops here.
        ASSERT_GT(summary->GetItemCount(), 0) << image;
        expectFits(image.c_str());
    }
}

TEST_P(FontFitTest, DialogsShowEveryControlWhole) {
    // Declared ahead of the makers because the connect dialog is given a reference to it; each
    // dialog is deleted at the end of its own turn of the loop, so the reader outlives them.
    ReaderWorker reader(nullptr);
    const std::function<wxDialog*()> makers[] = {[] { return new CAboutDialog(nullptr); },
                                                 [] { return new CHistoryDialog(nullptr); },
                                                 [&] { return new CConnectDialog(nullptr, reader); }};
    for (const auto& make : makers) {
        std::unique_ptr<wxDialog> dialog(make());
        SCOPED_TRACE(dialog->GetTitle().utf8_string());
        // Shown with Show, not ShowModal, so the test carries on and can measure the controls
        // while the dialog is open.
        dialog->Show();
        WindowDriver::RunFor(kSettleMs);
        ExpectShowsEverything(dialog.get());
        dialog->Hide();
    }
}

// A common desktop default, a serif and a fixed-pitch face, and a large size.
INSTANTIATE_TEST_SUITE_P(DesktopFonts, FontFitTest,
                         ::testing::Values("DejaVu Sans 10", "DejaVu Serif 11", "DejaVu Sans Mono 12",
                                           "DejaVu Sans 16"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the spaces are replaced: "DejaVu Sans 16" becomes
                             // "DejaVu_Sans_16". The names must also differ from one another,
                             // which the values above still do after the replacement.
                             for (const char* c = info.param; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
