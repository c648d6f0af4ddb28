/*
 * Receives the device's reply to a port command, polling the shared port's frame reader from the
 * command's own thread.
 */
#include "core/CommMsgDoCommand.h"

#include "core/CommMsg.h"

#include <cstring>

CommMsgDoCommand::CommMsgDoCommand(CommMsg* port) : port(port) {}

int CommMsgDoCommand::WaitReply(std::uint32_t& length, int maxPolls)
{
    unsigned char* reply = port->rxBuf;
    std::memset(reply, 0, CommMsg::kRxBufSize);
    for (int polls = 0;;) {
        unsigned taken = 0;
        if (port->ReadFrame(reply, CommMsg::kRxBufSize, taken)) {
            length = taken;
            return reply[0];
        }
        wxThread::Sleep(kPollMs);
        length = 0;
        // The sleep comes before this check, so even a stop request costs one 10 ms pause after a
        // failed read.
        if (stopRequested || ++polls > maxPolls)
            return 0;
    }
}
