#include "core/device/CommMsgDoCommand.h"

#include "core/device/CommMsg.h"
#include "core/device/CommandDialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCheckAttempts = 10;
constexpr unsigned kTriggeredWaits = 1000;
constexpr unsigned kFreeRunningWaits = 100;
constexpr int kBlockSize = 1024;
constexpr int kBlockTries = 5;
constexpr int kBetweenBlocksMs = 2;
constexpr int kBeforeCaptureMs = 10;
constexpr int kShownReplyBytes = 34; // of a data reply in the log
constexpr int kPercent = 100;
// A data request still unanswered this many data waits after it was sent is
// taken for lost on the line. A device that is merely slow has answered long
// before: the program asks again after each wait, so four waits cover a reply
// held up behind three repeats.
constexpr int kOwedForDataWaits = 4;

constexpr unsigned char kCaptureReply = 0x23;
constexpr unsigned char kDataReply = 0x27;
constexpr unsigned char kAccepted = 'O';
constexpr unsigned char kEnded = 'E';

// Offsets in a reply frame.
constexpr int kStatusByte = 3;
constexpr int kSampleCountHigh = 4;
constexpr int kDeviceErrorCode = 4;
constexpr int kByteCountHigh = 10;
constexpr int kFailedBlockByte = 10;
constexpr int kFailureCountByte = 11;
constexpr int kSamplesStart = 8;

// A reply by its code, and the bytes a frame must hold to be that reply: up
// to the last byte that the program reads of it.
struct ReplyKind {
    unsigned char code;
    std::uint32_t length;
};

constexpr ReplyKind kCheckAnswer{0x21, 1}; // its code alone
constexpr ReplyKind kCaptureAccepted{kCaptureReply, kSampleCountHigh + 2};
constexpr ReplyKind kCaptureEnded{kCaptureReply, kStatusByte + 1};
constexpr ReplyKind kConditionReply{0x25, kByteCountHigh + 2};
constexpr ReplyKind kDeviceError{0xFF, kDeviceErrorCode + 1};

// A data reply carries the samples of its block after its head.
constexpr ReplyKind DataReply(std::uint32_t blockSamples)
{
    return {kDataReply, kSamplesStart + blockSamples};
}

// A reply wait: its polls at the fastest rate, and the longest reply it takes
// (a device error frame outlasts the check answer and the capture-ended reply).
struct ReplyWait {
    int polls;
    std::uint32_t longestReply;
};

constexpr ReplyWait kCheckWait{10, kDeviceError.length};         // about 110 ms for the answer to a check
constexpr ReplyWait kAcceptWait{50, kCaptureAccepted.length};    // about 510 ms for the capture to be accepted
constexpr ReplyWait kCompletionWait{48, kDeviceError.length};    // about 490 ms per wait for the capture's end
constexpr ReplyWait kConditionWait{8, kConditionReply.length};   // about 90 ms for the capture condition
constexpr ReplyWait kDataWait{50, DataReply(kBlockSize).length}; // about 510 ms for a data block

enum CaptureError : std::uint8_t {
    kUnknown = 0,
    kNotStarted = 1,
    kNotEnded = 2,
    kNoCondition = 3,
    kNoData = 4,
    kStopped = 5,
};

wxString HexBytes(const unsigned char* bytes, std::uint32_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    wxString text;
    text.reserve(count * 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        text += '[';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
        text += ']';
    }
    return text;
}

unsigned Big16(const unsigned char* bytes, int at)
{
    return bytes[at] * 256u + bytes[at + 1];
}

// A frame too short to hold every byte that the program reads of a reply is
// not that reply: the bytes it lacks would read as the zeros that WaitReply
// leaves in rxBuf, as though the device had sent them. A condition reply that
// stops before the low byte of its count would announce a capture of another
// length, an accepted one before its sample count another estimate.
bool IsReply(const ReplyKind& kind, int code, std::uint32_t length)
{
    return code == kind.code && length >= kind.length;
}

