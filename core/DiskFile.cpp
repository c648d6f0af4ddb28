#include "core/DiskFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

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

wxString FolderOf(const wxString& path)
{
    const wxString folder = wxPathOnly(path);
    return folder.empty() ? wxString(".") : folder;
}

// Makes the rename itself durable.
void SyncDirectoryOf(const wxString& path)
{
    const int descriptor = open(FolderOf(path).fn_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

// The file that a chain of symbolic links at `path` leads to, whether that
// file exists yet or not.
wxString FollowLinks(const wxString& path)
{
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40; // as many as the system follows; a loop ends there
    fs::path file(path.fn_str().data());
    std::error_code error;
    for (int link = 0; link < kMaxLinks && fs::is_symlink(file, error); ++link) {
        const fs::path target = fs::read_symlink(file, error);
        if (error)
            break;
        file = file.parent_path() / target; // an absolute target stays as it is
    }
    return wxString(file.c_str(), *wxConvFileName);
}

// The file at the end of a link is named with the link the user knows.
wxString Named(const wxString& path, const wxString& file)
{
    return path == file ? "'" + file + "'" : wxString::Format("'%s', where '%s' leads,", file, path);
}

enum class FileKind { Missing, Regular, CharacterDevice, Other };

// What stands at the path once every symbolic link is followed. A path that
// cannot be looked at (a loop of links, a folder that may not be searched)
// counts as missing: reading it finds nothing, and writing it fails with the
// system's reason, which is reported.
FileKind KindOf(const wxString& path)
{
    struct stat status;
    if (stat(path.fn_str(), &status) != 0)
        return FileKind::Missing;
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    return S_ISCHR(status.st_mode) ? FileKind::CharacterDevice : FileKind::Other;
}

// A character device such as /dev/null takes the bytes where it stands. It is
// opened so that neither the open (a terminal waiting for its line) nor the
// write (a device that takes nothing now) can block.
bool WriteToDevice(const wxString& device, const std::string& bytes)
{
    const int descriptor = open(device.fn_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        wxLogSysError(_("can't open file '%s'"), device);
        return false;
    }
    const bool written = write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (!written)
        wxLogSysError(_("can't write to file '%s'"), device);
    close(descriptor);
    return written;
}

enum class WriteWay { ThroughTemporary, InPlace, Refused };

// What rewriting the file in place would do decides: it would fail on a file
// that the user may not write, so that file is left as it is (reported as the
// failed open would be). In a folder that takes no new file, that rewrite is
// the only way left, unless the old file is to be kept: keeping it needs a
// new name as well. Asked for the effective user, who would do the writing;
// the system lets root write whatever the permission bits say.
WriteWay ChooseWriteWay(const wxString& file, bool keepOld)
{
    if (faccessat(AT_FDCWD, file.fn_str(), W_OK, AT_EACCESS) != 0) {
        const long error = errno;
        if (error != ENOENT) {
            wxLogSysError(error, _("can't open file '%s'"), file);
            return WriteWay::Refused;
        }
    }
    const bool folderTakesNewFile = faccessat(AT_FDCWD, FolderOf(file).fn_str(), W_OK | X_OK, AT_EACCESS) == 0;
    return folderTakesNewFile || keepOld ? WriteWay::ThroughTemporary : WriteWay::InPlace;
}

// Flushed to the disk as the temporary file is; a failure in the middle of it
// leaves the file cut short, which the temporary file exists to avoid.
bool RewriteInPlace(const wxString& file, const std::string& bytes)
{
    wxFile out;
    return out.Open(file, wxFile::write) && WriteAndFlush(out, bytes);
}

// "<base>", then "<base>2", "<base>3" and so on.
constexpr int kMaxNumber = 9999;

wxString NumberedName(const wxString& base, int number)
{
    return number == 1 ? base : wxString::Format("%s%d", base, number);
}

// Goes through the numbered names of `base` until `take` finds one free:
// `take` returns 0 when it has taken the name, EEXIST when the name is
// someone's already, or another error, which ends the search. Finding a name
// free and taking it are one step, so that nobody can take it in between.
// EEXIST when every name is taken.
template <typename Take>
int TakeFreeName(const wxString& base, wxString& name, Take take)
{
    for (int number = 1; number <= kMaxNumber; ++number) {
        name = NumberedName(base, number);
        const int error = take(name);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// A new file of our own beside `file`, so that the rename stays on one file
// system. It is always created, never opened through a name that something
// else holds already (a link planted there would lead the content elsewhere):
// a taken name gives way to the next. -1 with errno set when none can be
// made; `name` is the name tried last.
int CreateTemporary(const wxString& file, wxString& name)
{
    int descriptor = -1;
    const wxString base = wxString::Format("%s.%lu.tmp", file, wxGetProcessId());
    const int error = TakeFreeName(base, name, [&](const wxString& candidate) {
        descriptor = open(candidate.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return descriptor < 0 ? errno : 0;
    });
    errno = error;
    return descriptor;
}

// Moves `from` to `to` unless something is at `to` already: 0 when moved,
// else the error (EEXIST when `to` is taken). Where the file system knows no
// such rename, a hard link takes the new name, which fails just as well when
// the name is taken, before the old name goes.
int MoveWithoutReplacing(const wxString& from, const wxString& to)
{
    if (renameat2(AT_FDCWD, from.fn_str(), AT_FDCWD, to.fn_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (link(from.fn_str(), to.fn_str()) != 0)
        return errno;
    if (unlink(from.fn_str()) == 0)
        return 0;
    const int error = errno;
    unlink(to.fn_str());
    return error;
}

// A copy kept earlier may hold what its run could not read, so none is ever
// overwritten: the old file moves to the first of "<file>.bak", "<file>.bak2",
// "<file>.bak3" and so on that is free when it moves, also while another
// program keeps a copy of the same file.
bool KeepAsCopy(const wxString& file, wxString& copy)
{
    const int error = TakeFreeName(file + ".bak", copy, [&](const wxString& name) {
        return MoveWithoutReplacing(file, name);
    });
    if (error == EEXIST)
        wxLogError("'%s' is not replaced: every name for a copy of it is taken.", file);
    else if (error != 0)
        wxLogSysError(error, _("File '%s' couldn't be renamed '%s'"), file, copy);
    return error == 0;
}

bool ReplaceThroughTemporary(const wxString& file, const std::string& bytes, bool keepOld)
{
    wxString temporary;
    wxFile out(CreateTemporary(file, temporary));
    if (!out.IsOpened()) {
        wxLogSysError(_("can't create file '%s'"), temporary);
        return false;
    }
    CopyPermissions(file, out.fd());
    wxString copy;
    if (!WriteAndFlush(out, bytes) || (keepOld && !KeepAsCopy(file, copy))) {
        wxRemoveFile(temporary);
        return false;
    }
    if (!Rename(temporary, file)) {
        if (keepOld)
            MoveWithoutReplacing(copy, file); // unless something has taken its place meanwhile
        wxRemoveFile(temporary);
        return false;
    }
    SyncDirectoryOf(file);
    return true;
}

} // namespace

DiskFile::ReadResult DiskFile::Read(const wxString& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // A device or a pipe holds no settings, and reading it could block.
    if (KindOf(path) != FileKind::Regular)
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

bool DiskFile::Replace(const wxString& path, const std::string& bytes, bool keepOld)
{
    const wxString file = FollowLinks(path);
    switch (KindOf(file)) {
    case FileKind::Missing:
    case FileKind::Regular: break;
    case FileKind::CharacterDevice: return WriteToDevice(file, bytes);
    case FileKind::Other:
        wxLogError("%s is not a regular file and is left as it is: nothing was written to it.", Named(path, file));
        return false;
    }
    switch (ChooseWriteWay(file, keepOld)) {
    case WriteWay::ThroughTemporary: return ReplaceThroughTemporary(file, bytes, keepOld);
    case WriteWay::InPlace: return RewriteInPlace(file, bytes);
    case WriteWay::Refused: break;
    }
    return false;
}
