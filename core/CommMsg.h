#ifndef TAVROLIN_CORE_COMMMSG_H
#define TAVROLIN_CORE_COMMMSG_H

#include "core/SerialPort.h"

#include <cstdint>
#include <initializer_list>

class CommMsgDoCommand;

// The port object: the program's serial port with the device protocol's packet
// buffers. One for the whole run; txLen, txBuf and rxBuf belong to the one
// port command that runs at a time.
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

    std::int32_t txLen = 0;
    unsigned char txBuf[kTxBufSize] = {};
    unsigned char rxBuf[kRxBufSize] = {};
    CommMsgDoCommand* lastCommand = nullptr;

private:
    int PutFrame(unsigned char code, std::initializer_list<unsigned char> payload);
};

#endif