// A data reply short of the samples its block needs answers no request: the
// device answers a request with the whole block, so such a frame is noise, or
// a reply cut short that is as good as one that did not come. Its head cannot
// tell which request it would answer (the device may put anything in bytes
// 3-7), but its length can.
bool IsTooShortForBlock(int code, std::uint32_t length, std::uint32_t blockSamples)
{
    return code == kDataReply && !IsReply(DataReply(blockSamples), code, length);
}

// The two capture replies share their code and tell themselves apart by their status byte.
bool IsCaptureReply(const ReplyKind& kind, unsigned char status, int code, std::uint32_t length,
                    const unsigned char* reply)
{
    return IsReply(kind, code, length) && reply[kStatusByte] == status;
}

int PollsAt(const ReplyWait& wait, int baudRate)
{
    return CommMsgDoCommand::ReplyPolls(wait.polls, wait.longestReply, baudRate);
}

// The longest time a wait of maxPolls lasts.
Clock::duration WaitTime(int maxPolls)
{
    return std::chrono::milliseconds((maxPolls + 1) * CommMsgDoCommand::kPollMs);
}

// The maxPolls of a wait that lasts at most `time`, and at least one poll.
int PollsWithin(Clock::duration time)
{
    const auto polls = std::chrono::ceil<std::chrono::milliseconds>(time).count() / CommMsgDoCommand::kPollMs;
    return std::max(static_cast<int>(polls) - 1, 0);
}

const wchar_t* DeviceErrorText(unsigned char error)
{
    static const wchar_t* const kTexts[] = {
        L"[確認コマンドのコード異常]",
        L"[確認コマンドの長さ異常]",
        L"[このデバイスでは、指定の収集周期はサポートされていない]",
        L"[収集開始コマンドの長さ異常]",
        L"[ログ状態確認コマンドのコード異常]",
        L"[ログ状態確認コマンドの長さ異常]",
        L"[データ取得コマンドのコード異常]",
        L"[データ取得コマンドの長さ異常]",
    };
    if (error < 0xF1 || error > 0xF8)
        return L"";
    return kTexts[error - 0xF1];
}

} // namespace

CommMsgDoCommand::CommMsgDoCommand(CommMsg* port, int mode, const wxString& portName, int baudRate,
                                   ScopeDrawParam* param, CommandDialog* dialog, ScopeCanvas* canvas)
    : wxThread(wxTHREAD_JOINABLE), port(port), mode(mode), portName(portName.Clone()), baudRate(baudRate),
      param(param), dialog(dialog), canvas(canvas), reportHandler(dialog ? dialog->ReportHandler() : nullptr)
{
}

CommMsgDoCommand::~CommMsgDoCommand() = default;

wxThread::ExitCode CommMsgDoCommand::Entry()
{
    port->Open(portName, baudRate);
    const bool opened = port->IsOpen();
    Log(dialog, wxString::Format(L"COMPORT OPEN: port=%s baud=%d", portName, baudRate) +
                    (opened ? L" SUCCESS.\n" + port->OpenNoteText() : L" FAILED.\n" + port->OpenFailureText()));
    if (opened) {
        if (mode == kPortCheck) {
            DoCheck(dialog);
        } else if (DoCapture()) {
            CommandReport refresh(CommandReport::Kind::ViewRefresh);
            refresh.canvas = canvas;
            Post(dialog, refresh);
        }
        port->Close();
        Log(dialog, L"COMPORT CLOSED\n");
    }
    Request(CommandReport::Kind::End);
    return 0;
}

int CommMsgDoCommand::WaitReply(std::uint32_t& length, int maxPolls)
{
    unsigned char* reply = port->rxBuf;
    ClearReply();
    for (int polls = 0;;) {
        unsigned taken = 0;
        if (port->ReadFrame(reply, CommMsg::kRxBufSize, taken)) {
            length = taken;
            return reply[0];
        }
        wxThread::Sleep(kPollMs);
        length = 0;
        if (stopRequested || ++polls > maxPolls)
            return 0;
    }
}

