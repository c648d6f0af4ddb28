#ifndef TAVROLIN_CORE_DEVICE_COMMANDREPORT_H
#define TAVROLIN_CORE_DEVICE_COMMANDREPORT_H

#include <wx/event.h>

#include <vector>

class CommandReport;
class ScopeCanvas;
class ScopeDrawParam;

wxDECLARE_EVENT(EVT_COMMAND_REPORT, CommandReport);

// One report of a port command to the GUI thread, posted to the capture dialog,
// which applies the reports in the order posted. A report shares no storage
// with the command thread: posting takes a deep copy (Clone).
class CommandReport : public wxEvent {
public:
    enum class Kind {
        Log,           // text for the log
        Progress,      // gauge range and value
        ShowLog,       // the log panel is to be shown
        ShowDialog,    // the dialog is to be shown, busy as it is
        CaptureResult, // samples for `setting`, taken at `periodNs`
        ViewRefresh,   // the main panel `canvas` is to show the capture
        End,           // the command's last report
    };

    explicit CommandReport(Kind kind);
    CommandReport(const CommandReport& other);
    CommandReport& operator=(const CommandReport&) = delete;

    wxEvent* Clone() const override;

    Kind kind;
    wxString text;
    int range = 0;
    int value = 0;
    ScopeDrawParam* setting = nullptr;
    std::vector<unsigned char> samples;
    int periodNs = 0;
    ScopeCanvas* canvas = nullptr;
};

typedef void (wxEvtHandler::*CommandReportFunction)(CommandReport&);
#define CommandReportHandler(func) wxEVENT_HANDLER_CAST(CommandReportFunction, func)

#endif
