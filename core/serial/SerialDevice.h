#ifndef TAVROLIN_CORE_SERIAL_SERIALDEVICE_H
#define TAVROLIN_CORE_SERIAL_SERIALDEVICE_H

#include "core/serial/PortLockFile.h"

#include <chrono>
#include <string>

// The operating system's side of a serial port: a terminal device driven
// through its descriptor with termios ioctls. SerialPort calls nothing else of
// the system for its port, and decides which thread may call what when.
class SerialDevice {
public:
    // Why the last Open failed.
    enum class Failure {
        None,
        NoDevice,     // the port path stands for no device file
        Missing,      // the device file does not exist
        Denied,       // this user may not open it
        Held,         // another program holds the port
        NotATerminal, // the file is no terminal device
        SystemError,  // any other reason the system gave
    };
    struct OpenFailure {
        Failure reason = Failure::None;
        int systemError = 0; // errno, for SystemError
        long holder = 0;     // process id of the holder when known, for Held
    };
    // A lock file that an Open had to leave in place, the port being used
    // without a lock file of ours: a stale one that this user may not remove,
    // or one whose holder cannot be read.
    struct LeftLock {
        std::string path;  // empty when there was none
        bool stale = true; // false: its holder could not be read
        long pid = 0;      // the process a stale one names; 0 when it names none
    };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // The device file that a port path "\\.\COMn" (n from 1) stands for: the
    // link file COMn in linkFolder when there is one, else the n-th legacy
    // port /dev/ttyS<n-1>. Empty for any other path.
    static std::string ResolvePortPath(const std::string& portPath, const std::string& linkFolder);
    // Where a user links COM port names to devices: ~/.tavrolin.
    static std::string DefaultLinkFolder();
    // Where programs that share serial ports leave their lock files: /run/lock.
    static std::string DefaultLockFolder();

    // Opens a terminal device for this process alone. Refuses a device that
    // another holder has: one that made it exclusive (also when we are root),
    // another copy of this program, or a live process that a lock file in
    // lockFolder names (or a fresh lock file still being written). While open
    // it holds the flock, the exclusive mark and, where lockFolder takes one,
    // a lock file of its own; a lock file that it had to leave in place, stale
    // or unreadable, is in LastOpenLeftLock. False, with the reason in
    // LastOpenFailure, when it did not open.
    bool Open(const std::string& devicePath, const std::string& lockFolder);
    const OpenFailure& LastOpenFailure() const { return failure; }
    const LeftLock& LastOpenLeftLock() const { return leftLock; }
    // Raw mode, 8 data bits, no parity, one stop bit, no hardware handshake,
    // DTR and RTS inactive, at any baud rate the driver takes. False when the
    // line settings could not be read; nothing is changed then. A driver that
    // refuses a setting or the modem-line calls (a pseudo-terminal) is ignored.
    bool Configure(int baud);
    bool IsOpen() const { return fd >= 0; }
    // Bytes waiting to be read, without blocking; 0 when the count fails.
    int BytesWaiting() const;
    // Returns as soon as a byte waits, else after timeoutMs; a line that has
    // hung up also takes the whole time, so an idle loop cannot spin on it.
    void WaitForInput(int timeoutMs) const;
    // Reads one byte; false when none came (hang-up, error, nothing waiting).
    bool ReadByte(unsigned char& byte) const;
    // Writes every byte and waits for them to leave, all within the write's
    // bound: 2 ms a byte plus 2 ms, plus their time on the line at its rate.
    // False on an error, a hang-up, or bytes still held at the bound (a line
    // that takes no more), which are then dropped.
    bool Write(const unsigned char* bytes, int count) const;
    // Waits for what is still unsent within the bound of a write of that
    // many bytes; false, with those bytes dropped, when they did not leave.
    bool Drain() const;
    // Discards what waits in both directions.
    void Purge() const;
    // Drops unsent output first, so that closing never waits for the line.
    void Close();

private:
    using Clock = std::chrono::steady_clock;

    bool Refuse(Failure reason, int systemError = 0, long holder = 0);
    // Each takes a part of the port or refuses it; Close gives back what was taken.
    bool TakeDevice(const std::string& devicePath, const std::string& lockFolder);
    bool TakeFromOtherHolders(const std::string& lockFolder);
    Clock::duration WriteBound(int count) const;
    bool HandOver(const unsigned char* bytes, int count, Clock::time_point deadline) const;
    bool WaitUntilSent(Clock::time_point deadline) const;
    // Bytes written that the driver still holds; 0 when it cannot tell (a
    // pseudo-terminal hands every byte over at once and always reports 0).
    int UnsentBytes() const;
    void DropUnsentOutput() const;

    int fd = -1;
    int lineRate = 0; // bits per second as the driver took it; 0 when unknown
    bool exclusiveMarkIsOurs = false;
    PortLockFile lockFile;
    OpenFailure failure;
    LeftLock leftLock;
};

#endif