bool CommMsgDoCommand::DoCheck(CommandDialog* reportTo)
{
    bool found = false;
    int attempts = 0;
    std::uint32_t length = 0;
    while (!stopRequested) {
        port->MakeCheckPacket();
        port->SendPacket();
        LogFrame(reportTo, L"通信チェック:長さ=%d ", port->txLen, port->txBuf);
        const int code = WaitReply(length, PollsAt(kCheckWait, baudRate));
        ++attempts;
        found = IsReply(kCheckAnswer, code, length);
        if (!found) {
            Log(reportTo, CheckMark(attempts));
            Progress(reportTo, kCheckAttempts, attempts);
        }
        if (found || attempts >= kCheckAttempts)
            break;
    }
    wxString message;
    if (stopRequested) {
        found = false;
        message = L"強制終了しました。\n";
    } else if (found) {
        LogFrame(reportTo, L"通信チェック完了:長さ=%d ", length, port->rxBuf);
        message = L"ファームウェアとの通信確立を確認しました。\n";
    } else {
        message = L"通信でタイムアウトが発生しました。\n通信ポートのセッティング、接続などを確認してください。\n";
    }
    Log(reportTo, message);
    return found;
}

bool CommMsgDoCommand::DoCapture()
{
    Request(CommandReport::Kind::ShowLog);
    Log(dialog, L"収集の開始\n");
    Progress(dialog, kPercent, 0);
    std::vector<unsigned char> buffer(kCaptureSize, 0);
    std::uint32_t count = 0;
    wxThread::Sleep(kBeforeCaptureMs);
    std::uint8_t error = kUnknown;
    const bool ok = RunCaptureSequence(captureMask, capturePattern, capturePeriodNs, buffer.data(), kCaptureSize,
                                       count, error);
    Progress(dialog, kPercent, kPercent);
    if (ok) {
        SendCaptureResult(buffer.data(), count);
        Log(dialog, L"収集の完了\n");
        return true;
    }
    const wxString message = CaptureErrorMessage(error, port->rxBuf);
    if (error == kStopped)
        stopRequested = false;
    if (error == kNotEnded || error == kStopped)
        DoCheck(nullptr); // a silent exchange with a device that may still be capturing
    Log(dialog, L"\n\n" + message);
    const std::uint32_t dumped = std::min<std::uint32_t>(count, CommMsg::kRxBufSize);
    Log(dialog, wxString::Format(L"\nコマンド:長さ=%d ", static_cast<int>(count)) + HexBytes(port->rxBuf, dumped));
    return false;
}

