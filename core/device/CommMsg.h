#ifndef TAVROLIN_CORE_DEVICE_COMMMSG_H
#define TAVROLIN_CORE_DEVICE_COMMMSG_H

#include "core/serial/SerialPort.h"

#include <cstdint>
#include <initializer_list>

class CommMsgDoCommand;
class CommandDialog;
class ScopeCanvas;
class ScopeDrawParam;

// The port object: the program's serial port with the device protocol's packet
// buffers and the starters of the port commands. One for the whole run;
// txLen, txBuf and rxBuf belong to the one port command that runs at a time.
// The starters, the stop and the release run on the GUI thread, the only one
// that touches lastCommand.
class CommMsg : public SerialPort {
public:
    static constexpr int kTxBufSize = 2081;
    static constexpr int kRxBufSize = 2080;

    static constexpr unsigned char kCheck = 0x20;
    static constexpr unsigned char kCaptureStart = 0x22;
    static constexpr unsigned char kConditionQuery = 0x24;
    static constexpr unsigned char kDataRequest = 0x26;

    CommMsg(wxThreadKind kind, const std::atomic<bool>& closing);

    // Each builder writes one whole frame at the start of txBuf, sets txLen
    // and returns it. Multi-byte numbers go out big-endian.
    int MakeCheckPacket();
    int MakeCaptureStartPacket(std::uint8_t triggerMask, std::uint8_t triggerPattern, int periodNs);
    int MakeConditionQueryPacket();
    // Only the low 16 bits of the address and the length are sent.
    int MakeDataRequestPacket(int address, int length);
    // Writes the frame last built; a failed write closes the port.
    bool SendPacket();

    // Start a port check or a capture on a thread of its own, unless a command
    // runs already (false). The capture reads the dialog's channel rows and
    // period now, on the GUI thread, and stores the rows' notes in `param`.
    bool StartCheck(const wxString& portName, int baudRate, CommandDialog* dialog, ScopeCanvas* canvas);
    bool StartCapture(const wxString& portName, int baudRate, ScopeDrawParam* param, CommandDialog* dialog,
                      ScopeCanvas* canvas);
    // Asks the running command, if any, to stop; it ends in its own time.
    void RequestStop();
    // Waits for the command that has sent its end report and deletes it.
    void ReleaseCommand();
    // Stops the running command, if any, and waits for its end (at shutdown).
    void StopCommand();

    std::int32_t txLen = 0;
    unsigned char txBuf[kTxBufSize] = {};
    unsigned char rxBuf[kRxBufSize] = {};
    CommMsgDoCommand* lastCommand = nullptr;

private:
    bool Launch(CommMsgDoCommand* command);
    int PutFrame(unsigned char code, std::initializer_list<unsigned char> payload);
};

#endif
