/*
 * Tests how CommMsg builds frames into txBuf, how WaitReply ends on timeout, stop or a queued
 * frame, and how whole exchanges with the simulated device on COM3 behave when commands are well
 * formed, malformed, ignored, answered with garbage or oversized frames, or never finished. Frames
 * are a code byte, a big-endian 16-bit payload length and the payload. The fixture tests build a
 * frame with a Make call, send it with SendPacket and read the receive list through the rig.
 */
#include "core/SimPortTest.h"
#include "core/device/CommMsg.h"
#include "core/device/CommMsgDoCommand.h"

#include <gtest/gtest.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using Bytes = SimDevice::Bytes;

Bytes Sent(const CommMsg& port)
{
    // Returns the first txLen bytes of txBuf, which is what the last builder wrote.
    return Bytes(port.txBuf, port.txBuf + port.txLen);
}

bool AllZero(const unsigned char* bytes, int count)
{
    return std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; });
}

unsigned Big16(const Bytes& bytes, size_t at)
{
    // Reads a big-endian 16-bit field: bytes 0x09 and 0xC4 give 2500. at() throws on a reply too
    // short to hold the field, which fails the test instead of reading past the reply.
    return (bytes.at(at) << 8) | bytes.at(at + 1);
}

// Puts a frame on the received list as the receive thread would.
void Queue(CommMsg& port, const Bytes& frame)
{
    // A null block means every block is already on the received list; the assertion then returns
    // from this helper only, not from the calling test.
    RcvBuff* block = port.PopFreeBuff();
    ASSERT_NE(block, nullptr);
    std::copy(frame.begin(), frame.end(), block->data);
    block->length = static_cast<int>(frame.size());
    port.PushRcvBuff(block);
}

} // namespace

TEST(CommMsgPackets, BuildersWriteWholeFrames)
{
    struct Case {
        const char* name;
        std::function<int(CommMsg&)> build;
        Bytes frame;
    };
    // A check is code 0x20, length 1 and the marker 0x01. A capture start carries the period as
    // four big-endian bytes (150 is 0x96, 1000000 is 0x0F4240), then the mask and the pattern. A
    // data request carries the marker 0x01, then the address and the length as 16-bit fields, so
    // 0x1ABCD and 0x10400 keep only 0xABCD and 0x0400.
    const Case cases[] = {
        {"check", [](CommMsg& p) { return p.MakeCheckPacket(); }, {0x20, 0x00, 0x01, 0x01}},
        {"condition query", [](CommMsg& p) { return p.MakeConditionQueryPacket(); }, {0x24, 0x00, 0x01, 0x01}},
        {"capture start 150 ns", [](CommMsg& p) { return p.MakeCaptureStartPacket(0x05, 0x01, 150); },
         {0x22, 0x00, 0x06, 0x00, 0x00, 0x00, 0x96, 0x05, 0x01}},
        {"capture start 1 ms", [](CommMsg& p) { return p.MakeCaptureStartPacket(0xFF, 0x80, 1000000); },
         {0x22, 0x00, 0x06, 0x00, 0x0F, 0x42, 0x40, 0xFF, 0x80}},
        {"data request", [](CommMsg& p) { return p.MakeDataRequestPacket(2048, 1024); },
         {0x26, 0x00, 0x05, 0x01, 0x08, 0x00, 0x04, 0x00}},
        {"data request, low 16 bits", [](CommMsg& p) { return p.MakeDataRequestPacket(0x1ABCD, 0x10400); },
         {0x26, 0x00, 0x05, 0x01, 0xAB, 0xCD, 0x04, 0x00}},
    };
    PortUnderTest rig;
    for (const Case& c : cases) {
        // Each builder returns the frame length and leaves the frame in txBuf without sending it.
        EXPECT_EQ(c.build(rig.port), static_cast<int>(c.frame.size())) << c.name;
        EXPECT_EQ(Sent(rig.port), c.frame) << c.name;
    }
    // The rig's port has not been opened here, so sending the built frame fails.
    EXPECT_FALSE(rig.port.SendPacket()) << "the port is closed";
}

TEST(WaitReply, TimesOutAfterMaxPollsPlusOneWithNothing)
{
    PortUnderTest rig;
    // Fills rxBuf with 0xEE so the test can show that a timed-out wait clears it.
    std::memset(rig.port.rxBuf, 0xEE, CommMsg::kRxBufSize);
    std::uint32_t length = 99;
    wxStopWatch watch;
    EXPECT_EQ(rig.command.WaitReply(length, 10), 0);
    // Ten polls allowed means eleven polls of kPollMs pass before giving up, so the wait lasts at
    // least 11 × kPollMs.
    EXPECT_GE(watch.Time(), 11 * CommMsgDoCommand::kPollMs);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(AllZero(rig.port.rxBuf, CommMsg::kRxBufSize));
}

