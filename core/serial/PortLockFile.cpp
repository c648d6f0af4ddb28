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
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = "LCK..";
const char kDeviceFolder[] = "/dev/";
// Room for the id with any text that follows it; only the id is read.
constexpr int kLongestText = 64;
// A second program may make the file between our look and our link; the next
// look then finds it.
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

enum class Removal { Done, Refused, Replaced };

// Removes the stale file that `look` read, but only while it is still that
// file, unchanged: another program may have replaced it since, or written
// its own id into it. The system offers no removal on condition, so a file
// put in place between this test and the unlink is not seen; the window is
// as short as it can be made.
Removal RemoveStale(const std::string& path, const Look& look)
{
    struct stat now;
    if (lstat(path.c_str(), &now) != 0)
        return errno == ENOENT ? Removal::Done : Removal::Refused;
    const timespec appeared = Appeared(now);
    const bool same = now.st_dev == look.device && now.st_ino == look.inode &&
                      appeared.tv_sec == look.appeared.tv_sec && appeared.tv_nsec == look.appeared.tv_nsec;
    if (!same)
        return Removal::Replaced;
    return unlink(path.c_str()) == 0 || errno == ENOENT ? Removal::Done : Removal::Refused;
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

// Puts a file naming this process at `path`, whole or not at all: the text is
// written to a file of another name first, then linked to `path`, which fails
// if `path` exists. Returns 0 or the reason it failed.
int CreateAs(const std::string& path, const std::string& folder)
{
    std::string temporary = folder + "/LTMP.XXXXXX";
    const int file = mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0)
        return errno;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = fchmod(file, 0644) == 0 && WriteAll(file, text, static_cast<size_t>(length));
    const bool closed = close(file) == 0;
    int error = written && closed ? 0 : EIO;
    if (error == 0 && link(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    unlink(temporary.c_str());
    return error;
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
    for (int look = 0; look < kLooks; ++look) {
        const Look found = ReadLock(lockPath);
        if (found.content == Content::Unknown)
            return Outcome::NotTaken;
        if (found.content != Content::None) {
            named = found.pid;
            if (!IsStale(found))
                return Outcome::Held;
            switch (RemoveStale(lockPath, found)) {
            case Removal::Done: break;
            case Removal::Refused: return Outcome::StaleKept;
            case Removal::Replaced: named = LiveHolderAt(lockPath); return Outcome::Held;
            }
            named = 0;
        }
        const int error = CreateAs(lockPath, folder);
        if (error == 0) {
            path = lockPath;
            return Outcome::Taken;
        }
        if (error != EEXIST)
            return Outcome::NotTaken;
    }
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
