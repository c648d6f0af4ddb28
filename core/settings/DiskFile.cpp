#include "core/settings/DiskFile.h"

#include "core/settings/FileAttributes.h"
#include "core/settings/FileInFolder.h"
#include "core/settings/FileLock.h"

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long another program may keep the file locked before it is given up,
// for the whole of a save: a save takes milliseconds, so a program that keeps
// it locked longer is stuck (stopped in the middle of its save, or on a disk
// that has stopped answering).
constexpr int kLockWaitMs = 2000;

// How often a save looks again for the file that the name leads to, when the
// one it locked was moved or replaced meanwhile: each program that saves the
// same file through a new file at the same moment costs one look.
constexpr int kLooks = 5;

// The status of the file that the descriptor leads to; all zero (no kind at
// all) when fstat fails.
struct stat StatusOf(int descriptor)
{
    struct stat status {};
    fstat(descriptor, &status);
    return status;
}

// The kind of file that the descriptor leads to (S_IFREG and so on).
mode_t KindOf(int descriptor)
{
    return StatusOf(descriptor).st_mode & S_IFMT;
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

// Writes until every byte is taken or the descriptor takes no more: the
// number of bytes taken, errno telling why it stopped short.
std::size_t WriteAll(int descriptor, std::string_view bytes)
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

// Writes the bytes over a regular file from its start and then cuts it after
// them, flushed to the disk, so that neither a rename nor a crash can leave
// less than all of them. The file is never emptied first: where it is
// rewritten in place, its room is taken already, and nothing of it is given
// up before the new bytes are there.
bool Rewrite(int file, const wxString& name, std::string_view bytes)
{
    const bool rewritten = lseek(file, 0, SEEK_SET) == 0 && WriteAll(file, bytes) == bytes.size()
        && ftruncate(file, static_cast<off_t>(bytes.size())) == 0 && fsync(file) == 0;
    if (!rewritten)
        wxLogSysError(_("can't write to file '%s'"), name);
    return rewritten;
}

std::string Bytes(const wxString& path)
{
    return std::string(path.fn_str().data());
}

// The file at the end of a link is named with the link the user knows.
wxString Named(const wxString& path, const wxString& shown)
{
    return path == shown ? "'" + path + "'" : wxString::Format("'%s', where '%s' leads,", shown, path);
}

// As Named, for the file that `file`, opened through `path`, is.
wxString NamedThrough(const wxString& path, int file)
{
    FileInFolder place;
    return Named(path, place.Find(file, Bytes(path)) == 0 ? place.Shown(place.Name()) : path);
}

bool ReportLeftAlone(const wxString& named)
{
    wxLogError("%s is not a regular file and is left as it is: nothing was written to it.", named);
    return false;
}

// The system refuses to open a folder for writing, and a pipe or a socket
// that nobody reads: they are left alone as all that is no regular file is,
// named through a look-up that opens nothing. A path that cannot be looked at
// (a link that the system would not follow for the user, a loop of links, a
// folder that may not be searched) and a file that the user may not write are
// reported with the system's reason.
bool ReportNotOpened(const wxString& path, int error)
{
    if (error == EISDIR || error == ENXIO) {
        const wxFile named(open(path.fn_str(), O_PATH | O_CLOEXEC));
        return ReportLeftAlone(named.IsOpened() ? NamedThrough(path, named.fd()) : Named(path, path));
    }
    wxLogSysError(error, _("can't open file '%s'"), path);
    return false;
}

// The name no longer leads to the file opened: whatever is there now is
// someone else's doing, and is not replaced.
bool ReportNotFound(const wxString& path, int error)
{
    if (error == ENOENT)
        wxLogError("'%s' was moved or replaced while it was being saved: nothing was written to it.", path);
    else
        wxLogSysError(error, "can't find the folder of '%s'", path);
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

// A copy kept earlier may hold what its run could not read, so none is ever
// overwritten: the old file moves to the first of "<file>.bak", "<file>.bak2",
// "<file>.bak3" and so on that is free when it moves, also while another
// program keeps a copy of the same file.
bool KeepAsCopy(const FileInFolder& place, std::string& copy)
{
    const int error = place.MoveToNumbered(place.Name(), place.Name() + ".bak", copy);
    if (error == EEXIST)
        wxLogError("'%s' is not replaced: every name for a copy of it is taken.", place.Shown(place.Name()));
    else if (error != 0)
        wxLogSysError(error, _("File '%s' couldn't be renamed '%s'"), place.Shown(place.Name()), place.Shown(copy));
    return error == 0;
}

// A descriptor of its own for reading the file that `file` leads to, as the
// user may read it: -1 for a file that the user may write but not read.
int OpenForReading(int file)
{
    return open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_RDONLY | O_CLOEXEC);
}

// Copies what `from` holds from its start to `to`.
bool CopyContent(int from, int to)
{
    char chunk[16384];
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || WriteAll(to, std::string_view(chunk, static_cast<std::size_t>(got))) != std::size_t(got))
            return false;
    }
}

