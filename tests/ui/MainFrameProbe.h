/*
 * Derives from the main window so that tests can reach its inherited members and count its timer
 * events. The using-declarations change only the access: they name the very members CMainFrame
 * works with, so a test that writes to one changes the live window.
 */
#pragma once
// The main window with its controls and state opened up for the tests.

#include "CMainFrame.h"

class MainFrameProbe : public CMainFrame {
public:
    MainFrameProbe() : CMainFrame(nullptr) {}

    using CMainFrame::m_bitmapInventory;
    using CMainFrame::m_buttonConfigureTag;
    using CMainFrame::m_buttonGetResults;
    using CMainFrame::m_buttonInventory;
    using CMainFrame::m_buttonReaderDefault;
    using CMainFrame::m_buttonRf;
    using CMainFrame::m_buttonStartMeasurement;
    using CMainFrame::m_checkBoxContinuous;
    using CMainFrame::m_checkBoxContinuousInventory;
    using CMainFrame::m_connected;
    using CMainFrame::m_gaugeInventory;
    using CMainFrame::m_gaugeResults;
    using CMainFrame::m_menuItemConnect;
    using CMainFrame::m_menuItemConsole;
    using CMainFrame::m_notebook;
    using CMainFrame::m_panelInventory;
    using CMainFrame::m_panelMeasurement;
    using CMainFrame::m_panelResults;
    using CMainFrame::m_results;
    using CMainFrame::m_rfOn;
    using CMainFrame::m_statusBar;
    using CMainFrame::m_tempLimitHighSetting;
    using CMainFrame::m_tempLimitLowSetting;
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

    // Shared by all probes in the program and not reset here, so compare it with the count at the
    // start of a test. Being static, it can still be read after the window is gone.
    static inline int timerEvents = 0;

protected:
    void OnTimer(wxTimerEvent& event) override {
        // Counted first, so the count already includes this event while the base class handles it.
        ++timerEvents;
        CMainFrame::OnTimer(event);
    }
};
