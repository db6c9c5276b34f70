/*
 * Builds the main window in two steps, so that the first page shows early. The constructor makes
 * the menus, the bars and the whole first page, adds the other two pages as empty panels and
 * queues BuildLaterPages and GrowToFitPages. Until BuildLaterPages has run, the members for the
 * later pages' controls do not point to anything usable, so code that needs them calls it first; a
 * flag makes repeated calls harmless. The page methods create their controls through the small New
 * helpers and place them in sizers. Events are bound in two parts that follow the same split.
 */
#include "wxMainFrame.h"

#include "CBankView.h"
#include "CStatusBar.h"
#include "CTimePlot.h"
#include "Pictures.h"
#include "WindowFonts.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr int kBorder = 5;
constexpr int kInventoryGridBorder = 20;
constexpr int kInventoryGridGap = 20;
constexpr int kGridGap = 5;
constexpr int kWideGridBorder = 10;
// Gauge values therefore run from 0 to 100.
constexpr int kGaugeRange = 100;

const wxSize kInventoryButtonSize(140, 40);
const wxSize kWideGaugeSize(400, 20);
// A height of -1 leaves it to the control. NewField looks for this value to decide whether the
// height must be fitted to the font.
const wxSize kWideFieldSize(400, -1);
const wxSize kConfigureButtonSize(100, 30);
const wxSize kRfButtonSize(70, 30);
const wxSize kStartButtonSize(120, 30);
const wxSize kShortFieldSize(40, -1);
const wxSize kStatusFieldSize(300, -1);
const wxSize kTemperatureFieldSize(200, -1);
const wxSize kResultsButtonSize(140, 30);
const wxSize kHistoryPlotSize(640, 260);
const wxSize kSamplesPlotSize(560, 240);
const wxSize kSummarySize(380, 240);
const wxSize kReportSize(560, 220);
const wxSize kBanksSize(330, 220);

// The widest texts each field must show whole. A temperature is slope x raw - offset, each from a
// byte of the tag (slope at most 2.55, raw and offset at most 255), printed as "%5.2f °C".
const wxString kDegreesCelsius = wxString::FromUTF8("\xC2\xB0"
                                                    "C");
// The first two are the extremes of the formula: slope 0 with offset 255 gives -255.00, and 2.55 x
// 255 - 0 gives 650.25. kDegreesCelsius must stay defined above this list, because objects in one
// source file are initialised in order of definition.
const std::vector<wxString> kTemperatureTexts = {"-255.00 " + kDegreesCelsius, "650.25 " + kDegreesCelsius,
                                                 "Bat Error"};
// Several candidates are kept because the text with the most characters need not be the widest in
// pixels; that depends on the font.
const std::vector<wxString> kStatusTexts = {"Logging usually active, hard reset STARTMON",
                                            "Tag Configured for batteryless measurement!",
                                            "Writing MONREG Bank delete STARTMON"};
const std::vector<wxString> kUidTexts = {"E0 3E 48 20 1A 2B 3C 4D", "Reader set to default status"};
const std::vector<wxString> kSecondsTexts = {"9999"};

// wxTE_RICH2 matters under Windows only, where it selects the rich edit control; other platforms
// ignore it.
constexpr long kReadOnlyDisplay = wxTE_READONLY | wxTE_CENTRE | wxTE_RICH2;
constexpr int kCentredAll = wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxALL;

// A count of 0 for rows or columns makes the sizer derive it from the number of cells. With
// wxBOTH, each column is as wide as its widest cell and each row as high as its highest, instead
// of all being equal.
wxFlexGridSizer* NewGrid(int rows, int cols, int vgap, int hgap) {
    auto* grid = new wxFlexGridSizer(rows, cols, vgap, hgap);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return grid;
}

wxStaticText* NewLabel(wxWindow* parent, const wxString& text, const wxFont& font) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->SetFont(font);
    return label;
}

wxButton* NewButton(wxWindow* parent, const wxString& text, const wxSize& size, const wxFont& font,
                    const wxString& tooltip) {
    auto* button =
        new wxButton(parent, wxID_ANY, text, wxDefaultPosition, size, 0, wxDefaultValidator, "button");
    // The font goes in before the best size is taken, since the label is measured with it.
    button->SetFont(font);
    // The given size is the least: a label in a wider face than expected still gets the room it needs.
    const wxSize best = button->GetBestSize();
    // Each direction is decided by itself: 70 x 30 asked with a best size of 84 x 26 gives a
    // minimum of 84 x 30. The -1 values of wxDefaultSize lose to the best size in both directions.
    button->SetMinSize(wxSize(std::max(size.x, best.x), std::max(size.y, best.y)));
    if (!tooltip.empty())
        button->SetToolTip(tooltip);
    return button;
}

