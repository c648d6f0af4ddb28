#include "core/SimPortTest.h"
#include "core/serial/PortLockFile.h"
#include "core/serial/SerialDevice.h"
#include "support/ChildTestRun.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = SimDevice::Bytes;

const Bytes kCheckAnswer{0x21, 0x00, 0x01, 0x21};
const Bytes kEmptyFrame{0x23, 0x00, 0x00};

// A process of the test's own that waits until it is ended: its id names a
// live process until End, and one that is gone after.
class WaitingProcess {
public:
    WaitingProcess() : pid_(fork())
    {
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
    }
    ~WaitingProcess() { End(); }
    WaitingProcess(const WaitingProcess&) = delete;
    WaitingProcess& operator=(const WaitingProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void End()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ended_ = true;
        }
    }

private:
    pid_t pid_;
    bool ended_ = false;
};

// A thread of the test's own that lives until the case ends: its id names a
// thread of this process, not a process.
class WaitingThread {
public:
    WaitingThread() : thread_([this] { started_.set_value(gettid()); ended_.wait(); }) {}
    ~WaitingThread()
    {
        end_.set_value();
        thread_.join();
    }
    WaitingThread(const WaitingThread&) = delete;
    WaitingThread& operator=(const WaitingThread&) = delete;

    pid_t Id() const { return id_.get(); }

private:
    std::promise<pid_t> started_;
    std::shared_future<pid_t> id_ = started_.get_future().share();
    std::promise<void> end_;
    std::future<void> ended_ = end_.get_future();
    std::thread thread_;
};

