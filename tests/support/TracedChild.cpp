#include "support/TracedChild.h"

#include <csignal>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exit status of a child that may not be traced.
constexpr int kNotTraced = 126;

// The stop at a system call, as PTRACE_O_TRACESYSGOOD marks it.
constexpr int kSystemCallStop = SIGTRAP | 0x80;

// At a stop at a system call: its number where the child enters it, else -1.
long EnteredCall(pid_t child)
{
    __ptrace_syscall_info info {};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY)
        return -1;
    return static_cast<long>(info.entry.nr);
}

} // namespace

TracedChild::TracedChild(const std::function<int()>& run, unsigned seconds) : pid_(fork())
{
    if (pid_ == 0) {
        alarm(seconds);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(kNotTraced);
        raise(SIGSTOP);
        _exit(run());
    }
    if (pid_ < 0 || waitpid(pid_, &status_, 0) != pid_ || !WIFSTOPPED(status_)) {
        pid_ = -1;
        return;
    }
    // The child dies with this process, should the test end in between.
    traced_ = ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
    if (!traced_)
        Kill();
}

TracedChild::~TracedChild()
{
    Kill();
}

bool TracedChild::Resume()
{
    if (pid_ < 0 || ptrace(PTRACE_SYSCALL, pid_, nullptr, pendingSignal_) != 0 || waitpid(pid_, &status_, 0) != pid_)
        return false;
    pendingSignal_ = 0;
    if (!WIFSTOPPED(status_)) {
        pid_ = -1;
        return false;
    }
    if (WSTOPSIG(status_) != kSystemCallStop)
        pendingSignal_ = WSTOPSIG(status_);
    return true;
}

// The stops at a system call come in pairs: where the child enters it, and
// where it comes back from it.
bool TracedChild::RunCalls(int calls, const std::set<long>& counted)
{
    while (calls > 0) {
        if (!Resume())
            return false;
        if (WSTOPSIG(status_) != kSystemCallStop)
            continue;
        const long entered = EnteredCall(pid_);
        if (entered < 0 && counted.count(lastCall_) != 0)
            --calls;
        lastCall_ = entered;
    }
    return true;
}

void TracedChild::Kill()
{
    if (pid_ < 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
}

int TracedChild::Finish()
{
    if (pid_ >= 0 && ptrace(PTRACE_DETACH, pid_, nullptr, pendingSignal_) == 0 && waitpid(pid_, &status_, 0) == pid_)
        pid_ = -1;
    Kill();
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}