wxTextCtrl* NewField(wxWindow* parent, const wxSize& size, long style, const wxFont& font,
                     const wxString& tooltip) {
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, style,
                                 wxDefaultValidator, "text");
    // The toolkit keeps the one-line height of the default font; large fonts need the line grown to fit.
    const int lineFrame = field->GetBestSize().y - field->GetCharHeight();
    // lineFrame was measured with the default font and is the height the control needs around its
    // line of text. If the field was 23 high with 15 high characters, it is 8; a font with 50 high
    // characters then gets a field of at least 58. Measuring it after this line would lose the
    // comparison with the default font.
    field->SetFont(font);
    // Only one-line fields whose height was left open are refitted; a multi-line field or one with
    // a given height keeps its size. SetInitialSize also makes the result the minimum size, so a
    // sizer does not squeeze the field below it.
    if (size.y == -1 && !(style & wxTE_MULTILINE))
        field->SetInitialSize(
            wxSize(size.x, std::max(field->GetBestSize().y, field->GetCharHeight() + lineFrame)));
    if (!tooltip.empty())
        field->SetToolTip(tooltip);
    return field;
}

wxGauge* NewGauge(wxWindow* parent, const wxSize& size) {
    auto* gauge = new wxGauge(parent, wxID_ANY, kGaugeRange, wxDefaultPosition, size, wxGA_HORIZONTAL,
                              wxDefaultValidator, "gauge");
    gauge->SetValue(0);
    return gauge;
}

wxCheckBox* NewCheckBox(wxWindow* parent, const wxString& text, const wxFont& font) {
    auto* box = new wxCheckBox(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "check");
    box->SetFont(font);
    return box;
}

// Shown only while a measurement holds the reader; hidden, it takes no room on the page.
wxStaticText* NewHeldNote(wxWindow* parent) {
    wxStaticText* note = NewLabel(parent, wxMainFrame::kReaderHeldText, LabelFont(8, true));
    // Hidden before any sizer lays it out, so the page starts without a gap for it.
    note->Hide();
    return note;
}

} // namespace

const char* const wxMainFrame::kReaderHeldText = "A measurement holds the reader until its results are read";

wxMainFrame::wxMainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetFont(WindowFont());

    // The menu bar must be built before BindEvents, which asks the menu items for their ids.
    BuildMenuBar();
    BuildToolBar();
    BuildStatusBar();

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    // Fixed tabs without close buttons; the notebook of the toolkit that looks closest to a flat tab strip.
    m_notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
    m_notebook->SetName("Flat Notebook");
    m_notebook->SetFont(WindowFont());
    // NewPage makes each panel a child of m_notebook, so the notebook has to exist by now.
    BuildInventoryPage();
    // The other pages get their controls right after the window is on the screen (or when first needed):
    // start-up shows the first page without waiting for controls nobody sees yet.
    m_panelMeasurement = NewPage();
    // Adding the empty panel now fixes the tab order from the start. BuildMeasurementPage later
    // fills this same panel, so the page is not added a second time.
    m_notebook->AddPage(m_panelMeasurement, "Temparature Measurement", false);
    m_panelResults = NewPage();
    m_notebook->AddPage(m_panelResults, "Results", false);
    m_notebook->SetSelection(0);

    // The notebook fills the client area edge to edge.
    frameSizer->Add(m_notebook, 1, wxEXPAND, kBorder);
    SetSizer(frameSizer);
    Layout();
    Centre(wxBOTH);

    // Bound after the pages are in and the first is selected, so page changes during construction
    // do not reach OnPageChanged.
    BindEvents();
    // CallAfter queues a call for the event loop, so it runs after the constructor has returned.
    // Queued calls keep their order: the pages are filled first, then measured.
    CallAfter(&wxMainFrame::BuildLaterPages);
    // The notebook knows its tab height only once shown; then the window grows if the pages need it.
    CallAfter(&wxMainFrame::GrowToFitPages);
}

