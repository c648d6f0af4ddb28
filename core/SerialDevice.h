#ifndef TAVROLIN_CORE_SERIALDEVICE_H
#define TAVROLIN_CORE_SERIALDEVICE_H

#include <string>

// The operating system's side of a serial port: a terminal device driven
// through its descriptor with termios ioctls. SerialPort calls nothing else of
// the system for its port, and decides which thread may call what when.
class SerialDevice {
public:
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

    // Opens a terminal device for this process alone. False when it does not
    // exist, is in use or is no terminal.
    bool Open(const std::string& devicePath);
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
    // Writes every byte, waiting for room in the driver's queue up to the
    // write time-out; false on an error, a hang-up or a time-out.
    bool Write(const unsigned char* bytes, int count) const;
    // Returns when everything written has left; false on an error.
    bool Drain() const;
    // Discards what waits in both directions.
    void Purge() const;
    void Close();

private:
    int fd = -1;
};

#endif
