/*
 * Puts file, text and yes/no questions to the user through modal toolkit dialogs, and runs the
 * save conversation built on them. SaveAsked takes a path from a FilePrompts, hands it to the
 * caller's write function, and lets the returned status decide between asking about replacement,
 * asking for another name, reporting a failure and returning the path. The save and open dialogs
 * share one remembered folder, so each starts where the last accepted one ended.
 */
#include "FilePrompts.h"

#include "SaveNames.h"
#include "TextConv.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

FilePrompts::SaveChoice DialogPrompts::ChooseSavePath(wxWindow* parent, const wxString& title,
                                                      const wxString& defaultName, const wxString& wildcard) {
    // No overwrite prompt here: the writer refuses an existing file and the window asks then, so a file
    // that appears while the dialog is open is not replaced unasked either.
    wxFileDialog dialog(parent, title, StartFolder(), defaultName, wildcard, wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    const int filter = dialog.GetFilterIndex();
    // The filter index counts the wildcard's file types from 0, so a bare name gets the extension
    // of the type picked.
    const wxString path = wxString::FromUTF8(SaveNames::WithExtension(
        dialog.GetPath().utf8_string(), SaveNames::FilterExtension(wildcard.utf8_string(), filter)));
    // Remembered as soon as a name is accepted, whether or not the write that follows succeeds; a
    // cancelled dialog leaves the folder as it was.
    m_lastFolder = wxFileName(path).GetPath();
    return {path, filter};
}

wxString DialogPrompts::StartFolder() const {
    return m_lastFolder.empty() ? wxString::FromUTF8(SaveNames::DocumentsFolder()) : m_lastFolder;
}

wxString DialogPrompts::ChooseOpenPath(wxWindow* parent, const wxString& title, const wxString& wildcard) {
    wxFileDialog dialog(parent, title, StartFolder(), wxEmptyString, wildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    m_lastFolder = wxFileName(dialog.GetPath()).GetPath();
    return dialog.GetPath();
}

bool DialogPrompts::ConfirmReplace(wxWindow* parent, const wxString& path) {
    const wxString question =
        wxString::Format("%s already exists.\nDo you want to replace it?", wxFileName(path).GetFullName());
    // No is the default button, so a hasty Enter keeps the existing file.
    return wxMessageBox(question, "Replace File", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, parent) == wxYES;
}

wxString DialogPrompts::AskText(wxWindow* parent, const wxString& title, const wxString& question,
                                const wxString& initial) {
    wxTextEntryDialog dialog(parent, question, title, initial);
    // OK on an empty field gives the same result as Cancel; callers cannot tell the two apart.
    return dialog.ShowModal() == wxID_OK ? dialog.GetValue() : wxString();
}

void DialogPrompts::ShowError(wxWindow* parent, const wxString& title, const wxString& message) {
    wxMessageBox(message, title, wxOK | wxICON_ERROR, parent);
}

wxString SaveAsked(FilePrompts& prompts, wxWindow* parent, const wxString& title, const wxString& name,
                   const wxString& wildcard,
                   const std::function<DataStatus(const std::string&, int, bool)>& write,
                   const std::function<void(const wxString&)>& failed) {
    for (;;) {
        const FilePrompts::SaveChoice choice = prompts.ChooseSavePath(parent, title, name, wildcard);
        if (choice.path.empty())
            return {};
        const std::string path(choice.path.mb_str(*wxConvFileName)); // fn_str() is wide on Windows
        DataStatus status = write(path, choice.filter, false);
        if (status.Error() == DataError::Exists) {
            // "No" is a wish for another name: the dialog again.
            if (!prompts.ConfirmReplace(parent, choice.path))
                continue;
            status = write(path, choice.filter, true);
        }
        // Also catches a failed second try, even one that reports Exists again, so the replace
        // question comes at most once per chosen path.
        if (!status) {
            failed(FromDataText(status.Message()));
            prompts.ShowError(parent, title, FromDataText(status.Message()));
            return {};
        }
        return choice.path;
    }
}
