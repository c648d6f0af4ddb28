// A library preloaded into a test program (LD_PRELOAD) that turns one
// terminal device into a serial line that has stopped taking bytes, as one
// whose device stopped reading or whose flow control holds it: the driver
// keeps every byte written and none reaches the other end. It catches the
// program's system calls, whatever part of the program makes them:
// - write takes the bytes while the driver's queue has room, else fails with
//   EAGAIN; poll for output waits its whole time-out while there is none;
// - TIOCOUTQ reports the bytes held;
// - a drain (TCSBRK with a non-zero argument, as tcdrain) waits until they
//   are dropped, that is for ever on the one thread that could drop them;
// - an output flush (TCFLSH with TCOFLUSH or TCIOFLUSH) drops them;
// - close waits while bytes are held, up to a UART's closing time, 30 s.
// The test names the device with TavrolinStallLine once it exists.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kClosingWait = std::chrono::seconds(30);
constexpr auto kWaitStep = std::chrono::milliseconds(1);

// Plain storage only: the program may still close files after static
// objects have been destroyed at its exit.
std::mutex lineLock;
char stalledDevice[PATH_MAX] = {};
long room = 0; // bytes the driver's queue takes
long held = 0; // bytes written and kept

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool IsStalled(int descriptor)
{
    char link[64];
    char target[PATH_MAX] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    std::lock_guard<std::mutex> guard(lineLock);
    return length > 0 && stalledDevice[0] != '\0' && std::strcmp(target, stalledDevice) == 0;
}

long Held()
{
    std::lock_guard<std::mutex> guard(lineLock);
    return held;
}

void DropHeld()
{
    std::lock_guard<std::mutex> guard(lineLock);
    held = 0;
}

// Waits while bytes are held, at most `limit`.
void WaitWhileHeld(std::chrono::steady_clock::duration limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Held() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(kWaitStep);
}

bool IsOutputFlush(void* argument)
{
    const auto queue = reinterpret_cast<long>(argument);
    return queue == TCOFLUSH || queue == TCIOFLUSH;
}

} // namespace

// From now on `devicePath` is a stalled line whose driver queue takes
// `queueRoom` bytes.
extern "C" void TavrolinStallLine(const char* devicePath, long queueRoom)
{
    std::lock_guard<std::mutex> guard(lineLock);
    std::snprintf(stalledDevice, sizeof stalledDevice, "%s", devicePath);
    room = queueRoom;
    held = 0;
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (!IsStalled(descriptor))
        return next(descriptor, bytes, count);
    std::lock_guard<std::mutex> guard(lineLock);
    const long taken = std::min(static_cast<long>(count), room - held);
    if (count > 0 && taken <= 0) {
        errno = EAGAIN;
        return -1;
    }
    held += taken;
    return taken;
}

extern "C" int poll(struct pollfd* lines, nfds_t count, int timeoutMs)
{
    static const auto next = Next<int (*)(struct pollfd*, nfds_t, int)>("poll");
    const bool waitsForRoom = count == 1 && lines[0].events == POLLOUT && IsStalled(lines[0].fd);
    if (!waitsForRoom || Held() < room)
        return next(lines, count, timeoutMs);
    WaitWhileHeld(timeoutMs < 0 ? std::chrono::hours(24) : std::chrono::milliseconds(timeoutMs));
    if (Held() >= room) {
        lines[0].revents = 0;
        return 0;
    }
    return next(lines, count, timeoutMs);
}

extern "C" int ioctl(int descriptor, unsigned long request, ...) noexcept
{
    static const auto next = Next<int (*)(int, unsigned long, void*)>("ioctl");
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (IsStalled(descriptor)) {
        if (request == TIOCOUTQ) {
            *static_cast<int*>(argument) = static_cast<int>(Held());
            return 0;
        }
        if (request == TCSBRK && argument != nullptr)
            WaitWhileHeld(std::chrono::hours(24));
        if (request == TCFLSH && IsOutputFlush(argument))
            DropHeld();
    }
    return next(descriptor, request, argument);
}

extern "C" int close(int descriptor)
{
    static const auto next = Next<int (*)(int)>("close");
    if (IsStalled(descriptor)) {
        WaitWhileHeld(kClosingWait);
        DropHeld();
    }
    return next(descriptor);
}
