#pragma once
// The main window: connection and console display, the dialogs, page dispatch and the three timers. The
// tag operations run on the reader thread; the window reads its controls, posts the operations and shows
// what they report. While an operation runs, or a measurement holds the reader from its start to its
// readout, the controls that would start another one are disabled.

#include "ConsoleOwner.h"
#include "DataStatus.h"
#include "FilePrompts.h"
#include "GuiMailbox.h"
#include "MonitorResults.h"
#include "MonitorSamples.h"
#include "MonitorSummary.h"
#include "PageViews.h"
#include "ReaderMemory.h"
#include "ReaderWorker.h"
#include "wxMainFrame.h"

#include <functional>
#include <memory>
#include <string>
#include <wx/timer.h>

class CConsole;
class CTagSetupDialog;
class MeasurementHistory;

class CMainFrame : public wxMainFrame, public ConsoleOwner {
public:
    enum TimerId { ID_TIMER_INVENTORY = 1, ID_TIMER_MEASURE_START = 2, ID_TIMER_MEASURE_STOP = 3 };

    explicit CMainFrame(wxWindow* parent);
    ~CMainFrame() override;

    void ShowConnectionState(bool connected);
    // The status bar's text for the reader: "TORVEXA RKB on COM3 (/dev/serial/by-id/..)", the lost reader, or
    // no reader.
    wxString ReaderStatusText() const;
    void ShowConsole(bool show) override;
    // Every status text goes through here, so the fields are sized to their texts again.
    void SetStatusText(const wxString& text, int number = 0) override;
    // Gives each status bar field the width of its text where the bar has room; where it has not, the
    // system field gives way first, and the reader field keeps room for the end of its text.
    void FitStatusFields();
    FilePrompts* ConsolePrompts() override { return m_prompts.get(); }

    // The console window, made when first needed: it costs start-up time and most sessions never open it.
    CConsole* GetConsole();
    ReaderWorker& GetWorker() { return *m_worker; }
    // An operation runs or waits, a continuous inventory goes on, or a measurement holds the reader.
    bool IsReaderBusy() const;

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnConnectReader(wxCommandEvent& event) override;
    void OnReconnect(wxCommandEvent& event) override;
    void OnReconnectAtStart(wxCommandEvent& event) override;
    void OnExit(wxCommandEvent& event) override;
    void OnExportMeasurements(wxCommandEvent& event) override;
    void OnNameThisRun(wxCommandEvent& event);
    void OnCsvByteOrderMark(wxCommandEvent& event);
    void OnSessionChoice(wxCommandEvent& event) override;
    void OnReaderConsole(wxCommandEvent& event) override;
    void OnHistory(wxCommandEvent& event) override;
    void OnAbout(wxCommandEvent& event) override;
    void OnPageChanged(wxAuiNotebookEvent& event) override;
    void OnButtonInventory(wxCommandEvent& event) override;
    void OnButtonReaderDefault(wxCommandEvent& event) override;
    void OnButtonConfigureTag(wxCommandEvent& event) override;
    // "Tag Setup...": the setup dialog, modal, reading and writing through the reader thread.
    void OnButtonTagSetup(wxCommandEvent& event) override;
    std::unique_ptr<CTagSetupDialog> NewTagSetupDialog();
    void OnButtonRf(wxCommandEvent& event) override;
    void OnButtonStartMeasurement(wxCommandEvent& event) override;
    void OnButtonGetResults(wxCommandEvent& event) override;
    void OnButtonSaveReport(wxCommandEvent& event) override;
    void SavePlot(CTimePlot* plot, const wxString& what);
    void OnButtonExportSamples(wxCommandEvent& event) override;
    void OnButtonSaveImage(wxCommandEvent& event) override;
    void OnButtonOpenImage(wxCommandEvent& event) override;
    virtual void OnTimer(wxTimerEvent& event);
    void OnLaterPagesBuilt() override;

    // Inventory page
    void RunInventory();
    void ResetInventoryDisplay();
    // Measurement page
    void StartMeasurement();
    void StopAndReadMeasurement();
    void ResetMonitorData();
    void StoreMeasurement(const MeasurementResult& result);
    void StoreWaitingMeasurements();
    // Results page: the plot, summary and banks of a readout or an opened image, and its report as shown.
    void ShowResults(const MonitorResults& results, const std::string& report);
    void FitSummaryColumns();
    void ClearResults();

