#include "core/serial/PortLockFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = "LCK..";
const char kDeviceFolder[] = "/dev/";
// Room for the id with any text that follows it; only the id is read.
constexpr int kLongestText = 64;
// A second program may make the file, or put its own in place of a stale one,
// between our look and our placing of ours; the next look then finds it.
constexpr int kLooks = 2;
// How long an empty file counts as a lock that its maker is still writing.
// Programs write the id right after making the file, so a second is ample,
// and a lock left empty by a program that died keeps the port no longer.
constexpr std::chrono::seconds kFreshFor{1};

enum class Content { None, ProcessId, Empty, Unknown };

// What stood at a lock file's name when it was read, and which file it was.
struct Look {
    Content content = Content::None;
    long pid = 0;
    dev_t device = 0;
    ino_t inode = 0;
    timespec appeared{}; // when it was made or linked at the name, whichever came later
    timespec modified{};
    std::optional<timespec> born; // where the file system keeps it
};

// The name that the distribution's terminal programs give the lock of a
// device, so that each sees the other's: "LCK..pts_1" for /dev/pts/1. A
// device outside /dev goes by its file's name.
std::string LockName(const std::string& devicePath)
{
    const size_t below = sizeof kDeviceFolder - 1;
    std::string name = devicePath.compare(0, below, kDeviceFolder) == 0 ? devicePath.substr(below)
                                                                        : devicePath.substr(devicePath.rfind('/') + 1);
    std::replace(name.begin(), name.end(), '/', '_');
    return kPrefix + name;
}

// The old binary form: the id as the machine's own four-byte integer. An id
// that fits a process has a zero byte among its four, which no text has.
bool ParseBinaryId(const char* bytes, ssize_t length, long& pid)
{
    std::int32_t id = 0;
    if (length != static_cast<ssize_t>(sizeof id) || std::memchr(bytes, '\0', sizeof id) == nullptr)
        return false;
    std::memcpy(&id, bytes, sizeof id);
    pid = id;
    return true;
}

// The leading decimal id of a text, blanks before it allowed, whatever follows it.
bool ParseTextId(const char* text, long& pid)
{
    char* end = nullptr;
    errno = 0;
    pid = std::strtol(text, &end, 10);
    return end != text && errno == 0;
}

Content ParseContent(const char* text, ssize_t length, long& pid)
{
    if (length == 0)
        return Content::Empty;
    const bool parsed = length > 0 && (ParseBinaryId(text, length, pid) || ParseTextId(text, pid));
    if (parsed && pid > 0 && pid <= INT_MAX)
        return Content::ProcessId;
    pid = 0;
    return Content::Unknown;
}

// The later of two stamps.
timespec Later(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? (a.tv_sec > b.tv_sec ? a : b) : (a.tv_nsec > b.tv_nsec ? a : b);
}

// When a file came to stand at its name. Its modification time alone tells
// when its content was written: a file made long ago and linked at the name
// just now is as new as its name, which its change time tells.
timespec Appeared(const struct stat& info)
{
    return Later(info.st_mtim, info.st_ctim);
}

// When the open file was made, where the file system keeps that.
std::optional<timespec> BirthTime(int file)
{
    struct statx info;
    if (statx(file, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    return timespec{info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
}

// What the file at `path` holds. A file that is not a plain file, or whose
// text names no process, is Unknown: it may be another program's in a form
// of its own, so it is neither trusted nor removed. Nothing here waits: a
// FIFO put in its place opens and reads without blocking.
Look ReadLock(const std::string& path)
{
    Look look;
    const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        look.content = errno == ENOENT ? Content::None : Content::Unknown;
        return look;
    }
    look.content = Content::Unknown;
    struct stat info;
    if (fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        char text[kLongestText + 1] = {};
        ssize_t got;
        do {
            got = read(file, text, kLongestText);
        } while (got < 0 && errno == EINTR);
        look.content = ParseContent(text, got, look.pid);
        look.device = info.st_dev;
        look.inode = info.st_ino;
        look.appeared = Appeared(info);
        look.modified = info.st_mtim;
        look.born = BirthTime(file);
    }
    close(file);
    return look;
}

// Whether a file appeared less than kFreshFor ago. One stamped that far
// ahead of the clock is no fresher: a clock set back keeps no port for long.
bool IsFresh(const timespec& appeared)
{
    using namespace std::chrono;
    const auto stamp = system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(appeared.tv_sec) + nanoseconds(appeared.tv_nsec)));
    const auto age = system_clock::now() - stamp;
    return age < kFreshFor && age > -kFreshFor;
}

// Whether `pid` is a live process. Process and thread ids are drawn from one
// pool, and kill answers for a thread's id as for its process's, so an id
// that came round again to a thread (ours among them) would hold the port;
// a thread group is asked after by its own id alone. A process that we may
// not signal is alive all the same.
bool IsAlive(long pid)
{
    const pid_t id = static_cast<pid_t>(pid);
    return tgkill(id, id, 0) == 0 || errno == EPERM;
}

// A lock that keeps the port from no one.
bool IsStale(const Look& look)
{
    switch (look.content) {
    case Content::Empty: return !IsFresh(look.appeared);
    case Content::ProcessId: return look.pid == getpid() || !IsAlive(look.pid);
    case Content::None:
    case Content::Unknown: break;
    }
    return false;
}

long LiveHolderAt(const std::string& path)
{
    const Look look = ReadLock(path);
    return look.content == Content::ProcessId && IsAlive(look.pid) ? look.pid : 0;
}

bool WriteAll(int file, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t wrote = write(file, text, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        text += wrote;
        length -= static_cast<size_t>(wrote);
    }
    return true;
}

