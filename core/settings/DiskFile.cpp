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

// Whether the descriptor was opened for reading as well.
bool Readable(int descriptor)
{
    return (fcntl(descriptor, F_GETFL) & O_ACCMODE) != O_WRONLY;
}

// Whether `path`, through its links, still leads to the file open at
// `descriptor`: another program's save may have put a new file in its place.
bool NameLeadsTo(const wxString& path, int descriptor)
{
    struct stat named {};
    const struct stat opened = StatusOf(descriptor);
    return stat(path.fn_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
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

// Hands what `file` holds, from its start whatever its position, to `take`
// a chunk at a time until its end: 0, or the system's error, or the first
// that `take` gives.
template <typename Take>
int ReadInChunks(int file, Take take)
{
    char chunk[16384];
    for (off_t at = 0;;) {
        const ssize_t got = pread(file, chunk, sizeof chunk, at);
        if (got == 0)
            return 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        const int error = take(std::string_view(chunk, static_cast<std::size_t>(got)));
        if (error != 0)
            return error;
        at += got;
    }
}

// The whole of a regular file, when it holds no more than maxBytes: 0, else
// the system's error, or EFBIG where it holds more.
int ReadWhole(int file, std::size_t maxBytes, std::string& bytes)
{
    const int error = ReadInChunks(file, [&](std::string_view chunk) {
        return bytes.append(chunk).size() > maxBytes ? EFBIG : 0;
    });
    if (error != 0)
        bytes.clear();
    return error;
}

// Copies what `from` holds from its start to `to`: 0, or the system's error.
int CopyContent(int from, int to)
{
    return ReadInChunks(from, [to](std::string_view chunk) {
        errno = 0;
        if (WriteAll(to, chunk) == chunk.size())
            return 0;
        return errno != 0 ? errno : EIO;
    });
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

// A new file of our own beside the old one, for the user alone: its
// descriptor, or -1 with errno set.
int CreateOwnFile(const FileInFolder& place, std::string& made)
{
    return place.CreateNumbered(place.Name() + "." + std::to_string(getpid()) + ".tmp", 0600, made);
}

// No copy of the old file could be made, for `error`: the file is left as it
// is, and the user is told why.
bool ReportNoCopy(const FileInFolder& place, int error)
{
    const wxString name = place.Shown(place.Name());
    if (error == EBADF)
        wxLogError("'%s' could not be read, so no copy of it can be kept, and it can only be rewritten in place: "
                   "nothing was written to it.",
                   name);
    else if (error == EEXIST)
        wxLogError("Every name for a copy of '%s' is taken: nothing was written to it.", name);
    else if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        ReportNoRoom(error, "a copy of", place);
    else
        wxLogSysError(error, "No copy of '%s' could be made beside it: nothing was written to it", name);
    return false;
}

// The old file as it is now, written whole and flushed under a new name of
// our own, and only then given the first free name of "<file>.bak",
// "<file>.bak2" and so on, never one that is taken: a copy kept earlier may
// hold what its run could not read. Under a copy's name there is thus always
// a whole copy, also where the program is killed while it writes one.
// 0, else the system's error (EBADF for a file that the user may not read),
// and nothing is left.
int CopyAsItIs(const FileInFolder& place, int old, std::string& copy)
{
    if (!Readable(old))
        return EBADF;
    std::string temporary;
    wxFile out(CreateOwnFile(place, temporary));
    if (!out.IsOpened())
        return errno;
    CarryOverAttributes(old, out.fd()); // where it cannot, the copy stays the user's, for the user alone
    int error = CopyContent(old, out.fd());
    if (error == 0 && fsync(out.fd()) != 0)
        error = errno;
    if (error == 0)
        error = out.Close() ? place.MoveToNumbered(temporary, place.Name() + ".bak", copy) : EIO;
    if (error != 0) {
        place.Remove(temporary);
        copy.clear();
        return error;
    }
    place.Sync();
    return 0;
}

// The old file keeps its content under a copy's name, the first free one of
// "<file>.bak", "<file>.bak2" and so on, as a second name of its own while it
// still has its name: the name leads to a whole file at every moment, the
// copy is whole from its first, and a save killed right after leaves the old
// file with both names. Where the file system makes no second names, the copy
// is written in full.
int KeepAsCopy(const FileInFolder& place, int old, std::string& copy)
{
    const int error = place.LinkToNumbered(place.Name(), place.Name() + ".bak", copy);
    return error == EPERM || error == EOPNOTSUPP ? CopyAsItIs(place, old, copy) : error;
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
// with keepCopy: false, reported, where the rewrite must not go on. Without
// a copy, a rewrite cut short would leave neither the old content nor the
// new, so only a folder that takes no new file at all goes without one, and
// only where none is to be kept; a full disk or any other failure leaves the
// file as it is.
bool CopyForTheRewrite(const FileInFolder& place, int old, bool keepCopy, std::string& copy)
{
    const int error = CopyAsItIs(place, old, copy);
    if (error == 0 || (!keepCopy && (error == EACCES || error == EPERM)))
        return true;
    return ReportNoCopy(place, error);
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

// The new file, written and closed, takes the old one's place in one step,
// so that the name leads to the old file or the new one at every moment; the
// old file gets a copy's name first when it is to be kept.
bool RenameOverOld(const FileInFolder& place, int old, wxFile& out, const std::string& temporary,
                   const std::string& bytes, bool keepCopy)
{
    std::string copy;
    bool ready = Rewrite(out.fd(), place.Shown(temporary), bytes) && out.Close();
    if (ready && keepCopy) {
        const int noCopy = KeepAsCopy(place, old, copy);
        ready = noCopy == 0 || ReportNoCopy(place, noCopy);
    }
    if (!ready) {
        place.Remove(temporary);
        return false;
    }
    const int error = place.RenameOver(temporary, place.Name());
    if (error != 0) {
        wxLogSysError(error, _("File '%s' couldn't be renamed '%s'"), place.Shown(temporary), place.Shown(place.Name()));
        if (!copy.empty())
            place.Remove(copy); // the old file still has its name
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
    if (!SizeLimitLetsGrowTo(bytes.size()))
        return ReportNoRoom(EFBIG, "the new content of", place);
    // A save killed after it gave the old file a copy's name, and before the
    // new file took the name, left that copy as a second name: it is no name
    // to keep (rewritten in place, the copy would change along with the
    // file), and it is the copy to keep.
    const struct stat status = StatusOf(old);
    const nlink_t copies = status.st_nlink > 1 ? place.CountNumbered(place.Name() + ".bak", status) : 0;
    const bool keepCopy = content.keepCopy && copies == 0;
    if (status.st_nlink - copies > 1)
        return RewriteInPlace(place, old, bytes, content.keepCopy);
    std::string temporary;
    wxFile out(CreateOwnFile(place, temporary));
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
    return RenameOverOld(place, old, out, temporary, bytes, keepCopy);
}

// What the file holds for its save, read through the descriptor that its
// lock is on: the file locked, whatever the name leads to by now, and with
// nothing else needed (no /proc). A file that the user may write but not
// read, or that holds too much, is Unreadable without a word: the read at
// start has said so. Any other failure is reported here.
DiskFile::ReadResult ReadForTheSave(int file, const wxString& path, std::size_t maxBytes, std::string& bytes)
{
    if (!Readable(file))
        return DiskFile::ReadResult::Unreadable;
    const int error = ReadWhole(file, maxBytes, bytes);
    if (error != 0 && error != EFBIG)
        wxLogSysError(error, _("Read error on file '%s'"), path);
    return error == 0 ? DiskFile::ReadResult::Read : DiskFile::ReadResult::Unreadable;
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
    const DiskFile::ReadResult read = ReadForTheSave(file, path, maxBytes, old);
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

// The regular file that `path` leads to, opened for reading; where there is
// none, -1 and what a read gives for it.
int OpenToRead(const wxString& path, DiskFile::ReadResult& none)
{
    // A device or a pipe holds no settings. It is not even opened: opening a
    // serial line moves its modem lines.
    struct stat status;
    if (stat(path.fn_str(), &status) != 0) {
        none = NotRead(path, errno);
        return -1;
    }
    none = DiskFile::ReadResult::Missing;
    if (!S_ISREG(status.st_mode))
        return -1;
    // What was looked at may be gone by now: the open does not wait (for a
    // pipe's writer, a terminal's line), and what was opened decides.
    const int descriptor = open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        none = NotRead(path, errno);
    if (descriptor < 0 || KindOf(descriptor) == S_IFREG)
        return descriptor;
    close(descriptor);
    return -1;
}

// Opened for reading as well where the user may read it, so that the save
// reads the very file that it locked. Opened by the system: it follows the
// links under its own rules and refuses one that it would not follow for this
// user, as it refuses a file that the user may not write; either is left as
// it is (rewriting it in place would have failed). A missing file is made
// empty first, where the links lead. Neither the open nor a write waits (a
// pipe for a reader, a terminal for its line), and no terminal becomes ours.
int OpenForTheSave(const wxString& path)
{
    constexpr int kFlags = O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int descriptor = open(path.fn_str(), O_RDWR | kFlags, 0666);
    if (descriptor >= 0 || errno != EACCES)
        return descriptor;
    return open(path.fn_str(), O_WRONLY | kFlags, 0666); // a file that the user may write but not read
}

} // namespace

DiskFile::ReadResult DiskFile::Read(const wxString& path, std::size_t maxBytes, std::string& bytes)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLockWaitMs);
    for (;;) {
        bytes.clear();
        ReadResult none = ReadResult::Missing;
        const wxFile opened(OpenToRead(path, none));
        if (!opened.IsOpened())
            return none;
        // Not while another program saves it. A save through a new file puts
        // that file at the name before it lets go of the old one, which is
        // then no longer the settings file: what the name leads to now is.
        const FileLock lock(opened.fd(), false, MillisecondsUntil(deadline));
        if (lock.KeptLocked())
            wxLogWarning("'%s' is kept locked by another program, which may be writing it: it is read without "
                         "waiting any longer.",
                         path);
        else if (!NameLeadsTo(path, opened.fd()) && Clock::now() < deadline)
            continue;
        const int error = ReadWhole(opened.fd(), maxBytes, bytes);
        if (error == EFBIG)
            wxLogError("File '%s' is too large to be read.", path);
        else if (error != 0)
            wxLogSysError(error, _("Read error on file '%s'"), path);
        return error == 0 ? ReadResult::Read : ReadResult::Unreadable;
    }
}

bool DiskFile::Update(const wxString& path, std::size_t maxBytes, const MakeContent& make)
{
    // Another program's save may move the file aside or put a new one in its
    // place while this one waits for its lock: the save then looks again at
    // what the name leads to, for as long as its two seconds last.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLockWaitMs);
    for (;;) {
        // Opened once a look. What was opened decides: looked up by name
        // again, the file could be another one.
        const int descriptor = OpenForTheSave(path);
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
        if (Clock::now() >= deadline)
            return ReportNotFound(path, ENOENT);
    }
}
