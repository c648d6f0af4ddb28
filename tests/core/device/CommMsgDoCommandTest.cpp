#include "core/SimPortTest.h"
#include "core/device/CommMsg.h"
#include "core/device/CommMsgDoCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// One line of 120 completion waits: its number first, then "+" every fifth
// wait, "|" every tenth, the digits 1 to 5 at waits 20 to 100 and 0 at 120.
TEST(CaptureLog, CompletionMarksFollowTheWaitNumber)
{
    const struct {
        unsigned k;
        const wchar_t* mark;
    } cases[] = {
        {1, L"\n1"}, {2, L"."},    {4, L"."},   {5, L"+"},   {10, L"|"},   {15, L"+"},   {19, L"."},
        {20, L"1"},  {30, L"|"},   {40, L"2"},  {100, L"5"}, {119, L"."},  {120, L"0"},  {121, L"\n2"},
        {125, L"+"}, {140, L"1"},  {241, L"\n3"}, {961, L"\n9"}, {1000, L"2"}, {1001, L"."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommMsgDoCommand::CompletionMark(c.k), c.mark) << c.k;
}

TEST(CaptureLog, EstimateDropsEveryRemainder)
{
    EXPECT_EQ(CommMsgDoCommand::CaptureEstimateMs(150, 32768), 6);
    EXPECT_EQ(CommMsgDoCommand::CaptureEstimateMs(1000000, 32768), 32773);
    EXPECT_EQ(CommMsgDoCommand::CaptureEstimateMs(1000000, 65535), 65546);
    EXPECT_EQ(CommMsgDoCommand::CaptureEstimateMs(150, 0), 0);
}

// A wait keeps its polls at 230400 baud and grows at slower rates by the whole
// time its longest reply takes on the line, rounded up to whole 10 ms polls: a
// 1032-byte data reply takes 2150 ms at 4800 baud.
TEST(ReplyWait, GrowsWithTheLineTimeOfTheLongestReply)
{
    const struct {
        int polls;
        std::uint32_t longestReply;
        int baud;
        int expected;
    } cases[] = {
        {50, 1032, 230400, 50}, {50, 1032, 115200, 59}, {50, 1032, 57600, 68},  {50, 1032, 38400, 77},
        {50, 1032, 19200, 104}, {50, 1032, 14400, 122}, {50, 1032, 9600, 158},  {50, 1032, 4800, 265},
        {10, 5, 230400, 10},    {10, 5, 115200, 11},    {10, 5, 4800, 12},      {8, 12, 4800, 11},
        {50, 1032, 460800, 50}, {50, 1032, 0, 50},      {50, 0, 4800, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.longestReply << " bytes at " << c.baud);
        const int polls = CommMsgDoCommand::ReplyPolls(c.polls, c.longestReply, c.baud);
        EXPECT_EQ(polls, c.expected);
        if (c.baud > 0 && c.baud < CommMsgDoCommand::kFastestBaud) {
            const double lineMs = c.longestReply * 10 * 1000.0 / c.baud;
            EXPECT_GE(polls * CommMsgDoCommand::kPollMs, c.polls * CommMsgDoCommand::kPollMs + lineMs);
        }
    }
}

TEST(CaptureLog, StartFailureNamesOnlyKnownDeviceErrors)
{
    unsigned char reply[CommMsg::kRxBufSize] = {0xFF, 0x00, 0x02, 0x22, 0xF1};
    const wxString head = L"収集を開始できませんでした。 ";
    EXPECT_EQ(CommMsgDoCommand::CaptureErrorMessage(1, reply), head + L"[確認コマンドのコード異常]");
    reply[4] = 0xF8;
    EXPECT_EQ(CommMsgDoCommand::CaptureErrorMessage(1, reply), head + L"[データ取得コマンドの長さ異常]");
    reply[4] = 0xF9;
    EXPECT_EQ(CommMsgDoCommand::CaptureErrorMessage(1, reply), head);
    reply[0] = 0x23; // not an error frame, whatever byte 4 holds
    reply[4] = 0xF3;
    EXPECT_EQ(CommMsgDoCommand::CaptureErrorMessage(1, reply), head);
    EXPECT_EQ(CommMsgDoCommand::CaptureErrorMessage(0, reply), L"未知のエラー");
}

class TransferTest : public SimPortTest {};

// A stop that comes before a block is first asked for ends the transfer there,
// as the five tries of that block would end it: no request goes out, and the
// dump shows a wait that nothing answered, with the block and its tries.
TEST_F(TransferTest, StopBeforeABlockIsAskedForSendsNoRequest)
{
    rig.command.stopRequested = true;
    std::memset(port.rxBuf, 0xEE, CommMsg::kRxBufSize); // what the condition reply left
    std::vector<unsigned char> buffer(CommMsgDoCommand::kCaptureSize, 0);
    std::uint32_t count = 0;
    std::uint8_t error = 0;
    EXPECT_FALSE(rig.command.ReadData(buffer.data(), CommMsgDoCommand::kCaptureSize, count, 2048, error));
    EXPECT_EQ(error, 4);
    EXPECT_EQ(count, 0u);
    SimDevice::Bytes dump(CommMsg::kRxBufSize, 0);
    dump[11] = 5; // byte 10 is block 0
    EXPECT_EQ(SimDevice::Bytes(port.rxBuf, port.rxBuf + CommMsg::kRxBufSize), dump);
    EXPECT_FALSE(sim.WaitForCommands(1, 100)) << "a request went out";
}
