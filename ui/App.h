#pragma once

#include <wx/app.h>

// The application object: opens the main window; the program ends when that window is gone.
class app : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};
