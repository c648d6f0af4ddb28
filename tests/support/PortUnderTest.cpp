/*
 * Builds a joinable port with its own closing flag and a port-check command on "COM3:" at 230400
 * bound to it. Its link and lock folders both point to a fresh temporary folder. The destructor
 * stops the receive thread before removing that folder.
 */
#include "support/PortUnderTest.h"

#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace {

std::string MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrolin-links-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the real folder name. On failure
    // the constructor throws and no object is made.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

PortUnderTest::PortUnderTest(SerialPort::IdleWait idleWait)
    : port(wxTHREAD_JOINABLE, closing),
      command(&port, CommMsgDoCommand::kPortCheck, "COM3:", 230400, nullptr, nullptr, nullptr),
      linkFolder(MakeTempFolder())
{
    port.SetIdleWait(idleWait);
    port.SetLinkFolder(linkFolder);
    port.SetLockFolder(linkFolder);
}

PortUnderTest::~PortUnderTest()
{
    StopReceiving();
    std::error_code ignored;
    std::filesystem::remove_all(linkFolder, ignored);
}

void PortUnderTest::StopReceiving()
{
    // The flag keeps a test that has already stopped receiving from waiting on the thread a second
    // time in the destructor.
    if (stopped)
        return;
    // closing is the flag handed to the port at construction; it is set before Wait so the receive
    // thread can end.
    closing = true;
    port.Wait();
    stopped = true;
}

std::vector<unsigned char> PortUnderTest::NextReply(int maxPolls)
{
    std::uint32_t length = 0;
    command.WaitReply(length, maxPolls);
    // length starts at 0, so a wait that sets nothing yields an empty reply.
    return std::vector<unsigned char>(port.rxBuf, port.rxBuf + length);
}

int PortUnderTest::FreeBlocks()
{
    std::vector<RcvBuff*> blocks;
    // Counts by draining the free list and pushing every block back.
    while (RcvBuff* block = port.PopFreeBuff())
        blocks.push_back(block);
    for (RcvBuff* block : blocks)
        port.PushFreeBuff(block);
    return static_cast<int>(blocks.size());
}
