/*
 * Shows the program's name and version in a modal box that grows to fit them.
 */
#pragma once

#include "wxAboutDialog.h"

class CAboutDialog : public wxAboutDialog {
public:
    explicit CAboutDialog(wxWindow* parent);

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnLogoClick(wxMouseEvent& event) override;
    void OnOk(wxCommandEvent& event) override;

private:
    void GrowToFitContents();
};
