/*
 * Builds the page of a tag's monitor results and fills it from two sources: a readout run on the
 * reader thread, and a tag image opened from a file. Both end in ShowResults on the GUI thread,
 * which stores everything in m_shown and draws the plot, the summary and the banks from it. Saving
 * and exporting take their data from m_shown, not from the controls. Build has to run before a
 * readout, since it makes the controls and the view the reader job reports to. Can decides what is
 * allowed, for the buttons' state and again in their handlers.
 */
#include "ResultsPage.h"

#include "CBankView.h"
#include "CTimePlot.h"
#include "IsoTime.h"
#include "MonitorReadout.h"
#include "MonitorReport.h"
#include "PageLayout.h"
#include "ReportFile.h"
#include "SamplesCsv.h"
#include "SamplesPlot.h"
#include "TagImage.h"
#include "TextConv.h"
#include "WindowFonts.h"

#include <algorithm>
#include <cctype>
#include <wx/filename.h>
#include <wx/listctrl.h>

using namespace PageLayout;

namespace {

const char* const kImageWildcard = "Tag images (*.img)|*.img|All files (*)|*";

const wxSize kResultsButtonSize(140, 30);
const wxSize kSamplesPlotSize(560, 240);
const wxSize kSummarySize(380, 240);
const wxSize kReportSize(560, 220);
const wxSize kBanksSize(330, 220);

const wxColour kHighLimitColour(200, 30, 30);
const wxColour kLowLimitColour(30, 140, 200);

// How the plot draws each quantity of the samples.
CTimePlot::Series PlotSeries(SamplesPlot::Quantity quantity) {
    using Quantity = SamplesPlot::Quantity;
    using Axis = CTimePlot::Axis;
    using Style = CTimePlot::Style;
    // Only the look is chosen here; the points stay empty until ShowResults moves them in.
    // Interrupts leaves the switch for the return below, so the function returns a series on every
    // path and needs no default case.
    switch (quantity) {
    case Quantity::Temperature:
        return {"Temperature", wxColour(30, 90, 180), Axis::Left, Style::Line, {}};
    case Quantity::Outband:
        return {"Outband", wxColour(120, 40, 160), Axis::Left, Style::Dots, {}};
    case Quantity::X:
        return {"X [pF]", wxColour(20, 150, 80), Axis::Right, Style::Line, {}};
    case Quantity::Y:
        return {"Y [pF]", wxColour(150, 90, 20), Axis::Right, Style::Line, {}};
    case Quantity::Interrupts:
        break;
    }
    return {"Interrupt", wxColour(220, 120, 0), Axis::Left, Style::Events, {}};
}

std::string ToFileName(const wxString& path) {
    return std::string(path.mb_str(*wxConvFileName)); // fn_str() is wide on Windows
}

} // namespace

// Makes just the empty panel; the controls come with Build. The host is kept by reference and must
// outlive the page.
ResultsPage::ResultsPage(wxWindow* notebook, PageHost& host, std::shared_ptr<GuiMailbox> mailbox)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPageStyle, "panel"), m_host(host),
      m_mailbox(std::move(mailbox)) {
    SetFont(WindowFont());
}

