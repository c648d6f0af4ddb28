#include "core/serial/SerialDevice.h"

#include <wx/utils.h>

// termios2 (asm/termbits.h) sets any baud rate, 14400 included; it cannot be
// mixed with the C library's <termios.h>, so every line call here is an ioctl.
#include <asm/termbits.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kDevicePrefix[] = "\\\\.\\";
const char kComName[] = "COM";
const char kLockFolder[] = "/run/lock";
// The longest a write may take: 2 ms a byte plus 2 ms, as the device's
// protocol allows, plus the bytes' own time on the line at its rate.
constexpr int kWriteTimeoutMsPerByte = 2;
constexpr int kWriteTimeoutMsConstant = 2;
constexpr std::int64_t kBitsPerByte = 10; // start bit, 8 data bits, stop bit
// How often a write looks whether its bytes have left.
constexpr int kSentPollMs = 1;

bool StartsWithNoCase(const std::string& text, size_t at, const char* word)
{
    const size_t length = std::strlen(word);
    return text.size() >= at + length && strncasecmp(text.c_str() + at, word, length) == 0;
}

// n of "COMn" after the device prefix; 0 when the path is not of that form.
int ComNumber(const std::string& portPath)
{
    const size_t prefix = sizeof kDevicePrefix - 1;
    if (portPath.compare(0, prefix, kDevicePrefix) != 0 || !StartsWithNoCase(portPath, prefix, kComName))
        return 0;
    const std::string digits = portPath.substr(prefix + sizeof kComName - 1);
    if (digits.empty() || digits.size() > 3 || digits[0] == '0')
        return 0;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Whole milliseconds, rounded up, from now until `deadline`.
int MsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// The path of the device file that `descriptor` has open, as the system
// names it (a link the user opened it by is already followed); empty when it
// has no such name.
std::string DevicePathOf(int descriptor)
{
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target) || target[0] != '/')
        return std::string();
    return std::string(target, static_cast<size_t>(length));
}

// The live process that a lock file names for the device at `devicePath`,
// which we could not open: a descriptor for its path alone opens no device.
long HolderOf(const std::string& devicePath, const std::string& lockFolder)
{
    const int probe = open(devicePath.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0)
        return 0;
    const std::string path = DevicePathOf(probe);
    close(probe);
    return PortLockFile::LiveHolder(lockFolder, path);
}

// The bytes in one of the driver's queues (FIONREAD, TIOCOUTQ), without
// blocking; 0 when the count fails.
int QueuedBytes(int descriptor, unsigned long queue)
{
    int bytes = 0;
    return ioctl(descriptor, queue, &bytes) == 0 ? bytes : 0;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A descriptor call interrupted by a signal is repeated.
template <typename Call>
int Retry(Call call)
{
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

void MakeRawEightNoneOne(termios2& line, int baud)
{
    line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CREAD | CLOCAL;
    // A rate of 0 would hang the line up; like any rate the driver refuses, it leaves the line's own.
    if (baud > 0) {
        line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
        line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
        line.c_ispeed = line.c_ospeed = static_cast<speed_t>(baud);
    }
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
}

} // namespace

SerialDevice::~SerialDevice()
{
    Close();
}

std::string SerialDevice::ResolvePortPath(const std::string& portPath, const std::string& linkFolder)
{
    const int number = ComNumber(portPath);
    if (number == 0)
        return std::string();
    const std::string link = linkFolder + "/" + kComName + std::to_string(number);
    if (!linkFolder.empty() && Exists(link))
        return link;
    return "/dev/ttyS" + std::to_string(number - 1);
}

std::string SerialDevice::DefaultLinkFolder()
{
    return wxGetHomeDir().ToStdString() + "/.tavrolin";
}

std::string SerialDevice::DefaultLockFolder()
{
    return kLockFolder;
}

bool SerialDevice::Open(const std::string& devicePath, const std::string& lockFolder)
{
    Close();
    failure = OpenFailure();
    leftLock = LeftLock();
    if (devicePath.empty())
        return Refuse(Failure::NoDevice);
    return TakeDevice(devicePath, lockFolder) && TakeFromOtherHolders(lockFolder);
}

bool SerialDevice::Refuse(Failure reason, int systemError, long holder)
{
    Close();
    failure = OpenFailure{reason, systemError, holder};
    return false;
}

bool SerialDevice::TakeDevice(const std::string& devicePath, const std::string& lockFolder)
{
    // Non-blocking, so that neither the open nor a read waits for a modem line.
    fd = Retry([&] { return open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) {
        switch (errno) {
        case ENOENT: return Refuse(Failure::Missing);
        case EACCES:
        case EPERM: return Refuse(Failure::Denied);
        case EBUSY: return Refuse(Failure::Held, 0, HolderOf(devicePath, lockFolder)); // another's exclusive mark
        default: return Refuse(Failure::SystemError, errno);
        }
    }
    if (!isatty(fd))
        return Refuse(Failure::NotATerminal);
    return true;
}

bool SerialDevice::TakeFromOtherHolders(const std::string& lockFolder)
{
    const std::string path = DevicePathOf(fd);
    // The exclusive mark keeps out every later opener but root, so root
    // looks for it here.
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        return Refuse(Failure::Held, 0, PortLockFile::LiveHolder(lockFolder, path));
    // The flock keeps out other copies of this program, also when run as root.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Refuse(Failure::Held, 0, PortLockFile::LiveHolder(lockFolder, path))
                                    : Refuse(Failure::SystemError, errno);
    }
    long named = 0;
    const PortLockFile::Outcome outcome = lockFile.Take(lockFolder, path, named);
    switch (outcome) {
    case PortLockFile::Outcome::Held: return Refuse(Failure::Held, 0, named);
    case PortLockFile::Outcome::StaleKept:
    case PortLockFile::Outcome::Unreadable:
        leftLock = LeftLock{PortLockFile::PathFor(lockFolder, path), outcome == PortLockFile::Outcome::StaleKept, named};
        break;
    case PortLockFile::Outcome::Taken:
    case PortLockFile::Outcome::NotTaken: break;
    }
    if (ioctl(fd, TIOCEXCL) != 0)
        return Refuse(Failure::SystemError, errno);
    exclusiveMarkIsOurs = true;
    return true;
}

bool SerialDevice::Configure(int baud)
{
    termios2 line;
    if (ioctl(fd, TCGETS2, &line) != 0)
        return false;
    MakeRawEightNoneOne(line, baud);
    ioctl(fd, TCSETS2, &line);
    // The rate the driver took, which is the line's own when it refused ours.
    if (ioctl(fd, TCGETS2, &line) == 0)
        lineRate = static_cast<int>(line.c_ospeed);
    int modemLines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &modemLines);
    return true;
}

