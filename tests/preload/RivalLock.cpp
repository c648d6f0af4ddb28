// A library preloaded into a test program (LD_PRELOAD) that plays a rival
// program replacing a stale lock file at the worst moments for the program,
// after the program has read the stale file: while it asks the system whether
// the process that the file names still lives (tgkill with signal 0), or right
// before the call that removes the file or puts another in its place (unlink,
// renameat2). The test arms it once for one of these; the rival's file then
// takes the lock file's place, as a rename does, with a file of its own. It
// can also play a file system that cannot exchange two names.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum class Moment { None, Question, Removal };

// Plain storage only, as the library may be called before or after the
// program's static objects live.
std::mutex rivalLock;
Moment armedFor = Moment::None;
pid_t stalePid = 0;
char lockPath[PATH_MAX] = {};
char rivalFile[PATH_MAX] = {};
bool noExchange = false;

void Arm(Moment moment, pid_t pid, const char* lock, const char* rival)
{
    std::lock_guard<std::mutex> guard(rivalLock);
    std::snprintf(lockPath, sizeof lockPath, "%s", lock);
    std::snprintf(rivalFile, sizeof rivalFile, "%s", rival);
    stalePid = pid;
    armedFor = moment;
}

// The rival's move, once, at the moment it is armed for: when the program
// asks after `pid`, or removes or replaces the file at `path`.
void MoveIfArmedFor(Moment moment, pid_t pid, const char* path)
{
    std::lock_guard<std::mutex> guard(rivalLock);
    if (armedFor != moment || (moment == Moment::Question && pid != stalePid) ||
        (moment == Moment::Removal && std::strcmp(path, lockPath) != 0))
        return;
    armedFor = Moment::None;
    std::rename(rivalFile, lockPath);
}

bool RefusesExchange(unsigned flags)
{
    std::lock_guard<std::mutex> guard(rivalLock);
    return noExchange && (flags & RENAME_EXCHANGE) != 0;
}

} // namespace

// When the program next asks whether `pid` lives, `rival` is renamed to `lock` first.
extern "C" void TavrolinRivalLock(pid_t pid, const char* lock, const char* rival)
{
    Arm(Moment::Question, pid, lock, rival);
}

// When the program next removes `lock` or puts a file in its place, `rival`
// is renamed to `lock` first.
extern "C" void TavrolinRivalLockAtRemoval(const char* lock, const char* rival)
{
    Arm(Moment::Removal, 0, lock, rival);
}

// Whether the file system refuses to exchange two names, as one without
// that operation does (EINVAL).
extern "C" void TavrolinNoExchange(bool refused)
{
    std::lock_guard<std::mutex> guard(rivalLock);
    noExchange = refused;
}

extern "C" int tgkill(pid_t group, pid_t thread, int signal)
{
    static const auto next = reinterpret_cast<int (*)(pid_t, pid_t, int)>(dlsym(RTLD_NEXT, "tgkill"));
    if (signal == 0)
        MoveIfArmedFor(Moment::Question, thread, nullptr);
    return next(group, thread, signal);
}

extern "C" int unlink(const char* path) noexcept
{
    static const auto next = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unlink"));
    MoveIfArmedFor(Moment::Removal, 0, path);
    return next(path);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept
{
    static const auto next =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(dlsym(RTLD_NEXT, "renameat2"));
    if (RefusesExchange(flags)) {
        errno = EINVAL;
        return -1;
    }
    MoveIfArmedFor(Moment::Removal, 0, to);
    return next(fromFolder, from, toFolder, to, flags);
}
