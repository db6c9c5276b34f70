#pragma once
// Answers the window's file questions instead of a user, for the window tests and the tour: the next save
// or open path, whether to replace a file, a line of text, and a record of what was asked and which errors
// were shown.

#include "FilePrompts.h"

#include <deque>
#include <vector>

class ScriptedPrompts : public FilePrompts {
public:
    std::deque<SaveChoice> savePaths;
    std::deque<wxString> openPaths;
    bool replace = false;
    std::vector<wxString> replaceAsked;
    std::vector<wxString> errors;
    std::vector<wxString> suggested;               // the names the save questions offered
    std::deque<wxString> texts;                    // the next answers to text questions
    std::vector<wxString> textOffered;             // what the text questions offered
    std::vector<wxString>* errorsAlsoTo = nullptr; // outlives the window, for what it shows as it closes

    SaveChoice ChooseSavePath(wxWindow*, const wxString&, const wxString& name, const wxString&) override {
        suggested.push_back(name);
        if (savePaths.empty())
            return {};
        SaveChoice next = savePaths.front();
        savePaths.pop_front();
        return next;
    }
    wxString ChooseOpenPath(wxWindow*, const wxString&, const wxString&) override {
        if (openPaths.empty())
            return {};
        wxString next = openPaths.front();
        openPaths.pop_front();
        return next;
    }
    bool ConfirmReplace(wxWindow*, const wxString& path) override {
        replaceAsked.push_back(path);
        return replace;
    }
    wxString AskText(wxWindow*, const wxString&, const wxString&, const wxString& initial) override {
        textOffered.push_back(initial);
        if (texts.empty())
            return {};
        wxString next = texts.front();
        texts.pop_front();
        return next;
    }
    void ShowError(wxWindow*, const wxString&, const wxString& message) override {
        errors.push_back(message);
        if (errorsAlsoTo != nullptr)
            errorsAlsoTo->push_back(message);
    }
};