int SerialDevice::BytesWaiting() const
{
    return QueuedBytes(fd, FIONREAD);
}

void SerialDevice::WaitForInput(int timeoutMs) const
{
    pollfd line = {fd, POLLIN, 0};
    const int ready = poll(&line, 1, timeoutMs);
    const bool dead = ready > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (ready < 0 || dead)
        poll(nullptr, 0, timeoutMs);
}

bool SerialDevice::ReadByte(unsigned char& byte) const
{
    return Retry([&] { return static_cast<int>(read(fd, &byte, 1)); }) == 1;
}

bool SerialDevice::Write(const unsigned char* bytes, int count) const
{
    const Clock::time_point deadline = Clock::now() + WriteBound(count);
    return HandOver(bytes, count, deadline) && WaitUntilSent(deadline);
}

bool SerialDevice::Drain() const
{
    return WaitUntilSent(Clock::now() + WriteBound(UnsentBytes()));
}

void SerialDevice::Purge() const
{
    ioctl(fd, TCFLSH, TCIOFLUSH);
}

void SerialDevice::Close()
{
    if (fd < 0)
        return;
    DropUnsentOutput();
    // The mark outlives our descriptor while someone else holds the device
    // open, and would keep out the next open; another holder's mark stays.
    if (exclusiveMarkIsOurs)
        ioctl(fd, TIOCNXCL);
    exclusiveMarkIsOurs = false;
    close(fd);
    fd = -1;
    lineRate = 0;
    lockFile.Release();
}

SerialDevice::Clock::duration SerialDevice::WriteBound(int count) const
{
    const Clock::duration timeout = std::chrono::milliseconds(kWriteTimeoutMsConstant + kWriteTimeoutMsPerByte * count);
    if (lineRate <= 0)
        return timeout;
    constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
    const std::int64_t bits = kBitsPerByte * count * kMicrosecondsPerSecond;
    return timeout + std::chrono::microseconds((bits + lineRate - 1) / lineRate);
}

// Waits for room in the driver's queue while it has none, up to the deadline.
bool SerialDevice::HandOver(const unsigned char* bytes, int count, Clock::time_point deadline) const
{
    int written = 0;
    while (written < count) {
        const int result = static_cast<int>(write(fd, bytes + written, count - written));
        if (result > 0) {
            written += result;
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && errno != EAGAIN)
            return false;
        const int leftMs = MsUntil(deadline);
        if (leftMs <= 0)
            return false;
        pollfd line = {fd, POLLOUT, 0};
        const int ready = poll(&line, 1, leftMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (line.revents & POLLOUT) == 0)
            return false;
    }
    return true;
}

bool SerialDevice::WaitUntilSent(Clock::time_point deadline) const
{
    while (UnsentBytes() > 0) {
        if (Clock::now() >= deadline) {
            DropUnsentOutput();
            return false;
        }
        poll(nullptr, 0, kSentPollMs);
    }
    return true;
}

int SerialDevice::UnsentBytes() const
{
    return QueuedBytes(fd, TIOCOUTQ);
}

// Only what the driver reports as unsent is dropped: on a pseudo-terminal,
// which reports nothing, a flush could take bytes that the other end has
// not read yet.
void SerialDevice::DropUnsentOutput() const
{
    if (UnsentBytes() > 0)
        ioctl(fd, TCFLSH, TCOFLUSH);
}