// The old file as it is now, in a new file beside it: the first free name of
// "<file>.bak", "<file>.bak2" and so on, flushed to the disk together with its
// name. False, reported, when none can be made; `copy` is then empty. A file
// that the user may not read cannot be copied.
bool CopyAsItIs(const FileInFolder& place, int old, std::string& copy)
{
    const wxFile from(OpenForReading(old));
    if (!from.IsOpened()) {
        wxLogError("'%s' could not be read, so no copy of it can be kept, and it can only be rewritten in place: "
                   "nothing was written to it.",
                   place.Shown(place.Name()));
        return false;
    }
    wxFile out(place.CreateNumbered(place.Name() + ".bak", 0600, copy));
    if (!out.IsOpened()) {
        const int error = errno;
        wxLogSysError(error, _("can't create file '%s'"), place.Shown(copy));
        copy.clear();
        return false;
    }
    CarryOverAttributes(old, out.fd()); // where it cannot, the copy stays the user's, for the user alone
    if (!CopyContent(from.fd(), out.fd()) || fsync(out.fd()) != 0 || !out.Close()) {
        wxLogSysError(_("can't write to file '%s'"), place.Shown(copy));
        place.Remove(copy);
        copy.clear();
        return false;
    }
    place.Sync();
    return true;
}