// Puts the held note on the first page, fills the two empty pages, binds their controls and
// finally calls OnLaterPagesBuilt. Code that needs one of these controls early may call it at any
// time after the constructor; the queued call then returns at once.
void wxMainFrame::BuildLaterPages() {
    if (m_laterPagesBuilt)
        return;
    // Set before the work starts, so that a nested call made while the pages are being built
    // returns instead of creating a second set of controls. Such a caller can still meet controls
    // that are not there yet.
    m_laterPagesBuilt = true;
    // Holds back painting while the many controls are created. Each Freeze needs its Thaw, so a
    // return added between the two would leave the window frozen.
    Freeze();
    m_staticTextInventoryHeld = NewHeldNote(m_panelInventory);
    // GetSizer returns the sizer that BuildInventoryPage gave the panel, so that page must have
    // been built first. The note becomes the last row, below the grid.
    m_panelInventory->GetSizer()->Add(m_staticTextInventoryHeld, 0, wxALIGN_CENTER_HORIZONTAL | wxALL,
                                      kBorder);
    BuildMeasurementPage();
    BuildResultsPage();
    // Needs both pages built, because it binds through the pointers they have just set.
    BindLaterPageEvents();
    Thaw();
    // Comes last, when the controls exist, are bound and can be painted again.
    OnLaterPagesBuilt();
}

// Compares what each page needs with the room a page has now, and enlarges the window by the
// largest shortfall in each direction. The held notes are shown for the measuring only and get
// their former state back afterwards.
void wxMainFrame::GrowToFitPages() {
    BuildLaterPages(); // every page counts
    // The held notes appear later without the window growing, so their room is counted now.
    wxStaticText* const notes[] = {m_staticTextInventoryHeld, m_staticTextResultsHeld};
    bool wasShown[std::size(notes)];
    for (size_t i = 0; i < std::size(notes); ++i) {
        // IsShown tells the note's own state even when its page is not the selected one, so the
        // restore below is right for notes on hidden pages too.
        wasShown[i] = notes[i]->IsShown();
        notes[i]->Show();
    }
    // The page on view has the size the notebook gives its pages. FillPage fits the other panels
    // to their own content, so their size may not tell how much room there is.
    const wxSize pageSize = m_notebook->GetCurrentPage()->GetSize();
    wxSize missing(0, 0);
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        wxWindow* page = m_notebook->GetPage(i);
        // Drops the cached best size, which may have been worked out while the notes were hidden.
        page->InvalidateBestSize();
        // IncTo raises each direction separately and never lowers it. With room for 600 x 500, a
        // page needing 640 x 480 differs by (40, -20) and makes missing (40, 0); one needing 580 x
        // 530 differs by (-20, 30) and makes it (40, 30).
        missing.IncTo(page->GetBestSize() - pageSize);
    }
    for (size_t i = 0; i < std::size(notes); ++i)
        notes[i]->Show(wasShown[i]);
    // missing starts at zero and only rises, so the window can grow here but not shrink. Adding it
    // to the outer size works because borders, bars and tabs keep their size.
    if (missing.x > 0 || missing.y > 0)
        SetSize(GetSize() + missing);
}

wxMainFrame::~wxMainFrame() = default;

// Each item is handed to its menu, each menu to the bar and the bar to the frame, which then owns
// them all; the members are only for later access. Items made with wxID_ANY get generated ids, so
// handlers have to be bound through GetId.
void wxMainFrame::BuildMenuBar() {
    m_menubar = new wxMenuBar(0);
    m_menubar->SetFont(WindowFont());

    m_menuFile = new wxMenu();
    // A check item toggles on the click itself, before its handler runs, so the mark first shows
    // the request and not its outcome. The tool for the same command holds a check state of its
    // own.
    m_menuItemConnect =
        new wxMenuItem(m_menuFile, wxID_ANY, "&Connect Reader\tCtrl+O", wxEmptyString, wxITEM_CHECK);
    m_menuFile->Append(m_menuItemConnect);
    m_menuItemReconnect = new wxMenuItem(m_menuFile, wxID_ANY, "&Reconnect\tCtrl+R",
                                         "Open the last reader again by its stable name", wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemReconnect);
    m_menuItemReconnectAtStart = new wxMenuItem(m_menuFile, wxID_ANY, "Reconnect at &Start",
                                                "Open the last reader when the program starts", wxITEM_CHECK);
    m_menuFile->Append(m_menuItemReconnectAtStart);
    m_menuFile->AppendSeparator();
    m_menuItemExportMeasurements =
        new wxMenuItem(m_menuFile, wxID_ANY, "&Export Measurements...", wxEmptyString, wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemExportMeasurements);
    m_menuFile->AppendSeparator();
    m_menuItemExit = new wxMenuItem(m_menuFile, wxID_ANY, "E&xit\tAlt+F4", wxEmptyString, wxITEM_NORMAL);
    m_menuFile->Append(m_menuItemExit);
    m_menubar->Append(m_menuFile, "&File");

    m_menuTag = new wxMenu();
    m_menuItemInventory =
        new wxMenuItem(m_menuTag, wxID_ANY, "&Inventory\tCtrl+I", wxEmptyString, wxITEM_NORMAL);
    m_menuTag->Append(m_menuItemInventory);
    m_menuItemStartMeasurement =
        new wxMenuItem(m_menuTag, wxID_ANY, "Start &Measurement\tCtrl+M", wxEmptyString, wxITEM_NORMAL);
    m_menuTag->Append(m_menuItemStartMeasurement);
    m_menuItemGetResults =
        new wxMenuItem(m_menuTag, wxID_ANY, "&Get Monitor Results\tCtrl+G", wxEmptyString, wxITEM_NORMAL);
    m_menuTag->Append(m_menuItemGetResults);
    m_menuItemTagSetup = new wxMenuItem(m_menuTag, wxID_ANY, "Tag &Setup...", wxEmptyString, wxITEM_NORMAL);
    m_menuTag->Append(m_menuItemTagSetup);
    m_menubar->Append(m_menuTag, "&Tag");

    m_menuOptions = new wxMenu();
    m_menuItemConsole =
        new wxMenuItem(m_menuOptions, wxID_ANY, "Reader &Console", wxEmptyString, wxITEM_CHECK);
    m_menuOptions->Append(m_menuItemConsole);
    m_menubar->Append(m_menuOptions, "&Options");

    m_menuHelp = new wxMenu();
    m_menuItemHistory = new wxMenuItem(m_menuHelp, wxID_ANY, "&History\tF2", wxEmptyString, wxITEM_NORMAL);
    m_menuHelp->Append(m_menuItemHistory);
    m_menuItemAbout = new wxMenuItem(m_menuHelp, wxID_ANY, "&About\tF1", wxEmptyString, wxITEM_NORMAL);
    m_menuHelp->Append(m_menuItemAbout);
    m_menubar->Append(m_menuHelp, "&Help");

    SetMenuBar(m_menubar);
}

