#ifndef TAVROLIN_TESTS_LOGCAPTURE_H
#define TAVROLIN_TESTS_LOGCAPTURE_H

#include <wx/log.h>

#include <vector>

// Collects what the toolkit's log reports while it lives, instead of letting a
// window test pop up a message box; restores the previous log target after.
class LogCapture : public wxLog {
public:
    LogCapture();
    ~LogCapture() override;

    const std::vector<wxString>& Errors() const { return errors; }
    // Warnings pop up a message box in the program just as errors do.
    const std::vector<wxString>& Warnings() const { return warnings; }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& message) override;

private:
    wxLog* previous;
    std::vector<wxString> errors;
    std::vector<wxString> warnings;
};

#endif