TEST(WaitReply, StopEndsTheWaitOnlyWhileNothingIsQueued)
{
    PortUnderTest rig;
    // With the stop already set, a frame that is queued is still taken: its code is returned, its
    // bytes are copied to rxBuf and the rest of rxBuf is zeroed.
    rig.command.stopRequested = true;
    const Bytes accepted{0x23, 0x00, 0x03, 'O', 0x80, 0x00};
    Queue(rig.port, accepted);
    std::uint32_t length = 0;
    EXPECT_EQ(rig.command.WaitReply(length, 1000000), 0x23);
    EXPECT_EQ(Bytes(rig.port.rxBuf, rig.port.rxBuf + length), accepted);
    EXPECT_TRUE(AllZero(rig.port.rxBuf + length, CommMsg::kRxBufSize - static_cast<int>(length)));

    // Once nothing is queued, the stop ends the wait at once, even though a million polls are
    // allowed.
    EXPECT_EQ(rig.command.WaitReply(length, 1000000), 0) << "would wait for hours without the stop";
    EXPECT_EQ(length, 0u);
}

class CommMsgTest : public SimPortTest {
protected:
    // Sends the frame just built, as a command does, and waits for the reply.
    Bytes SendBuilt(int length, int maxPolls = kReplyPolls)
    {
        // Checks that the builder's return value matches txLen, so the frame sent is the one just
        // built.
        EXPECT_EQ(length, port.txLen);
        port.Purge();
        EXPECT_TRUE(port.SendPacket());
        return rig.NextReply(maxPolls);
    }
};

// Runs the whole device exchange by hand. After a check, a capture start is accepted with 'O' and
// the sample count in bytes 4 and 5. A second 0x23 frame with 'E' then arrives without any further
// command. The condition reply holds the count in bytes 10 and 11. Data requests for 1024 bytes at
// addresses 0, 1024 and 2048 bring back 1024, 1024 and 452 samples.
TEST_F(CommMsgTest, WholeCaptureExchange)
{
    const unsigned char mask = 0x05;
    const unsigned char pattern = 0x04;
    const unsigned total = 2500;
    sim.Configure([&](SimDevice::Behaviour& b) { b.sampleBytes = total; });

    EXPECT_EQ(SendBuilt(port.MakeCheckPacket()).at(0), 0x21);

    Bytes reply = SendBuilt(port.MakeCaptureStartPacket(mask, pattern, 1000));
    ASSERT_EQ(reply.at(0), 0x23);
    EXPECT_EQ(reply.at(3), 'O');
    EXPECT_EQ(Big16(reply, 4), total);
    reply = rig.NextReply(kReplyPolls);
    ASSERT_EQ(reply.at(0), 0x23);
    EXPECT_EQ(reply.at(3), 'E');

    reply = SendBuilt(port.MakeConditionQueryPacket());
    ASSERT_EQ(reply.at(0), 0x25);
    ASSERT_EQ(Big16(reply, 10), total);

    Bytes samples;
    for (unsigned address = 0; address < total; address += 1024) {
        reply = SendBuilt(port.MakeDataRequestPacket(static_cast<int>(address), 1024));
        ASSERT_EQ(reply.at(0), 0x27) << address;
        ASSERT_LE(reply.size(), static_cast<size_t>(RcvBuff::kCapacity));
        // Sample bytes start after the first eight bytes of each 0x27 reply.
        samples.insert(samples.end(), reply.begin() + 8, reply.end());
    }
    EXPECT_EQ(samples, SimDevice::Samples(total, mask, pattern));
    EXPECT_EQ(samples.at(0) & mask, pattern & mask) << "the capture starts at the trigger";
    EXPECT_EQ(sim.DataBlocksServed(), 3);
}

