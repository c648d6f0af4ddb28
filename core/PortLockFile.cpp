#include "core/PortLockFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = "LCK..";
// Ten characters and a newline, and room for any other form a program may use.
constexpr int kLongestText = 64;
// A second program may make the file between our look and our link; the next
// look then finds it.
constexpr int kLooks = 2;

enum class Content { None, ProcessId, Unknown };

std::string LockPath(const std::string& folder, const std::string& deviceName)
{
    return folder + "/" + kPrefix + deviceName;
}

// The process id in a lock file's text: digits, blanks around them allowed.
bool ParseProcessId(const char* text, long& pid)
{
    char* end = nullptr;
    errno = 0;
    pid = std::strtol(text, &end, 10);
    if (end == text || errno != 0 || pid <= 0 || pid > INT_MAX)
        return false;
    while (*end == ' ' || *end == '\n')
        ++end;
    return *end == '\0';
}

// What the file at `path` holds. A file that is not a plain file, or whose
// text is no process id, is Unknown: it may be another program's in a form
// of its own, so it is neither trusted nor removed. Nothing here waits: a
// FIFO put in its place opens and reads without blocking.
Content ReadHolder(const std::string& path, long& pid)
{
    pid = 0;
    const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return errno == ENOENT ? Content::None : Content::Unknown;
    char text[kLongestText + 1] = {};
    struct stat info;
    ssize_t got = -1;
    if (fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        do {
            got = read(file, text, kLongestText);
        } while (got < 0 && errno == EINTR);
    }
    close(file);
    if (got <= 0 || got == kLongestText)
        return Content::Unknown;
    return ParseProcessId(text, pid) ? Content::ProcessId : Content::Unknown;
}

// A process that we may not signal is alive all the same.
bool IsAlive(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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

long PortLockFile::LiveHolder(const std::string& folder, const std::string& deviceName)
{
    long pid = 0;
    if (deviceName.empty() || ReadHolder(LockPath(folder, deviceName), pid) != Content::ProcessId || !IsAlive(pid))
        return 0;
    return pid;
}

PortLockFile::Outcome PortLockFile::Take(const std::string& folder, const std::string& deviceName, long& holder)
{
    Release();
    holder = 0;
    if (deviceName.empty())
        return Outcome::NotTaken;
    const std::string lockPath = LockPath(folder, deviceName);
    for (int look = 0; look < kLooks; ++look) {
        long pid = 0;
        const Content content = ReadHolder(lockPath, pid);
        if (content == Content::Unknown)
            return Outcome::NotTaken;
        if (content == Content::ProcessId && IsAlive(pid)) {
            holder = pid;
            return Outcome::Held;
        }
        if (content == Content::ProcessId)
            unlink(lockPath.c_str()); // its process is gone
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
    long pid = 0;
    if (ReadHolder(path, pid) == Content::ProcessId && pid == getpid())
        unlink(path.c_str());
    path.clear();
}