// A lock file's text: the process id in ten characters and a newline.
std::string LockText(long pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// The id as the old binary form holds it: four bytes in the machine's order.
std::string BinaryLockText(long pid)
{
    const std::int32_t id = static_cast<std::int32_t>(pid);
    return std::string(reinterpret_cast<const char*>(&id), sizeof id);
}

// Makes the file's last change `age` ago (ahead of the clock when negative).
void SetAge(const std::string& path, std::chrono::seconds age)
{
    timespec stamp{};
    clock_gettime(CLOCK_REALTIME, &stamp);
    stamp.tv_sec -= static_cast<time_t>(age.count());
    const timespec times[2] = {stamp, stamp};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Waits until the file has stood at its name, unchanged, for over a second.
void WaitTillOverASecondOld(const std::string& path)
{
    using namespace std::chrono;
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
    const system_clock::time_point appeared(
        duration_cast<system_clock::duration>(seconds(info.st_ctim.tv_sec) + nanoseconds(info.st_ctim.tv_nsec)));
    std::this_thread::sleep_until(appeared + milliseconds(1050));
}

// The inode number of the file at `path`; 0 when there is none.
ino_t InodeOf(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

constexpr uid_t kNobody = 65534;

} // namespace

TEST(PortNames, ComPathsMapToTheirLinkOrLegacyPort)
{
    ScopedWorkDir links;
    const std::string& folder = links.Path();
    ASSERT_EQ(symlink("/dev/null", (folder + "/COM3").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere", (folder + "/COM5").c_str()), 0);
    struct Case {
        const char* portPath;
        std::string device;
    };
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
    EXPECT_EQ(SerialDevice::ResolvePortPath("\\\\.\\COM3", ""), "/dev/ttyS2");
}

// As the distribution's terminal programs name them, so that each sees the
// other's lock: the device's path below /dev, each "/" turned into "_".
TEST(PortNames, LockFileIsNamedAfterTheDevicePathBelowDev)
{
    const struct {
        const char* device;
        const char* lockFile;
    } cases[] = {
        {"/dev/ttyUSB0", "/run/lock/LCK..ttyUSB0"},
        {"/dev/ttyS0", "/run/lock/LCK..ttyS0"},
        {"/dev/pts/1", "/run/lock/LCK..pts_1"},
        {"/dev/usb/tts/0", "/run/lock/LCK..usb_tts_0"},
        {"/srv/ports/ttyV0", "/run/lock/LCK..ttyV0"}, // outside /dev: the file's own name
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortLockFile::PathFor("/run/lock", c.device), c.lockFile) << c.device;
}

class SerialPortTest : public SimPortTest {};

TEST_F(SerialPortTest, OpenFormsTheDevicePathFromTheName)
{
    struct Case {
        const char* name;
        bool opens;
        const char* path;
    };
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
    EXPECT_TRUE(port.Open("COM3:", 0));
    EXPECT_EQ(sim.LineSettings().baud, 4800) << "a rate of 0 leaves the line's own";
}

TEST_F(SerialPortTest, PortIsOursAloneUntilClosed)
{
    PortUnderTest other;
    other.port.SetLinkFolder(rig.LinkFolder());
    EXPECT_FALSE(other.port.Open("COM3:", kBaud));
    EXPECT_FALSE(other.port.IsOpen());

    // Opening another port closes this one first.
    SimDevice second;
    ASSERT_TRUE(second.LinkAs(rig.LinkFolder(), 4));
    ASSERT_TRUE(port.Open("COM4:", kBaud));
    EXPECT_TRUE(other.port.Open("COM3:", kBaud));
}

TEST_F(SerialPortTest, WriteToAVanishedDeviceClosesThePort)
{
    sim.HangUp();
    EXPECT_FALSE(port.Write(kCheckAnswer.data(), 4));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write(kCheckAnswer.data(), 4));
}

TEST_F(SerialPortTest, ReadFrameCopiesAtMostTheCapacityAndFreesTheBlock)
{
    sim.SendRaw(kCheckAnswer);
    ASSERT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer) << "the first frame is taken whole";
    sim.SendRaw(kCheckAnswer);
    for (int waited = 0; waited < 5000 && port.HasNoFrame(); ++waited)
        wxThread::Sleep(1);
    ASSERT_FALSE(port.HasNoFrame());

    unsigned char bytes[4] = {};
    unsigned count = 99;
    EXPECT_TRUE(port.ReadFrame(bytes, 2, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes[0], 0x21);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_TRUE(port.HasNoFrame());
    EXPECT_FALSE(port.ReadFrame(bytes, 4, count));
    EXPECT_EQ(count, 0u);
    rig.StopReceiving();
    EXPECT_EQ(rig.FreeBlocks(), SerialPort::kBlockCount);
}

TEST_F(SerialPortTest, PurgeReturnsEveryQueuedFrame)
{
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

    // Named as terminal programs name the lock of the pseudo-terminal /dev/pts/N.
    std::string LockFile() const
    {
        const std::string& device = sim.DevicePath();
        EXPECT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
        return rig.LinkFolder() + "/LCK..pts_" + device.substr(device.rfind('/') + 1);
    }

    // The files of ours that placing a lock file left in the lock folder
    // beside it; none are to stay.
    std::vector<std::string> LeftBeside() const
    {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(rig.LinkFolder())) {
            if (entry.path().filename().string().rfind("LTMP.", 0) == 0)
                left.push_back(entry.path().filename().string());
        }
        return left;
    }

    std::string HeldBy(long holder) const
    {
        const std::string process = holder != 0 ? " (process " + std::to_string(holder) + ")" : "";
        return "COMPORT REASON: another program holds " + rig.LinkFolder() + "/COM3" + process + ".\n";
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
                EXPECT_EQ(ioctl(other.descriptor, TIOCGEXCL, &mark), 0);
                EXPECT_EQ(mark, 1) << "the other holder's mark stays";
            }
        }
        unlink(LockFile().c_str());
    }
}

// Where no lock file can be made the port is used all the same, and is still
// kept from other copies of this program.
TEST_F(PortSharingTest, LockFolderThatTakesNoFileLeavesThePortUsable)
{
    port.SetLockFolder(rig.LinkFolder() + "/missing");
    ASSERT_TRUE(port.Open("COM3:", kBaud));
    EXPECT_EQ(port.OpenFailureText(), "");
    PortUnderTest copy;
    copy.port.SetLinkFolder(rig.LinkFolder());
    EXPECT_FALSE(copy.port.Open("COM3:", kBaud));
    EXPECT_EQ(copy.port.OpenFailureText(),
              "COMPORT REASON: another program holds " + rig.LinkFolder() + "/COM3.\n");
}

