#include "core/DiskFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The new file gets the permissions of the one it replaces.
void CopyPermissions(const wxString& from, int toDescriptor)
{
    struct stat status;
    if (stat(from.fn_str(), &status) == 0)
        fchmod(toDescriptor, status.st_mode & 07777);
}

bool WriteAndFlush(wxFile& file, const std::string& bytes)
{
    return file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Flush() && file.Close();
}

bool Rename(const wxString& from, const wxString& to)
{
    if (wxRename(from, to) == 0)
        return true;
    wxLogSysError(_("File '%s' couldn't be renamed '%s'"), from, to);
    return false;
}

// Makes the rename itself durable.
void SyncDirectoryOf(const wxString& path)
{
    const wxString directory = wxPathOnly(path);
    const int descriptor = open(directory.empty() ? "." : static_cast<const char*>(directory.fn_str()), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

} // namespace

DiskFile::ReadResult DiskFile::Read(const wxString& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    if (!wxFileExists(path))
        return ReadResult::Missing;
    wxFFileInputStream stream(path, "rb");
    if (!stream.IsOk())
        return ReadResult::Unreadable;
    char chunk[16384];
    bool tooLarge = false;
    do {
        stream.Read(chunk, sizeof chunk);
        bytes.append(chunk, stream.LastRead());
        tooLarge = bytes.size() > maxBytes;
    } while (!tooLarge && stream.GetLastError() == wxSTREAM_NO_ERROR);
    if (tooLarge)
        wxLogError("File '%s' is too large to be read.", path);
    else if (stream.GetLastError() == wxSTREAM_EOF)
        return ReadResult::Read;
    bytes.clear();
    return ReadResult::Unreadable;
}

bool DiskFile::Replace(const wxString& path, const std::string& bytes, const wxString& backupPath)
{
    // Beside the old file, so that the rename stays on one file system.
    const wxString temporary = wxString::Format("%s.%lu.tmp", path, wxGetProcessId());
    wxFile file;
    if (!file.Create(temporary, true, wxS_DEFAULT))
        return false;
    CopyPermissions(path, file.fd());
    const bool keepBackup = !backupPath.empty();
    if (!WriteAndFlush(file, bytes) || (keepBackup && !Rename(path, backupPath))) {
        wxRemoveFile(temporary);
        return false;
    }
    if (!Rename(temporary, path)) {
        if (keepBackup)
            Rename(backupPath, path);
        wxRemoveFile(temporary);
        return false;
    }
    SyncDirectoryOf(path);
    return true;
}