bool CommMsgDoCommand::RunCaptureSequence(std::uint8_t mask, std::uint8_t pattern, int periodNs,
                                          unsigned char* buffer, std::uint32_t size, std::uint32_t& count,
                                          std::uint8_t& error)
{
    const unsigned char* reply = port->rxBuf;
    error = kUnknown;
    count = 0;
    port->MakeCaptureStartPacket(mask, pattern, periodNs);
    port->SendPacket();
    LogFrame(dialog, L"収集開始:長さ=%d ", port->txLen, port->txBuf);
    Progress(dialog, kPercent, 0);

    std::uint32_t length = 0;
    int code = WaitReply(length, PollsAt(kAcceptWait, baudRate));
    LogFrame(dialog, L" - 収集開始応答:長さ=%d ", length, reply);
    Progress(dialog, kPercent, 10);
    if (!IsCaptureReply(kCaptureAccepted, kAccepted, code, length, reply)) {
        error = kNotStarted;
        return false;
    }
    const int estimate = CaptureEstimateMs(periodNs, static_cast<int>(Big16(reply, kSampleCountHigh)));
    Log(dialog, wxString::Format(L"収集完了待ち : 収集時間の見積もり:%dmS ＋ トリガーまでの待ち時間\n", estimate));
    Progress(dialog, kPercent, 20);

    // Without a trigger the device ends on its own, so the wait is shorter.
    const unsigned limit = mask != 0 ? kTriggeredWaits : kFreeRunningWaits;
    const int completionPolls = PollsAt(kCompletionWait, baudRate);
    for (unsigned k = 0;;) {
        code = WaitReply(length, completionPolls);
        if (k >= limit)
            break;
        ++k;
        Log(dialog, CompletionMark(k));
        Progress(dialog, static_cast<int>(limit), static_cast<int>(k));
        if (stopRequested || IsCaptureReply(kCaptureEnded, kEnded, code, length, reply))
            break;
    }
    if (stopRequested) {
        error = kStopped;
        return false;
    }
    if (length != 0) {
        LogFrame(dialog, L" - 応答（収集を完了した）:長さ=%d ", length, reply);
        Progress(dialog, kPercent, 30);
    }
    if (!IsCaptureReply(kCaptureEnded, kEnded, code, length, reply)) {
        error = kNotEnded;
        return false;
    }

    port->MakeConditionQueryPacket();
    port->SendPacket();
    LogFrame(dialog, L"収集条件取得:長さ=%d ", port->txLen, port->txBuf);
    Progress(dialog, kPercent, 40);
    code = WaitReply(length, PollsAt(kConditionWait, baudRate));
    LogFrame(dialog, L" - 収集条件取得応答:長さ=%d ", length, reply);
    Progress(dialog, kPercent, 50);
    if (!IsReply(kConditionReply, code, length)) {
        error = kNoCondition;
        return false;
    }
    return ReadData(buffer, size, count, Big16(reply, kByteCountHigh), error);
}

bool CommMsgDoCommand::ReadData(unsigned char* buffer, std::uint32_t size, std::uint32_t& count,
                                std::uint32_t total, std::uint8_t& error)
{
    unsigned char* reply = port->rxBuf;
    const int blocks = std::max<int>(static_cast<int>(total / kBlockSize), 1);
    const int dataPolls = PollsAt(kDataWait, baudRate);
    const std::uint32_t end = std::min(total, size);
    int block = 0;
    int failures = 0;
    // The device answers one request at a time, so its data replies come in the
    // order of the requests, one at most for each. A block is asked for only
    // once nothing is owed for the blocks before it; as all of its requests ask
    // for the same bytes, any data reply that carries them is then this
    // block's, whichever of its requests it answers.
    OwedReplies owed;
    std::uint32_t position = 0;
    Log(dialog, L"データ転送開始\n");
    Request(CommandReport::Kind::ShowDialog);
    while (position < end) {
        if (block != 0)
            wxThread::Sleep(kBetweenBlocksMs);
        // Once stopped, no block is asked for the first time: its waits would
        // give up at once, so the only reply it could take is one already on
        // its way before its request, an answer to an earlier request that is
        // owed or was taken for lost. The block awaited when the stop came
        // keeps its tries.
        if (failures == 0 && stopRequested) {
            ClearReply(); // as a wait that nothing answered leaves it
            GiveUpBlock(block, error);
            return false;
        }
        owed.blockSamples = std::min<std::uint32_t>(kBlockSize, end - position);
        RequestBlock(position, block, blocks, owed);
        std::uint32_t length = 0;
        const int code = WaitBlockReply(length, dataPolls, owed);
        LogDataReply(length, false);
        if (code == kDataReply) {
            owed.sent.pop_front();
            std::memcpy(buffer + position, reply + kSamplesStart, owed.blockSamples);
            position += owed.blockSamples;
            count = position;
            failures = 0;
            ++block;
            if (position < end)
                SettleOwedReplies(owed, dataPolls);
            continue;
        }
        if (++failures == kBlockTries) {
            GiveUpBlock(block, error);
            return false;
        }
    }
    return position != 0; // nothing announced is no capture
}