// Lock files in the forms that programs on Linux write. Each keeps the port
// while it names a live process, whatever its age, and the reason names the
// process; naming a process that is gone, this very process, or a thread (an
// id that came round again to one of ours), each is replaced by ours. An empty
// file keeps the port while it is fresh, as a lock still being written, and
// is stale once it is old: it is as new as its name, however old its content.
TEST_F(PortSharingTest, LockFileInEveryFormIsRead)
{
    WaitingProcess live;
    WaitingProcess gone;
    gone.End();
    const WaitingThread thread;
    const long self = getpid();
    const auto withNames = [](long pid) { return std::to_string(pid) + " minicom root\n"; };
    const auto alone = [](long pid) { return std::to_string(pid) + "\n"; };
    constexpr std::chrono::hours kOld{1};
    constexpr std::chrono::seconds kNow{0};
    // How the file came to stand at the lock's name, written `age` ago.
    enum class Arrival { WrittenThere, LinkedJustNow, ThereForOverASecond };
    struct Case {
        const char* name;
        std::string text;
        std::chrono::seconds age;
        bool used;
        long holder; // named in the reason when the port is refused; 0: none
        Arrival arrival = Arrival::WrittenThere;
    };
    const Case cases[] = {
        {"ten characters and a newline, live", LockText(live.Pid()), kOld, false, live.Pid()},
        {"the id alone, live", alone(live.Pid()), kNow, false, live.Pid()},
        {"the id with a program's and a user's name, live", withNames(live.Pid()), kNow, false, live.Pid()},
        {"four binary bytes, live", BinaryLockText(live.Pid()), kNow, false, live.Pid()},
        {"empty and fresh", "", kNow, false, 0},
        {"empty, written long ago and linked at the name just now", "", kOld, false, 0, Arrival::LinkedJustNow},
        {"ten characters and a newline, gone", LockText(gone.Pid()), kNow, true, 0},
        {"the id alone, gone", alone(gone.Pid()), kNow, true, 0},
        {"the id with a program's and a user's name, gone", withNames(gone.Pid()), kNow, true, 0},
        {"four binary bytes, gone", BinaryLockText(gone.Pid()), kNow, true, 0},
        {"empty and old", "", kOld, true, 0, Arrival::ThereForOverASecond},
        {"empty and stamped ahead of the clock", "", -kOld, true, 0},
        {"this very process", LockText(self), kNow, true, 0},
        {"this very process in binary", BinaryLockText(self), kNow, true, 0},
        {"a thread of this very process", LockText(thread.Id()), kNow, true, 0},
    };
    const std::string elsewhere = rig.LinkFolder() + "/written-elsewhere";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool linked = c.arrival == Arrival::LinkedJustNow;
        const std::string written = linked ? elsewhere : LockFile();
        WriteFileBytes(written, c.text);
        SetAge(written, c.age);
        if (linked) {
            ASSERT_EQ(link(elsewhere.c_str(), LockFile().c_str()), 0);
            unlink(elsewhere.c_str());
        }
        if (c.arrival == Arrival::ThereForOverASecond)
            WaitTillOverASecondOld(LockFile());
        EXPECT_EQ(port.Open("COM3:", kBaud), c.used);
        EXPECT_EQ(port.OpenFailureText(), c.used ? "" : HeldBy(c.holder));
        EXPECT_EQ(ReadFileBytes(LockFile()), c.used ? LockText(self) : c.text);
        port.Close();
        EXPECT_EQ(ReadFileBytes(LockFile()), c.used ? "" : c.text);
        EXPECT_EQ(LeftBeside(), std::vector<std::string>());
        unlink(LockFile().c_str());
    }
}

