#pragma once
// The questions the file commands ask the user: where to save or what to open, whether to replace a
// file, and what went wrong. The window asks through this, so the window tests can answer for the user.

#include "DataStatus.h"

#include <functional>
#include <string>
#include <wx/string.h>

class wxWindow;

class FilePrompts {
public:
    struct SaveChoice {
        wxString path;  // empty when cancelled
        int filter = 0; // which of the wildcard's file types was picked
    };

    virtual ~FilePrompts() = default;
    virtual SaveChoice ChooseSavePath(wxWindow* parent, const wxString& title, const wxString& defaultName,
                                      const wxString& wildcard) = 0;
    // Empty when cancelled.
    virtual wxString ChooseOpenPath(wxWindow* parent, const wxString& title, const wxString& wildcard) = 0;
    virtual bool ConfirmReplace(wxWindow* parent, const wxString& path) = 0;
    // A line of text, offering `initial`; empty when cancelled.
    virtual wxString AskText(wxWindow* parent, const wxString& title, const wxString& question,
                             const wxString& initial) = 0;
    virtual void ShowError(wxWindow* parent, const wxString& title, const wxString& message) = 0;
};

// The toolkit's file dialogs and message boxes. The dialogs start in the folder used last, at first in
// the user's documents folder (never the program's working folder), and a name typed without an extension
// gets the chosen file type's.
class DialogPrompts : public FilePrompts {
public:
    SaveChoice ChooseSavePath(wxWindow* parent, const wxString& title, const wxString& defaultName,
                              const wxString& wildcard) override;
    wxString ChooseOpenPath(wxWindow* parent, const wxString& title, const wxString& wildcard) override;
    bool ConfirmReplace(wxWindow* parent, const wxString& path) override;
    wxString AskText(wxWindow* parent, const wxString& title, const wxString& question,
                     const wxString& initial) override;
    void ShowError(wxWindow* parent, const wxString& title, const wxString& message) override;

private:
    wxString StartFolder() const;

    wxString m_lastFolder;
};

// Asks where to save and writes through write(path, file type, overwrite): an existing file is replaced
// only after the user agreed, and "No" asks for another name. A failure is told to failed and in a message
// box; returns the path written, empty when nothing was.
wxString SaveAsked(FilePrompts& prompts, wxWindow* parent, const wxString& title, const wxString& name,
                   const wxString& wildcard,
                   const std::function<DataStatus(const std::string&, int, bool)>& write,
                   const std::function<void(const wxString&)>& failed);
