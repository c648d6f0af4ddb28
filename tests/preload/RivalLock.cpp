// A library preloaded into a test program (LD_PRELOAD) that plays a rival
// program replacing a stale lock file at the worst moments for the program,
// after the program has read the stale file: while it asks the system whether
// the process that the file names still lives (tgkill with signal 0), or right
// before the call that removes the file or puts another in its place (unlink,
// renameat2). The test arms it once for one of these; the rival's file then
// takes the lock file's place, as a rename does, with a file of its own, or
// the rival removes the lock file and makes a new empty one at its name, as a
// program does that makes its lock and then writes its id. It can also play a
// file system that cannot exchange two names; a rival armed for the removal
// moves at the exchange all the same, before it is refused, as the program
// then looks again and removes the file.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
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
// Where the inode number of the file that the rival makes anew goes; null
// when the rival renames its file over the lock instead.
ino_t* madeAnew = nullptr;
bool noExchange = false;

void Arm(Moment moment, pid_t pid, const char* lock, const char* rival, ino_t* made = nullptr)
{
    std::lock_guard<std::mutex> guard(rivalLock);
    std::snprintf(lockPath, sizeof lockPath, "%s", lock);
    std::snprintf(rivalFile, sizeof rivalFile, "%s", rival);
    stalePid = pid;
    madeAnew = made;
    armedFor = moment;
}

// The most inode numbers, freed by other programs meanwhile, that the rival
// takes up before it gets back the one it freed.
constexpr int kNumbersTakenUp = 32;

int MakeEmptyLock()
{
    return open(lockPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// The inode number of an open file; 0 when it cannot be told.
ino_t NumberOf(int file)
{
    struct stat info;
    return fstat(file, &info) == 0 ? info.st_ino : 0;
}

// The lock file removed and a new empty one made at its name, with the same
// inode number where the file system hands a freed number back: ext4 gives the
// lowest free one, so the numbers below it that others freed meanwhile are
// taken up first by files that the rival keeps open without a name. Removals
// go through unlinkat: the unlink below would come back here.
void MakeAnew()
{
    struct stat info;
    if (lstat(lockPath, &info) != 0)
        return;
    const ino_t freed = info.st_ino;
    unlinkat(AT_FDCWD, lockPath, 0);
    int takenUp[kNumbersTakenUp];
    int count = 0;
    int file = MakeEmptyLock();
    while (file >= 0 && NumberOf(file) != freed && count < kNumbersTakenUp) {
        unlinkat(AT_FDCWD, lockPath, 0);
        takenUp[count++] = file;
        file = MakeEmptyLock();
    }
    if (file >= 0) {
        *madeAnew = NumberOf(file);
        close(file);
    }
    while (count > 0)
        close(takenUp[--count]);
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
    if (madeAnew != nullptr)
        MakeAnew();
    else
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

// When the program next removes `lock` or puts a file in its place, `lock` is
// removed first and a new empty file made at its name, whose inode number is
// kept at `made`.
extern "C" void TavrolinRivalLockMadeAnewAtRemoval(const char* lock, ino_t* made)
{
    Arm(Moment::Removal, 0, lock, "", made);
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
    MoveIfArmedFor(Moment::Removal, 0, to);
    if (RefusesExchange(flags)) {
        errno = EINVAL;
        return -1;
    }
    return next(fromFolder, from, toFolder, to, flags);
}
