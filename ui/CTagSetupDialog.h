#pragma once
// "Tag Setup...": reads the tag's logging setup on the reader thread, shows it, marks what the fields
// change, and writes the changed blocks on "Write to Tag", each read back.

#include "ReaderWorker.h"
#include "TagSetup.h"
#include "wxTagSetupDialog.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CTagSetupDialog : public wxTagSetupDialog {
public:
    // Runs a job on the reader thread, then done on the GUI thread (the main window's RunOnReader).
    using RunOnReader = std::function<void(ReaderWorker::Job, std::function<void()>)>;

    CTagSetupDialog(wxWindow* parent, RunOnReader run, bool connected);
    ~CTagSetupDialog() override;

    // Reads the setup from the tag and shows it; the fields wait until it has come.
    void ReadTag();
    bool IsBusy() const { return m_busy; }
    // The setup the fields give, limits moved to the step the tag keeps; false with the reason when a
    // field holds no value at all.
    bool FieldsSetup(TagSetup& setup, std::string& error) const;
    // The names of the settings the fields change, as the dialog lists them.
    std::vector<std::string> Changes() const;
    // The tag's temperature limits [°C] (high, low), once read from or written to it.
    std::optional<std::pair<double, double>> TagLimits() const {
        return m_limitsKnown ? std::make_optional(std::make_pair(m_onTag.tempLimitHigh, m_onTag.tempLimitLow))
                             : std::nullopt;
    }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnButtonNow(wxCommandEvent& event) override;
    void OnButtonRead(wxCommandEvent& event) override;
    void OnButtonWrite(wxCommandEvent& event) override;
    void OnButtonClose(wxCommandEvent& event) override;
    void OnFieldChanged(wxCommandEvent& event) override;

private:
    void ShowSetup(const TagSetup& setup);
    void ShowChanges();
    void UpdateButtons();

    RunOnReader m_run;
    bool m_connected;
    bool m_busy = false;
    bool m_haveSetup = false;
    TagSetupBanks m_banks;
    TagSetup m_onTag;
    bool m_limitsKnown = false;
    // Cleared when the dialog goes, so a late answer from the reader thread finds nothing to show.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
