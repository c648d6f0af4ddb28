/*
 * Builds the device's request frames in txBuf and starts, stops and reaps the one port command
 * thread allowed at a time. Each frame is a code byte, a big-endian 16-bit payload length and the
 * payload, and SendPacket writes whichever frame was built last. A starter refuses while
 * lastCommand is set, so ReleaseCommand, which joins and deletes the finished thread, must run
 * before the next command can start.
 */
#include "core/device/CommMsg.h"

#include "core/capture/ScopeDrawParam.h"
#include "core/device/CommMsgDoCommand.h"
#include "core/device/CommandDialog.h"

namespace {

// The first payload byte of the check, the condition query and the data request.
constexpr unsigned char kRequestMarker = 0x01;

// Keeps the 8 bits at `shift`: ByteOf(150, 0) is 0x96 and ByteOf(150, 8) is 0.
unsigned char ByteOf(std::uint32_t value, int shift)
{
    return static_cast<unsigned char>(value >> shift);
}

} // namespace

CommMsg::CommMsg(wxThreadKind kind, const std::atomic<bool>& closing) : SerialPort(kind, closing) {}

int CommMsg::MakeCheckPacket()
{
    return PutFrame(kCheck, {kRequestMarker});
}

int CommMsg::MakeCaptureStartPacket(std::uint8_t triggerMask, std::uint8_t triggerPattern, int periodNs)
{
    const auto period = static_cast<std::uint32_t>(periodNs);
    // A 150 ns period goes out as 00 00 00 96, followed by mask and pattern: six payload bytes, a
    // nine-byte frame.
    return PutFrame(kCaptureStart, {ByteOf(period, 24), ByteOf(period, 16), ByteOf(period, 8), ByteOf(period, 0),
                                    triggerMask, triggerPattern});
}

int CommMsg::MakeConditionQueryPacket()
{
    return PutFrame(kConditionQuery, {kRequestMarker});
}

int CommMsg::MakeDataRequestPacket(int address, int length)
{
    const auto start = static_cast<std::uint32_t>(address);
    const auto count = static_cast<std::uint32_t>(length);
    return PutFrame(kDataRequest,
                    {kRequestMarker, ByteOf(start, 8), ByteOf(start, 0), ByteOf(count, 8), ByteOf(count, 0)});
}

bool CommMsg::SendPacket()
{
    return Write(txBuf, txLen);
}

bool CommMsg::StartCheck(const wxString& portName, int baudRate, CommandDialog* dialog, ScopeCanvas* canvas)
{
    if (lastCommand)
        return false;
    return Launch(
        new CommMsgDoCommand(this, CommMsgDoCommand::kPortCheck, portName, baudRate, nullptr, dialog, canvas));
}

bool CommMsg::StartCapture(const wxString& portName, int baudRate, ScopeDrawParam* param, CommandDialog* dialog,
                           ScopeCanvas* canvas)
{
    if (lastCommand)
        return false;
    // The setting's own masks stay as the dialog's handlers keep them; only the notes are stored here.
    std::uint8_t collected = 0;
    std::uint8_t triggered = 0;
    std::uint8_t levels = 0;
    dialog->ReadChannels(collected, triggered, levels, param->bitNote);
    auto* command =
        new CommMsgDoCommand(this, CommMsgDoCommand::kCapture, portName, baudRate, param, dialog, canvas);
    // A channel joins the trigger mask only if the setting's hardware mask allows it and the
    // dialog marks it both collected and triggered.
    command->captureMask = param->hardMask & collected & triggered;
    command->capturePattern = levels;
    // The period comes from the dialog, not from param->samplePeriodNs.
    command->capturePeriodNs = dialog->GetSamplingPeriod();
    return Launch(command);
}

void CommMsg::RequestStop()
{
    if (lastCommand)
        lastCommand->stopRequested = true;
}

void CommMsg::ReleaseCommand()
{
    if (!lastCommand)
        return;
    // Blocks until the command's thread has returned; clearing lastCommand afterwards is what lets
    // the next starter run.
    lastCommand->Wait(wxTHREAD_WAIT_BLOCK);
    delete lastCommand;
    lastCommand = nullptr;
}

void CommMsg::StopCommand()
{
    // The stop request comes first so that the blocking wait ends once the command notices it, not
    // after its whole sequence.
    RequestStop();
    ReleaseCommand();
}

// A command whose thread the toolkit cannot make or start is dropped at once;
// the caller sees it refused, as it would see a running command.
bool CommMsg::Launch(CommMsgDoCommand* command)
{
    if (command->Create() != wxTHREAD_NO_ERROR || command->Run() != wxTHREAD_NO_ERROR) {
        delete command;
        return false;
    }
    lastCommand = command;
    return true;
}

int CommMsg::PutFrame(unsigned char code, std::initializer_list<unsigned char> payload)
{
    const auto payloadLength = static_cast<std::uint32_t>(payload.size());
    txBuf[0] = code;
    txBuf[1] = ByteOf(payloadLength, 8);
    txBuf[2] = ByteOf(payloadLength, 0);
    // The check frame, for example, comes out as 20 00 01 01 with length 4.
    int length = 3;
    for (unsigned char byte : payload)
        txBuf[length++] = byte;
    txLen = length;
    return length;
}