    // What the Results page shows, for its files; valid from a whole readout or an opened image until
    // the next readout or measurement writes over the report.
    std::time_t m_readoutTime = 0; // the date line of the report being read
    struct ShownResults {
        bool valid = false;
        MonitorResults results;
        std::string report; // Windows-1252, as the text box shows it
        MonitorSeries series;
        MonitorSummary summary;
    } m_shown;

    // The data commands' and the store's message in the status line ("" clears it).
    void ShowDataMessage(const wxString& message);
    // Asks where to save and writes through write(path, file type, overwrite): an existing file is
    // replaced only after the user agreed, and "No" asks for another name. Failures go to the status line
    // and a message box; returns the path written, empty when nothing was.
    wxString SaveAsked(const wxString& title, const wxString& name, const wxString& wildcard,
                       const std::function<DataStatus(const std::string&, int, bool)>& write);
    // "<UID>-<date>-<what>.<extension>", the UID of the tag shown on Results when there is one.
    wxString SuggestedName(const std::string& what, const std::string& extension) const;
    std::unique_ptr<FilePrompts> m_prompts = std::make_unique<DialogPrompts>();
    std::unique_ptr<MeasurementHistory> m_history;
    // File menu, after Export Measurements: the run's name in the history, and whether CSV files begin
    // with a byte-order mark (remembered).
    wxMenuItem* m_menuItemNameRun = nullptr;
    wxMenuItem* m_menuItemCsvByteOrderMark = nullptr;
    void AddHistoryMenuItems();
    bool CsvByteOrderMark() const { return m_menuItemCsvByteOrderMark->IsChecked(); }

    // Runs job on the reader thread, then done on the GUI thread; the controls follow, and so do the RF
    // button and, when the link reports the reader lost, the status bar and report (the field the
    // operation shows its outcome in, if any). While the reader is lost, the job first opens it again.
    void RunOnReader(ReaderWorker::Job job, std::function<void()> done = {}, wxTextCtrl* report = nullptr);
    // Opens the last reader again by its stable name (or address), on the reader thread.
    void Reconnect();
    // A reader answered on the link: shown, and remembered by its stable name.
    void ReaderConnected(const std::string& readerName, const std::string& linkName);
    void UpdateControls();
    // The sink that posts the reader's lines to the console window.
    ConsoleSink* ConsoleSinkOfWindow() { return &m_consolePoster; }

    CConsole* m_console = nullptr; // a window of its own, destroyed with this one
    wxTimer m_timerInventory;
    wxTimer m_timerMeasureStart;
    wxTimer m_timerMeasureStop;
    bool m_connected = false;
    bool m_rfOn = false;
    std::string m_readerName; // of the reader connected
    std::string m_linkName;   // where it is: "COM3", a device path or an address
    std::string m_stableName; // what reopens it: its /dev/serial/by-id name, device path or address
    bool m_readerLost = false;
    std::string m_lastReason; // why the last reconnect failed
    ReaderMemory m_memory;

    // Operation state, GUI thread only
    int m_jobsRunning = 0;
    bool m_inventoryChain = false;  // from the Inventory click to the tick that does not re-arm
    bool m_measurementHeld = false; // from the Start click to the readout with no start pending
    bool m_startWanted = false;     // what the operations asked of the Start button
    bool m_closing = false;
    size_t m_storedLate = 0; // measurements written late since storing fell behind
    int m_loadTimeMs = 0;

private:
    void BeginClose();
    void RunJob(ReaderWorker::Job job, std::function<void()> done, wxTextCtrl* report,
                const std::string& reopen);
    void ReaderLost(wxTextCtrl* report);
    void ShowField(bool on);
    void SetFieldDefaults();
    InventoryPageControls InventoryControls() const;

    std::shared_ptr<GuiMailbox> m_mailbox;
    // The reader's console lines, posted to the console window.
    class ConsolePoster : public ConsoleSink {
    public:
        explicit ConsolePoster(CMainFrame& frame) : m_frame(frame) {}
        void Append(const char* text) override;

    private:
        CMainFrame& m_frame;
    } m_consolePoster{*this};
    InventoryPagePoster m_inventoryView;
    std::unique_ptr<MeasurementPagePoster> m_measurementView; // with the measurement and Results pages
    std::unique_ptr<ResultsPagePoster> m_resultsView;
    std::unique_ptr<ReaderWorker> m_worker; // last: its thread uses everything above
};