void wxMainFrame::BuildToolBar() {
    m_toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    m_toolBar->SetToolBitmapSize(wxSize(kToolPictureSize, kToolPictureSize));
    m_toolBar->SetFont(WindowFont());
    // The tools have fixed ids because no pointer to them is kept that BindEvents could ask. The
    // empty label leaves only the picture, so the tooltip is where the user finds the command's
    // name.
    m_toolBar->AddTool(ID_TOOL_CONNECT, wxEmptyString, PictureBundle("ICO_CONNECT_OFF", kToolPictureSize),
                       wxNullBitmap, wxITEM_CHECK, "Connect Reader (Ctrl+O)", wxEmptyString);
    m_toolBar->AddTool(ID_TOOL_CONSOLE, wxEmptyString, PictureBundle("ICO_CONSOLE_OFF", kToolPictureSize),
                       wxNullBitmap, wxITEM_CHECK, "Reader Console", wxEmptyString);
    m_toolBar->AddTool(ID_TOOL_ABOUT, wxEmptyString, PictureBundle("ICO_ABOUT", kToolPictureSize),
                       wxNullBitmap, wxITEM_NORMAL, "About (F1)", wxEmptyString);
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ID_TOOL_EXIT, wxEmptyString, PictureBundle("ICO_EXIT", kToolPictureSize), wxNullBitmap,
                       wxITEM_NORMAL, "Exit (Alt+F4)", wxEmptyString);
    m_toolBar->AddSeparator();
    m_toolBar->Realize();
}

void wxMainFrame::BuildStatusBar() {
    // Reader, system, and what the data commands and the measurement store have to say.
    m_statusBar = new CStatusBar(this, "status_line");
    m_statusBar->SetFieldsCount(3);
    // Makes the frame place this bar at its lower edge and leave it out of the client area, as
    // CreateStatusBar does for a bar it creates itself.
    SetStatusBar(m_statusBar);
    // Negative widths are shares of the free space: of 1100 pixels the three fields get 300, 400
    // and 400. The array needs one entry per field, matching the count set above.
    const int widths[] = {-3, -4, -4};
    m_statusBar->SetStatusWidths(3, widths);
    m_statusBar->SetFont(WindowFont());
}

// The panel is only created here and is not yet a tab; that takes AddPage. wxTAB_TRAVERSAL lets
// the Tab key move between the controls on it.
wxPanel* wxMainFrame::NewPage() {
    auto* page = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxSUNKEN_BORDER, "panel");
    page->SetFont(WindowFont());
    return page;
}

// The page takes ownership of the sizer. Used alone for a panel that is already in the notebook;
// AddPage is for one that is not. It must come after the last control is placed, as Layout and Fit
// work with what the sizer holds at that moment.
void wxMainFrame::FillPage(wxPanel* page, wxSizer* pageSizer) {
    page->SetSizer(pageSizer);
    page->Layout();
    pageSizer->Fit(page);
}

