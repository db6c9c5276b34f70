// The yardstick for the start-up figure of bench_window: a wxWidgets program that shows one empty frame
// and nothing else, built like tempmon.
#include <wx/app.h>
#include <wx/frame.h>

class BareFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare wx frame", wxDefaultPosition, wxSize(708, 634));
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(BareFrameApp);
