#pragma once
// The "Temparature Measurement" page: configuring the tag, its setup dialog, the field, a measurement
// from its start to its readout (once, or again after each interval) on the page's two timers, and the
// stored measurements over time. Its controls come after start-up (Build).

#include "HistorySection.h"
#include "MeasurementCycle.h"
#include "PageHost.h"
#include "PageViews.h"

#include <memory>
#include <wx/panel.h>
#include <wx/timer.h>

class CTagSetupDialog;
class ResultsPage;
class wxCheckBox;
class wxStaticText;

// The cycle's clock is the steady one and its timers the page's two wxTimers.
class PageTimers : public MeasurementCycle::Clock {
public:
    PageTimers(wxTimer& start, wxTimer& stop) : m_start(start), m_stop(stop) {}
    MeasurementCycle::TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void StartTimer(MeasurementCycle::Timer timer, int milliseconds) override {
        Of(timer).StartOnce(milliseconds);
    }
    void StopTimer(MeasurementCycle::Timer timer) override { Of(timer).Stop(); }

private:
    wxTimer& Of(MeasurementCycle::Timer timer) {
        return timer == MeasurementCycle::Timer::Start ? m_start : m_stop;
    }
    wxTimer& m_start;
    wxTimer& m_stop;
};

// The controls feed the measurement cycle its events and take their state from it: enabled as Can()
// says (wxEVT_UPDATE_UI), the field button's label, the "Continuous" box and the note below the buttons
// (what a series does, how it ended, why the box was cleared).
class MeasurementPage : public wxPanel, private MeasurementCycle::Owner {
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
    bool Held() const { return m_cycle.HoldsReader(); }
    bool RfOn() const { return m_cycle.FieldIsOn(); }
    // The field as the reader reports it after an operation.
    void ShowField(bool on);
    // Nothing goes on by itself: the reader is lost.
    void StopAll();
    void StopTimers();
    // The page is shown: the data of an earlier measurement goes, the sessions are read again.
    void Shown();
    void ShowLimits(double high, double low);
    // The stored measurements, their export and the run's name.
    HistorySection& History() { return m_history; }

    // As the buttons or menu items ask; a disabled operation waits, however the event came.
    void ConfigureTag();
    // "Tag Setup...": the setup dialog, modal, reading and writing through the reader thread.
    void TagSetup();
    std::unique_ptr<CTagSetupDialog> NewTagSetupDialog();
    void SwitchField();
    void StartClicked();

    // Its controls and timers as they are, for the window's menus and for whatever drives the page from
    // outside (the tests, the tour).
    wxButton* ConfigureTagButton() const { return m_buttonConfigureTag; }
    wxButton* TagSetupButton() const { return m_buttonTagSetup; }
    wxButton* RfButton() const { return m_buttonRf; }
    wxButton* StartButton() const { return m_buttonStartMeasurement; }
    wxCheckBox* ContinuousBox() const { return m_checkBoxContinuous; }
    wxTextCtrl* IntervalField() const { return m_textCtrlInterval; }
    wxTextCtrl* StatusField() const { return m_textCtrlStatus; }
    wxTextCtrl* TemperatureField() const { return m_textCtrlTemperature; }
    wxTextCtrl* LoadTimeField() const { return m_textCtrlLoadTime; }
    wxTimer& StartTimer() { return m_timerStart; }
    wxTimer& StopTimer() { return m_timerStop; }

private:
    // MeasurementCycle::Owner: each step as a job on the reader thread, its end fed back.
    void Run(MeasurementCycle::Step step, int loadTimeMs) override;
    void NoReader() override;
    // Feeds the cycle one event with the settings as the controls show them now, then shows its state.
    void Feed(const std::function<void()>& event);
    void ShowCycle();
    void WrapSeriesNote();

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
    wxStaticText* m_staticTextSeries = nullptr;
    wxString m_seriesText; // the note before it is wrapped

    wxTimer m_timerStart;
    wxTimer m_timerStop;
    wxTimer m_timerNote; // the note's "next in N s" while a series waits
    PageTimers m_timers{m_timerStart, m_timerStop};
    MeasurementCycle m_cycle{m_timers, *this};
    HistorySection m_history{*this, m_host};
    std::unique_ptr<MeasurementPagePoster> m_view;
};
