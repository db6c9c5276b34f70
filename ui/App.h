#pragma once

#include <wx/app.h>

#include <thread>

// The application object: opens the main window; the program ends when that window is gone.
class app : public wxApp {
public:
    app();
    ~app() override;
    bool OnInit() override;
    int OnExit() override;

private:
    void JoinFontWarmUp();

    std::thread m_fontWarmUp;
};
