/*
 * Runs the simulated device declared in SimDevice.h. A thread started in the constructor loops in
 * Serve: it sends queued raw bytes, the capture-end report and replies whose time has come, then
 * polls the pseudo-terminal master and reads bytes into frames that Answer dispatches by command
 * code. Answers pass through Reply, which queues them in order, and Send, which paces them at the
 * line's baud rate. Test-thread state (behaviour, recorded commands and replies, outbox, hang-up
 * flags) sits under stateLock, with stateChanged for waiters; capture and the reply queue belong
 * to the serving thread alone.
 */
#include "sim/SimDevice.h"

#include "core/capture/CaptureTables.h"

#include <asm/termbits.h> // the line's baud rate, whatever it is (see core/serial/SerialDevice.cpp)
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The serving loop waits at most this long in poll, so a stop, a hang-up request, outbox bytes or
// a capture end are seen within about 5 ms.
constexpr int kServePollMs = 5;
// A partial command followed by this much silence is dropped, as the program does.
constexpr auto kCommandIdleDrop = std::chrono::milliseconds(100);
// How long a reply waits for room on a line nobody reads before the rest is lost.
constexpr int kLineFullWaitMs = 100;

constexpr unsigned char kCheck = 0x20;
constexpr unsigned char kCaptureStart = 0x22;
constexpr unsigned char kConditionQuery = 0x24;
constexpr unsigned char kDataRequest = 0x26;
constexpr unsigned char kDeviceError = 0xFF;
constexpr unsigned char kRequestMarker = 0x01;
constexpr unsigned char kAccepted = 'O';
constexpr unsigned char kEnded = 'E';
// Data requests are grouped by block, address / 1024, the key of requestHolds, shortBlocks and
// strayBeforeData: address 2048 is block 2.
constexpr int kBlockSize = 1024;

// For each known command, the payload length it must have and the error codes sent when the
// length, or the marker at frame offset 3, is wrong.
struct CommandRule {
    unsigned char code;
    std::size_t payloadLength;
    unsigned char lengthError;
    unsigned char markerError; // 0: the command has no marker byte
};

const CommandRule kRules[] = {
    {kCheck, 1, 0xF2, 0xF1},
    {kCaptureStart, 6, 0xF4, 0},
    {kConditionQuery, 1, 0xF6, 0xF5},
    {kDataRequest, 5, 0xF8, 0xF7},
};

// Null for an unknown code, which Answer leaves unanswered.
const CommandRule* RuleFor(unsigned char code)
{
    for (const CommandRule& rule : kRules) {
        if (rule.code == code)
            return &rule;
    }
    return nullptr;
}

// The device error a malformed command gets, or 0 when it is well formed.
unsigned char ErrorFor(const CommandRule& rule, const SimDevice::Bytes& command)
{
    // A frame is the code, two length bytes and the payload, so a check command is 4 bytes, e.g.
    // 20 00 01 01; the length is tested first, so the marker byte always exists when read.
    if (command.size() != 3 + rule.payloadLength)
        return rule.lengthError;
    if (rule.markerError != 0 && command[3] != kRequestMarker)
        return rule.markerError;
    return 0;
}

// Big-endian: bytes 03 E8 give 1000.
unsigned Big16(const SimDevice::Bytes& bytes, std::size_t at)
{
    return (bytes[at] << 8) | bytes[at + 1];
}

