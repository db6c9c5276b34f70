#pragma once
// The main window: the menus, tool bar and status bar, the connection and its reconnect, the console,
// and the three pages, which own their controls and operations. The tag operations run on the reader
// thread; while one runs, or a measurement holds the reader from its start to its readout, the controls
// that would start another one are disabled. The reader's side (its jobs, connecting, a reader lost and
// opened again) is in CMainFrameReader.cpp.

#include "ConsoleOwner.h"
#include "FilePrompts.h"
#include "GuiMailbox.h"
#include "MainMenus.h"
#include "PageHost.h"
#include "ReaderMemory.h"
#include "ReaderWorker.h"

#include <memory>
#include <string>
#include <wx/frame.h>

class CConsole;
class CStatusBar;
class InventoryPage;
class MeasurementPage;
class ResultsPage;
class wxAuiNotebook;
class wxAuiNotebookEvent;

class CMainFrame : public wxFrame, public ConsoleOwner, public PageHost {
public:
    enum ToolId { ID_TOOL_CONNECT = MainMenus::kToolConnect, ID_TOOL_CONSOLE = MainMenus::kToolConsole };

    explicit CMainFrame(wxWindow* parent);
    ~CMainFrame() override;

    // Gives the measurement and Results pages their controls now, if they have none yet.
    void BuildLaterPages();
    bool LaterPagesBuilt() const { return m_laterPagesBuilt; }
    InventoryPage& Inventory() { return *m_inventory; }
    MeasurementPage& Measurement() { return *m_measurement; }
    ResultsPage& Results() { return *m_results; }
    wxAuiNotebook* Notebook() const { return m_notebook; }

    void ShowConnectionState(bool connected);
    // The status bar's text for the reader: "TORVEXA RKB on COM3 (/dev/serial/by-id/..)", the lost reader, or
    // no reader.
    wxString ReaderStatusText() const;
    void ShowConsole(bool show) override;
    // Every status text goes through here, so the fields are sized to their texts again.
    void SetStatusText(const wxString& text, int number = 0) override;
    FilePrompts* ConsolePrompts() override { return m_prompts.get(); }
    // Where the file questions go from now on (the tests and the tour answer them).
    void UsePrompts(std::unique_ptr<FilePrompts> prompts) { m_prompts = std::move(prompts); }

    // The console window, made when first needed: it costs start-up time and most sessions never open it.
    CConsole* GetConsole();
    ReaderWorker& GetWorker() { return *m_worker; }
    // An operation runs or waits, a continuous inventory goes on, or a measurement holds the reader.
    bool IsReaderBusy() const;
    bool IsReaderLost() const { return m_readerLost; }

    // PageHost
    void RunOnReader(ReaderWorker::Job job, std::function<void()> done = {},
                     wxTextCtrl* report = nullptr) override;
    void PostToReader(ReaderWorker::Job job) override;
    bool IsConnected() const override { return m_connected; }
    bool IsClosing() const override { return m_closing; }
    std::string ReaderName() const override { return m_readerName; }
    std::string LinkName() const override { return m_linkName; }
    bool CsvByteOrderMark() const override;
    void UpdateControls() override;
    void ShowDataMessage(const wxString& message) override;
    wxString SaveAsked(const wxString& title, const wxString& name, const wxString& wildcard,
                       const std::function<DataStatus(const std::string&, int, bool)>& write) override;
    FilePrompts& Prompts() override { return *m_prompts; }
    wxString SuggestedName(const std::string& what, const std::string& extension) const override;
    void SavePlot(CTimePlot* plot, const wxString& what) override;
    void EndContinuousInventory() override;
    void ShowLimits(double high, double low) override;

    // A reader answered on the link (the connect dialog's scan, or any other on the reader thread): shown,
    // and remembered by its stable name.
    void ReaderConnected(const std::string& readerName, const std::string& linkName);
    // The sink that posts the reader's lines to the console window.
    ConsoleSink* ConsoleSinkOfWindow() { return &m_consolePoster; }

protected:
    MainMenus m_menus;
    CStatusBar* m_statusBar = nullptr;

private:
    void BindEvents();
    void GrowToFitPages();
    void PageChanged(wxAuiNotebookEvent& event);
    void ConnectClicked();
    // Opens the last reader again by its stable name (or address), on the reader thread.
    void Reconnect();
    void BeginClose();
    void RunJob(ReaderWorker::Job job, std::function<void()> done, wxTextCtrl* report,
                const std::string& reopen);
    // Said at once, and nothing goes on by itself: the next operation or Reconnect opens the reader again.
    void ReaderLost(wxTextCtrl* report);

    std::unique_ptr<FilePrompts> m_prompts = std::make_unique<DialogPrompts>();
    wxAuiNotebook* m_notebook = nullptr;
    InventoryPage* m_inventory = nullptr;
    MeasurementPage* m_measurement = nullptr;
    ResultsPage* m_results = nullptr;
    bool m_laterPagesBuilt = false;

    CConsole* m_console = nullptr; // a window of its own, destroyed with this one
    bool m_connected = false;
    std::string m_readerName; // of the reader connected
    std::string m_linkName;   // where it is: "COM3", a device path or an address
    std::string m_stableName; // what reopens it: its /dev/serial/by-id name, device path or address
    bool m_readerLost = false;
    std::string m_lastReason; // why the last reconnect failed
    ReaderMemory m_memory;
    int m_jobsRunning = 0; // GUI thread only
    bool m_closing = false;

    std::shared_ptr<GuiMailbox> m_mailbox;
    // The reader's console lines, posted to the console window.
    class ConsolePoster : public ConsoleSink {
    public:
        explicit ConsolePoster(CMainFrame& frame) : m_frame(frame) {}
        void Append(const char* text) override;

    private:
        CMainFrame& m_frame;
    } m_consolePoster{*this};
    std::unique_ptr<ReaderWorker> m_worker; // last: its thread uses everything above
};
