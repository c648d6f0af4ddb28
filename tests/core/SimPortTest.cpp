/*
 * Links the simulated device as COM3 and opens the port in SetUp; Exchange purges the port, sends
 * a command and returns the next reply.
 */
#include "core/SimPortTest.h"

void SimPortTest::SetUp()
{
    ASSERT_TRUE(sim.LinkAs(rig.LinkFolder(), 3));
    ASSERT_TRUE(port.Open("COM3:", kBaud));
}

void SimPortTest::Send(const SimDevice::Bytes& bytes)
{
    ASSERT_TRUE(port.Write(bytes.data(), static_cast<int>(bytes.size())));
}

SimDevice::Bytes SimPortTest::Exchange(const SimDevice::Bytes& command, int maxPolls)
{
    port.Purge();
    Send(command);
    return rig.NextReply(maxPolls);
}
