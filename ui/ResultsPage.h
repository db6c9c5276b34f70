#pragma once
// The "Results" page: the monitor results read from the tag (or from a saved tag image) as a plot of the
// samples, their summary, the report and the banks' words, and the files made from them. Its controls
// come after start-up (Build).

#include "MonitorResults.h"
#include "MonitorSamples.h"
#include "MonitorSummary.h"
#include "PageHost.h"
#include "PageViews.h"

#include <ctime>
#include <memory>
#include <wx/panel.h>

class CBankView;
class CTimePlot;
class wxListCtrl;
class wxStaticText;

// The buttons are enabled through wxEVT_UPDATE_UI as Can() says, from the operations' state the window gave
// last (UpdateControls) and what the page shows:
//
//   control                 enabled while
//   Get Monitor Results     nothing holds the reader: no operation runs or waits, no continuous inventory
//                           goes on, no measurement holds it (without a reader, the readout says so)
//   Save Report, Export     a whole readout or an opened image is shown and no operation runs (the files
//   Samples, Save Tag Image follow the report shown)
//   Open Tag Image          no operation runs (an opened image would write over a readout's text)
//
// The held note below the buttons shows while a measurement holds the reader.
class ResultsPage : public wxPanel {
public:
    enum class Control { GetResults, ResultFiles, OpenImage };

    ResultsPage(wxWindow* notebook, PageHost& host, std::shared_ptr<GuiMailbox> mailbox);

    // The controls and the readout's view, which also clears the measurement page's status.
    void Build(wxTextCtrl* measurementStatus);
    bool Built() const { return m_view != nullptr; }
    // The controls follow the operations' state at once.
    void UpdateControls(const ReaderActivity& activity);
    bool Can(Control control) const;
    // The plot, summary and banks go, and with them the files made from them.
    void Clear();
    // The UID of the tag shown as its 16 hex digits; empty when no readout or image is shown.
    std::string ShownUid() const;

    // As the buttons or menu items ask; a disabled operation waits, however the event came.
    void GetResults();
    void SaveReport();
    void ExportSamples();
    void SaveImage();
    void OpenImage();

    // Its controls as they are, for the window's menus and for whatever drives the page from
    // outside (the tests, the tour).
    wxButton* GetResultsButton() const { return m_buttonGetResults; }
    wxButton* SaveReportButton() const { return m_buttonSaveReport; }
    wxButton* ExportSamplesButton() const { return m_buttonExportSamples; }
    wxButton* SaveImageButton() const { return m_buttonSaveImage; }
    wxButton* OpenImageButton() const { return m_buttonOpenImage; }
    wxGauge* Gauge() const { return m_gaugeResults; }
    wxStaticText* HeldNote() const { return m_staticTextHeld; }
    CTimePlot* SamplesPlotView() const { return m_plotSamples; }
    wxListCtrl* Summary() const { return m_listSummary; }
    wxTextCtrl* ReportField() const { return m_textCtrlResults; }
    CBankView* Banks() const { return m_listBanks; }

private:
    // The plot, summary and banks of a readout or an opened image, and its report as shown.
    void ShowResults(const MonitorResults& results, const std::string& report);
    void FitSummaryColumns();

    PageHost& m_host;
    std::shared_ptr<GuiMailbox> m_mailbox;
    ReaderActivity m_activity;
    wxButton* m_buttonGetResults = nullptr;
    wxGauge* m_gaugeResults = nullptr;
    wxStaticText* m_staticTextHeld = nullptr;
    wxButton* m_buttonSaveReport = nullptr;
    wxButton* m_buttonExportSamples = nullptr;
    wxButton* m_buttonSaveImage = nullptr;
    wxButton* m_buttonOpenImage = nullptr;
    CTimePlot* m_plotSamples = nullptr;
    wxListCtrl* m_listSummary = nullptr;
    wxTextCtrl* m_textCtrlResults = nullptr;
    CBankView* m_listBanks = nullptr;

    // What the page shows, for its files; valid from a whole readout or an opened image until the next
    // readout or measurement writes over the report.
    std::time_t m_readoutTime = 0; // the date line of the report being read
    struct ShownResults {
        bool valid = false;
        MonitorResults results;
        std::string report; // Windows-1252, as the text box shows it
        MonitorSeries series;
        MonitorSummary summary;
    } m_shown;
    std::unique_ptr<ResultsPagePoster> m_view;
};
