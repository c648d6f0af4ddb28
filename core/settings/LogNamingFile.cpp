#include "core/settings/LogNamingFile.h"

// Asking for the active target first makes the toolkit create its default one
// where none is set yet, so that the reports still reach the user.
LogNamingFile::LogNamingFile(const wxString& fileName) : fileName_(fileName), next_(wxLog::GetActiveTarget())
{
    wxLog::SetActiveTarget(this);
}

LogNamingFile::~LogNamingFile()
{
    wxLog::SetActiveTarget(next_);
}

void LogNamingFile::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info)
{
    if (!next_)
        return;
    const wxString named = "file '" + fileName_ + "'";
    wxString text(message);
    if (!text.Replace("file ''", named, false) && !text.Contains(named))
        text = named + ": " + text;
    next_->LogRecord(level, text, info);
}