// Appends the low `size` bytes, most significant first: 0x1234 with size 4 gives 00 00 12 34.
void PutBig(SimDevice::Bytes& bytes, unsigned value, int size)
{
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// A capture period is accepted only when it equals one of SamplePeriodTable's periods exactly.
bool IsDevicePeriod(int periodNs)
{
    for (const SamplePeriodEntry& entry : SamplePeriodTable) {
        if (entry.periodNs == periodNs)
            return true;
    }
    return false;
}

// The free-running signal on the device's inputs; every byte value turns up
// within any 256 instants, so every trigger condition is met.
unsigned char Signal(unsigned instant)
{
    // Instants 0, 1 and 52 give 0, 5 and 4, as 260 wraps to 4.
    return static_cast<unsigned char>(instant * 5 + (instant >> 8));
}

// The first instant whose masked signal equals the masked pattern: mask 0x0F with pattern 0x03
// stops at 7, where the signal is 0x23; mask 0 stops at 0.
unsigned TriggerInstant(unsigned char mask, unsigned char pattern)
{
    unsigned instant = 0;
    while ((Signal(instant) & mask) != (pattern & mask))
        ++instant;
    return instant;
}

// TCGETS2 gives termios2, whose c_ospeed holds the exact rate; a closed descriptor (-1) fails
// without a call.
bool ReadLine(int descriptor, termios2& line)
{
    return descriptor >= 0 && ioctl(descriptor, TCGETS2, &line) == 0;
}

// Devices that share a link folder take this lock around a change of their
// links, so that a look at a link and its removal are one step for them.
class LinkFolderLock {
public:
    explicit LinkFolderLock(const std::string& folder)
        : descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Blocks until no other holder has the folder's lock; it is held until the destructor
        // closes the descriptor.
        if (descriptor >= 0)
            flock(descriptor, LOCK_EX);
    }
    ~LinkFolderLock()
    {
        if (descriptor >= 0)
            close(descriptor); // and with it the lock
    }
    LinkFolderLock(const LinkFolderLock&) = delete;
    LinkFolderLock& operator=(const LinkFolderLock&) = delete;

private:
    int descriptor;
};

} // namespace

SimDevice::SimDevice() : SimDevice(Behaviour()) {}

SimDevice::SimDevice(const Behaviour& behaviour) : behaviour(behaviour)
{
    // Non-blocking, so the serving thread's reads and writes return EAGAIN instead of stalling it.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    devicePath = ptsname(master);
    slaveHold = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw from the start: a fresh terminal would echo the replies back as commands.
    termios2 line;
    if (ReadLine(slaveHold, line)) {
        // Clearing the three flag words turns off echo, canonical input, signals, output
        // processing and input translation; c_cflag, with the baud rate, stays.
        line.c_iflag = 0;
        line.c_oflag = 0;
        line.c_lflag = 0;
        ioctl(slaveHold, TCSETS2, &line);
    }
    // Started last, once master is set, since Serve uses it from its first step.
    server = std::thread([this] { Serve(); });
}

SimDevice::~SimDevice()
{
    // Serve and a paced Send both check stopping, so the join returns once the current step ends.
    stopping = true;
    server.join();
    // The link goes before the number is given up: a pseudo-terminal made next,
    // by another test maybe, would take that number and its path.
    RemoveLink();
    // After the join no other thread uses master.
    CloseLine();
    if (slaveHold >= 0)
        close(slaveHold);
}

// A device that takes over a number links it to itself through a new link
// renamed over the old one, so that the name never leads nowhere meanwhile
// (the program would open the legacy port of that number instead).
bool SimDevice::LinkAs(const std::string& folder, int comNumber)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string link = folder + "/COM" + std::to_string(comNumber);
    // The process id and master descriptor keep temporary names of two devices apart, in one
    // process or two.
    const std::string newLink = link + "." + std::to_string(getpid()) + "." + std::to_string(master) + ".new";
    // Held across the rename, so another device's RemoveLink cannot read the old link and then
    // remove this new one.
    LinkFolderLock lock(folder);
    // Clears a leftover temporary link, which would make symlink fail.
    unlink(newLink.c_str());
    if (symlink(devicePath.c_str(), newLink.c_str()) != 0)
        return false;
    if (rename(newLink.c_str(), link.c_str()) != 0) {
        unlink(newLink.c_str());
        return false;
    }
    // linkPath changes only on success.
    linkPath = link;
    return true;
}

// Another device may have taken the number over since; its link stays.
void SimDevice::RemoveLink()
{
    if (linkPath.empty())
        return;
    // The same lock as LinkAs, so no rename can fall between the read and the removal.
    LinkFolderLock lock(std::filesystem::path(linkPath).parent_path().string());
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(linkPath, error);
    if (!error && target == devicePath)
        unlink(linkPath.c_str());
    // Cleared in every case, so a second call does nothing.
    linkPath.clear();
}

