#include "core/settings/FileLock.h"

#include <wx/thread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <sys/file.h>

namespace {

// A lock that another program holds for a moment (the save of a small file)
// is got within a few milliseconds; the pauses between the tries grow up to
// this. Programs that save at one moment wait for each other in turn, so a
// short pause lets the next one in soon after the last let go.
constexpr int kLongestPauseMs = 5;

} // namespace

FileLock::FileLock(int file, bool exclusive, int waitMs)
{
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (int pause = 1;; pause = std::min(2 * pause, kLongestPauseMs)) {
        if (flock(file, operation) == 0) {
            file_ = file;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            keptLocked_ = true;
            return;
        }
        wxThread::Sleep(pause);
    }
}

FileLock::~FileLock()
{
    if (file_ >= 0)
        flock(file_, LOCK_UN);
}
