#pragma once
// The main window with its controls and state opened up for the tests, the tour and the benchmark.

#include "CMainFrame.h"
#include "CReader.h"
#include "CTagSetupDialog.h"
#include "ScriptedPrompts.h"
#include "WindowDriver.h"

#include <functional>

class MainFrameProbe : public CMainFrame {
public:
    MainFrameProbe() : CMainFrame(nullptr) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        m_prompts = std::move(scripted);
        BuildLaterPages();
    }

    // Answers the file questions in place of a user.
    ScriptedPrompts* prompts;
    wxString DataMessage() const { return m_statusBar->GetStatusText(2); }

    using CMainFrame::m_bitmapInventory;
    using CMainFrame::m_buttonConfigureTag;
    using CMainFrame::m_buttonExportSamples;
    using CMainFrame::m_buttonGetResults;
    using CMainFrame::m_buttonInventory;
    using CMainFrame::m_buttonOpenImage;
    using CMainFrame::m_buttonReaderDefault;
    using CMainFrame::m_buttonRf;
    using CMainFrame::m_buttonSaveImage;
    using CMainFrame::m_buttonSaveReport;
    using CMainFrame::m_buttonStartMeasurement;
    using CMainFrame::m_buttonTagSetup;
    using CMainFrame::m_checkBoxContinuous;
    using CMainFrame::m_checkBoxContinuousInventory;
    using CMainFrame::m_choiceSession;
    using CMainFrame::m_connected;
    using CMainFrame::m_gaugeInventory;
    using CMainFrame::m_gaugeResults;
    using CMainFrame::m_listBanks;
    using CMainFrame::m_listSummary;
    using CMainFrame::m_menuItemConnect;
    using CMainFrame::m_menuItemConsole;
    using CMainFrame::m_menuItemExportMeasurements;
    using CMainFrame::m_menuItemGetResults;
    using CMainFrame::m_menuItemInventory;
    using CMainFrame::m_menuItemReconnect;
    using CMainFrame::m_menuItemReconnectAtStart;
    using CMainFrame::m_menuItemStartMeasurement;
    using CMainFrame::m_menuItemTagSetup;
    using CMainFrame::m_notebook;
    using CMainFrame::m_panelInventory;
    using CMainFrame::m_panelMeasurement;
    using CMainFrame::m_panelResults;
    using CMainFrame::m_plotHistory;
    using CMainFrame::m_plotSamples;
    using CMainFrame::m_readerLost;
    using CMainFrame::m_rfOn;
    using CMainFrame::m_staticTextInventoryHeld;
    using CMainFrame::m_staticTextResultsHeld;
    using CMainFrame::m_statusBar;
    using CMainFrame::m_textCtrlAfi;
    using CMainFrame::m_textCtrlDsfid;
    using CMainFrame::m_textCtrlInterval;
    using CMainFrame::m_textCtrlLoadTime;
    using CMainFrame::m_textCtrlResults;
    using CMainFrame::m_textCtrlStatus;
    using CMainFrame::m_textCtrlTemperature;
    using CMainFrame::m_textCtrlUid;
    using CMainFrame::m_timerInventory;
    using CMainFrame::m_timerMeasureStart;
    using CMainFrame::m_timerMeasureStop;
    using CMainFrame::m_toolBar;
    using CMainFrame::NewTagSetupDialog;

    // Connects the reader on the port as the connect dialog would; true when one answered.
    bool ConnectOn(int port) {
        bool found = false;
        std::string readerName;
        GetWorker().Call([&](TagSession& session) {
            found = session.reader->ScanPort(port);
            char name[CReader::kBufferSize] = {};
            session.reader->GetReaderName(name);
            readerName = name;
        });
        if (found)
            ReaderConnected(readerName, "COM" + std::to_string(port));
        else
            ShowConnectionState(false);
        return found;
    }
    // Where the reader's console lines go from now on (they come on the reader thread); null for the
    // console window again.
    void TapConsole(ConsoleSink* sink) {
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
    bool Destroy() override {
        if (beforeDestroy)
            beforeDestroy();
        return CMainFrame::Destroy();
    }

    static inline int timerEvents = 0;

protected:
    void OnTimer(wxTimerEvent& event) override {
        ++timerEvents;
        CMainFrame::OnTimer(event);
    }
};