void wxMainFrame::AddPage(wxPanel* page, wxSizer* pageSizer, const wxString& text, bool selected) {
    FillPage(page, pageSizer);
    m_notebook->AddPage(page, text, selected);
}

// The grid fills row by row, so the order of the Add calls is the layout, and each row needs two
// cells. Fifteen cells make the eight rows, with the last one half filled by the Reader Default
// button.
void wxMainFrame::BuildInventoryPage() {
    m_panelInventory = NewPage();
    wxPanel* page = m_panelInventory;
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    // Two columns, as many rows as the cells need (eight).
    wxFlexGridSizer* grid = NewGrid(0, 2, kInventoryGridGap, kInventoryGridGap);

    m_buttonInventory =
        NewButton(page, "Inventory", kInventoryButtonSize, LabelFont(12, true), "reader inventory command");
    grid->Add(m_buttonInventory, 0, kCentredAll, kBorder);
    m_gaugeInventory = NewGauge(page, kWideGaugeSize);
    grid->Add(m_gaugeInventory, 0, kCentredAll, kBorder);

    m_checkBoxContinuousInventory = NewCheckBox(page, "Continuous Inventory", WindowFont());
    grid->Add(m_checkBoxContinuousInventory, 0, kCentredAll, kBorder);
    // An empty cell beside the check box. Without it the next label would slip into this column
    // and every later label and field would change sides.
    grid->Add(0, 0, 1, wxEXPAND, kBorder);

    m_staticTextUid = NewLabel(page, "Tag UID:", LabelFont(12, true));
    grid->Add(m_staticTextUid, 0, kCentredAll, kBorder);
    // An expanding spacer cannot also be centred in both directions; it only keeps the cell free.
    grid->Add(0, 0, 1, wxEXPAND, kBorder);

    m_bitmapInventory =
        new wxStaticBitmap(page, wxID_ANY, PictureBundle("ICO_INVENTORY_SEARCH", kToolPictureSize),
                           wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    grid->Add(m_bitmapInventory, 0, kCentredAll, kBorder);
    m_textCtrlUid = NewField(page, kWideFieldSize, kReadOnlyDisplay, LabelFont(12, true),
                             "Unique identifier of inventoried Tag");
    // Called once the field has its final font, since the width a text needs depends on it.
    FitFieldToTexts(m_textCtrlUid, kUidTexts);
    grid->Add(m_textCtrlUid, 0, kCentredAll, kBorder);

    m_staticTextFlags = NewLabel(page, "Tag Flags:", LabelFont(12, true));
    grid->Add(m_staticTextFlags, 0, kCentredAll, kBorder);
    grid->Add(0, 0, 1, wxEXPAND, kBorder);

    m_staticTextAfi = NewLabel(page, "AFI", LabelFont(8, true));
    grid->Add(m_staticTextAfi, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxALL, kBorder);
    m_textCtrlAfi = NewField(page, kWideFieldSize, kReadOnlyDisplay, LabelFont(12, true),
                             "application family identifier of inventoried Tag");
    grid->Add(m_textCtrlAfi, 0, kCentredAll, kBorder);

    m_staticTextDsfid = NewLabel(page, "DSFID", LabelFont(8, true));
    grid->Add(m_staticTextDsfid, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxALL, kBorder);
    m_textCtrlDsfid = NewField(page, kWideFieldSize, kReadOnlyDisplay, LabelFont(12, true),
                               "Data storage format identifier of inventoried Tag");
    grid->Add(m_textCtrlDsfid, 0, wxALL, kBorder);

    m_buttonReaderDefault = NewButton(page, "Reader Default", wxDefaultSize, WindowFont(),
                                      "Set default configurations to manufacturer's setting");
    grid->Add(m_buttonReaderDefault, 0, wxEXPAND | wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);

    pageSizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kInventoryGridBorder);
    // The held note below the grid comes with the later pages: hidden, nobody sees it at start.
    AddPage(page, pageSizer, "Tag Inventory", true);
}