void SimDevice::Configure(const std::function<void(Behaviour&)>& change)
{
    // change runs under stateLock, so it must not call members that take that lock; the serving
    // thread sees the whole change at once.
    std::lock_guard<std::mutex> guard(stateLock);
    change(behaviour);
}

SimDevice::Line SimDevice::LineSettings() const
{
    // lineLock keeps CloseLine from closing master during the read; a closed line gives a default
    // Line, baud 0 and all flags false.
    std::lock_guard<std::mutex> guard(lineLock);
    termios2 line;
    Line result;
    if (!ReadLine(master, line))
        return result;
    result.baud = static_cast<int>(line.c_ospeed);
    result.twoStopBits = (line.c_cflag & CSTOPB) != 0;
    result.hardwareHandshake = (line.c_cflag & CRTSCTS) != 0;
    result.raw = (line.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (line.c_oflag & OPOST) == 0 &&
                 (line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP)) == 0;
    return result;
}

void SimDevice::SendRaw(const Bytes& bytes)
{
    std::lock_guard<std::mutex> guard(stateLock);
    outbox.push_back(bytes);
}

void SimDevice::HangUp()
{
    std::unique_lock<std::mutex> guard(stateLock);
    hangUpRequested = true;
    // The serving thread sees the request within about kServePollMs; a line already closed through
    // hangUpAfterBlocks has hungUp set, so the wait ends at once.
    stateChanged.wait(guard, [this] { return hungUp; });
}

std::vector<SimDevice::Bytes> SimDevice::Commands() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return commands;
}

std::vector<Clock::time_point> SimDevice::CommandTimes() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return commandTimes;
}

bool SimDevice::WaitForCommands(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(stateLock);
    // True also when enough frames came before the call.
    return stateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return commands.size() >= count; });
}

bool SimDevice::WaitForReply(const Bytes& reply, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(stateLock);
    return stateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        // A cut or replaced reply is recorded as the bytes actually sent, so only those match.
        return std::find(sentReplies.begin(), sentReplies.end(), reply) != sentReplies.end();
    });
}

int SimDevice::DataBlocksServed() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return blocksServed;
}

SimDevice::Bytes SimDevice::Samples(unsigned count, unsigned char triggerMask, unsigned char triggerPattern)
{
    // The same search and signal as AnswerDataRequest, so entry a equals the sample served at
    // address a.
    const unsigned trigger = TriggerInstant(triggerMask, triggerPattern);
    Bytes samples;
    for (unsigned i = 0; i < count; ++i)
        samples.push_back(Signal(trigger + i));
    return samples;
}

SimDevice::Bytes SimDevice::Frame(unsigned char code, const Bytes& payload)
{
    Bytes frame{code};
    PutBig(frame, static_cast<unsigned>(payload.size()), 2);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

SimDevice::Bytes SimDevice::Garbage(std::size_t count, unsigned seed)
{
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // A linear congruential step; bits 16-23 of the state give each byte, so a seed always
        // yields the same bytes.
        seed = seed * 1103515245u + 12345u;
        bytes.push_back(static_cast<unsigned char>(seed >> 16));
    }
    return bytes;
}

void SimDevice::Serve()
{
    Bytes partial;
    Clock::time_point lastByte = Clock::now();
    while (!stopping && master >= 0) {
        bool hangUpNow;
        {
            std::lock_guard<std::mutex> guard(stateLock);
            hangUpNow = hangUpRequested;
        }
        if (hangUpNow) {
            CloseLine();
            return;
        }
        SendOutbox();
        // Reported once per capture; neverEnd is read each step, so clearing it later lets an
        // overdue end go out.
        if (capture.running && !capture.ended && Clock::now() >= capture.endAt && !Current().neverEnd)
            ReportCaptureEnd();
        SendDueReplies();
        pollfd line = {master, POLLIN, 0};
        // Waits no longer than until the first queued reply is due; the result is unused, as
        // ReadCommands reads until EAGAIN anyway.
        poll(&line, 1, MsToNextReply());
        ReadCommands(partial, lastByte);
    }
}