// The status field belongs to the measurement page and is only passed on to the view. The controls
// are children of this panel, which destroys them, so the members are plain pointers.
void ResultsPage::Build(wxTextCtrl* measurementStatus) {
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    const wxFont smallBold = LabelFont(8, true);
    const wxSizerFlags bordered = wxSizerFlags().Border(wxALL, kBorder);

    wxFlexGridSizer* grid = NewGrid(1, 4, kGridGap, kGridGap);
    // Spacers take the first and third of the four cells, which puts the button second and the
    // gauge fourth. The second spacer keeps them at least 20 pixels apart.
    grid->Add(0, 0, wxSizerFlags(1).Expand());
    m_buttonGetResults = NewButton(this, "Get Monitor Results", kResultsButtonSize, smallBold,
                                   "ing process directly from EEPROM");
    grid->Add(m_buttonGetResults, wxSizerFlags(bordered).Expand());
    grid->Add(20, 0, wxSizerFlags(1).Expand());
    m_gaugeResults = NewGauge(this, kWideGaugeSize);
    grid->Add(m_gaugeResults, Centred());
    pageSizer->Add(grid, wxSizerFlags().Expand().Border(wxALL, kWideGridBorder));
    m_staticTextHeld = NewHeldNote(this);
    pageSizer->Add(m_staticTextHeld,
                   wxSizerFlags().Align(wxALIGN_CENTER_HORIZONTAL).Border(wxLEFT | wxRIGHT, kBorder));

    // The files of a readout: its report, its samples, the tag's memory, and a saved memory opened again.
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    m_buttonSaveReport = NewButton(this, "Save Report...", wxDefaultSize, smallBold,
                                   "save the report as shown, as UTF-8 or Windows-1252 text");
    m_buttonExportSamples = NewButton(this, "Export Samples...", wxDefaultSize, smallBold,
                                      "the logged samples, or their summary, as CSV");
    m_buttonSaveImage = NewButton(this, "Save Tag Image...", wxDefaultSize, smallBold,
                                  "the 256 blocks just read, as readersim --image loads them");
    m_buttonOpenImage = NewButton(this, "Open Tag Image...", wxDefaultSize, smallBold,
                                  "show a saved tag image as if it had just been read");
    for (wxButton* button : {m_buttonSaveReport, m_buttonExportSamples, m_buttonSaveImage, m_buttonOpenImage})
        files->Add(button, bordered);
    pageSizer->Add(files, wxSizerFlags().Border(wxLEFT | wxRIGHT, kWideGridBorder));

    // The samples over time with the summary beside them; the report with the banks' words beside it.
    auto* samples = new wxBoxSizer(wxHORIZONTAL);
    m_plotSamples = new CTimePlot(this, "samplesPlot", kSamplesPlotSize);
    m_plotSamples->SetFont(LabelFont(8, false));
    samples->Add(m_plotSamples, wxSizerFlags(bordered).Proportion(1).Expand());
    m_listSummary =
        new wxListCtrl(this, wxID_ANY, wxDefaultPosition, kSummarySize,
                       wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME, wxDefaultValidator, "summary");
    m_listSummary->SetFont(LabelFont(8, false));
    m_listSummary->AppendColumn("Summary");
    m_listSummary->AppendColumn("Value");
    // Multiplied before dividing, as 11 / 20 alone is 0 in integers: 380 * 11 / 20 gives 209, and
    // 380 * 9 / 20 - 5 gives 166. These are starting widths, which FitSummaryColumns replaces.
    m_listSummary->SetColumnWidth(0, kSummarySize.x * 11 / 20);
    m_listSummary->SetColumnWidth(1, kSummarySize.x * 9 / 20 - kBorder);
    samples->Add(m_listSummary, wxSizerFlags(bordered).Expand());
    pageSizer->Add(samples, wxSizerFlags(1).Expand());

    auto* report = new wxBoxSizer(wxHORIZONTAL);
    m_textCtrlResults =
        NewField(this, kReportSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL,
                 TeletypeFont(8), "instant massaging of readed data, read only");
    report->Add(m_textCtrlResults, wxSizerFlags(bordered).Proportion(1).Expand());
    m_listBanks = new CBankView(this, kBanksSize);
    m_listBanks->SetFont(TeletypeFont(8));
    // As the buttons: the given sizes are the least, the lists' own columns may ask for more.
    for (wxWindow* list : {static_cast<wxWindow*>(m_listSummary), static_cast<wxWindow*>(m_listBanks)}) {
        // Done before Fill, while the lists still have the size they were created with. A list
        // created 330 wide whose best width is 400 gets a minimum of 400; with a best width of 250
        // it stays at 330.
        const wxSize best = list->GetBestSize();
        list->SetMinSize(wxSize(std::max(list->GetSize().x, best.x), std::max(list->GetSize().y, best.y)));
    }
    report->Add(m_listBanks, wxSizerFlags(bordered).Expand());
    pageSizer->Add(report, wxSizerFlags(1).Expand());

    // Comes after the last control is in its sizer, because the page's size is taken from what the
    // sizer holds.
    Fill(this, pageSizer);

    m_buttonGetResults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GetResults(); });
    m_buttonSaveReport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveReport(); });
    m_buttonExportSamples->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ExportSamples(); });
    m_buttonSaveImage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveImage(); });
    m_buttonOpenImage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenImage(); });
    const std::pair<wxWindow*, Control> controls[] = {{m_buttonGetResults, Control::GetResults},
                                                      {m_buttonSaveReport, Control::ResultFiles},
                                                      {m_buttonExportSamples, Control::ResultFiles},
                                                      {m_buttonSaveImage, Control::ResultFiles},
                                                      {m_buttonOpenImage, Control::OpenImage}};
    // The copy named control is needed: a C++17 lambda cannot capture a structured binding, and
    // the array is gone when the event comes. The handler asks Can afresh each time, so a button's
    // state is not stored anywhere else.
    for (const auto& [window, control] : controls)
        window->Bind(wxEVT_UPDATE_UI,
                     [this, control = control](wxUpdateUIEvent& event) { event.Enable(Can(control)); });
    // Made once the gauge and the text box exist, as it keeps their pointers. The callback comes
    // through the mailbox on the GUI thread, and m_readoutTime is the time the readout itself was
    // given, so both reports carry the same one.
    m_view = std::make_unique<ResultsPagePoster>(m_mailbox, m_gaugeResults, m_textCtrlResults,
                                                 measurementStatus, [this](const MonitorResults& results) {
                                                     // The report as the readout wrote it into the text box.
                                                     ShowResults(results,
                                                                 WriteMonitorReport(results, m_readoutTime));
                                                 });
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the C
    // would be read as part of the escape for the degree sign.
    m_plotSamples->SetAxisTitles(wxString::FromUTF8("Temperature [\xC2\xB0"
                                                    "C]"),
                                 "Sensor [pF]");
    m_plotSamples->SetEmptyText("No samples: read the tag or open a tag image");
    m_plotSamples->SetSaveHandler([this] { m_host.SavePlot(m_plotSamples, "samples"); });
}

