#ifndef TAVROLIN_TESTS_PORTUNDERTEST_H
#define TAVROLIN_TESTS_PORTUNDERTEST_H

#include "core/device/CommMsg.h"
#include "core/device/CommMsgDoCommand.h"

#include <atomic>
#include <string>
#include <vector>

// A port object of its own (joinable, with its own closing flag) whose COMn
// links and lock files live in a fresh temporary folder; its receive thread is
// stopped and awaited on destruction. `command`, a command that reports to no
// dialog and is never run as a thread, waits for replies on it.
class PortUnderTest {
public:
    explicit PortUnderTest(SerialPort::IdleWait idleWait = SerialPort::IdleWait::Poll);
    ~PortUnderTest();
    PortUnderTest(const PortUnderTest&) = delete;
    PortUnderTest& operator=(const PortUnderTest&) = delete;

    const std::string& LinkFolder() const { return linkFolder; }
    // Stops the receive thread and waits for its end; its block is then free again.
    void StopReceiving();
    // Waits for the next reply as a command does; empty when none came.
    std::vector<unsigned char> NextReply(int maxPolls);
    // Blocks on the free list (call with the receive thread stopped or the port closed).
    int FreeBlocks();

    std::atomic<bool> closing{false};
    CommMsg port;
    CommMsgDoCommand command;

private:
    std::string linkFolder;
    bool stopped = false;
};

#endif
