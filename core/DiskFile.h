#ifndef TAVROLIN_CORE_DISKFILE_H
#define TAVROLIN_CORE_DISKFILE_H

#include <wx/string.h>

#include <cstddef>
#include <string>

// Whole-file reads and writes that never leave a file half written: a new
// content goes to a temporary file beside the old one, is flushed to the disk
// and then renamed over it, so a failure at any step keeps the old file.
// Failures are reported through the toolkit's error log.
class DiskFile {
public:
    enum class ReadResult { Missing, Read, Unreadable };

    // Missing when there is no regular file at the path; Unreadable when it
    // cannot be read or is larger than maxBytes.
    static ReadResult Read(const wxString& path, std::size_t maxBytes, std::string& bytes);
    // Replaces the file's content; with a backup path, the old file is kept
    // there instead of being dropped.
    static bool Replace(const wxString& path, const std::string& bytes, const wxString& backupPath);
};

#endif
