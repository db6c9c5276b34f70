/*
 * Shows the program's history in a modal dialog; its text filler works without an instance.
 */
#pragma once

#include "wxHistoryDialog.h"

class CHistoryDialog : public wxHistoryDialog {
public:
    explicit CHistoryDialog(wxWindow* parent);

    static void FillHistory(wxTextCtrl* text);

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnOk(wxCommandEvent& event) override;
};
