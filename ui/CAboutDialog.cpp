#include "CAboutDialog.h"

#include "Pictures.h"
#include "ProgramInfo.h"

#include <wx/utils.h>

CAboutDialog::CAboutDialog(wxWindow* parent) : wxAboutDialog(parent) {
    SetIcons(AppIcons());
    m_staticTextAppName->SetLabel(kProgramName);
    m_staticTextAppVersion->SetLabel(wxString::Format("Version %s", kProgramVersion));
    Layout();
}

void CAboutDialog::OnLogoClick(wxMouseEvent&) {
    wxLaunchDefaultBrowser(m_hyperlink->GetURL(), 0);
}

// The opener deletes the dialog after ShowModal(), so ending the modal loop is all that is left to do.
void CAboutDialog::OnOk(wxCommandEvent&) {
    EndDialog(wxID_OK);
}

void CAboutDialog::OnClose(wxCloseEvent&) {
    EndDialog(wxID_CLOSE);
}