// A file naming this process, written whole under a free name in `folder`
// before it goes to the lock's name; empty when it could not be made.
std::string MakeOwnFile(const std::string& folder)
{
    std::string temporary = folder + "/LTMP.XXXXXX";
    const int file = mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0)
        return std::string();
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = fchmod(file, 0644) == 0 && WriteAll(file, text, static_cast<size_t>(length));
    if (close(file) == 0 && written)
        return temporary;
    unlink(temporary.c_str());
    return std::string();
}

// A file that goes when this goes out of scope, unless its path is cleared.
struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
};

bool SameStamp(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether what a look found now is still the stale file judged: the same
// file, and no other program has written its own id into it. The inode
// number does not tell it alone: a program that removes the stale file and
// makes its lock anew may get the freed number back (ext4 hands it straight
// out), and until it writes its id its file is as empty as a stale one. What
// a file made after our look cannot share with the one judged is when it was
// made and last written; the change time moves with the exchange, and tells
// nothing.
bool IsTheStaleFile(const Look& now, const Look& judged)
{
    const bool sameBirth = !now.born || !judged.born || SameStamp(*now.born, *judged.born);
    return now.device == judged.device && now.inode == judged.inode && now.content == judged.content &&
           now.pid == judged.pid && SameStamp(now.modified, judged.modified) && sameBirth;
}

enum class Placing { Placed, Again, StaleKept, Failed };

// Links our file at the lock's name, which fails if anything stands there.
Placing LinkAt(const std::string& lockPath, const std::string& ours)
{
    if (link(ours.c_str(), lockPath.c_str()) == 0)
        return Placing::Placed;
    return errno == EEXIST ? Placing::Again : Placing::Failed;
}

// Where the file system cannot exchange two names, the stale file is removed
// while it is still the one judged, and ours linked in its place. The system
// offers no removal on condition, so a file put in place between that look
// and the unlink is not seen.
Placing RemoveAndLink(const std::string& lockPath, const Look& judged, const std::string& ours)
{
    if (!IsTheStaleFile(ReadLock(lockPath), judged))
        return Placing::Again;
    if (unlink(lockPath.c_str()) != 0 && errno != ENOENT)
        return Placing::StaleKept;
    return LinkAt(lockPath, ours);
}

// Puts our file at the lock's name in one step, and the file that stood there
// at the name ours had. Only the stale file judged may stay out: another
// program may have put its lock in its place since, or written its id into
// it, and that goes back at once. Unlike an unlink after a look, this leaves
// no moment in which a lock that another program put at the name could go.
Placing Exchange(const std::string& lockPath, const Look& judged, std::string& ours)
{
    if (renameat2(AT_FDCWD, ours.c_str(), AT_FDCWD, lockPath.c_str(), RENAME_EXCHANGE) != 0) {
        switch (errno) {
        case EINVAL:
        case ENOSYS: return RemoveAndLink(lockPath, judged, ours);
        case ENOENT: return Placing::Again; // the stale file went meanwhile
        default: return Placing::StaleKept; // another user's, in the sticky lock folder
        }
    }
    if (IsTheStaleFile(ReadLock(ours), judged))
        return Placing::Placed;
    if (renameat2(AT_FDCWD, ours.c_str(), AT_FDCWD, lockPath.c_str(), RENAME_EXCHANGE) != 0) {
        // Our file went from the name meanwhile: the other file goes back
        // alone, and is never removed, wherever it is left.
        renameat2(AT_FDCWD, ours.c_str(), AT_FDCWD, lockPath.c_str(), RENAME_NOREPLACE);
        ours.clear();
    }
    return Placing::Again;
}

} // namespace

PortLockFile::~PortLockFile()
{
    Release();
}

std::string PortLockFile::PathFor(const std::string& folder, const std::string& devicePath)
{
    return folder + "/" + LockName(devicePath);
}

long PortLockFile::LiveHolder(const std::string& folder, const std::string& devicePath)
{
    return devicePath.empty() ? 0 : LiveHolderAt(PathFor(folder, devicePath));
}

PortLockFile::Outcome PortLockFile::Take(const std::string& folder, const std::string& devicePath, long& named)
{
    Release();
    named = 0;
    if (devicePath.empty())
        return Outcome::NotTaken;
    const std::string lockPath = PathFor(folder, devicePath);
    // Once placed, it holds what stood at the name before, or is a second
    // name of ours.
    RemovedAtEnd ours;
    for (int look = 0; look < kLooks; ++look) {
        const Look found = ReadLock(lockPath);
        named = found.pid;
        if (found.content == Content::Unknown)
            return Outcome::Unreadable;
        if (found.content != Content::None && !IsStale(found))
            return Outcome::Held;
        if (ours.path.empty())
            ours.path = MakeOwnFile(folder);
        if (ours.path.empty())
            return found.content == Content::None ? Outcome::NotTaken : Outcome::StaleKept;
        const Placing placing =
            found.content == Content::None ? LinkAt(lockPath, ours.path) : Exchange(lockPath, found, ours.path);
        switch (placing) {
        case Placing::Placed: named = 0; path = lockPath; return Outcome::Taken;
        case Placing::StaleKept: return Outcome::StaleKept;
        case Placing::Failed: named = 0; return Outcome::NotTaken;
        case Placing::Again: break;
        }
    }
    named = LiveHolderAt(lockPath);
    return Outcome::Held;
}

void PortLockFile::Release()
{
    if (path.empty())
        return;
    const Look look = ReadLock(path);
    if (look.content == Content::ProcessId && look.pid == getpid())
        unlink(path.c_str());
    path.clear();
}