TEST_F(CommMsgTest, DeviceRefusesMalformedCommands)
{
    struct Case {
        const char* name;
        Bytes command;
        unsigned char error;
    };
    const Case cases[] = {
        {"check, long", {0x20, 0x00, 0x02, 0x01, 0x01}, 0xF2},
        {"check, marker", {0x20, 0x00, 0x01, 0x02}, 0xF1},
        {"capture start, short", {0x22, 0x00, 0x05, 0x00, 0x00, 0x00, 0x96, 0x05}, 0xF4},
        {"capture start, 300 ns", {0x22, 0x00, 0x06, 0x00, 0x00, 0x01, 0x2C, 0x00, 0x00}, 0xF3},
        {"condition query, empty", {0x24, 0x00, 0x00}, 0xF6},
        {"condition query, marker", {0x24, 0x00, 0x01, 0x00}, 0xF5},
        {"data request, short", {0x26, 0x00, 0x04, 0x01, 0x00, 0x00, 0x04}, 0xF8},
        {"data request, marker", {0x26, 0x00, 0x05, 0x02, 0x00, 0x00, 0x04, 0x00}, 0xF7},
    };
    for (const Case& c : cases) {
        // Every malformed command is answered with an error frame: 0xFF at byte 0 and the device's
        // error code at byte 4.
        const Bytes reply = Exchange(c.command);
        ASSERT_GE(reply.size(), 5u) << c.name;
        EXPECT_EQ(reply[0], 0xFF) << c.name;
        EXPECT_EQ(reply[4], c.error) << c.name;
    }
    // A well-formed capture start can also be refused: the frame names the refused command code,
    // 0x22, in byte 3 and the error 0xF3 in byte 4.
    sim.Configure([](SimDevice::Behaviour& b) { b.deviceErrors[0x22] = 0xF3; });
    EXPECT_EQ(SendBuilt(port.MakeCaptureStartPacket(0, 0, 150)), (Bytes{0xFF, 0x00, 0x02, 0x22, 0xF3}));
}

TEST_F(CommMsgTest, UnansweredBlockIsServedOnALaterRequest)
{
    // The first two requests for address 1024 get no reply within kSilencePolls; the third is
    // answered with a data frame.
    sim.Configure([](SimDevice::Behaviour& b) { b.requestHolds[1] = {SimDevice::kIgnored, SimDevice::kIgnored}; });
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_TRUE(SendBuilt(port.MakeDataRequestPacket(1024, 1024), kSilencePolls).empty()) << attempt;
    EXPECT_EQ(SendBuilt(port.MakeDataRequestPacket(1024, 1024)).at(0), 0x27);
}

TEST_F(CommMsgTest, GarbageAndOversizedRepliesLeaveTheLinkUsable)
{
    sim.Configure([](SimDevice::Behaviour& b) {
        b.replaceNextReply[0x20] = SimDevice::Garbage(7, 42);
        b.replaceNextReply[0x24] = SimDevice::Frame(0x25, Bytes(RcvBuff::kMaxPayload + 100, 0x11));
    });
    // The reply to this check is garbage, and the test ignores whatever frames the garbage is cut
    // into; the next check must get an exact reply.
    SendBuilt(port.MakeCheckPacket(), kSilencePolls); // whatever the garbage makes of itself
    EXPECT_EQ(SendBuilt(port.MakeCheckPacket()), (Bytes{0x21, 0x00, 0x01, 0x01}));

    // A condition reply whose payload is 100 bytes over kMaxPayload yields no frame at all, and
    // the next query is answered normally.
    EXPECT_TRUE(SendBuilt(port.MakeConditionQueryPacket(), kSilencePolls).empty());
    EXPECT_EQ(SendBuilt(port.MakeConditionQueryPacket()).at(0), 0x25);
    rig.StopReceiving();
    // After receiving stops, every block is back on the free list, so the garbage and the dropped
    // frame kept no block.
    EXPECT_EQ(rig.FreeBlocks(), SerialPort::kBlockCount);
}

TEST_F(CommMsgTest, SilentAndNeverEndingDevicesTimeOut)
{
    // With neverEnd the capture start is still accepted with 'O', but no 'E' frame follows within
    // the silence wait.
    sim.Configure([](SimDevice::Behaviour& b) { b.neverEnd = true; });
    ASSERT_EQ(SendBuilt(port.MakeCaptureStartPacket(0, 0, 150)).at(3), 'O');
    EXPECT_TRUE(rig.NextReply(kSilencePolls).empty());

    sim.Configure([](SimDevice::Behaviour& b) { b.silent = true; });
    EXPECT_TRUE(SendBuilt(port.MakeCheckPacket(), kSilencePolls).empty());
}

TEST_F(CommMsgTest, DeviceHangingUpMidTransferFailsTheNextWrite)
{
    // One data block is served; the second request goes unanswered because the device hangs up.
    sim.Configure([](SimDevice::Behaviour& b) { b.hangUpAfterBlocks = 1; });
    EXPECT_EQ(SendBuilt(port.MakeDataRequestPacket(0, 1024)).at(0), 0x27);
    EXPECT_TRUE(SendBuilt(port.MakeDataRequestPacket(1024, 1024), kSilencePolls).empty());
    sim.HangUp(); // returns once the line is gone
    // Once the line is gone, a send fails and the port reports itself closed; no late reply is
    // left to read.
    EXPECT_FALSE(port.SendPacket());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(rig.NextReply(1).empty());
}