// The dump after the failure shows the block and its tries.
void CommMsgDoCommand::GiveUpBlock(int block, std::uint8_t& error)
{
    port->rxBuf[kFailedBlockByte] = static_cast<unsigned char>(block);
    port->rxBuf[kFailureCountByte] = kBlockTries;
    error = kNoData;
}

void CommMsgDoCommand::RequestBlock(std::uint32_t position, int block, int blocks, OwedReplies& owed)
{
    DropQueuedFrames(owed);
    port->MakeDataRequestPacket(static_cast<int>(position), kBlockSize);
    owed.sent.push_back(Clock::now());
    port->SendPacket();
    Log(dialog, wxString::Format(L"データ送信要求:長さ=%d  開始アドレス:%04X データ長:%04X ブロック番号=%d  ",
                                 port->txLen, position, kBlockSize, block) +
                    HexBytes(port->txBuf, static_cast<std::uint32_t>(port->txLen)) + L"\n");
    Progress(dialog, kPercent, block * 50 / blocks + 50);
}

// Noise that comes right before a reply then costs nothing, and a reply cut
// short costs the rest of its wait; any other frame ends the wait.
int CommMsgDoCommand::WaitBlockReply(std::uint32_t& length, int dataPolls, OwedReplies& owed)
{
    const Clock::time_point end = Clock::now() + WaitTime(dataPolls);
    for (int polls = dataPolls;;) {
        const int code = WaitReply(length, polls);
        if (!IsTooShortForBlock(code, length, owed.blockSamples))
            return code;
        DropFrame(length, owed);
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) {
            ClearReply(); // as a wait that nothing answered leaves it
            length = 0;
            return 0;
        }
        polls = PollsWithin(left);
    }
}

// The driver's queue is left alone: clearing it could cut a reply on its way
// in, and the receive thread would then make up the rest of that frame from
// the bytes of the next reply.
void CommMsgDoCommand::DropQueuedFrames(OwedReplies& owed)
{
    unsigned length = 0;
    while (port->ReadFrame(port->rxBuf, CommMsg::kRxBufSize, length))
        DropFrame(length, owed);
}

// Frames of other kinds are dropped unlogged, as the purge always dropped them.
void CommMsgDoCommand::DropFrame(std::uint32_t length, OwedReplies& owed)
{
    const int code = port->rxBuf[0];
    if (code != kDataReply)
        return;
    LogDataReply(length, true);
    if (!IsTooShortForBlock(code, length, owed.blockSamples) && !owed.sent.empty())
        owed.sent.pop_front();
}

// Waiting only as long as the oldest request may still be answered keeps a
// reply that comes after several repeats from being taken for the next block,
// while a request lost on the line costs that time once, not every block after.
// A stop leaves replies owed, and the transfer ends with it: once stopped, no
// block is asked for the first time.
void CommMsgDoCommand::SettleOwedReplies(OwedReplies& owed, int dataPolls)
{
    const Clock::duration owedFor = kOwedForDataWaits * WaitTime(dataPolls);
    while (!owed.sent.empty() && !stopRequested) {
        const Clock::duration left = owed.sent.front() + owedFor - Clock::now();
        if (left <= Clock::duration::zero()) {
            owed.sent.pop_front();
            continue;
        }
        std::uint32_t length = 0;
        WaitReply(length, PollsWithin(left));
        DropFrame(length, owed);
    }
}

void CommMsgDoCommand::ClearReply()
{
    std::memset(port->rxBuf, 0, CommMsg::kRxBufSize);
}

void CommMsgDoCommand::LogDataReply(std::uint32_t length, bool dropped)
{
    const std::uint32_t shown = std::min<std::uint32_t>(length, kShownReplyBytes);
    const wchar_t* head = dropped ? L" - データ送信要求応答（破棄）:長さ=%d 　" : L" - データ送信要求応答:長さ=%d 　";
    Log(dialog, wxString::Format(head, static_cast<int>(length)) + HexBytes(port->rxBuf, shown) +
                    (length >= kShownReplyBytes ? L" ..." : L"") + L"\n");
}

