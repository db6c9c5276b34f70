#include "CAboutDialog.h"

#include "Pictures.h"
#include "ProgramInfo.h"

#include <wx/utils.h>

CAboutDialog::CAboutDialog(wxWindow* parent) : wxAboutDialog(parent) {
    SetIcons(AppIcons());
    m_staticTextAppName->SetLabel(kProgramName);
    m_staticTextAppVersion->SetLabel(wxString::Format("Version %s", kProgramVersion));
    Layout();
    // Fonts are measured right only once the dialog is on screen; then it grows to show every line whole.
    CallAfter(&CAboutDialog::GrowToFitContents);
}

void CAboutDialog::GrowToFitContents() {
    wxSize size = GetSize();
    size.IncTo(GetBestSize());
    if (size == GetSize())
        return;
    SetSize(size);
    Layout();
    Centre(wxBOTH);
}

void CAboutDialog::OnLogoClick(wxMouseEvent&) {
    wxLaunchDefaultBrowser(m_hyperlink->GetURL(), 0);
}

// The opener owns the dialog, so ending the modal loop is all that is left to do.
void CAboutDialog::OnOk(wxCommandEvent&) {
    EndDialog(wxID_OK);
}

void CAboutDialog::OnClose(wxCloseEvent&) {
    EndDialog(wxID_CLOSE);
}