// A program that puts its lock in the place of the stale one after our look
// (played by a preloaded library) keeps its lock, and the port is refused:
// while we ask whether the stale file's process lives, and right before the
// stale file would go, the moment that no look of ours can cover. Where the
// file system cannot exchange two names, the stale file is removed as before,
// with a look right before: that covers the moments before it only. A rival
// that removes an empty stale lock and makes its own, empty, at the name gets
// the stale file's inode number back on ext4, and its lock is still told
// apart; where the file system gives it another number, that shows nothing,
// and the test is skipped.
TEST_F(PortSharingTest, LockPutInPlaceOfAStaleOneMeanwhileIsKept)
{
    if (!ChildTestRun::InChild()) {
        EXPECT_TRUE(ChildTestRun::Run({TAVROLIN_RIVAL_LOCK_LIBRARY}));
        return;
    }
    using AtQuestion = void (*)(pid_t, const char*, const char*);
    using AtRemoval = void (*)(const char*, const char*);
    using MadeAnew = void (*)(const char*, ino_t*);
    using NoExchange = void (*)(bool);
    const auto atQuestion = reinterpret_cast<AtQuestion>(dlsym(RTLD_DEFAULT, "TavrolinRivalLock"));
    const auto atRemoval = reinterpret_cast<AtRemoval>(dlsym(RTLD_DEFAULT, "TavrolinRivalLockAtRemoval"));
    const auto madeAnew = reinterpret_cast<MadeAnew>(dlsym(RTLD_DEFAULT, "TavrolinRivalLockMadeAnewAtRemoval"));
    const auto noExchange = reinterpret_cast<NoExchange>(dlsym(RTLD_DEFAULT, "TavrolinNoExchange"));
    ASSERT_TRUE(atQuestion && atRemoval && madeAnew && noExchange) << "the rival's library is not preloaded";
    WaitingProcess gone;
    gone.End();
    const std::string rivalFile = rig.LinkFolder() + "/rival";
    const long rivalProcess = getppid(); // lives while this test runs
    ino_t rivals = 0;                    // the inode number of the rival's lock
    const auto makeAnew = [&] { madeAnew(LockFile().c_str(), &rivals); };
    const struct {
        const char* name;
        std::function<void()> arm;
        bool exchange;
        // The stale lock is empty and old, and the rival makes its own anew,
        // empty; else the stale lock names a process that is gone, and the
        // rival's, written whole, names a live one.
        bool emptyAndMadeAnew = false;
    } cases[] = {
        {"while we ask after its process", [&] { atQuestion(gone.Pid(), LockFile().c_str(), rivalFile.c_str()); },
         true},
        {"right before it would go", [&] { atRemoval(LockFile().c_str(), rivalFile.c_str()); }, true},
        {"while we ask after its process, no exchange",
         [&] { atQuestion(gone.Pid(), LockFile().c_str(), rivalFile.c_str()); }, false},
        {"empty, made anew right before it would go", makeAnew, true, true},
        {"empty, made anew right before the exchange that the file system refuses", makeAnew, false, true},
    };
    std::vector<std::string> givenAnotherNumber;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        noExchange(!c.exchange);
        const std::string rivalText = c.emptyAndMadeAnew ? "" : LockText(rivalProcess);
        WriteFileBytes(LockFile(), c.emptyAndMadeAnew ? "" : LockText(gone.Pid()));
        if (c.emptyAndMadeAnew)
            WaitTillOverASecondOld(LockFile());
        else
            WriteFileBytes(rivalFile, rivalText);
        const ino_t stale = InodeOf(LockFile());
        rivals = InodeOf(rivalFile);
        c.arm();

        EXPECT_FALSE(port.Open("COM3:", kBaud));
        EXPECT_EQ(port.OpenFailureText(), HeldBy(c.emptyAndMadeAnew ? 0 : rivalProcess));
        EXPECT_EQ(ReadFileBytes(LockFile()), rivalText);
        EXPECT_EQ(InodeOf(LockFile()), rivals) << "the rival's own file stands at the name";
        EXPECT_FALSE(std::filesystem::exists(rivalFile)) << "the rival moved";
        EXPECT_EQ(LeftBeside(), std::vector<std::string>());
        if (c.emptyAndMadeAnew && rivals != stale)
            givenAnotherNumber.push_back(c.name);
        unlink(LockFile().c_str());
    }
    // Where the file system cannot exchange, a stale lock is still replaced.
    noExchange(true);
    WriteFileBytes(LockFile(), LockText(gone.Pid()));
    EXPECT_TRUE(port.Open("COM3:", kBaud));
    EXPECT_EQ(ReadFileBytes(LockFile()), LockText(getpid()));
    EXPECT_EQ(LeftBeside(), std::vector<std::string>());
    if (!givenAnotherNumber.empty())
        GTEST_SKIP() << "this file system gave the rival's new lock another inode number than the stale one's, "
                        "so the inode number alone told them apart in: "
                     << testing::PrintToString(givenAnotherNumber);
}

