// The second yardstick for the start-up figure of bench_window: a frame of the main window's shape, made
// with the toolkit alone and nothing of tempmon's. It has the same menus, a tool bar of four 32 px tools,
// a status bar of three fields and a notebook with three empty pages, but no page controls. What it takes
// beyond the bare frame is the least any window of that shape pays.
#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace {

wxMenu* NewMenu(std::initializer_list<const char*> items) {
    auto* menu = new wxMenu();
    for (const char* item : items) {
        if (*item == '\0')
            menu->AppendSeparator();
        else
            menu->Append(wxID_ANY, item);
    }
    return menu;
}

} // namespace

class SkeletonFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "skeleton wx frame", wxDefaultPosition, wxSize(708, 634));
        auto* menus = new wxMenuBar();
        menus->Append(NewMenu({"&Connect Reader\tCtrl+O", "&Reconnect\tCtrl+R", "Reconnect at &Start", "",
                               "&Export Measurements...", "", "E&xit\tAlt+F4"}),
                      "&File");
        menus->Append(
            NewMenu({"&Inventory\tCtrl+I", "Start &Measurement\tCtrl+M", "&Get Monitor Results\tCtrl+G"}),
            "&Tag");
        menus->Append(NewMenu({"Reader &Console"}), "&Options");
        menus->Append(NewMenu({"&History\tF2", "&About\tF1"}), "&Help");
        frame->SetMenuBar(menus);

        wxToolBar* tools = frame->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
        tools->SetToolBitmapSize(wxSize(32, 32));
        const wxBitmap picture(wxImage(32, 32)); // black: no drawing, the least a picture costs
        for (int tool = 0; tool < 4; ++tool)
            tools->AddTool(wxID_ANY, wxEmptyString, picture, "tool");
        tools->Realize();

        frame->CreateStatusBar(3);
        frame->SetStatusText("Reader not connected", 0);

        auto* notebook = new wxAuiNotebook(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
        for (const char* page : {"Tag Inventory", "Temparature Measurement", "Results"})
            notebook->AddPage(new wxPanel(notebook), page);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(notebook, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(SkeletonFrameApp);