// Fills the panel the constructor added. The rows are stacked in one vertical sizer, and only the
// plot at the end has a proportion of 1, so it alone takes the extra height when the window grows.
void wxMainFrame::BuildMeasurementPage() {
    wxPanel* page = m_panelMeasurement;
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    // One row with exactly seven cells for the seven controls below; an eighth control needs a
    // higher column count.
    wxFlexGridSizer* buttons = NewGrid(1, 7, kGridGap, kGridGap);
    m_buttonConfigureTag = NewButton(page, "Configure Tag", kConfigureButtonSize, LabelFont(8, true),
                                     "write all configurations to TID for batteryless measurement\n"
                                     "- only necessary for first initialisation of tag");
    buttons->Add(m_buttonConfigureTag, 0, wxALL, kBorder);
    m_buttonTagSetup =
        NewButton(page, "Tag Setup...", kConfigureButtonSize, LabelFont(8, true),
                  "read and change the tag's logging setup: start, interval, limits, what is logged");
    buttons->Add(m_buttonTagSetup, 0, wxALL, kBorder);
    m_buttonRf = NewButton(page, "RF On / Off", kRfButtonSize, LabelFont(8, true),
                           "Switch Reader radio frequency permanent on/off for measurement \n"
                           "- RF On activate the button \"Satrt Measurement\" after 4 sec\n"
                           "- RF Off deactivate button \"Start Measurement\"");
    buttons->Add(m_buttonRf, 0, wxALL, kBorder);
    m_buttonStartMeasurement = NewButton(page, "Start Measurement", kStartButtonSize, LabelFont(8, true),
                                         "start the batteryless temperature measurement");
    buttons->Add(m_buttonStartMeasurement, 0, wxALL, kBorder);
    m_checkBoxContinuous = NewCheckBox(page, "Continuous with", LabelFont(8, false));
    buttons->Add(m_checkBoxContinuous, 0, kCentredAll, kBorder);
    // Takes typed text and has no validator, so code that reads the interval has to parse it and
    // check its range.
    m_textCtrlInterval = NewField(page, kShortFieldSize, wxTE_CENTRE, LabelFont(8, true), wxEmptyString);
    FitFieldToTexts(m_textCtrlInterval, kSecondsTexts);
    // Without a border on the left and right, and with none on the left of the unit label, the
    // check box, number and unit read as one phrase.
    buttons->Add(m_textCtrlInterval, 0,
                 wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, kBorder);
    m_staticTextIntervalUnit = NewLabel(page, "sec.", LabelFont(8, false));
    buttons->Add(m_staticTextIntervalUnit, 0,
                 wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxRIGHT | wxTOP | wxBOTTOM, kBorder);
    pageSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kWideGridBorder);

    wxFlexGridSizer* status = NewGrid(1, 4, kGridGap, kGridGap);
    m_textCtrlStatus =
        NewField(page, kStatusFieldSize, kReadOnlyDisplay, LabelFont(8, true), "monitor status display ");
    FitFieldToTexts(m_textCtrlStatus, kStatusTexts);
    status->Add(m_textCtrlStatus, 0, kCentredAll, kBorder);
    pageSizer->Add(status, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kWideGridBorder);

    wxFlexGridSizer* temperature = NewGrid(1, 4, kGridGap, kGridGap);
    // This large font is the case for which NewField grows the height of a line; the width then
    // follows from kTemperatureTexts.
    m_textCtrlTemperature =
        NewField(page, kTemperatureFieldSize, kReadOnlyDisplay, LabelFont(32, true), wxEmptyString);
    FitFieldToTexts(m_textCtrlTemperature, kTemperatureTexts);
    temperature->Add(m_textCtrlTemperature, 0, kCentredAll, kBorder);
    pageSizer->Add(temperature, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);

    wxFlexGridSizer* loadTime = NewGrid(1, 4, kGridGap, kGridGap);
    m_staticTextLoadTime =
        NewLabel(page, "Time between Start and Stop command\n(Current Load Time)", WindowFont());
    loadTime->Add(m_staticTextLoadTime, 0, kCentredAll, kBorder);
    // wxTE_PROCESS_ENTER makes the Enter key arrive as wxEVT_TEXT_ENTER from this field.
    m_textCtrlLoadTime = NewField(page, kShortFieldSize, wxTE_PROCESS_ENTER | wxTE_RICH2, LabelFont(8, true),
                                  "after every measuremnt it is necessary \n"
                                  "to load the capacitance before reading \n"
                                  "results from EEPROM");
    FitFieldToTexts(m_textCtrlLoadTime, kSecondsTexts);
    loadTime->Add(m_textCtrlLoadTime, 0, kCentredAll, kBorder);
    m_staticTextLoadTimeUnit = NewLabel(page, "sec.", LabelFont(8, false));
    loadTime->Add(m_staticTextLoadTimeUnit, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    pageSizer->Add(loadTime, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL, kBorder);

    // The stored measurements of one session over time, below the controls and growing with the window.
    auto* session = new wxBoxSizer(wxHORIZONTAL);
    m_staticTextSession = NewLabel(page, "Plot of", LabelFont(8, false));
    session->Add(m_staticTextSession, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    // Starts with no entries, so GetSelection returns wxNOT_FOUND until sessions are added.
    m_choiceSession = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                   wxDefaultValidator, "sessions");
    m_choiceSession->SetFont(LabelFont(8, false));
    m_choiceSession->SetToolTip("the measurements of this run, or of an earlier one");
    // Proportion 1 in this horizontal row gives the list of sessions all the width the label
    // leaves.
    session->Add(m_choiceSession, 1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    pageSizer->Add(session, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kWideGridBorder);
    m_plotHistory = new CTimePlot(page, "historyPlot", kHistoryPlotSize);
    m_plotHistory->SetFont(LabelFont(8, false));
    pageSizer->Add(m_plotHistory, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kWideGridBorder);

    FillPage(page, pageSizer);
}

// Fills the panel the constructor added. The button row, the note and the file buttons keep their
// height, while the samples row and the report row both have a proportion of 1 and share the extra
// height equally.
void wxMainFrame::BuildResultsPage() {
    wxPanel* page = m_panelResults;
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    wxFlexGridSizer* grid = NewGrid(1, 4, kGridGap, kGridGap);
    // The single row has four cells: this empty one, the button, a spacer 20 pixels wide and the
    // gauge.
    grid->Add(0, 0, 1, wxEXPAND, kBorder);
    m_buttonGetResults = NewButton(page, "Get Monitor Results", kResultsButtonSize, LabelFont(8, true),
                                   "ing process directly from EEPROM");
    grid->Add(m_buttonGetResults, 0, wxEXPAND | wxALL, kBorder);
    grid->Add(20, 0, 1, wxEXPAND, kBorder);
    m_gaugeResults = NewGauge(page, kWideGaugeSize);
    grid->Add(m_gaugeResults, 0, kCentredAll, kBorder);
    pageSizer->Add(grid, 0, wxEXPAND | wxALL, kWideGridBorder);
    // Given its place in the sizer now, so that showing it later needs only a new layout of the
    // page. GrowToFitPages uses this pointer as well.
    m_staticTextResultsHeld = NewHeldNote(page);
    pageSizer->Add(m_staticTextResultsHeld, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, kBorder);

    // The files of a readout: its report, its samples, the tag's memory, and a saved memory opened again.
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    m_buttonSaveReport = NewButton(page, "Save Report...", wxDefaultSize, LabelFont(8, true),
                                   "save the report as shown, as UTF-8 or Windows-1252 text");
    m_buttonExportSamples = NewButton(page, "Export Samples...", wxDefaultSize, LabelFont(8, true),
                                      "the logged samples, or their summary, as CSV");
    m_buttonSaveImage = NewButton(page, "Save Tag Image...", wxDefaultSize, LabelFont(8, true),
                                  "the 256 blocks just read, as readersim --image loads them");
    m_buttonOpenImage = NewButton(page, "Open Tag Image...", wxDefaultSize, LabelFont(8, true),
                                  "show a saved tag image as if it had just been read");
    // The order in this list is the order of the buttons from left to right.
    for (wxButton* button : {m_buttonSaveReport, m_buttonExportSamples, m_buttonSaveImage, m_buttonOpenImage})
        files->Add(button, 0, wxALL, kBorder);
    pageSizer->Add(files, 0, wxLEFT | wxRIGHT, kWideGridBorder);

    // The samples over time with the summary beside them; the report with the banks' words beside it.
    auto* samples = new wxBoxSizer(wxHORIZONTAL);
    m_plotSamples = new CTimePlot(page, "samplesPlot", kSamplesPlotSize);
    m_plotSamples->SetFont(LabelFont(8, false));
    // The plot takes the extra width of the row; the summary beside it has a proportion of 0 and
    // keeps its own.
    samples->Add(m_plotSamples, 1, wxEXPAND | wxALL, kBorder);
    m_listSummary =
        new wxListCtrl(page, wxID_ANY, wxDefaultPosition, kSummarySize,
                       wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME, wxDefaultValidator, "summary");
    m_listSummary->SetFont(LabelFont(8, false));
    m_listSummary->AppendColumn("Summary");
    m_listSummary->AppendColumn("Value");
    // Multiplying before dividing matters, as 11 / 20 alone is 0 in whole numbers. For a width of
    // 380 the columns get 209 and 171 - 5 = 166 pixels, 375 together, which leaves a few pixels
    // for the list's own border.
    m_listSummary->SetColumnWidth(0, kSummarySize.x * 11 / 20);
    m_listSummary->SetColumnWidth(1, kSummarySize.x * 9 / 20 - kBorder);
    samples->Add(m_listSummary, 0, wxEXPAND | wxALL, kBorder);
    pageSizer->Add(samples, 1, wxEXPAND);

    auto* report = new wxBoxSizer(wxHORIZONTAL);
    // The height is given and the field is multi-line, so NewField leaves the size as it is.
    m_textCtrlResults =
        NewField(page, kReportSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL,
                 TeletypeFont(8), "instant massaging of readed data, read only");
    report->Add(m_textCtrlResults, 1, wxEXPAND | wxALL, kBorder);
    m_listBanks = new CBankView(page, kBanksSize);
    m_listBanks->SetFont(TeletypeFont(8));
    // As the buttons: the given sizes are the least, the lists' own columns may ask for more.
    for (wxWindow* list : {static_cast<wxWindow*>(m_listSummary), static_cast<wxWindow*>(m_listBanks)}) {
        // Runs after fonts and columns are set, since both can change the best size. The casts
        // above are needed because a braced list in a loop must hold a single type.
        const wxSize best = list->GetBestSize();
        // FillPage has not laid out the page yet, so GetSize still gives the size the list was
        // made with. A list made 330 x 220 with a best size of 410 x 180 gets a minimum of 410 x
        // 220.
        list->SetMinSize(wxSize(std::max(list->GetSize().x, best.x), std::max(list->GetSize().y, best.y)));
    }
    report->Add(m_listBanks, 0, wxEXPAND | wxALL, kBorder);
    pageSizer->Add(report, 1, wxEXPAND);

    FillPage(page, pageSizer);
}

// Binds what exists when the constructor ends. Several commands have two sources, such as a menu
// item and a tool or a button, that lead to one handler, so a handler must not assume which
// control sent its event.
void wxMainFrame::BindEvents() {
    Bind(wxEVT_CLOSE_WINDOW, &wxMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &wxMainFrame::OnConnectReader, this, m_menuItemConnect->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnReconnect, this, m_menuItemReconnect->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnReconnectAtStart, this, m_menuItemReconnectAtStart->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnExit, this, m_menuItemExit->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnExportMeasurements, this, m_menuItemExportMeasurements->GetId());
    // The menu items act as their buttons do, enabled or not.
    Bind(wxEVT_MENU, &wxMainFrame::OnButtonInventory, this, m_menuItemInventory->GetId());
    // This command and the two after it can be sent before their buttons exist, so their handlers
    // may touch controls of the later pages only once BuildLaterPages has run.
    Bind(wxEVT_MENU, &wxMainFrame::OnButtonStartMeasurement, this, m_menuItemStartMeasurement->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnButtonGetResults, this, m_menuItemGetResults->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnButtonTagSetup, this, m_menuItemTagSetup->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnReaderConsole, this, m_menuItemConsole->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnHistory, this, m_menuItemHistory->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnAbout, this, m_menuItemAbout->GetId());
    Bind(wxEVT_MENU, &wxMainFrame::OnConnectReader, this, ID_TOOL_CONNECT);
    Bind(wxEVT_MENU, &wxMainFrame::OnReaderConsole, this, ID_TOOL_CONSOLE);
    Bind(wxEVT_MENU, &wxMainFrame::OnAbout, this, ID_TOOL_ABOUT);
    Bind(wxEVT_MENU, &wxMainFrame::OnExit, this, ID_TOOL_EXIT);
    // wxAuiNotebook sends its own event type for page changes; another notebook class would need
    // another type here.
    m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &wxMainFrame::OnPageChanged, this);
    m_buttonInventory->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonInventory, this);
    m_buttonReaderDefault->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonReaderDefault, this);
}