void SimDevice::ReadCommands(Bytes& partial, Clock::time_point& lastByte)
{
    unsigned char chunk[256];
    ssize_t got;
    // Answer may close the line mid-chunk, which ends both loops.
    while (master >= 0 && (got = read(master, chunk, sizeof chunk)) > 0) {
        lastByte = Clock::now();
        for (ssize_t i = 0; i < got && master >= 0; ++i) {
            partial.push_back(chunk[i]);
            // The size test first keeps Big16 in range. 22 00 06 completes at its ninth byte, 26
            // 00 00 at its third.
            if (partial.size() >= 3 && partial.size() == 3 + Big16(partial, 1)) {
                Answer(partial);
                partial.clear();
            }
        }
    }
    // A fragment idle over 100 ms is dropped, so a byte after it starts a new frame.
    if (!partial.empty() && Clock::now() - lastByte > kCommandIdleDrop)
        partial.clear();
}

void SimDevice::Answer(const Bytes& command)
{
    const unsigned char code = command[0];
    {
        std::lock_guard<std::mutex> guard(stateLock);
        // Every complete frame is recorded, silent, unknown or malformed.
        commands.push_back(command);
        commandTimes.push_back(Clock::now());
    }
    stateChanged.notify_all();
    const Behaviour now = Current();
    // silent is tested first, so a silent device leaves replaceNextReply untouched; a replacement
    // goes out even for an unknown code or a malformed frame.
    if (now.silent || AnswerReplaced(code))
        return;
    const CommandRule* rule = RuleFor(code);
    if (!rule)
        return;
    const auto forced = now.deviceErrors.find(code);
    // A forced error wins even over a well-formed command.
    const unsigned char error = forced != now.deviceErrors.end() ? forced->second : ErrorFor(*rule, command);
    if (error != 0)
        return SendError(code, error);
    switch (code) {
    case kCheck: return AnswerCheck(command);
    case kCaptureStart: return AnswerCaptureStart(command);
    case kConditionQuery: return AnswerConditionQuery(command);
    default: return AnswerDataRequest(command);
    }
}

bool SimDevice::AnswerReplaced(unsigned char code)
{
    Bytes replacement;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        auto found = behaviour.replaceNextReply.find(code);
        if (found == behaviour.replaceNextReply.end())
            return false;
        replacement = found->second;
        behaviour.replaceNextReply.erase(found);
    }
    Reply(replacement);
    return true;
}

void SimDevice::AnswerCheck(const Bytes&)
{
    Reply(ReplyFrame(ReplyKind::CheckAnswer, kCheck + 1, {kRequestMarker}));
}

void SimDevice::AnswerCaptureStart(const Bytes& command)
{
    // Bytes 3-6 hold the period big-endian: 00 00 03 E8 is 1000 ns; bytes 7 and 8 are mask and
    // pattern.
    const int period = static_cast<int>((Big16(command, 3) << 16) | Big16(command, 5));
    if (!IsDevicePeriod(period))
        return SendError(kCaptureStart, 0xF3);
    const Behaviour now = Current();
    capture.running = true;
    capture.ended = false;
    // A new start during a capture resets the end time and clears ended.
    capture.endAt = Clock::now() + std::chrono::milliseconds(now.captureMs);
    capture.periodNs = period;
    capture.mask = command[7];
    capture.pattern = command[8];
    capture.trigger = TriggerInstant(capture.mask, capture.pattern);
    // Capped because the count goes out in two bytes.
    capture.bytes = std::min(now.sampleBytes, 0xFFFFu);
    Bytes payload{kAccepted};
    PutBig(payload, capture.bytes, 2);
    Reply(ReplyFrame(ReplyKind::CaptureAccepted, kCaptureStart + 1, payload));
}