// Whether a file size limit (ulimit -f) lets a file grow to `size` bytes. It
// is looked at before anything is written: a write past it would stop half
// way, with a file cut short or a copy that does not hold the old file whole.
bool SizeLimitLetsGrowTo(std::size_t size)
{
    rlimit limit {};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

bool ReportNoRoom(int error, const wxString& what, const FileInFolder& place)
{
    wxLogSysError(error, "There is no room for %s '%s': nothing was written to it", what, place.Shown(place.Name()));
    return false;
}

// Makes sure that `bytes` fit into the file before a byte of it changes: a
// file size limit is looked at once more (another program may have lowered
// it since the save began), and the room on the disk (and in the user's
// quota) is taken beforehand, beyond the file's end where they are longer
// than it. Where the file system cannot take room beforehand, the part beyond
// the end is written there first, and cut off again where it does not fit.
// 0, or the system's error.
int ReserveRoom(int file, std::string_view bytes)
{
    if (!SizeLimitLetsGrowTo(bytes.size()))
        return EFBIG;
    if (bytes.empty() || fallocate(file, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) == 0)
        return 0;
    struct stat status {};
    if (errno != EOPNOTSUPP || fstat(file, &status) != 0)
        return errno;
    const off_t end = status.st_size;
    if (bytes.size() <= static_cast<std::size_t>(end))
        return 0;
    const std::string_view beyond = bytes.substr(static_cast<std::size_t>(end));
    if (lseek(file, end, SEEK_SET) == end && WriteAll(file, beyond) == beyond.size())
        return 0;
    const int error = errno;
    ftruncate(file, end);
    return error;
}

// A copy of the old file for the time of its rewrite in place, or for good
// with keepCopy, without which the rewrite then must not go on: false where
// it must not. A copy that only guards the rewrite is no reason to give the
// rewrite up, nor to report.
bool CopyForTheRewrite(const FileInFolder& place, int old, bool keepCopy, std::string& copy)
{
    std::optional<wxLogNull> quiet;
    if (!keepCopy)
        quiet.emplace();
    return CopyAsItIs(place, old, copy) || !keepCopy;
}

// The rewrite failed on the way: the file may hold part of the new bytes.
void ReportCutShort(const FileInFolder& place, const std::string& copy)
{
    const wxString name = place.Shown(place.Name());
    if (copy.empty())
        wxLogError("'%s' may now be incomplete, and no copy of what it held could be kept.", name);
    else
        wxLogError("'%s' may now be incomplete: what it held is whole in '%s'.", name, place.Shown(copy));
}

// The old file itself takes the bytes, which keeps all it has: its owner,
// its attributes and every name it has. A copy of the old file stays beside
// it until the new bytes are on the disk, so that the old content is whole
// whatever becomes of the rewrite, even where the program is killed in the
// middle; with keepCopy, the copy stays for good. Where the folder takes no
// copy, the file is overwritten without one, unless it is to be kept.
bool RewriteInPlace(const FileInFolder& place, int old, const std::string& bytes, bool keepCopy)
{
    if (!SizeLimitLetsGrowTo(static_cast<std::size_t>(StatusOf(old).st_size)))
        return ReportNoRoom(EFBIG, "a copy of", place);
    std::string copy;
    if (!CopyForTheRewrite(place, old, keepCopy, copy))
        return false;
    const int noRoom = ReserveRoom(old, bytes);
    if (noRoom != 0) {
        if (!copy.empty())
            place.Remove(copy);
        return ReportNoRoom(noRoom, "the new content of", place);
    }
    const wxString name = place.Shown(place.Name());
    if (!Rewrite(old, name, bytes)) {
        ReportCutShort(place, copy);
        return false;
    }
    // Its removal need not reach the disk at once: a copy that a crash brings
    // back holds the old content whole, as one from a crash a moment earlier.
    if (!keepCopy && !copy.empty())
        place.Remove(copy);
    return true;
}

// The new file, written and closed, takes the old one's place; the old file
// moves to a copy first when it is to be kept.
bool RenameOverOld(const FileInFolder& place, wxFile& out, const std::string& temporary, const std::string& bytes,
                   bool keepCopy)
{
    std::string copy;
    if (!Rewrite(out.fd(), place.Shown(temporary), bytes) || !out.Close() || (keepCopy && !KeepAsCopy(place, copy))) {
        place.Remove(temporary);
        return false;
    }
    const int error = place.RenameOver(temporary, place.Name());
    if (error != 0) {
        wxLogSysError(error, _("File '%s' couldn't be renamed '%s'"), place.Shown(temporary), place.Shown(place.Name()));
        if (keepCopy)
            place.MoveWithoutReplacing(copy, place.Name()); // unless something has taken its place meanwhile
        place.Remove(temporary);
        return false;
    }
    place.Sync();
    return true;
}

// Through a new file of our own beside the old one (`old`), renamed over it,
// so that a failure at any step keeps the old file. The new file is made for
// the user alone until it has what the old file has. Where the old file has
// other names, or what it has cannot all be given to a new file, or the
// folder takes no new file (one the user may not write, or an immutable one),
// the old file is rewritten in place instead, through the descriptor that was
// seen to lead to a regular file.
bool ReplaceRegularFile(const FileInFolder& place, int old, const DiskFile::Content& content)
{
    const std::string& bytes = content.bytes;
    const bool keepCopy = content.keepCopy;
    if (!SizeLimitLetsGrowTo(bytes.size()))
        return ReportNoRoom(EFBIG, "the new content of", place);
    if (StatusOf(old).st_nlink > 1)
        return RewriteInPlace(place, old, bytes, keepCopy);
    std::string temporary;
    wxFile out(place.CreateNumbered(place.Name() + "." + std::to_string(getpid()) + ".tmp", 0600, temporary));
    if (!out.IsOpened()) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return RewriteInPlace(place, old, bytes, keepCopy);
        wxLogSysError(error, _("can't create file '%s'"), place.Shown(temporary));
        return false;
    }
    if (!CarryOverAttributes(old, out.fd())) {
        out.Close();
        place.Remove(temporary);
        return RewriteInPlace(place, old, bytes, keepCopy);
    }
    return RenameOverOld(place, out, temporary, bytes, keepCopy);
}

// The whole of a regular file from where it is read, when it holds no more
// than maxBytes: 0, else the system's error, or EFBIG where it holds more.
int ReadWhole(int file, std::size_t maxBytes, std::string& bytes)
{
    char chunk[16384];
    int error = 0;
    while (error == 0) {
        const ssize_t got = read(file, chunk, sizeof chunk);
        if (got == 0)
            return 0;
        if (got < 0)
            error = errno;
        else if (bytes.append(chunk, static_cast<std::size_t>(got)).size() > maxBytes)
            error = EFBIG;
    }
    bytes.clear();
    return error;
}

// What the file holds for its save, read through a descriptor of its own. A
// file that the user may write but not read, or that cannot be read whole,
// is Unreadable; no reason is given, since the read at start has given it.
DiskFile::ReadResult ReadForTheSave(int file, std::size_t maxBytes, std::string& bytes)
{
    const wxFile readable(OpenForReading(file));
    if (!readable.IsOpened() || ReadWhole(readable.fd(), maxBytes, bytes) != 0)
        return DiskFile::ReadResult::Unreadable;
    return DiskFile::ReadResult::Read;
}