// Dereferences controls of both later pages, so it may run only after they are built.
// BuildLaterPages calls it once under its flag; a second run would bind every handler twice.
void wxMainFrame::BindLaterPageEvents() {
    m_choiceSession->Bind(wxEVT_CHOICE, &wxMainFrame::OnSessionChoice, this);
    m_buttonConfigureTag->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonConfigureTag, this);
    m_buttonTagSetup->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonTagSetup, this);
    m_buttonRf->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonRf, this);
    m_buttonStartMeasurement->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonStartMeasurement, this);
    m_buttonGetResults->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonGetResults, this);
    m_buttonSaveReport->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonSaveReport, this);
    m_buttonExportSamples->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonExportSamples, this);
    m_buttonSaveImage->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonSaveImage, this);
    m_buttonOpenImage->Bind(wxEVT_BUTTON, &wxMainFrame::OnButtonOpenImage, this);
    // Gaining and losing focus go to the same handler, which has to tell them apart by the event
    // type. A focus handler should skip its event, so that the text control still does its own
    // work, such as showing the caret.
    m_textCtrlResults->Bind(wxEVT_SET_FOCUS, &wxMainFrame::OnResultsFocus, this);
    m_textCtrlResults->Bind(wxEVT_KILL_FOCUS, &wxMainFrame::OnResultsFocus, this);
}
