// A library preloaded into a test program (LD_PRELOAD) that plays a rival
// program replacing a stale lock file at the worst moment for the program:
// after the program has read the stale file and while it asks the system
// whether the process that the file names still lives (tgkill with signal 0),
// that is between its look and its removal of the file. The test arms it
// once with TavrolinRivalLock; the rival's file then takes the lock file's
// place, as a rename does, with a file of its own.
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <signal.h>
#include <sys/types.h>

namespace {

// Plain storage only, as the library may be called before or after the
// program's static objects live.
std::mutex rivalLock;
pid_t stalePid = 0; // 0: not armed
char lockPath[PATH_MAX] = {};
char rivalFile[PATH_MAX] = {};

// The rival's move, once, when the program asks after `pid`.
void MoveIfAskedAfter(pid_t pid, int signal)
{
    std::lock_guard<std::mutex> guard(rivalLock);
    if (signal != 0 || stalePid == 0 || pid != stalePid)
        return;
    stalePid = 0;
    std::rename(rivalFile, lockPath);
}

} // namespace

// When the program next asks whether `pid` lives, `rival` is renamed to `lock` first.
extern "C" void TavrolinRivalLock(pid_t pid, const char* lock, const char* rival)
{
    std::lock_guard<std::mutex> guard(rivalLock);
    std::snprintf(lockPath, sizeof lockPath, "%s", lock);
    std::snprintf(rivalFile, sizeof rivalFile, "%s", rival);
    stalePid = pid;
}

extern "C" int tgkill(pid_t group, pid_t thread, int signal)
{
    static const auto next = reinterpret_cast<int (*)(pid_t, pid_t, int)>(dlsym(RTLD_NEXT, "tgkill"));
    MoveIfAskedAfter(thread, signal);
    return next(group, thread, signal);
}