// Where a save stands after its look at the file that the name led to.
enum class Outcome { Saved, NotSaved, Moved };

// The file that `path` led to when it was opened (`file`) is locked before it
// is read and until the last step of its save, so that nobody reads it half
// written, nor saves it meanwhile, whichever way. Once it is locked, the name
// must still lead to it: another program's save may have moved it aside as
// its copy, or put a new file in its place, while this one waited. Writing
// into it then would overwrite that copy, or go to a file that nobody reads.
Outcome UpdateRegularFile(const wxString& path, int file, Clock::time_point deadline, std::size_t maxBytes,
                          const DiskFile::MakeContent& make)
{
    const FileLock lock(file, true, MillisecondsUntil(deadline));
    if (lock.KeptLocked()) {
        wxLogError("'%s' is kept locked by another program: nothing was written to it.", path);
        return Outcome::NotSaved;
    }
    FileInFolder place;
    const int notFound = place.Find(file, Bytes(path));
    if (notFound == ENOENT)
        return Outcome::Moved;
    if (notFound != 0) {
        ReportNotFound(path, notFound);
        return Outcome::NotSaved;
    }
    std::string old;
    const DiskFile::ReadResult read = ReadForTheSave(file, maxBytes, old);
    return ReplaceRegularFile(place, file, make(read, old)) ? Outcome::Saved : Outcome::NotSaved;
}

// ENOENT: nothing there. Whatever else keeps the file from being looked at or
// opened (a folder that may not be searched, a link that the system would not
// follow for the user, a loop of links) makes no missing file: the user is
// told why, and a save keeps the file as one that could not be read.
DiskFile::ReadResult NotRead(const wxString& path, int error)
{
    if (error == ENOENT)
        return DiskFile::ReadResult::Missing;
    wxLogSysError(error, _("can't open file '%s'"), path);
    return DiskFile::ReadResult::Unreadable;
}

} // namespace

DiskFile::ReadResult DiskFile::Read(const wxString& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // A device or a pipe holds no settings. It is not even opened: opening a
    // serial line moves its modem lines.
    struct stat status;
    if (stat(path.fn_str(), &status) != 0)
        return NotRead(path, errno);
    if (!S_ISREG(status.st_mode))
        return ReadResult::Missing;
    // What was looked at may be gone by now: the open does not wait (for a
    // pipe's writer, a terminal's line), and what was opened decides.
    const int descriptor = open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return NotRead(path, errno);
    wxFile opened(descriptor);
    if (KindOf(descriptor) != S_IFREG)
        return ReadResult::Missing;
    // Not while another program saves it.
    const FileLock lock(descriptor, false, kLockWaitMs);
    if (lock.KeptLocked())
        wxLogWarning("'%s' is kept locked by another program, which may be writing it: it is read without waiting "
                     "any longer.",
                     path);
    const int error = ReadWhole(descriptor, maxBytes, bytes);
    if (error == EFBIG)
        wxLogError("File '%s' is too large to be read.", path);
    else if (error != 0)
        wxLogSysError(error, _("Read error on file '%s'"), path);
    return error == 0 ? ReadResult::Read : ReadResult::Unreadable;
}

bool DiskFile::Update(const wxString& path, std::size_t maxBytes, const MakeContent& make)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLockWaitMs);
    for (int look = 0; look < kLooks; ++look) {
        // Opened once a look, by the system: it follows the links under its
        // own rules and refuses one that it would not follow for this user, as
        // it refuses a file that the user may not write; either is left as it
        // is (rewriting it in place would have failed). What was opened
        // decides: looked up by name again, the file could be another one. A
        // missing file is made empty first, where the links lead. Neither the
        // open nor a write waits (a pipe for a reader, a terminal for its
        // line), and no terminal becomes ours.
        const int descriptor = open(path.fn_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (descriptor < 0)
            return ReportNotOpened(path, errno);
        wxFile opened(descriptor);
        switch (KindOf(descriptor)) {
        case S_IFREG: break;
        // A device holds no settings: it only takes the new ones.
        case S_IFCHR:
            return WriteToDevice(descriptor, NamedThrough(path, descriptor), make(ReadResult::Missing, {}).bytes);
        default: return ReportLeftAlone(NamedThrough(path, descriptor));
        }
        const Outcome outcome = UpdateRegularFile(path, descriptor, deadline, maxBytes, make);
        if (outcome != Outcome::Moved)
            return outcome == Outcome::Saved;
    }
    return ReportNotFound(path, ENOENT);
}
