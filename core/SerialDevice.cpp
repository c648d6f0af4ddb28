#include "core/SerialDevice.h"

#include <wx/utils.h>

// termios2 (asm/termbits.h) sets any baud rate, 14400 included; it cannot be
// mixed with the C library's <termios.h>, so every line call here is an ioctl.
#include <asm/termbits.h>
#include <cerrno>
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
// Longest wait for the driver to take more bytes of a write: 2 ms a byte plus 2 ms.
constexpr int kWriteTimeoutMsPerByte = 2;
constexpr int kWriteTimeoutMsConstant = 2;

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

bool SerialDevice::Open(const std::string& devicePath)
{
    Close();
    if (devicePath.empty())
        return false;
    // Non-blocking, so that neither the open nor a read waits for a modem line.
    const int opened = Retry([&] { return open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (opened < 0)
        return false;
    // The lock keeps out other instances of this program (also when run as
    // root); TIOCEXCL keeps out every other opener but root.
    if (!isatty(opened) || flock(opened, LOCK_EX | LOCK_NB) != 0 || ioctl(opened, TIOCEXCL) != 0) {
        close(opened);
        return false;
    }
    fd = opened;
    return true;
}

bool SerialDevice::Configure(int baud)
{
    termios2 line;
    if (ioctl(fd, TCGETS2, &line) != 0)
        return false;
    MakeRawEightNoneOne(line, baud);
    ioctl(fd, TCSETS2, &line);
    int modemLines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &modemLines);
    return true;
}

int SerialDevice::BytesWaiting() const
{
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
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
    const int timeoutMs = kWriteTimeoutMsConstant + kWriteTimeoutMsPerByte * count;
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
        pollfd line = {fd, POLLOUT, 0};
        if (Retry([&] { return poll(&line, 1, timeoutMs); }) <= 0 || (line.revents & POLLOUT) == 0)
            return false;
    }
    return true;
}

bool SerialDevice::Drain() const
{
    return Retry([&] { return ioctl(fd, TCSBRK, 1); }) == 0;
}

void SerialDevice::Purge() const
{
    ioctl(fd, TCFLSH, TCIOFLUSH);
}

void SerialDevice::Close()
{
    if (fd < 0)
        return;
    // The exclusive flag outlives our descriptor while someone else holds the
    // device open; clear it so that the next open succeeds.
    ioctl(fd, TIOCNXCL);
    close(fd);
    fd = -1;
}