void SimDevice::AnswerConditionQuery(const Bytes&)
{
    Bytes payload{kRequestMarker};
    // Before any capture start every field is zero.
    PutBig(payload, static_cast<unsigned>(capture.periodNs), 4);
    payload.push_back(capture.mask);
    payload.push_back(capture.pattern);
    PutBig(payload, capture.bytes, 2); // bytes 10 and 11 of the frame
    Reply(ReplyFrame(ReplyKind::Condition, kConditionQuery + 1, payload));
}

void SimDevice::AnswerDataRequest(const Bytes& command)
{
    // Byte 3 is the marker, bytes 4-5 the address, 6-7 the count asked.
    const unsigned address = Big16(command, 4);
    const unsigned asked = Big16(command, 6);
    const int block = static_cast<int>(address / kBlockSize);
    {
        std::unique_lock<std::mutex> guard(stateLock);
        // The default -1 never matches, as blocksServed starts at 0; the closing request goes
        // unanswered and uncounted.
        if (blocksServed == behaviour.hangUpAfterBlocks) {
            guard.unlock();
            return CloseLine();
        }
    }
    const int hold = TakeHold(block);
    // An ignored request leaves shortBlocks alone, so its entry serves the block's next request.
    if (hold == kIgnored)
        return;
    const auto samples = static_cast<unsigned>(TakeOnce(&Behaviour::shortBlocks, block, static_cast<int>(asked)));
    // With capture.bytes 4096 and 1024 asked: address 3072 gets 1024 samples, address 4096 none,
    // and a short entry of 100 stops at 3172.
    const unsigned end = std::min({capture.bytes, address + asked, address + samples});
    // Unless told otherwise the reply echoes the request's payload, so bytes
    // 4-5 of the frame are the block's start address; the samples follow from
    // byte 8 on.
    const Bytes head = Current().dataReplyHead;
    Bytes payload = head.empty() ? Bytes(command.begin() + 3, command.end()) : head;
    for (unsigned i = address; i < end; ++i)
        payload.push_back(Signal(capture.trigger + i));
    const Bytes stray = StrayBefore(block);
    // The stray bytes share the hold and are queued ahead of the data frame.
    if (!stray.empty())
        Reply(stray, hold);
    Reply(Frame(kDataRequest + 1, payload), hold);
    std::lock_guard<std::mutex> guard(stateLock);
    // Counted when queued, so a held reply counts before it goes out.
    ++blocksServed;
}

void SimDevice::SendError(unsigned char code, unsigned char error)
{
    Reply(ReplyFrame(ReplyKind::DeviceError, kDeviceError, {code, error}));
}

SimDevice::Bytes SimDevice::ReplyFrame(ReplyKind kind, unsigned char code, Bytes payload) const
{
    std::lock_guard<std::mutex> guard(stateLock);
    // Dropping the payload's last byte before framing makes the length field agree; an empty
    // payload is never cut.
    if (behaviour.cutReplies.count(kind) != 0 && !payload.empty())
        payload.pop_back();
    return Frame(code, payload);
}

int SimDevice::TakeHold(int block)
{
    std::lock_guard<std::mutex> guard(stateLock);
    const auto found = behaviour.requestHolds.find(block);
    // An empty list counts as no hold; each request takes the list's first value.
    if (found == behaviour.requestHolds.end() || found->second.empty())
        return 0;
    const int hold = found->second.front();
    found->second.erase(found->second.begin());
    return hold;
}

int SimDevice::TakeOnce(std::map<int, int> Behaviour::*rule, int block, int otherwise)
{
    std::lock_guard<std::mutex> guard(stateLock);
    std::map<int, int>& values = behaviour.*rule;
    const auto found = values.find(block);
    if (found == values.end())
        return otherwise;
    const int value = found->second;
    values.erase(found);
    return value;
}

SimDevice::Bytes SimDevice::StrayBefore(int block) const
{
    std::lock_guard<std::mutex> guard(stateLock);
    // The block's own entry wins over kEveryBlock; entries are not removed, so they precede every
    // reply.
    for (int key : {block, kEveryBlock}) {
        const auto found = behaviour.strayBeforeData.find(key);
        if (found != behaviour.strayBeforeData.end())
            return found->second;
    }
    return Bytes();
}

