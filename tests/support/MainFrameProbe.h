/*
 * Exposes a live main window's menu items, pages and controls as plain members, so that a test can
 * read and drive them directly. Construction order matters: the base window comes first, then the
 * members as declared, with the later pages built partway through, and last the constructor body,
 * which installs the scripted prompts and the timer counter. Reader work goes through the window's
 * worker, and WaitForReader pumps events until the reader is idle. The pointers and references do
 * not own what they name, so they must not be used once the window is gone.
 */
#pragma once
// The main window with its pages' controls named for the tests, the tour and the benchmark.

#include "CBankView.h"
#include "CMainFrame.h"
#include "CReader.h"
#include "CStatusBar.h"
#include "CTagSetupDialog.h"
#include "CTimePlot.h"
#include "InventoryPage.h"
#include "MeasurementPage.h"
#include "PageLayout.h"
#include "ResultsPage.h"
#include "ScriptedPrompts.h"
#include "WindowDriver.h"

#include <functional>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

class MainFrameProbe : public CMainFrame {
public:
    // The timer references have no default initialiser, so they are bound here, yet they still
    // take their turn in declaration order, before m_built.
    MainFrameProbe()
        : CMainFrame(nullptr), m_timerInventory(Inventory().Timer()),
          m_timerMeasureStart(Measurement().StartTimer()), m_timerMeasureStop(Measurement().StopTimer()) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        // The raw pointer is taken before the move, because the script is handed over to the
        // window on the next line. It must not be used after the window has dropped its prompts.
        prompts = scripted.get();
        UsePrompts(std::move(scripted));
        for (wxTimer* timer : {&m_timerInventory, &m_timerMeasureStart, &m_timerMeasureStop})
            timer->Bind(wxEVT_TIMER, [](wxTimerEvent& event) {
                ++timerEvents;
                // Lets the event go on to handlers bound earlier; without this, counting a tick
                // would also swallow it.
                event.Skip();
            });
    }

    // Answers the file questions in place of a user.
    ScriptedPrompts* prompts;
    wxString DataMessage() const { return m_statusBar->GetStatusText(2); }
    bool RfOn() { return Measurement().RfOn(); }
    bool HistoryBusy() { return Measurement().HistoryBusy(); }

    using CMainFrame::m_statusBar;
    // These pointers are copied once, during construction, so the base constructor must already
    // have filled m_menus. An entry replaced there later would not show up here.
    wxMenuItem* const m_menuItemConnect = m_menus.connect;
    wxMenuItem* const m_menuItemReconnect = m_menus.reconnect;
    wxMenuItem* const m_menuItemReconnectAtStart = m_menus.reconnectAtStart;
    wxMenuItem* const m_menuItemExportMeasurements = m_menus.exportMeasurements;
    wxMenuItem* const m_menuItemInventory = m_menus.inventory;
    wxMenuItem* const m_menuItemStartMeasurement = m_menus.startMeasurement;
    wxMenuItem* const m_menuItemGetResults = m_menus.getResults;
    wxMenuItem* const m_menuItemTagSetup = m_menus.tagSetup;
    wxMenuItem* const m_menuItemConsole = m_menus.console;
    wxToolBar* const m_toolBar = m_menus.toolBar;

    wxAuiNotebook* const m_notebook = Notebook();
    wxPanel* const m_panelInventory = &Inventory();
    wxPanel* const m_panelMeasurement = &Measurement();
    wxPanel* const m_panelResults = &Results();

    wxButton* const m_buttonInventory = Inventory().InventoryButton();
    wxButton* const m_buttonReaderDefault = Inventory().ReaderDefaultButton();
    wxCheckBox* const m_checkBoxContinuousInventory = Inventory().ContinuousBox();
    wxTextCtrl* const m_textCtrlUid = Inventory().UidField();
    wxTextCtrl* const m_textCtrlAfi = Inventory().AfiField();
    wxTextCtrl* const m_textCtrlDsfid = Inventory().DsfidField();
    wxStaticBitmap* const m_bitmapInventory = Inventory().Picture();
    wxGauge* const m_gaugeInventory = Inventory().Gauge();
    wxTimer& m_timerInventory;
    wxTimer& m_timerMeasureStart;
    wxTimer& m_timerMeasureStop;

    // The later pages' controls: built first.
    const bool m_built = (BuildLaterPages(), true);
    // Members are initialised in the order they are declared, so from here on the initialisers run
    // after BuildLaterPages. Moving one above m_built would ask a page for its control before that
    // call.
    wxStaticText* m_staticTextInventoryHeld = Inventory().HeldNote();
    wxButton* m_buttonConfigureTag = Measurement().ConfigureTagButton();
    wxButton* m_buttonTagSetup = Measurement().TagSetupButton();
    wxButton* m_buttonRf = Measurement().RfButton();
    wxButton* m_buttonStartMeasurement = Measurement().StartButton();
    wxCheckBox* m_checkBoxContinuous = Measurement().ContinuousBox();
    wxTextCtrl* m_textCtrlInterval = Measurement().IntervalField();
    wxTextCtrl* m_textCtrlStatus = Measurement().StatusField();
    wxTextCtrl* m_textCtrlTemperature = Measurement().TemperatureField();
    wxTextCtrl* m_textCtrlLoadTime = Measurement().LoadTimeField();
    wxChoice* m_choiceSession = Measurement().SessionChoice();
    CTimePlot* m_plotHistory = Measurement().HistoryPlotView();
    wxStaticText* m_historyProgress = Measurement().HistoryProgressLine();
    wxButton* m_historyCancel = Measurement().HistoryCancelButton();
    wxButton* m_buttonGetResults = Results().GetResultsButton();
    wxButton* m_buttonSaveReport = Results().SaveReportButton();
    wxButton* m_buttonExportSamples = Results().ExportSamplesButton();
    wxButton* m_buttonSaveImage = Results().SaveImageButton();
    wxButton* m_buttonOpenImage = Results().OpenImageButton();
    wxGauge* m_gaugeResults = Results().Gauge();
    wxStaticText* m_staticTextResultsHeld = Results().HeldNote();
    CTimePlot* m_plotSamples = Results().SamplesPlotView();
    wxListCtrl* m_listSummary = Results().Summary();
    wxTextCtrl* m_textCtrlResults = Results().ReportField();
    CBankView* m_listBanks = Results().Banks();

    std::unique_ptr<CTagSetupDialog> NewTagSetupDialog() { return Measurement().NewTagSetupDialog(); }

    // Connects the reader on the port as the connect dialog would; true when one answered.
    bool ConnectOn(int port) {
        // The job writes these locals by reference, so they must stay in scope until it has run;
        // the code below relies on Call waiting for it.
        bool found = false;
        std::string readerName;
        GetWorker().Call([&](TagSession& session) {
            found = session.reader->ScanPort(port);
            // Zeroed, so the name reads as an empty string if nothing is written into the buffer.
            char name[CReader::kBufferSize] = {};
            session.reader->GetReaderName(name);
            readerName = name;
        });
        // The window is told the outcome here, outside the job, so its controls are not touched
        // from the reader thread.
        if (found)
            ReaderConnected(readerName, "COM" + std::to_string(port));
        else
            ShowConnectionState(false);
        return found;
    }
    // Where the reader's console lines go from now on (they come on the reader thread); null for the
    // console window again.
    void TapConsole(ConsoleSink* sink) {
        // The window's own sink is looked up inside the job, so the window must still exist when
        // the job runs.
        GetWorker().Call([this, sink](TagSession& session) {
            session.reader->SetConsole(sink ? sink : ConsoleSinkOfWindow());
        });
    }
    // Runs the event loop until the reader is idle; false on timeout.
    bool WaitForReader(int timeoutMs = 10000) {
        return WindowDriver::RunUntil([this] { return !IsReaderBusy(); }, timeoutMs);
    }

    // Runs just before the window goes (after its last reader job when it is closed).
    std::function<void()> beforeDestroy;
    // The hook runs before the base call, while the window and its controls are still whole and
    // can be read. An empty hook is skipped.
    bool Destroy() override {
        if (beforeDestroy)
            beforeDestroy();
        return CMainFrame::Destroy();
    }

    // One count for all probes, never reset here, so it can still be read after a window is gone.
    // With several windows in one program, compare it with the value noted beforehand.
    static inline int timerEvents = 0;
};