// In the sticky lock folder a user may not remove another user's file. Such a
// stale lock file does not keep the port from the user: the port is used
// without a lock file of ours, the log names the stale file, and the file is
// left. The user is an ordinary one, in a child process: root may remove any
// file. The child tells what its log would say in a file of the folder.
TEST_F(PortSharingTest, StaleLockThatTheUserMayNotRemoveIsLeftAndThePortUsed)
{
    const char kNote[] = "/note";
    if (ChildTestRun::InChild()) {
        const std::string folder = ChildTestRun::HandedOver();
        port.SetLinkFolder(folder);
        port.SetLockFolder(folder);
        EXPECT_TRUE(port.Open("COM3:", kBaud));
        EXPECT_TRUE(port.IsOpen());
        WriteFileBytes(folder + kNote, port.OpenNoteText().ToStdString());
        return;
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: to leave another user's lock file for an ordinary user";
    if (!ChildTestRun::CanRunAsOrdinaryUser())
        GTEST_SKIP() << "this system keeps root from becoming an ordinary user";
    WaitingProcess gone;
    gone.End();
    WriteFileBytes(LockFile(), LockText(gone.Pid()));
    ASSERT_EQ(chmod(rig.LinkFolder().c_str(), 01777), 0);
    ASSERT_EQ(chown(sim.DevicePath().c_str(), kNobody, kNobody), 0) << "the user's own device";

    ChildTestRun::Options asUser;
    asUser.asOrdinaryUser = true;
    asUser.handedOver = rig.LinkFolder();
    EXPECT_TRUE(ChildTestRun::Run(asUser));
    EXPECT_EQ(ReadFileBytes(rig.LinkFolder() + kNote), "COMPORT NOTE: a stale lock file of process " +
                                                           std::to_string(gone.Pid()) + " stands at " + LockFile() +
                                                           " and could not be removed.\n");
    EXPECT_EQ(ReadFileBytes(LockFile()), LockText(gone.Pid()));
}

// What the receive thread does must not depend on how it waits while idle.
class ReceiveLoopTest : public SimPortTest, public testing::WithParamInterface<SerialPort::IdleWait> {
protected:
    void SetUp() override
    {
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
    sim.SendRaw({0x21, 0x00, 0x01, 0x21, 0x23, 0x00, 0x00, 0x27, 0x00, 0x02, 0x05, 0x06});
    EXPECT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer);
    EXPECT_EQ(rig.NextReply(kReplyPolls), kEmptyFrame);
    EXPECT_EQ(rig.NextReply(kReplyPolls), (Bytes{0x27, 0x00, 0x02, 0x05, 0x06}));
}

TEST_P(ReceiveLoopTest, DropsAPartialFrameAfterSilence)
{
    sim.SendRaw({0x21, 0x00});
    EXPECT_TRUE(rig.NextReply(kSilencePolls * 2).empty());
    sim.SendRaw(kCheckAnswer);
    EXPECT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer);
}

TEST_P(ReceiveLoopTest, SkipsAnOversizedFrame)
{
    sim.SendRaw(SimDevice::Frame(0x27, Bytes(RcvBuff::kMaxPayload + 1, 0x5A)));
    sim.SendRaw(kCheckAnswer);
    EXPECT_EQ(rig.NextReply(kReplyPolls), kCheckAnswer);
}

TEST_P(ReceiveLoopTest, ClosingFlagEndsTheThreadOnAnOpenAndOnADeadLine)
{
    rig.StopReceiving();
    EXPECT_TRUE(port.IsOpen());

    PortUnderTest dead;
    dead.port.SetIdleWait(GetParam());
    SimDevice vanishing;
    ASSERT_TRUE(vanishing.LinkAs(dead.LinkFolder(), 1));
    ASSERT_TRUE(dead.port.Open("COM1:", kBaud));
    vanishing.HangUp();
    EXPECT_TRUE(dead.NextReply(5).empty());
    dead.StopReceiving();
    EXPECT_EQ(dead.FreeBlocks(), SerialPort::kBlockCount);
}