void SimDevice::ReportCaptureEnd()
{
    capture.ended = true;
    // The same code as the acceptance, told apart by the 'E' payload.
    Reply(ReplyFrame(ReplyKind::CaptureEnded, kCaptureStart + 1, {kEnded}));
}

void SimDevice::Reply(const Bytes& bytes, int holdMs)
{
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(holdMs);
    // A reply held 50 ms followed by one with no hold gives both the same due time, so the second
    // still goes out after the first.
    if (!replies.empty())
        due = std::max(due, replies.back().due);
    replies.push_back({due, bytes});
}

void SimDevice::SendDueReplies()
{
    // Due times never decrease along the queue, so stopping at the first reply not yet due misses
    // none.
    while (!replies.empty() && replies.front().due <= Clock::now() && master >= 0) {
        Bytes& reply = replies.front().bytes;
        Send(reply);
        // Data replies are not kept, as a capture's blocks would fill sentReplies; the bytes are
        // moved only after Send.
        const bool dataReply = !reply.empty() && reply[0] == kDataRequest + 1;
        if (!dataReply) {
            std::lock_guard<std::mutex> guard(stateLock);
            sentReplies.push_back(std::move(reply));
            stateChanged.notify_all();
        }
        replies.pop_front();
    }
}

int SimDevice::MsToNextReply() const
{
    if (replies.empty())
        return kServePollMs;
    // Rounds up, so a reply 0.2 ms away waits 1 ms rather than spinning with 0; an overdue one
    // clamps to 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(replies.front().due - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kServePollMs));
}

void SimDevice::SendOutbox()
{
    for (;;) {
        Bytes next;
        {
            std::lock_guard<std::mutex> guard(stateLock);
            if (outbox.empty())
                return;
            // Sent outside the lock, so SendRaw is not held up by pacing.
            next = std::move(outbox.front());
            outbox.pop_front();
        }
        Send(next);
    }
}

void SimDevice::Send(const Bytes& bytes)
{
    termios2 line;
    // Unpaced when the behaviour says so, the settings cannot be read or the rate is 0.
    const bool paced = Current().paced && ReadLine(master, line) && line.c_ospeed > 0;
    if (!paced) {
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    // Byte k has fully arrived (k + 1) byte times after the start: ten bits each.
    const std::chrono::duration<double> byteTime(10.0 / line.c_ospeed);
    const Clock::time_point start = Clock::now();
    std::size_t sent = 0;
    while (sent < bytes.size() && !stopping) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(byteTime * (sent + 1)));
        // At 9600 baud a byte takes about 1.04 ms; waking 3.5 byte times after start with none
        // sent writes 3 at once, and every round writes at least one.
        const auto arrived = static_cast<std::size_t>((Clock::now() - start) / byteTime);
        const std::size_t due = std::min(bytes.size(), std::max(arrived, sent + 1));
        if (!WriteAll(bytes.data() + sent, due - sent))
            return;
        sent = due;
    }
}

bool SimDevice::WriteAll(const unsigned char* bytes, std::size_t count)
{
    // A zero-byte write, EAGAIN or EINTR waits for room; the result is true only when every byte
    // was written.
    while (count > 0 && master >= 0) {
        const ssize_t written = write(master, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd line = {master, POLLOUT, 0};
        if (poll(&line, 1, kLineFullWaitMs) <= 0)
            return false; // the rest is lost, as on a wire nobody listens to
    }
    return count == 0;
}

void SimDevice::CloseLine()
{
    {
        std::lock_guard<std::mutex> guard(lineLock);
        if (master >= 0)
            close(master);
        // Reset under lineLock for LineSettings; CloseLine runs only on the serving thread or
        // after the join.
        master = -1;
    }
    {
        std::lock_guard<std::mutex> guard(stateLock);
        // Set whether the close came from HangUp or hangUpAfterBlocks, so HangUp returns in both
        // cases.
        hungUp = true;
    }
    stateChanged.notify_all();
}

SimDevice::Behaviour SimDevice::Current() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    // A whole copy, maps included, so callers read one consistent behaviour without holding the
    // lock.
    return behaviour;
}
