#ifndef TAVROLIN_CORE_DEVICE_COMMMSGDOCOMMAND_H
#define TAVROLIN_CORE_DEVICE_COMMMSGDOCOMMAND_H

#include "core/device/CommandReport.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>

class CommMsg;
class CommandDialog;
class ScopeCanvas;
class ScopeDrawParam;

// One port command, a port check or a capture, on a joinable thread of its
// own: it opens the port, talks to the device, closes the port and ends with
// an end report. It never touches a window or the capture model and never
// waits for the GUI thread: everything it has to say goes to the dialog as
// CommandReport events, posted in the order it happens.
class CommMsgDoCommand : public wxThread {
public:
    enum Mode { kPortCheck = 1, kCapture = 2 };
    static constexpr int kPollMs = 10;
    // The reply waits are set for this rate, the fastest the capture dialog offers.
    static constexpr int kFastestBaud = 230400;
    static constexpr std::uint32_t kCaptureSize = 32768;

    // The GUI thread makes the command: `param` receives a capture (null for a
    // check), `dialog` receives every report (null: the command reports nothing).
    CommMsgDoCommand(CommMsg* port, int mode, const wxString& portName, int baudRate, ScopeDrawParam* param,
                     CommandDialog* dialog, ScopeCanvas* canvas);
    ~CommMsgDoCommand() override;

    // Takes the oldest reply frame into port->rxBuf and returns its code;
    // without a frame polls every 10 ms, up to maxPolls + 1 times, and returns
    // 0 with length 0 and rxBuf all zero. A stop request ends the wait at the
    // first poll that finds no frame.
    int WaitReply(std::uint32_t& length, int maxPolls);

    // Sends the check up to ten times until the device answers; reports to
    // `reportTo` unless it is null. True when the device answered.
    bool DoCheck(CommandDialog* reportTo);
    // Runs the capture and hands the samples over; true when it did.
    bool DoCapture();
    bool RunCaptureSequence(std::uint8_t mask, std::uint8_t pattern, int periodNs, unsigned char* buffer,
                            std::uint32_t size, std::uint32_t& count, std::uint8_t& error);
    bool ReadData(unsigned char* buffer, std::uint32_t size, std::uint32_t& count, std::uint32_t total,
                  std::uint8_t& error);

    // The log's progress marks: of check exchange `attempt` that went
    // unanswered, and of completion wait `k` of a capture.
    static wxString CheckMark(int attempt);
    static wxString CompletionMark(unsigned k);
    // The polls of a reply wait that takes `polls` at kFastestBaud, where they
    // already cover the line time of its longest reply. At a slower rate that
    // reply's whole line time (10 bits a byte) comes on top, so that no wait
    // runs out while its reply is still on the line.
    static int ReplyPolls(int polls, std::uint32_t longestReply, int baudRate);
    // The capture's duration estimate in ms for N samples at this period.
    static int CaptureEstimateMs(int periodNs, int sampleCount);
    // The log message of a failed capture; error 1 reads the device's error frame in `reply`.
    static wxString CaptureErrorMessage(std::uint8_t error, const unsigned char* reply);

    CommMsg* port;
    int mode;
    wxString portName;
    int baudRate;
    ScopeDrawParam* param;
    CommandDialog* dialog;
    ScopeCanvas* canvas;
    std::atomic<bool> stopRequested{false};
    std::uint8_t captureMask = 0;
    std::uint8_t capturePattern = 0;
    int capturePeriodNs = 0;

protected:
    ExitCode Entry() override;

private:
    // The requests for the block being fetched that no data reply has
    // answered yet, and what a data reply must carry to answer one.
    struct OwedReplies {
        std::deque<std::chrono::steady_clock::time_point> sent; // when each was sent, oldest first
        std::uint32_t blockSamples = 0;                          // the sample bytes the block needs
    };

    // Drops the queued frames, then sends and logs the request for the block
    // at `position`, which is then owed a reply.
    void RequestBlock(std::uint32_t position, int block, int blocks, OwedReplies& owed);
    // Waits up to dataPolls for a frame other than a data reply too short to
    // carry the block; those are dropped on the way.
    int WaitBlockReply(std::uint32_t& length, int dataPolls, OwedReplies& owed);
    // Drops every queued frame; a data reply among them is logged as dropped
    // and, when it carries the block, answers the oldest request still owed.
    void DropQueuedFrames(OwedReplies& owed);
    // Drops the frame of this length in rxBuf as DropQueuedFrames does.
    void DropFrame(std::uint32_t length, OwedReplies& owed);
    // Drops frames until every owed request has had its reply or has been owed
    // for so long that it is taken for lost; a stop ends it at once.
    void SettleOwedReplies(OwedReplies& owed, int dataPolls);
    // Ends the transfer as failed at `block` (error 4).
    void GiveUpBlock(int block, std::uint8_t& error);
    void ClearReply();
    // Logs the data reply in rxBuf, marked when it is dropped.
    void LogDataReply(std::uint32_t length, bool dropped);
    void Post(CommandDialog* to, const CommandReport& report);
    void Log(CommandDialog* to, const wxString& text);
    void Progress(CommandDialog* to, int range, int value);
    void Request(CommandReport::Kind kind);
    // Logs `head` (formatted with the length), the frame's bytes and a line end.
    void LogFrame(CommandDialog* to, const wchar_t* head, std::uint32_t length, const unsigned char* bytes);
    void SendCaptureResult(const unsigned char* buffer, std::uint32_t count);

    wxEvtHandler* reportHandler;
};

#endif
