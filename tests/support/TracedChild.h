#ifndef TAVROLIN_TESTS_TRACEDCHILD_H
#define TAVROLIN_TESTS_TRACEDCHILD_H

#include <functional>
#include <set>

#include <sys/types.h>

// A run in a child process that the test holds at the end of each of its
// system calls, so that it can act at any chosen moment of the run: kill it
// there, or change what the run finds from then on. The child is stopped
// before its first call; a child that is still there at the end is killed.
class TracedChild {
public:
    // `run` gives the child's exit status. A child that has not ended within
    // `seconds` ends by itself.
    TracedChild(const std::function<int()>& run, unsigned seconds);
    ~TracedChild();
    TracedChild(const TracedChild&) = delete;
    TracedChild& operator=(const TracedChild&) = delete;

    // False where the system lets no process trace its child.
    bool Traced() const { return traced_; }
    // While it is there.
    pid_t Pid() const { return pid_; }
    // Lets the child make `calls` more of the system calls named in `counted`
    // (by their numbers, SYS_...) and holds it at the end of the last: false
    // when it ended before that.
    bool RunCalls(int calls, const std::set<long>& counted);
    void Kill();
    // Lets the child run to its end without holding it again: its exit
    // status, or -1 when it did not end by itself.
    int Finish();

private:
    // Lets the child go on to its next stop: false when it ended there.
    bool Resume();

    pid_t pid_ = -1;
    bool traced_ = false;
    int pendingSignal_ = 0; // a signal that the child got, passed on when it goes on
    long lastCall_ = -1;    // the number of the system call that the child is in
    int status_ = 0;        // as waitpid gives it, once the child has ended
};

#endif
