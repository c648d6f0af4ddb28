#ifndef TAVROLIN_CORE_SETTINGS_LOGNAMINGFILE_H
#define TAVROLIN_CORE_SETTINGS_LOGNAMINGFILE_H

#include <wx/log.h>

// The toolkit's configuration object, given the file's bytes from memory,
// reports its parse errors as "file '': ..." or names no file at all. While
// this lives, every report names the given file in the toolkit's own form,
// "file 'name': ...", and goes on to the log target that was active before.
class LogNamingFile : public wxLog {
public:
    explicit LogNamingFile(const wxString& fileName);
    ~LogNamingFile() override;
    LogNamingFile(const LogNamingFile&) = delete;
    LogNamingFile& operator=(const LogNamingFile&) = delete;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;

private:
    wxString fileName_;
    wxLog* next_;
};

#endif
