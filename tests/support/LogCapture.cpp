/*
 * While alive, it is the active log target and keeps error-or-worse messages and warnings apart.
 * Every other level is dropped.
 */
#include "support/LogCapture.h"

LogCapture::LogCapture() : previous(wxLog::SetActiveTarget(this)) {}

LogCapture::~LogCapture()
{
    wxLog::SetActiveTarget(previous);
}

void LogCapture::DoLogTextAtLevel(wxLogLevel level, const wxString& message)
{
    if (level <= wxLOG_Error)
        errors.push_back(message);
    else if (level == wxLOG_Warning)
        warnings.push_back(message);
}
