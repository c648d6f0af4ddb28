#ifndef TAVROLIN_TESTS_CORE_SIMPORTTEST_H
#define TAVROLIN_TESTS_CORE_SIMPORTTEST_H

#include "sim/SimDevice.h"
#include "support/PortUnderTest.h"

#include <gtest/gtest.h>

// A port object opened as "COM3:" at 230400 baud on a simulated device.
class SimPortTest : public testing::Test {
protected:
    // Long enough for any reply that comes, also under a sanitizer.
    static constexpr int kReplyPolls = 300;
    // For waits that are to end without a reply: about 310 ms.
    static constexpr int kSilencePolls = 30;
    static constexpr int kBaud = 230400;

    void SetUp() override;
    // Builds nothing: sends these bytes as a command.
    void Send(const SimDevice::Bytes& bytes);
    SimDevice::Bytes Exchange(const SimDevice::Bytes& command, int maxPolls = kReplyPolls);

    SimDevice sim;
    PortUnderTest rig;
    CommMsg& port = rig.port;
};

#endif
