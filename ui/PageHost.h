#pragma once
// What a page of the main window asks of the window: the reader thread and its connection, the status
// line, the file questions and the other pages' share of the operations.

#include "DataStatus.h"
#include "FilePrompts.h"
#include "ReaderWorker.h"

#include <functional>
#include <string>
#include <wx/string.h>

class CTimePlot;
class wxTextCtrl;

// What the operations do now, for the controls that start them.
struct ReaderActivity {
    bool connected = false;
    bool running = false; // an operation runs or waits, or the window closes
    bool closing = false;
    bool inventoryChain = false;
    bool measurementHeld = false;
    bool Idle() const { return !running && !inventoryChain && !measurementHeld; }
};

class PageHost {
public:
    virtual ~PageHost() = default;

    // Runs job on the reader thread, then done on the GUI thread; the controls follow, and so does the
    // RF button and, when the link reports the reader lost, the status bar and report (the field the
    // operation shows its outcome in, if any). While the reader is lost, the job first opens it again.
    virtual void RunOnReader(ReaderWorker::Job job, std::function<void()> done, wxTextCtrl* report) = 0;
    // Runs job on the reader thread with nothing shown after it.
    virtual void PostToReader(ReaderWorker::Job job) = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsClosing() const = 0;
    // The name of the reader connected, as it answered.
    virtual std::string ReaderName() const = 0;
    // Where it is: "COM3", a device path or an address.
    virtual std::string LinkName() const = 0;
    // Whether CSV exports begin with a UTF-8 byte-order mark (File > CSV with Byte-Order Mark).
    virtual bool CsvByteOrderMark() const = 0;
    // Every page's controls follow the operations' state again.
    virtual void UpdateControls() = 0;
    // The data commands' and the store's message in the status line ("" clears it).
    virtual void ShowDataMessage(const wxString& message) = 0;
    // Asks where to save and writes through write(path, file type, overwrite): an existing file is
    // replaced only after the user agreed, and "No" asks for another name. Failures go to the status line
    // and a message box; returns the path written, empty when nothing was.
    virtual wxString SaveAsked(const wxString& title, const wxString& name, const wxString& wildcard,
                               const std::function<DataStatus(const std::string&, int, bool)>& write) = 0;
    virtual FilePrompts& Prompts() = 0;
    // "<UID>-<date>-<what>.<extension>", the UID of the tag shown on Results when there is one.
    virtual wxString SuggestedName(const std::string& what, const std::string& extension) const = 0;
    // "Save Plot" of a plot's menu: the picture under a name of the tag shown on Results.
    virtual void SavePlot(CTimePlot* plot, const wxString& what) = 0;
    // Switching the field on ends a continuous inventory.
    virtual void EndContinuousInventory() = 0;
    // The temperature limits of the tag, for the plot of the stored measurements.
    virtual void ShowLimits(double high, double low) = 0;
};