wxString CommMsgDoCommand::CheckMark(int attempt)
{
    if (attempt % 5 != 0)
        return L".";
    return attempt % 10 == 0 ? L"|" : L"+";
}

// A line of 120 marks is about a minute of waiting: it starts with its number
// and shows "+" every fifth wait, "|" every tenth and a digit every twentieth.
wxString CommMsgDoCommand::CompletionMark(unsigned k)
{
    if (k % 5 != 0)
        return k % 120 == 1 ? wxString::Format(L"\n%u", (k / 120) % 100 + 1) : wxString(L".");
    if (k % 20 == 0)
        return wxString::Format(L"%u", (k / 20) % 6);
    return k % 10 == 0 ? L"|" : L"+";
}

int CommMsgDoCommand::ReplyPolls(int polls, std::uint32_t longestReply, int baudRate)
{
    if (baudRate <= 0 || baudRate >= kFastestBaud)
        return polls;
    // The whole line time, bits / baudRate s, in whole polls rounded up.
    constexpr std::int64_t kBitsPerByte = 10;
    constexpr std::int64_t kMsPerSecond = 1000;
    const std::int64_t numerator = kBitsPerByte * longestReply * kMsPerSecond;
    const std::int64_t denominator = std::int64_t{baudRate} * kPollMs;
    return polls + static_cast<int>((numerator + denominator - 1) / denominator);
}

int CommMsgDoCommand::CaptureEstimateMs(int periodNs, int sampleCount)
{
    return ((periodNs / 100 + 1) * (sampleCount / 10 + 1)) / 1000;
}

wxString CommMsgDoCommand::CaptureErrorMessage(std::uint8_t error, const unsigned char* reply)
{
    switch (error) {
    case kNotStarted: {
        wxString message = L"収集を開始できませんでした。 ";
        // An error frame too short to hold its error code reads 0 there, which names no error.
        if (reply[0] == kDeviceError.code)
            message += DeviceErrorText(reply[kDeviceErrorCode]);
        return message;
    }
    case kNotEnded: return L"データ収集が失敗しました。\n通信ラインやトリガー条件を確認してください。";
    case kNoCondition: return L"ログ状態の取得に失敗しました。";
    case kNoData: return L"ログデータの取得に失敗しました。";
    case kStopped: return L"データ収集が強制終了されました。\n";
    default: return L"未知のエラー";
    }
}

void CommMsgDoCommand::Post(CommandDialog* to, const CommandReport& report)
{
    if (to && reportHandler)
        wxPostEvent(reportHandler, report);
}

void CommMsgDoCommand::Log(CommandDialog* to, const wxString& text)
{
    CommandReport report(CommandReport::Kind::Log);
    report.text = text;
    Post(to, report);
}

void CommMsgDoCommand::Progress(CommandDialog* to, int range, int value)
{
    CommandReport report(CommandReport::Kind::Progress);
    report.range = range;
    report.value = value;
    Post(to, report);
}

void CommMsgDoCommand::Request(CommandReport::Kind kind)
{
    Post(dialog, CommandReport(kind));
}

void CommMsgDoCommand::LogFrame(CommandDialog* to, const wchar_t* head, std::uint32_t length,
                                const unsigned char* bytes)
{
    Log(to, wxString::Format(head, static_cast<int>(length)) + HexBytes(bytes, length) + L"\n");
}

void CommMsgDoCommand::SendCaptureResult(const unsigned char* buffer, std::uint32_t count)
{
    CommandReport result(CommandReport::Kind::CaptureResult);
    result.setting = param;
    result.samples.assign(buffer, buffer + count);
    result.periodNs = capturePeriodNs;
    Post(dialog, result);
}
