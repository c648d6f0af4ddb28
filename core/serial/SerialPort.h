#ifndef TAVROLIN_CORE_SERIAL_SERIALPORT_H
#define TAVROLIN_CORE_SERIAL_SERIALPORT_H

#include "core/serial/RcvBuff.h"
#include "core/serial/SerialDevice.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <string>

class FrameAssembler;
class RcvBuffList;

// The program's COM port. Its own thread, started by the constructor, runs
// for the whole run: it reads the open port byte by byte, cuts the bytes into
// link frames and queues each complete frame for the running port command.
// Frames travel in 16 blocks that circulate between a free list and a
// received list, both guarded by listLock, held for one list operation.
//
// Closing the port: Linux hands a closed descriptor's number to the next open,
// so a read that came late could read another file. portLock is therefore held
// across each of the receive thread's port calls and across the closing of the
// descriptor; the receive thread tests `opened` under it, so it never touches
// a closed descriptor. Close waits at most for one such call (a 10 ms poll at
// the longest) instead of a fixed sleep. The two locks are never held together.
class SerialPort : public wxThread {
public:
    static constexpr int kBlockCount = 16;
    // How the receive thread waits while the open port is silent. Both keep the
    // idle rule and cost the same while idle; Poll, the default, also wakes at
    // the first byte. In tests/bench/bench_serial.cpp a 32-block transfer at
    // 230400 baud takes about 1.12 times the line-rate floor with Poll against
    // 1.23 with Sleep, whose frames wait up to 10 ms for their last bytes.
    enum class IdleWait {
        Sleep, // a plain 10 ms sleep
        Poll,  // poll() on the port with a 10 ms time-out
    };

    // The thread stops on its next pass once `closing` is set.
    SerialPort(wxThreadKind kind, const std::atomic<bool>& closing);
    ~SerialPort() override;

    // name: "COM3:", "COM3" or a path beginning with a backslash. True when the
    // device opened and its line settings could be read.
    bool Open(const wxString& name, int baud);
    // Why the last Open left the port closed, as a line for the log; empty
    // when the port opened.
    wxString OpenFailureText() const;
    // What the log is to say under the line of a port that opened: that a
    // stale lock file stands at its name and could not be removed, or that a
    // lock file there could not be read; empty when there is nothing to say.
    wxString OpenNoteText() const;
    bool Close(); // always true
    bool IsOpen() const { return opened; }
    // False when the port is closed or the write failed; a failed write closes the port.
    bool Write(const void* bytes, int count);
    bool Flush();
    // Returns every queued frame to the free list and clears the driver's queues.
    void Purge();
    // Returns every queued frame to the free list; bytes still coming are kept,
    // so a frame on its way arrives whole instead of being cut.
    void DropFrames();
    bool HasNoFrame();
    // Takes the oldest frame: copies at most `capacity` of its bytes (the rest
    // is lost) and frees its block. False and count 0 when none is queued.
    bool ReadFrame(void* destination, unsigned capacity, unsigned& count);

    RcvBuff* PopFreeBuff();
    void PushFreeBuff(RcvBuff* block);
    RcvBuff* PopRcvBuff();
    void PushRcvBuff(RcvBuff* block);

    // The device path formed by the last Open.
    const wxString& GetPortPath() const { return portPath; }
    // Folder of the COMn links; ~/.tavrolin unless changed before an Open.
    void SetLinkFolder(const std::string& folder) { linkFolder = folder; }
    // Folder of the ports' lock files; /run/lock unless changed before an Open.
    void SetLockFolder(const std::string& folder) { lockFolder = folder; }
    void SetIdleWait(IdleWait wait) { idleWait = wait; }

protected:
    ExitCode Entry() override;

private:
    enum class Took { Byte, Nothing, Failed };

    void ReceivePass(FrameAssembler& assembler);
    Took TakeWaitingByte(unsigned char& byte);
    void WaitWhileIdle();

    const std::atomic<bool>& closing;
    SerialDevice portHandle;
    wxCriticalSection portLock;
    wxCriticalSection listLock;
    wxString portPath;
    std::string devicePath; // the file that portPath was looked up as
    std::string linkFolder;
    std::string lockFolder;
    std::atomic<bool> opened{false};
    std::atomic<IdleWait> idleWait{IdleWait::Poll};
    RcvBuffList* rcvList;
    RcvBuffList* freeList;
};

#endif
