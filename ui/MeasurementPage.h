#pragma once
// The "Temparature Measurement" page: configuring the tag, its setup dialog, the field, a measurement
// from its start to its readout (once, or again after each interval) on the page's two timers, and the
// stored measurements over time. Its controls come after start-up (Build).

#include "MeasurementHistory.h"
#include "PageHost.h"
#include "PageViews.h"

#include <memory>
#include <wx/panel.h>
#include <wx/timer.h>

class CTagSetupDialog;
class CTimePlot;
class ResultsPage;
class wxCheckBox;
class wxChoice;

class MeasurementPage : public wxPanel {
public:
    MeasurementPage(wxWindow* notebook, PageHost& host, std::shared_ptr<GuiMailbox> mailbox);
    ~MeasurementPage() override;

    void Build();
    bool Built() const { return m_buttonRf != nullptr; }
    // The measurement's view, which writes the readout's steps over the Results page's report, and the
    // stored measurements (a store that cannot be opened is said in the status line).
    void Attach(ResultsPage& results);
    void UpdateControls(const ReaderActivity& activity);
    // From the Start click to the readout with no start pending.
    bool Held() const { return m_measurementHeld; }
    bool RfOn() const { return m_rfOn; }
    // The field as the reader reports it after an operation.
    void ShowField(bool on);
    // Nothing goes on by itself: the reader is lost.
    void StopAll();
    void StopTimers();
    // The page is shown: the data of an earlier measurement goes, the sessions are read again.
    void Shown();
    // The last chance for measurements that wait; what still cannot be stored is lost, and said so.
    void StoreWaitingMeasurements();
    // "Export Measurements..." of the File menu.
    void ExportMeasurements();
    // File > Name This Run...: asks for the name of this run's session in the history.
    void NameRun();
    void ShowLimits(double high, double low);

    // As the buttons or menu items ask; a disabled operation waits, however the event came.
    void ConfigureTag();
    // "Tag Setup...": the setup dialog, modal, reading and writing through the reader thread.
    void TagSetup();
    std::unique_ptr<CTagSetupDialog> NewTagSetupDialog();
    void SwitchField();
    void StartClicked();

    wxButton* ConfigureTagButton() const { return m_buttonConfigureTag; }
    wxButton* TagSetupButton() const { return m_buttonTagSetup; }
    wxButton* RfButton() const { return m_buttonRf; }
    wxButton* StartButton() const { return m_buttonStartMeasurement; }
    wxCheckBox* ContinuousBox() const { return m_checkBoxContinuous; }
    wxTextCtrl* IntervalField() const { return m_textCtrlInterval; }
    wxTextCtrl* StatusField() const { return m_textCtrlStatus; }
    wxTextCtrl* TemperatureField() const { return m_textCtrlTemperature; }
    wxTextCtrl* LoadTimeField() const { return m_textCtrlLoadTime; }
    wxChoice* SessionChoice() const { return m_choiceSession; }
    CTimePlot* HistoryPlotView() const { return m_plotHistory; }
    wxTimer& StartTimer() { return m_timerStart; }
    wxTimer& StopTimer() { return m_timerStop; }

private:
    void StartMeasurement();
    void StopAndReadMeasurement();
    void StoreMeasurement(const MeasurementResult& result);
    void SessionChosen();

    PageHost& m_host;
    std::shared_ptr<GuiMailbox> m_mailbox;
    wxButton* m_buttonConfigureTag = nullptr;
    wxButton* m_buttonTagSetup = nullptr;
    wxButton* m_buttonRf = nullptr;
    wxButton* m_buttonStartMeasurement = nullptr;
    wxCheckBox* m_checkBoxContinuous = nullptr;
    wxTextCtrl* m_textCtrlInterval = nullptr;
    wxTextCtrl* m_textCtrlStatus = nullptr;
    wxTextCtrl* m_textCtrlTemperature = nullptr;
    wxTextCtrl* m_textCtrlLoadTime = nullptr;
    wxChoice* m_choiceSession = nullptr;
    CTimePlot* m_plotHistory = nullptr;

    wxTimer m_timerStart;
    wxTimer m_timerStop;
    bool m_rfOn = false;
    bool m_measurementHeld = false;
    bool m_startWanted = false; // what the operations asked of the Start button
    size_t m_storedLate = 0;    // measurements written late since storing fell behind
    int m_loadTimeMs = 0;
    std::unique_ptr<MeasurementHistory> m_history;
    std::unique_ptr<MeasurementPagePoster> m_view;
};
