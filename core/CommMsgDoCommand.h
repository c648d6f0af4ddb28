#ifndef TAVROLIN_CORE_COMMMSGDOCOMMAND_H
#define TAVROLIN_CORE_COMMMSGDOCOMMAND_H

#include <atomic>
#include <cstdint>

class CommMsg;

// One port command: the exchanges with the device, run on a thread of its own.
class CommMsgDoCommand {
public:
    static constexpr int kPollMs = 10;

    explicit CommMsgDoCommand(CommMsg* port);

    // Takes the oldest reply frame into port->rxBuf and returns its code;
    // without a frame polls every 10 ms, up to maxPolls + 1 times, and returns
    // 0 with length 0 and rxBuf all zero. A stop request ends the wait at the
    // first poll that finds no frame.
    int WaitReply(std::uint32_t& length, int maxPolls);

    CommMsg* port;
    std::atomic<bool> stopRequested{false};
};

#endif