// A new readout needs the page built and the reader idle. The file buttons only need that no
// operation is running, and all but opening an image also need results on the page. Opening an
// image during a readout would mix two reports in the same text box and gauge.
bool ResultsPage::Can(Control control) const {
    switch (control) {
    case Control::GetResults:
        return Built() && m_activity.Idle();
    case Control::ResultFiles:
        return m_shown.valid && !m_activity.running;
    case Control::OpenImage:
        break;
    }
    return !m_activity.running;
}

void ResultsPage::UpdateControls(const ReaderActivity& activity) {
    // Stored even when the page is not built yet, so that Can answers from the current state once
    // it is.
    m_activity = activity;
    if (!Built())
        return;
    // Just the buttons, not the plot and lists: a continuous inventory comes here twice a run.
    for (wxWindow* button : {m_buttonGetResults, m_buttonSaveReport, m_buttonExportSamples, m_buttonSaveImage,
                             m_buttonOpenImage})
        button->UpdateWindowUI();
    // Laid out again only when the note appears or goes, because that moves everything below it.
    if (m_staticTextHeld->IsShown() != activity.measurementHeld) {
        m_staticTextHeld->Show(activity.measurementHeld);
        Layout();
    }
}

// Keeps the hex digits in upper case and drops separators: "e0 02 3a 00 11 22 33 44" becomes
// "E0023A0011223344". Other than 16 digits gives an empty string, so a text with a stray hex
// letter, such as the D of a "UID" in front, yields 17 digits and no UID.
std::string ResultsPage::ShownUid() const {
    std::string uid;
    if (m_shown.valid) {
        for (const char c : m_shown.results.uidText) {
            // The cast matters for bytes above 127: where char is signed they are negative, and
            // isxdigit is undefined for those.
            if (std::isxdigit(static_cast<unsigned char>(c)))
                uid += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return uid.size() == 16 ? uid : std::string();
}

void ResultsPage::GetResults() {
    if (!Can(Control::GetResults))
        return;
    // Both values are taken on the GUI thread before the job starts, and the job gets copies, so
    // the reader thread reads neither the host nor m_readoutTime.
    const bool connected = m_host.IsConnected();
    m_readoutTime = std::time(nullptr);
    Clear();
    m_host.RunOnReader(
        [this, connected, now = m_readoutTime](TagSession& session) {
            // Runs on the reader thread and must touch the page only through m_view, which posts
            // each change to the GUI thread.
            MonitorReadout(*session.reader, session.results, *m_view).Run(connected, now);
        },
        {}, m_textCtrlResults);
}

void ResultsPage::Clear() {
    // Reset first, so that Can already refuses the result files when the host updates the controls
    // at the end. The text box and the gauge are left as they are.
    m_shown = ShownResults();
    m_plotSamples->SetSeries({});
    m_plotSamples->SetLevels({});
    m_plotSamples->SetNumberAxis({});
    m_listSummary->DeleteAllItems();
    FitSummaryColumns();
    m_listBanks->Clear();
    m_host.UpdateControls();
}

// Runs on the GUI thread and replaces every part of the former results, so no Clear is needed
// before it. The text box is the caller's to fill; report must be the same text, since SaveReport
// writes this copy. The summary is worked out from the series, which therefore comes first.
void ResultsPage::ShowResults(const MonitorResults& results, const std::string& report) {
    m_shown.valid = true;
    m_shown.results = results;
    m_shown.report = report;
    m_shown.series = ComputeMonitorSeries(results);
    m_shown.summary = SummarizeMonitor(results, m_shown.series);

    SamplesPlot plot = BuildSamplesPlot(m_shown.series);
    m_plotSamples->SetNumberAxis(wxString::FromUTF8(plot.numberAxis));
    std::vector<CTimePlot::Series> shown;
    for (SamplesPlot::Line& line : plot.lines) {
        shown.push_back(PlotSeries(line.quantity));
        // Moved out of the local plot only; m_shown.series stays whole for the CSV export.
        shown.back().points = std::move(line.points);
    }
    m_plotSamples->SetSeries(std::move(shown));
    // Limit lines need at least one sample and limits that are set. Otherwise the lines of the
    // former results are removed, while the host is not told of any limits.
    if (m_shown.summary.count > 0 && m_shown.summary.limitsSet) {
        m_plotSamples->SetLevels({{"High limit", results.tempLimitHigh, kHighLimitColour},
                                  {"Low limit", results.tempLimitLow, kLowLimitColour}});
        m_host.ShowLimits(results.tempLimitHigh, results.tempLimitLow);
    } else {
        m_plotSamples->SetLevels({});
    }

    m_listSummary->DeleteAllItems();
    for (const auto& [quantity, value] : SummaryLines(m_shown.summary)) {
        // Inserting at the current count appends, so the rows keep the order of SummaryLines.
        const long row =
            m_listSummary->InsertItem(m_listSummary->GetItemCount(), wxString::FromUTF8(quantity));
        m_listSummary->SetItem(row, 1, wxString::FromUTF8(IsoTime::Spaced(value)));
    }
    // After the rows are in, as their texts are measured; Clear calls it too, to go back to the
    // widths of an empty list.
    FitSummaryColumns();
    m_listBanks->Show(results);
    m_host.UpdateControls();
}

void ResultsPage::FitSummaryColumns() {
    // Each column as wide as the widest of its texts, its header and a typical long entry, so neither a
    // short summary (an all-zero image) nor a large desktop font cuts a column.
    const wxString typical[] = {"Time above high limit", wxString::FromUTF8("-28.50 \xC2\xB0"
                                                                            "C")};
    constexpr int kMargin = 16; // the list's own padding around a cell's text, and some air
    // The two passes match the two entries of typical and the two columns Build appends.
    for (int column = 0; column < 2; ++column) {
        int width = m_listSummary->GetTextExtent(typical[column]).x + kMargin;
        // Both autosize values make the list set a width of its own, which is read back and kept
        // if larger. With a typical text of 120, autosize widths of 90 and 70 and a longest row of
        // 150, the column ends at 150 + 16 = 166.
        for (const int size : {wxLIST_AUTOSIZE, wxLIST_AUTOSIZE_USEHEADER}) {
            m_listSummary->SetColumnWidth(column, size);
            width = std::max(width, m_listSummary->GetColumnWidth(column));
        }
        for (long row = 0; row < m_listSummary->GetItemCount(); ++row)
            width = std::max(width, m_listSummary->GetTextExtent(m_listSummary->GetItemText(row, column)).x +
                                        kMargin);
        m_listSummary->SetColumnWidth(column, width);
    }
}

void ResultsPage::SaveReport() {
    if (!Can(Control::ResultFiles))
        return;
#ifdef __WXMSW__
    // Windows' own editors and spreadsheets read Windows-1252 with CR LF: the first, preselected type there.
    const wxString wildcard = "Text, Windows-1252 as read (*.txt)|*.txt|Text, UTF-8 (*.txt)|*.txt";
    const ReportFile::Encoding encodings[] = {ReportFile::Encoding::Windows1252, ReportFile::Encoding::Utf8};
#else
    const wxString wildcard = "Text, UTF-8 (*.txt)|*.txt|Text, Windows-1252 as read (*.txt)|*.txt";
    // Must stay in the order of the wildcard's types, as the chosen type's position picks the
    // encoding.
    const ReportFile::Encoding encodings[] = {ReportFile::Encoding::Utf8, ReportFile::Encoding::Windows1252};
#endif
    const wxString path = m_host.SaveAsked(
        "Save Report", m_host.SuggestedName("report", "txt"), wildcard,
        [&](const std::string& file, int filter, bool overwrite) {
            // Anything but 1 falls back to the first encoding, which keeps the index inside the
            // array.
            return ReportFile::Save(file, m_shown.report, encodings[filter == 1 ? 1 : 0], overwrite);
        });
    if (!path.empty())
        m_host.ShowDataMessage("Report saved to " + path);
}

void ResultsPage::ExportSamples() {
    if (!Can(Control::ResultFiles))
        return;
    // Set by the save callback and read after SaveAsked returns, so the message names what was
    // written.
    bool summary = false;
    // An empty time column is explained where the user sees the export done.
    const std::string note = SamplesCsv::TimeNote(m_shown.series);
    const wxString path =
        m_host.SaveAsked("Export Samples", m_host.SuggestedName("samples", "csv"),
                         "CSV, every sample (*.csv)|*.csv|CSV, the summary (*.csv)|*.csv",
                         [&](const std::string& file, int filter, bool overwrite) {
                             summary = filter == 1;
                             // Asked at each save, so a changed setting counts from the next
                             // export on.
                             const bool mark = m_host.CsvByteOrderMark();
                             return summary
                                        ? SamplesCsv::ExportSummary(m_shown.summary, file, overwrite, mark)
                                        : SamplesCsv::Export(m_shown.series, file, overwrite, mark);
                         });
    // The path is empty when nothing was saved. The note on times is added for the samples only,
    // since the summary has no time column to explain.
    if (!path.empty())
        m_host.ShowDataMessage((summary ? "Summary exported to " : "Samples exported to ") + path +
                               (summary || note.empty() ? wxString() : "; " + wxString::FromUTF8(note)));
}

void ResultsPage::SaveImage() {
    if (!Can(Control::ResultFiles))
        return;
    // Made before the dialog opens, so the file holds the results as they were at the click. The
    // callback ignores the chosen type: both write the same image.
    const TagImage image = TagImage::FromResults(m_shown.results);
    const wxString path = m_host.SaveAsked(
        "Save Tag Image", m_host.SuggestedName("tag", "img"), kImageWildcard,
        [&](const std::string& file, int, bool overwrite) { return image.Save(file, overwrite); });
    if (!path.empty())
        m_host.ShowDataMessage("Tag image saved to " + path);
}

void ResultsPage::OpenImage() {
    if (!Can(Control::OpenImage))
        return;
    wxWindow* window = wxGetTopLevelParent(this);
    const wxString path = m_host.Prompts().ChooseOpenPath(window, "Open Tag Image", kImageWildcard);
    if (path.empty())
        return;
    // Loaded into a local image first; m_shown and the controls change only after the load has
    // succeeded.
    TagImage image;
    if (const DataStatus loaded = image.Load(ToFileName(path)); !loaded) {
        // The page keeps what it showed.
        m_host.ShowDataMessage(FromDataText(loaded.Message()));
        m_host.Prompts().ShowError(window, "Open Tag Image", FromDataText(loaded.Message()));
        return;
    }
    // Starts from fresh results, so nothing of an earlier readout can remain in them. The report
    // is given the time of opening.
    MonitorResults results;
    image.LoadInto(results);
    const std::string report = WriteMonitorReport(results, std::time(nullptr));
    m_gaugeResults->SetValue(0);
    // The box gets converted text, while ShowResults keeps the report's own bytes for saving. This
    // already runs on the GUI thread, so the controls are set directly and not through m_view.
    m_textCtrlResults->SetValue(FromAnsi(report));
    ShowResults(results, report);
    m_host.ShowDataMessage("Tag image " + wxFileName(path).GetFullName() + " opened");
}
