/*
 * Checks the serial layer against a simulated device linked into a scratch folder: how COM names
 * become device paths, how Open sets the line and claims the device, and how the receive thread
 * cuts incoming bytes into frames. SerialPortTest and ReceiveLoopTest start from the open port of
 * SimPortTest. PortSharingTest only links the device, so each case opens the port itself. Received
 * frames travel in blocks taken from a free list and handed back, so several cases stop the
 * receive thread first and then check that every one of the kBlockCount blocks is free again.
 */
#include "core/SerialDevice.h"
#include "core/SimPortTest.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = SimDevice::Bytes;

// A frame is a type byte, two length bytes (high byte first) and that many payload bytes: 0x00
// 0x01 gives one payload byte here, and 0x00 0x00 gives none in the frame below.
const Bytes kCheckAnswer{0x21, 0x00, 0x01, 0x21};
const Bytes kEmptyFrame{0x23, 0x00, 0x00};

// A process of the test's own that waits until it is ended: its id names a
// live process until End, and one that is gone after.
class WaitingProcess {
public:
    // If fork fails, pid_ is -1 and End does nothing.
    WaitingProcess() : pid_(fork())
    {
        if (pid_ == 0) {
            // The child blocks until a signal comes, and only the SIGKILL from End is sent to it.
            pause();
            _exit(0);
        }
    }
    ~WaitingProcess() { End(); }
    // Copying is deleted so that only one object kills and reaps the child.
    WaitingProcess(const WaitingProcess&) = delete;
    WaitingProcess& operator=(const WaitingProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void End()
    {
        // ended_ makes End safe to call again, as the destructor does after an explicit End.
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            // Reaping the child means its id no longer names a live process once End returns.
            waitpid(pid_, nullptr, 0);
            ended_ = true;
        }
    }

private:
    pid_t pid_;
    bool ended_ = false;
};

// A lock file's text: the process id in ten characters and a newline.
std::string LockText(long pid)
{
    char text[16];
    // For example, pid 42 gives eight spaces, "42" and a newline: 11 characters, which fit in 16
    // with the terminator.
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

} // namespace

