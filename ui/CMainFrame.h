#pragma once
// The main window: connection and console display, the dialogs, page dispatch and the three timers.
// The tag operations (inventory, configuration, measurement, results) are members too; they are
// defined with the tag logic, next to the code they drive.

#include "ConsoleOwner.h"
#include "MonitorResults.h"
#include "wxMainFrame.h"

#include <string>
#include <wx/timer.h>

class CConsole;
class CReader;

class CMainFrame : public wxMainFrame, public ConsoleOwner {
public:
    enum TimerId { ID_TIMER_INVENTORY = 1, ID_TIMER_MEASURE_START = 2, ID_TIMER_MEASURE_STOP = 3 };

    explicit CMainFrame(wxWindow* parent);
    ~CMainFrame() override;

    void ShowConnectionState(bool connected);
    void ShowConsole(bool show) override;

    CConsole* GetConsole() const { return m_console; }
    CReader* GetReader() const { return m_reader; }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnConnectReader(wxCommandEvent& event) override;
    void OnExit(wxCommandEvent& event) override;
    void OnReaderConsole(wxCommandEvent& event) override;
    void OnHistory(wxCommandEvent& event) override;
    void OnAbout(wxCommandEvent& event) override;
    void OnPageChanged(wxAuiNotebookEvent& event) override;
    void OnButtonInventory(wxCommandEvent& event) override;
    void OnButtonReaderDefault(wxCommandEvent& event) override;
    void OnButtonConfigureTag(wxCommandEvent& event) override;
    void OnButtonRf(wxCommandEvent& event) override;
    void OnButtonStartMeasurement(wxCommandEvent& event) override;
    void OnButtonGetResults(wxCommandEvent& event) override;
    virtual void OnTimer(wxTimerEvent& event);

    // Inventory page
    void RunInventory();
    void ResetInventoryDisplay();
    // Measurement page
    void StartMeasurement();
    void StopAndReadMeasurement();
    void ResetMonitorData();

    CConsole* m_console;
    CReader* m_reader;
    wxTimer* m_timerInventory;
    wxTimer* m_timerMeasureStart;
    wxTimer* m_timerMeasureStop;
    bool m_connected;
    bool m_rfOn;

    // State of the tag operations
    std::string m_inventoryText; // AFI, DSFID and UID pairs of the last inventory
    std::string m_icMfgAnswer;   // answer characters of the last custom command
    int m_tempLimitHighSetting;  // raw limits written into block 18 by "Configure Tag"
    int m_tempLimitLowSetting;
    MonitorResults m_results; // bank images and decoded fields of the last tag operation

private:
    void CreateTimers();
    void DeleteTimers();
    void SetFieldDefaults();
    void ResetTagState();
};
