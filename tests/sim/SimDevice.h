#ifndef TAVROLIN_TESTS_SIMDEVICE_H
#define TAVROLIN_TESTS_SIMDEVICE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A logic-analyser device on a pseudo-terminal: the program opens the slave
// side like a serial port, this object serves the device protocol on the
// master side from a thread of its own. It answers the check, the capture start
// (accepted, then ended after a delay), the condition query and data requests
// with deterministic samples that honour the trigger, refuses malformed commands
// with the device's error codes, and can be told to misbehave.
class SimDevice {
public:
    using Bytes = std::vector<unsigned char>;
    // A hold that leaves its request unanswered.
    static constexpr int kIgnored = -1;
    // The key of strayBeforeData that stands for every block.
    static constexpr int kEveryBlock = -1;
    // The replies that cutReplies can cut.
    enum class ReplyKind { CheckAnswer, CaptureAccepted, CaptureEnded, Condition, DeviceError };

    struct Behaviour {
        bool paced = true;           // sends at the baud rate the program set on the line
        bool silent = false;         // reads every command, answers none
        bool neverEnd = false;       // accepts a capture but never reports its end
        int captureMs = 20;          // from accepting a capture to reporting its end
        unsigned sampleBytes = 4096; // bytes a capture holds (at most 65535)
        // Command code -> device error code answered instead of the reply, every time.
        std::map<unsigned char, unsigned char> deviceErrors;
        // Command code -> bytes sent once instead of the next reply to it
        // (garbage, a truncated or an oversized frame: see Garbage, Frame).
        std::map<unsigned char, Bytes> replaceNextReply;
        // Bytes 3-7 of every data reply, which the protocol leaves to the device;
        // empty: the request's own payload, echoed.
        Bytes dataReplyHead;
        // Data block number (address / 1024) -> for its next requests in turn,
        // how many ms each one's reply is held after the request came, or
        // kIgnored. Replies keep the order of their requests, as the device
        // answers one request at a time: a reply due while an earlier one is
        // held goes out right after it.
        std::map<int, std::vector<int>> requestHolds;
        // Data block number -> samples of the next answer to a request for it
        // (once), when fewer than the block holds.
        std::map<int, int> shortBlocks;
        // Data block number, or kEveryBlock -> bytes sent right before every
        // reply to a request for it, as line noise or a faulty device may form
        // a stray frame there.
        std::map<int, Bytes> strayBeforeData;
        int hangUpAfterBlocks = -1; // closes the line at the first request after serving this many blocks
        // Replies of these kinds go out one byte short at their end, every
        // time, their length field saying so.
        std::set<ReplyKind> cutReplies;
    };

    // What the program set on the line, as the device sees it.
    struct Line {
        int baud = 0;
        bool twoStopBits = false;
        bool hardwareHandshake = false;
        bool raw = false; // no echo, no line editing, no output processing, no XON/XOFF
    };

    SimDevice();
    explicit SimDevice(const Behaviour& behaviour);
    ~SimDevice();
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    // The slave side, e.g. /dev/pts/3.
    const std::string& DevicePath() const { return devicePath; }
    // Makes folder/COMn a link to the device (creating the folder), so that the
    // program's "COMn:" opens it, in place of any link there. The link goes
    // with this object unless another device has taken the number over.
    bool LinkAs(const std::string& folder, int comNumber);

    // Changes the behaviour while serving: Configure([](auto& b) { b.silent = true; }).
    void Configure(const std::function<void(Behaviour&)>& change);
    Line LineSettings() const;
    // Sends bytes on its own, paced like a reply.
    void SendRaw(const Bytes& bytes);
    // Closes the line as an unplugged device would; returns once it is closed.
    void HangUp();

    // Every frame received from the program, in order.
    std::vector<Bytes> Commands() const;
    // When each frame of Commands() was complete.
    std::vector<std::chrono::steady_clock::time_point> CommandTimes() const;
    // Waits until this many frames have come, up to timeoutMs; false if they did not.
    bool WaitForCommands(std::size_t count, int timeoutMs) const;
    // Waits until this reply has gone out, up to timeoutMs; false if it did not.
    // Data replies, and what SendRaw sends, are not looked for.
    bool WaitForReply(const Bytes& reply, int timeoutMs) const;
    int DataBlocksServed() const;

    // The first `count` samples of a capture with this trigger: the device
    // records from the first instant its free-running signal matches the
    // trigger, so sample 0 always does.
    static Bytes Samples(unsigned count, unsigned char triggerMask, unsigned char triggerPattern);
    static Bytes Frame(unsigned char code, const Bytes& payload);
    static Bytes Garbage(std::size_t count, unsigned seed);

private:
    struct Capture {
        bool running = false;
        bool ended = false;
        std::chrono::steady_clock::time_point endAt;
        int periodNs = 0;
        unsigned char mask = 0;
        unsigned char pattern = 0;
        unsigned trigger = 0; // instant of the signal that sample 0 is
        unsigned bytes = 0;
    };

    void Serve();
    void ReadCommands(Bytes& partial, std::chrono::steady_clock::time_point& lastByte);
    void Answer(const Bytes& command);
    bool AnswerReplaced(unsigned char code);
    void AnswerCheck(const Bytes& command);
    void AnswerCaptureStart(const Bytes& command);
    void AnswerConditionQuery(const Bytes& command);
    void AnswerDataRequest(const Bytes& command);
    void SendError(unsigned char code, unsigned char error);
    // The frame of a reply of this kind, cut when the behaviour says so.
    Bytes ReplyFrame(ReplyKind kind, unsigned char code, Bytes payload) const;
    // The hold of the next request for `block`, taken out of requestHolds; 0 when it has none.
    int TakeHold(int block);
    // The value for `block` in one of the behaviour's once-only maps, taken out
    // of it; `otherwise` when it has none.
    int TakeOnce(std::map<int, int> Behaviour::*rule, int block, int otherwise);
    // What goes out right before a data reply for `block`; empty for nothing.
    Bytes StrayBefore(int block) const;
    void ReportCaptureEnd();
    // Queues a reply to go out `holdMs` from now, but never before one queued earlier.
    void Reply(const Bytes& bytes, int holdMs = 0);
    void SendDueReplies();
    // How long the serving loop may wait for a command before a reply is due.
    int MsToNextReply() const;
    void SendOutbox();
    void Send(const Bytes& bytes);
    bool WriteAll(const unsigned char* bytes, std::size_t count);
    void CloseLine();
    void RemoveLink();
    Behaviour Current() const;

    std::string devicePath;
    std::string linkPath;
    int master = -1;
    // Keeps the line alive while the program has it closed, and its number
    // taken until this object goes: after a hang-up the path then leads
    // nowhere instead of to the next pseudo-terminal made.
    int slaveHold = -1;
    Capture capture;
    struct HeldReply {
        std::chrono::steady_clock::time_point due;
        Bytes bytes;
    };
    std::deque<HeldReply> replies; // the serving thread's own

    mutable std::mutex stateLock;
    mutable std::condition_variable stateChanged;
    Behaviour behaviour;
    std::vector<Bytes> commands;
    std::vector<std::chrono::steady_clock::time_point> commandTimes;
    std::vector<Bytes> sentReplies; // every reply but the data replies, the bulk of a capture, that has gone out
    std::deque<Bytes> outbox;
    int blocksServed = 0;
    bool hangUpRequested = false;
    bool hungUp = false;

    mutable std::mutex lineLock; // the master descriptor against its closing
    std::atomic<bool> stopping{false};
    std::thread server;
};

#endif
