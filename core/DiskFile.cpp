#include "core/DiskFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The kind of file that the descriptor leads to (S_IFREG and so on); 0, no
// kind at all, when fstat fails.
mode_t KindOf(int descriptor)
{
    struct stat status {};
    fstat(descriptor, &status);
    return status.st_mode & S_IFMT;
}

// The new file gets the permissions of the one it replaces.
void CopyPermissions(int from, int to)
{
    struct stat status;
    if (fstat(from, &status) == 0)
        fchmod(to, status.st_mode & 07777);
}

// Writes until every byte is taken or the descriptor takes no more: the
// number of bytes taken, errno telling why it stopped short.
std::size_t WriteAll(int descriptor, const std::string& bytes)
{
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        const ssize_t wrote = write(descriptor, bytes.data() + taken, bytes.size() - taken);
        if (wrote > 0)
            taken += static_cast<std::size_t>(wrote);
        else if (wrote == 0 || errno != EINTR)
            break;
    }
    return taken;
}

// Empties a regular file and writes the bytes into it, flushed to the disk,
// so that neither the rename nor a crash can leave less than all of them.
bool Rewrite(int file, const wxString& name, const std::string& bytes)
{
    const bool rewritten = ftruncate(file, 0) == 0 && WriteAll(file, bytes) == bytes.size() && fsync(file) == 0;
    if (!rewritten)
        wxLogSysError(_("can't write to file '%s'"), name);
    return rewritten;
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

bool ReportLeftAlone(const wxString& path, const wxString& file)
{
    wxLogError("%s is not a regular file and is left as it is: nothing was written to it.", Named(path, file));
    return false;
}

// The system refuses to open a folder for writing, and a pipe or a socket
// that nobody reads: they are left alone as all that is no regular file is.
// A path that cannot be looked at (a loop of links, a folder that may not be
// searched) and a file that the user may not write are reported with the
// system's reason.
bool ReportNotOpened(const wxString& path, const wxString& file, int error)
{
    if (error == EISDIR || error == ENXIO)
        return ReportLeftAlone(path, file);
    wxLogSysError(error, _("can't open file '%s'"), file);
    return false;
}

// Output that a terminal holds but has not sent (a serial line stopped by
// flow control): closing would wait for it, up to the line's closing time or
// for ever, so it is dropped and counts as not taken. A pseudo-terminal holds
// none: its other end has what was written, which dropping would take away.
std::size_t DropUnsentOutput(int device)
{
    int unsent = 0;
    if (!isatty(device) || ioctl(device, TIOCOUTQ, &unsent) != 0 || unsent <= 0)
        return 0;
    tcflush(device, TCOFLUSH);
    return static_cast<std::size_t>(unsent);
}

// A character device such as /dev/null takes the bytes where it stands,
// without waiting: one that takes only part of them now (a terminal whose
// other end reads nothing) is reported with how much it took.
bool WriteToDevice(int device, const wxString& named, const std::string& bytes)
{
    std::size_t taken = WriteAll(device, bytes);
    const int error = taken < bytes.size() && errno != EAGAIN ? errno : 0;
    taken -= std::min(taken, DropUnsentOutput(device));
    if (taken == bytes.size())
        return true;
    const wxString report = wxString::Format("%s took only %lu of %lu bytes", named, static_cast<unsigned long>(taken),
                                             static_cast<unsigned long>(bytes.size()));
    if (error != 0)
        wxLogSysError(error, "%s", report); // the system's reason follows
    else
        wxLogError("%s.", report);
    return false;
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

// Through a new file of our own, renamed over the old one (`old`, -1 where
// there is none), so that a failure at any step keeps the old file. In a
// folder that takes no new file (one the user may not write, or an immutable
// one), the old file is rewritten in place instead, through the descriptor
// that was seen to lead to a regular file, unless it is to be kept: keeping it
// needs a new name as well.
bool ReplaceRegularFile(const wxString& file, int old, const std::string& bytes, bool keepOld)
{
    wxString temporary;
    wxFile out(CreateTemporary(file, temporary));
    if (!out.IsOpened()) {
        const int error = errno;
        if ((error == EACCES || error == EPERM) && old >= 0 && !keepOld)
            return Rewrite(old, file, bytes);
        wxLogSysError(error, _("can't create file '%s'"), temporary);
        return false;
    }
    if (old >= 0)
        CopyPermissions(old, out.fd());
    wxString copy;
    if (!Rewrite(out.fd(), temporary, bytes) || !out.Close() || (keepOld && !KeepAsCopy(file, copy))) {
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

// The whole of a regular file, when it holds no more than maxBytes.
DiskFile::ReadResult ReadWhole(int file, const wxString& name, std::size_t maxBytes, std::string& bytes)
{
    char chunk[16384];
    for (;;) {
        const ssize_t got = read(file, chunk, sizeof chunk);
        if (got == 0)
            return DiskFile::ReadResult::Read;
        if (got < 0) {
            wxLogSysError(_("Read error on file '%s'"), name);
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (bytes.size() > maxBytes) {
            wxLogError("File '%s' is too large to be read.", name);
            break;
        }
    }
    bytes.clear();
    return DiskFile::ReadResult::Unreadable;
}

} // namespace

DiskFile::ReadResult DiskFile::Read(const wxString& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // A device or a pipe holds no settings. It is not even opened: opening a
    // serial line moves its modem lines.
    struct stat status;
    if (stat(path.fn_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return ReadResult::Missing;
    // What was looked at may be gone by now: the open does not wait (for a
    // pipe's writer, a terminal's line), and what was opened decides.
    const int descriptor = open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT)
        return ReadResult::Missing;
    if (descriptor < 0) {
        wxLogSysError(_("can't open file '%s'"), path);
        return ReadResult::Unreadable;
    }
    wxFile opened(descriptor);
    if (KindOf(descriptor) != S_IFREG)
        return ReadResult::Missing;
    return ReadWhole(descriptor, path, maxBytes, bytes);
}

bool DiskFile::Replace(const wxString& path, const std::string& bytes, bool keepOld)
{
    const wxString file = FollowLinks(path);
    // Opened once, and what was opened decides: looked up by name again, the
    // file could be another one. Neither the open nor a write waits (a pipe
    // for a reader, a terminal for its line), no terminal becomes ours, and a
    // link put at the end of the chain meanwhile is not followed. Opening for
    // writing refuses a file that the user may not write, which is left as it
    // is: rewriting it in place would have failed.
    const int descriptor = open(file.fn_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT)
        return ReplaceRegularFile(file, -1, bytes, false); // nothing there to keep
    if (descriptor < 0)
        return ReportNotOpened(path, file, errno);
    wxFile opened(descriptor);
    switch (KindOf(descriptor)) {
    case S_IFREG: return ReplaceRegularFile(file, descriptor, bytes, keepOld);
    case S_IFCHR: return WriteToDevice(descriptor, Named(path, file), bytes);
    default: return ReportLeftAlone(path, file);
    }
}
