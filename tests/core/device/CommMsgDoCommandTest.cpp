#include "core/SimPortTest.h"
#include "core/device/CommMsg.h"
#include "core/device/CommMsgDoCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <ostream>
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

// A device whose replies of one kind end a byte early, their length field
// saying so, and what the program must make of each: a frame too short to hold
// a byte that the program reads of a reply is not that reply. The check answer
// is read by its code alone; the cut capture-ended reply is followed by a whole
// one. Then a capture with whole replies stores the device's bytes.
struct CutReplyCase {
    const char* name;
    std::function<void(SimDevice::Behaviour&)> misbehave;
    SimDevice::Bytes cutReply;           // as the device sends it
    bool check;                          // the step: a check, else a capture
    bool ok;                             // the check found the device, the capture stored its bytes
    std::vector<unsigned char> received; // the codes of the commands the device got
    const wchar_t* failure;              // the message of a capture that failed
    SimDevice::Bytes thenWhole;          // sent once the cut reply has gone out
};

void PrintTo(const CutReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutReplyTest : public SimPortTest, public testing::WithParamInterface<CutReplyCase> {
protected:
    // 0x05DC: the low byte of the count is not 0, which a missing byte reads as.
    static constexpr unsigned kTotal = 1500;
    // Only against hanging: the cut reply goes out at once.
    static constexpr int kCutReplyMs = 5000;

    void SetUp() override
    {
        SimPortTest::SetUp();
        sim.Configure([](SimDevice::Behaviour& b) { b.sampleBytes = kTotal; });
    }

    // A capture without a trigger at 150 ns; true when it stored samples.
    bool Capture()
    {
        samples.assign(CommMsgDoCommand::kCaptureSize, 0);
        count = 0;
        error = 0;
        return rig.command.RunCaptureSequence(0, 0, 150, samples.data(), CommMsgDoCommand::kCaptureSize, count,
                                              error);
    }

    SimDevice::Bytes Stored() const { return SimDevice::Bytes(samples.begin(), samples.begin() + count); }

    std::vector<unsigned char> ReceivedCodes() const
    {
        std::vector<unsigned char> codes;
        for (const SimDevice::Bytes& command : sim.Commands())
            codes.push_back(command.at(0));
        return codes;
    }

    std::vector<unsigned char> samples;
    std::uint32_t count = 0;
    std::uint8_t error = 0;
};

TEST_P(CutReplyTest, IsTakenOnlyWhenItHoldsEveryByteRead)
{
    const CutReplyCase& c = GetParam();
    sim.Configure(c.misbehave);
    auto step = std::async(std::launch::async, [&] { return c.check ? rig.command.DoCheck(nullptr) : Capture(); });
    const bool cutReplySent = sim.WaitForReply(c.cutReply, kCutReplyMs);
    if (cutReplySent && !c.thenWhole.empty())
        sim.SendRaw(c.thenWhole);
    EXPECT_EQ(step.get(), c.ok);
    EXPECT_TRUE(cutReplySent) << "the device did not send the cut reply";
    EXPECT_EQ(ReceivedCodes(), c.received);
    if (!c.check && c.ok) {
        EXPECT_EQ(Stored(), SimDevice::Samples(kTotal, 0, 0));
    } else if (!c.check) {
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(CommMsgDoCommand::CaptureErrorMessage(error, port.rxBuf).utf8_string(),
                  wxString(c.failure).utf8_string());
    }

    sim.Configure([](SimDevice::Behaviour& b) {
        b = SimDevice::Behaviour();
        b.sampleBytes = kTotal;
    });
    EXPECT_TRUE(Capture()) << "with whole replies";
    EXPECT_EQ(Stored(), SimDevice::Samples(kTotal, 0, 0));
}

namespace {

using Kind = SimDevice::ReplyKind;

const wchar_t* const kNotStarted = L"収集を開始できませんでした。 ";

} // namespace

INSTANTIATE_TEST_SUITE_P(
    CommMsgDoCommand, CutReplyTest,
    testing::Values(
        CutReplyCase{"CheckAnswer", [](SimDevice::Behaviour& b) { b.cutReplies = {Kind::CheckAnswer}; },
                     {0x21, 0x00, 0x00}, true, true, {0x20}, nullptr, {}},
        // The device's capture would take a minute: the program gives up on it
        // at once, and the next capture starts the device's anew long before
        // the end of this one could come into it.
        CutReplyCase{"CaptureAccepted",
                     [](SimDevice::Behaviour& b) {
                         b.cutReplies = {Kind::CaptureAccepted};
                         b.captureMs = 60000;
                     },
                     {0x23, 0x00, 0x02, 'O', 0x05}, false, false, {0x22}, kNotStarted, {}},
        CutReplyCase{"CaptureEnded", [](SimDevice::Behaviour& b) { b.cutReplies = {Kind::CaptureEnded}; },
                     {0x23, 0x00, 0x00}, false, true, {0x22, 0x24, 0x26, 0x26}, nullptr, {0x23, 0x00, 0x01, 'E'}},
        CutReplyCase{"Condition", [](SimDevice::Behaviour& b) { b.cutReplies = {Kind::Condition}; },
                     {0x25, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00, 0x05}, false, false,
                     {0x22, 0x24}, L"ログ状態の取得に失敗しました。", {}},
        CutReplyCase{"DeviceError",
                     [](SimDevice::Behaviour& b) {
                         b.cutReplies = {Kind::DeviceError};
                         b.deviceErrors = {{0x22, 0xF3}};
                     },
                     {0xFF, 0x00, 0x01, 0x22}, false, false, {0x22}, kNotStarted, {}}),
    [](const testing::TestParamInfo<CutReplyCase>& info) { return info.param.name; });