TEST(PortNames, ComPathsMapToTheirLinkOrLegacyPort)
{
    ScopedWorkDir links;
    const std::string& folder = links.Path();
    // The link to /dev/null exists, and the one to /nowhere dangles. Both still count as the
    // user's mapping.
    ASSERT_EQ(symlink("/dev/null", (folder + "/COM3").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere", (folder + "/COM5").c_str()), 0);
    struct Case {
        const char* portPath;
        std::string device;
    };
    // A link in the folder wins, and "com" matches in any case. Without a link, COMn maps to
    // /dev/ttyS(n-1), so COM24 gives ttyS23. A zero, a leading zero, no digits, trailing text,
    // another prefix or a missing "\\.\" give an empty path.
    const Case cases[] = {
        {"\\\\.\\COM3", folder + "/COM3"},
        {"\\\\.\\com3", folder + "/COM3"},
        {"\\\\.\\COM5", folder + "/COM5"}, // a dangling link is the user's mapping all the same
        {"\\\\.\\COM1", "/dev/ttyS0"},
        {"\\\\.\\COM24", "/dev/ttyS23"},
        {"\\\\.\\COM0", ""},
        {"\\\\.\\COM03", ""},
        {"\\\\.\\COM", ""},
        {"\\\\.\\COM3x", ""},
        {"\\\\.\\LPT1", ""},
        {"\\\\.\\", ""},
        {"\\COM3", ""},
        {"COM3", ""},
        {"/dev/ttyUSB0", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialDevice::ResolvePortPath(c.portPath, folder), c.device) << c.portPath;
    // An empty folder has no links, so COM3 falls back to /dev/ttyS2.
    EXPECT_EQ(SerialDevice::ResolvePortPath("\\\\.\\COM3", ""), "/dev/ttyS2");
}

class SerialPortTest : public SimPortTest {};

TEST_F(SerialPortTest, OpenFormsTheDevicePathFromTheName)
{
    struct Case {
        const char* name;
        bool opens;
        const char* path;
    };
    // Open puts "\\.\" before a bare name and drops one trailing colon, so "COM3::" keeps one
    // colon and fails. The formed path is reported even when Open fails.
    const Case cases[] = {
        {"COM3:", true, "\\\\.\\COM3"},
        {"COM3", true, "\\\\.\\COM3"},
        {"\\\\.\\COM3:", true, "\\\\.\\COM3"},
        {"\\COM3", false, "\\COM3"},
        {"", false, "\\\\.\\"},
        {"COM3::", false, "\\\\.\\COM3:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port.Open(c.name, kBaud), c.opens) << c.name;
        EXPECT_EQ(port.IsOpen(), c.opens) << c.name;
        EXPECT_EQ(port.GetPortPath(), c.path) << c.name;
        // Each case closes the port so the next one starts closed.
        port.Close();
    }
}

TEST_F(SerialPortTest, OpenSetsTheDeviceLine)
{
    for (int baud : {230400, 14400, 4800}) {
        ASSERT_TRUE(port.Open("COM3:", baud));
        const SimDevice::Line line = sim.LineSettings();
        EXPECT_EQ(line.baud, baud);
        EXPECT_FALSE(line.twoStopBits) << baud;
        EXPECT_FALSE(line.hardwareHandshake) << baud;
        EXPECT_TRUE(line.raw) << baud;
    }
    // The loop ends at 4800, so this shows that a rate of 0 keeps the rate last set rather than a
    // default.
    EXPECT_TRUE(port.Open("COM3:", 0));
    EXPECT_EQ(sim.LineSettings().baud, 4800) << "a rate of 0 leaves the line's own";
}

TEST_F(SerialPortTest, PortIsOursAloneUntilClosed)
{
    // A second port in the same process, with the same link folder, is refused while ours holds
    // COM3.
    PortUnderTest other;
    other.port.SetLinkFolder(rig.LinkFolder());
    EXPECT_FALSE(other.port.Open("COM3:", kBaud));
    EXPECT_FALSE(other.port.IsOpen());

    // Opening another port closes this one first.
    SimDevice second;
    ASSERT_TRUE(second.LinkAs(rig.LinkFolder(), 4));
    // Opening COM4 on our port releases COM3, so the other port can then take it.
    ASSERT_TRUE(port.Open("COM4:", kBaud));
    EXPECT_TRUE(other.port.Open("COM3:", kBaud));
}

TEST_F(SerialPortTest, WriteToAVanishedDeviceClosesThePort)
{
    sim.HangUp();
    EXPECT_FALSE(port.Write(kCheckAnswer.data(), 4));
    EXPECT_FALSE(port.IsOpen());
    // The port is already closed by the failed write, so writing again also fails.
    EXPECT_FALSE(port.Write(kCheckAnswer.data(), 4));
}

TEST_F(SerialPortTest, ReadFrameCopiesAtMostTheCapacityAndFreesTheBlock)
{
    sim.SendRaw(kCheckAnswer);
    ASSERT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer) << "the first frame is taken whole";
    sim.SendRaw(kCheckAnswer);
    // This waits up to about 5000 one-millisecond sleeps for the second frame to be queued.
    for (int waited = 0; waited < 5000 && port.HasNoFrame(); ++waited)
        wxThread::Sleep(1);
    ASSERT_FALSE(port.HasNoFrame());

    unsigned char bytes[4] = {};
    unsigned count = 99;
    // A capacity of 2 copies only the first two bytes, so bytes[2] keeps its zero. The whole
    // frame's block is still handed back.
    EXPECT_TRUE(port.ReadFrame(bytes, 2, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes[0], 0x21);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_TRUE(port.HasNoFrame());
    // With nothing queued, ReadFrame returns false and sets count to 0.
    EXPECT_FALSE(port.ReadFrame(bytes, 4, count));
    EXPECT_EQ(count, 0u);
    // The thread is stopped before counting, so it holds no block while they are counted.
    rig.StopReceiving();
    EXPECT_EQ(rig.FreeBlocks(), SerialPort::kBlockCount);
}

TEST_F(SerialPortTest, PurgeReturnsEveryQueuedFrame)
{
    // The blocks are pushed by hand, and closing keeps the receive thread from touching the same
    // lists.
    port.Close(); // keeps the receive thread away from the lists
    for (int i = 0; i < 3; ++i) {
        RcvBuff* block = port.PopFreeBuff();
        ASSERT_NE(block, nullptr);
        block->length = 3;
        port.PushRcvBuff(block);
    }
    port.Purge();
    EXPECT_TRUE(port.HasNoFrame());
    rig.StopReceiving();
    EXPECT_EQ(rig.FreeBlocks(), SerialPort::kBlockCount);
}

// Another holder of the device, let go when the case ends: a program that
// opened it and made it exclusive, or another copy of this program.
struct OtherHolder {
    // -1 means no descriptor was opened. The destructor clears the exclusive mark before closing,
    // so the device is free for the next case.
    int descriptor = -1;
    std::unique_ptr<PortUnderTest> copy;

    ~OtherHolder()
    {
        if (descriptor >= 0) {
            ioctl(descriptor, TIOCNXCL);
            close(descriptor);
        }
    }
};

// The port is closed at the start of each case.
class PortSharingTest : public testing::Test {
protected:
    static constexpr int kBaud = 230400;

    void SetUp() override { ASSERT_TRUE(sim.LinkAs(rig.LinkFolder(), 3)); }

    // The lock file is "LCK.." plus the last part of the device path, in the link folder. For
    // example, /dev/pts/5 gives LCK..5.
    std::string LockFile() const
    {
        const std::string& device = sim.DevicePath();
        return rig.LinkFolder() + "/LCK.." + device.substr(device.rfind('/') + 1);
    }

    SimDevice sim;
    PortUnderTest rig;
    CommMsg& port = rig.port;
};

// A port is refused while another holder has it, whoever we are, root
// included; a holder that made it exclusive keeps its mark. While the port is
// ours, a lock file names this process, and it goes when the port is closed.
TEST_F(PortSharingTest, PortThatAnotherHolderHasIsRefused)
{
    WaitingProcess live;
    WaitingProcess gone;
    // Once it has ended, gone's id names no process, so its lock file is stale.
    gone.End();
    const std::string heldBy = "COMPORT REASON: another program holds " + rig.LinkFolder() + "/COM3";
    const std::string ours = LockText(getpid());
    struct Case {
        const char* name;
        std::function<void(OtherHolder&)> hold;
        std::string reason; // empty: the port is used
        std::string lockFileWhileOpen;
        std::string lockFileAfterClose;
    };
    // Results of the six cases: an exclusive holder refuses the port and no lock file appears. A
    // live pid's lock file refuses the port and is left alone. A stale lock file is replaced by
    // ours and removed on close. A second copy in this process refuses the port, names our own pid
    // and keeps its lock. A lock file without a pid is ignored and kept.
    const Case cases[] = {
        {"another holder made it exclusive",
         [&](OtherHolder& other) {
             other.descriptor = open(sim.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_EQ(ioctl(other.descriptor, TIOCEXCL), 0);
         },
         heldBy + ".\n", "", ""},
        {"lock file of a live process", [&](OtherHolder&) { WriteFileBytes(LockFile(), LockText(live.Pid())); },
         heldBy + " (process " + std::to_string(live.Pid()) + ").\n", LockText(live.Pid()), LockText(live.Pid())},
        {"lock file of a process that is gone",
         [&](OtherHolder&) { WriteFileBytes(LockFile(), LockText(gone.Pid())); }, "", ours, ""},
        {"another copy of this program",
         [&](OtherHolder& other) {
             other.copy = std::make_unique<PortUnderTest>();
             other.copy->port.SetLinkFolder(rig.LinkFolder());
             other.copy->port.SetLockFolder(rig.LinkFolder());
             ASSERT_TRUE(other.copy->port.Open("COM3:", kBaud));
         },
         heldBy + " (process " + std::to_string(getpid()) + ").\n", ours, ours},
        {"lock file that names no process", [&](OtherHolder&) { WriteFileBytes(LockFile(), "busy\n"); }, "",
         "busy\n", "busy\n"},
        {"no holder", [](OtherHolder&) {}, "", ours, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The holder is scoped to each case, so it releases the device before the next case
            // starts.
            OtherHolder other;
            c.hold(other);
            EXPECT_EQ(port.Open("COM3:", kBaud), c.reason.empty());
            EXPECT_EQ(port.IsOpen(), c.reason.empty());
            EXPECT_EQ(port.OpenFailureText(), c.reason);
            EXPECT_EQ(ReadFileBytes(LockFile()), c.lockFileWhileOpen);
            port.Close();
            EXPECT_EQ(ReadFileBytes(LockFile()), c.lockFileAfterClose);
            if (other.descriptor >= 0) {
                int mark = 0;
                // TIOCGEXCL reads the exclusive mark. Our open and close must leave the other
                // holder's mark set.
                EXPECT_EQ(ioctl(other.descriptor, TIOCGEXCL, &mark), 0);
                EXPECT_EQ(mark, 1) << "the other holder's mark stays";
            }
        }
        // Any lock file left over is removed so the next case starts without one.
        unlink(LockFile().c_str());
    }
}

// Where no lock file can be made the port is used all the same, and is still
// kept from other copies of this program.
TEST_F(PortSharingTest, LockFolderThatTakesNoFileLeavesThePortUsable)
{
    // The lock folder does not exist, so no lock file can be made.
    port.SetLockFolder(rig.LinkFolder() + "/missing");
    ASSERT_TRUE(port.Open("COM3:", kBaud));
    EXPECT_EQ(port.OpenFailureText(), "");
    PortUnderTest copy;
    copy.port.SetLinkFolder(rig.LinkFolder());
    EXPECT_FALSE(copy.port.Open("COM3:", kBaud));
    // The refusal names no process, because there is no lock file that could name one.
    EXPECT_EQ(copy.port.OpenFailureText(),
              "COMPORT REASON: another program holds " + rig.LinkFolder() + "/COM3.\n");
}

// What the receive thread does must not depend on how it waits while idle.
class ReceiveLoopTest : public SimPortTest, public testing::WithParamInterface<SerialPort::IdleWait> {
protected:
    void SetUp() override
    {
        // The idle wait is chosen before the base set-up runs, just as the dead-line case chooses
        // it before Open.
        port.SetIdleWait(GetParam());
        SimPortTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(IdleWait, ReceiveLoopTest,
                         testing::Values(SerialPort::IdleWait::Sleep, SerialPort::IdleWait::Poll),
                         [](const testing::TestParamInfo<SerialPort::IdleWait>& info) {
                             return info.param == SerialPort::IdleWait::Sleep ? "Sleep" : "Poll";
                         });

TEST_P(ReceiveLoopTest, QueuesBackToBackFramesInOrder)
{
    // Three frames arrive in one write (4, 3 and 5 bytes). Only the length fields tell where each
    // frame ends.
    sim.SendRaw({0x21, 0x00, 0x01, 0x21, 0x23, 0x00, 0x00, 0x27, 0x00, 0x02, 0x05, 0x06});
    EXPECT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer);
    EXPECT_EQ(rig.NextReply(kReplyPolls), kEmptyFrame);
    EXPECT_EQ(rig.NextReply(kReplyPolls), (Bytes{0x27, 0x00, 0x02, 0x05, 0x06}));
}

TEST_P(ReceiveLoopTest, DropsAPartialFrameAfterSilence)
{
    // A type byte and one length byte, then silence. Waiting twice the silence period lets the
    // loop drop them, so they do not prefix the next frame.
    sim.SendRaw({0x21, 0x00});
    EXPECT_TRUE(rig.NextReply(kSilencePolls * 2).empty());
    sim.SendRaw(kCheckAnswer);
    EXPECT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer);
}

TEST_P(ReceiveLoopTest, SkipsAnOversizedFrame)
{
    // The payload is one byte over kMaxPayload. After the skip, the next frame still arrives
    // intact.
    sim.SendRaw(SimDevice::Frame(0x27, Bytes(RcvBuff::kMaxPayload + 1, 0x5A)));
    sim.SendRaw(kCheckAnswer);
    EXPECT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer);
}

TEST_P(ReceiveLoopTest, ClosingFlagEndsTheThreadOnAnOpenAndOnADeadLine)
{
    // Stopping the thread ends receiving but leaves the port open.
    rig.StopReceiving();
    EXPECT_TRUE(port.IsOpen());

    PortUnderTest dead;
    dead.port.SetIdleWait(GetParam());
    SimDevice vanishing;
    ASSERT_TRUE(vanishing.LinkAs(dead.LinkFolder(), 1));
    ASSERT_TRUE(dead.port.Open("COM1:", kBaud));
    vanishing.HangUp();
    // After the hang-up nothing arrives, yet stopping must still end the thread and return every
    // block.
    EXPECT_TRUE(dead.NextReply(5).empty());
    dead.StopReceiving();
    EXPECT_EQ(dead.FreeBlocks(), SerialPort::kBlockCount);
}
