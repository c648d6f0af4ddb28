// The port check and the capture end to end: the real program, its capture
// dialog driven through its buttons, and a simulated device on a pseudo-terminal.
#include "gui/ControlAccess.h"
#include "gui/GuiTestApp.h"
#include "gui/ReadoutTexts.h"

#include "core/capture/CaptureTables.h"
#include "core/capture/ScopeBuff.h"
#include "core/device/CommMsg.h"
#include "core/device/CommMsgDoCommand.h"
#include "core/serial/SerialDevice.h"
#include "core/settings/SettingsFile.h"
#include "dialogs/CaptureSetting.h"
#include "sim/SimDevice.h"
#include "support/ChildTestRun.h"
#include "support/PortUnderTest.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = SimDevice::Bytes;

constexpr int kCom = 3;
constexpr int kBaudItem = 7; // "230.4K"
constexpr int kBaud = 230400;
// Only against hanging: every command here ends long before.
constexpr int kDeadlineMs = 60000;

const wxString kOpened = L"COMPORT OPEN: port=COM3: baud=230400 SUCCESS.\n";
const wxString kClosed = L"COMPORT CLOSED\n";
const wxString kCheckLine = L"通信チェック:長さ=4 [20][00][01][01]\n";
const wxString kCheckTimedOut =
    L"通信でタイムアウトが発生しました。\n通信ポートのセッティング、接続などを確認してください。\n";
const wxString kWaitingForEnd = L"収集完了待ち";
const wxString kCaptured = L"収集の完了\n";
const wxString kDataRequest = L"データ送信要求:";

int Count(const wxString& text, const wxString& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != wxString::npos; at = text.find(part, at + part.length()))
        ++count;
    return count;
}

wxString Hex(const Bytes& bytes)
{
    wxString text;
    for (unsigned char byte : bytes)
        text += wxString::Format("[%02X]", byte);
    return text;
}

Bytes Data(const ScopeDrawParam& setting)
{
    return Bytes(setting.GetData(), setting.GetData() + setting.GetDataLength());
}

// The addresses of the data requests the device received, in order, from the
// request numbered `first` on.
std::vector<unsigned> RequestedAddresses(const SimDevice& sim, size_t first = 0)
{
    std::vector<unsigned> addresses;
    for (const Bytes& command : sim.Commands()) {
        if (command.at(0) == 0x26)
            addresses.push_back(command.at(4) * 256u + command.at(5));
    }
    addresses.erase(addresses.begin(), addresses.begin() + static_cast<long>(std::min(first, addresses.size())));
    return addresses;
}

bool Received(const SimDevice& sim, unsigned char code)
{
    for (const Bytes& command : sim.Commands()) {
        if (command.at(0) == code)
            return true;
    }
    return false;
}

class CaptureRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        app.StartProgram();
        ASSERT_TRUE(sim.LinkAs(LinkFolder(), kCom));
        Port().SetLinkFolder(LinkFolder());
        Click(FindControl<wxButton>(Canvas(), "ID_BUTTON1")); // the main panel's capture button
        AppFixture::Pump();
        ASSERT_TRUE(Dialog()->IsShown());
        Select(Find<wxChoice>("ID_CHOICE_COMPORT"), kCom - 1);
        Select(Find<wxChoice>("ID_CHOICE_BAUDRATE"), kBaudItem);
    }

    std::string LinkFolder() const { return app.workDir.File("links"); }
    CommMsg& Port() const { return *wxGetApp().commMsg; }
    ScopeBuff& Model() const { return *wxGetApp().scopeBuff; }
    ScopeDrawParam& Setting(int index) const { return Model().params[index]; }
    TavrolinFrame* Frame() const { return static_cast<TavrolinFrame*>(wxGetApp().GetTopWindow()); }
    ScopeCanvas* Canvas() const { return Frame()->scopeCanvas; }
    CaptureSetting* Dialog() const { return Canvas()->captureDialog; }

    template <typename Control>
    Control* Find(const wxString& name) const
    {
        return FindControl<Control>(Dialog(), name);
    }

    void Press(const wxString& button) { Click(Find<wxButton>(button)); }
    wxString Log() const { return Find<wxTextCtrl>("ID_LOGMESSAGE")->GetValue(); }
    wxString MainPanelLabel(const wxString& name) const { return FindControl<wxWindow>(Canvas(), name)->GetLabel(); }
    bool Busy() const { return Find<wxButton>("ID_STOPBUTTON")->IsEnabled(); }

    // FROM, TO and the span read the times of the marked samples at this period,
    // whether or not the samples shown reach them.
    void ExpectSpanTimes(int from, int to, int periodNs, int decimals) const
    {
        EXPECT_EQ(MainPanelLabel("ID_SPANFROM"), MicrosecondsText(from, periodNs, decimals));
        EXPECT_EQ(MainPanelLabel("ID_SPANTO"), MicrosecondsText(to, periodNs, decimals));
        EXPECT_EQ(MainPanelLabel("ID_SPAN"), MicrosecondsText(std::abs(to - from), periodNs, decimals));
    }

    // Runs the event loop until `done` holds; false when the deadline passed first.
    static bool PumpUntil(const std::function<bool()>& done, long deadlineMs = kDeadlineMs)
    {
        wxStopWatch watch;
        while (!done()) {
            if (watch.Time() > deadlineMs)
                return false;
            AppFixture::Pump(5);
        }
        return true;
    }

    // Presses a command button and lets the command run to its end.
    void Run(const wxString& button)
    {
        Press(button);
        ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
        AppFixture::Pump(); // whatever the command posted last
    }

    // Whether the log shows a whole data reply after a request for this block.
    bool LoggedAsStored(int block) const
    {
        const wxString log = Log();
        const size_t request = log.find(wxString::Format(L"ブロック番号=%d ", block));
        return request != wxString::npos && log.find(L"応答:長さ=1032 ", request) != wxString::npos;
    }

    // Presses "データ取得" and waits until the device has accepted the capture.
    void StartCaptureAndWaitForItsEnd()
    {
        Press("ID_BUTTON_CAPTURE");
        ASSERT_TRUE(PumpUntil([this] { return Log().Contains(kWaitingForEnd); })) << Log();
    }

    // The log of a check that sent its ten frames without an answer.
    static wxString UnansweredCheckLog()
    {
        wxString log = kOpened;
        for (const wchar_t* mark : {L".", L".", L".", L".", L"+", L".", L".", L".", L".", L"|"})
            log += kCheckLine + mark;
        return log + kCheckTimedOut + kClosed;
    }

    // Every command ends idle, with the port closed and nothing left to release.
    void ExpectIdle() const
    {
        EXPECT_FALSE(Busy());
        EXPECT_TRUE(Find<wxButton>("ID_BUTTON_CAPTURE")->IsEnabled());
        EXPECT_TRUE(Find<wxButton>("ID_BUTTON_COM_CHECK")->IsEnabled());
        EXPECT_TRUE(Find<wxButton>("ID_CONFIRMBUTTON")->IsEnabled());
        EXPECT_EQ(Port().lastCommand, nullptr);
        EXPECT_FALSE(Port().IsOpen());
    }

    void ExpectTestRamp(const ScopeDrawParam& setting) const
    {
        EXPECT_EQ(setting.GetDataLength(), ScopeDrawParam::kTestRampLength);
        EXPECT_EQ(setting.GetData()[300], 300 % 256);
    }

    // Ticks channel 1 for the trigger at level 1.
    void TriggerOnChannel1High()
    {
        Click(Find<wxCheckBox>("ID_CHECKBOX_TRIGGER1"));
        Click(Find<wxCheckBox>("ID_CHECKBOX_VAL1_1"));
    }

    SimDevice sim;
    AppFixture app;
};

TEST_F(CaptureRunTest, CheckOnAnsweringDeviceConfirmsTheLink)
{
    const wxString description = Setting(0).Description;
    Run("ID_BUTTON_COM_CHECK");
    EXPECT_EQ(Log(), kOpened + kCheckLine + L"通信チェック完了:長さ=4 [21][00][01][01]\n" +
                         L"ファームウェアとの通信確立を確認しました。\n" + kClosed);
    ExpectIdle();
    EXPECT_EQ(sim.LineSettings().baud, kBaud);
    ExpectTestRamp(Setting(0));
    EXPECT_EQ(Setting(0).Description, description);
}

TEST_F(CaptureRunTest, CheckOnSilentDeviceTimesOutAfterTenFrames)
{
    sim.Configure([](SimDevice::Behaviour& b) { b.silent = true; });
    Press("ID_BUTTON_COM_CHECK");
    EXPECT_TRUE(Busy());
    // One command at a time: a capture asked for meanwhile is refused and the check goes on.
    EXPECT_FALSE(Port().StartCapture("COM3:", kBaud, &Setting(0), Dialog(), Canvas()));
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();

    EXPECT_EQ(Log(), UnansweredCheckLog());
    const wxGauge* gauge = Find<wxGauge>("ID_COMMGAUGE");
    EXPECT_EQ(gauge->GetRange(), 10);
    EXPECT_EQ(gauge->GetValue(), 10);
    EXPECT_FALSE(Received(sim, 0x22));
    ExpectIdle();
    Port().RequestStop(); // nothing runs: nothing happens
    EXPECT_FALSE(Busy());
}

TEST_F(CaptureRunTest, StopEndsACheckAtItsNextExchange)
{
    sim.Configure([](SimDevice::Behaviour& b) { b.silent = true; });
    Press("ID_BUTTON_COM_CHECK");
    ASSERT_TRUE(PumpUntil([this] { return Log().Contains(kCheckLine); })) << Log();
    Press("ID_STOPBUTTON");
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();

    // The exchange that was waiting still gets its mark; no other one starts.
    const int exchanges = Count(Log(), kCheckLine);
    ASSERT_LT(exchanges, 10);
    wxString expected = kOpened;
    for (int attempt = 1; attempt <= exchanges; ++attempt)
        expected += kCheckLine + CommMsgDoCommand::CheckMark(attempt);
    EXPECT_EQ(Log(), expected + L"強制終了しました。\n" + kClosed);
    EXPECT_EQ(Find<wxGauge>("ID_COMMGAUGE")->GetValue(), exchanges);
    ExpectIdle();
}

TEST_F(CaptureRunTest, PortThatDoesNotOpenEndsRightAfterItsLine)
{
    WriteFileBytes(LinkFolder() + "/COM7", "not a terminal");
    Select(Find<wxChoice>("ID_CHOICE_COMPORT"), 6);
    Run("ID_BUTTON_COM_CHECK");
    EXPECT_EQ(Log(), L"COMPORT OPEN: port=COM7: baud=230400 FAILED.\nCOMPORT REASON: " + LinkFolder() +
                         L"/COM7 is not a serial port.\n");
    ExpectIdle();
    EXPECT_TRUE(sim.Commands().empty());
}

// What stands in the way of port COM7 in a case of UnopenedPortTest.
enum class Obstacle { Missing, Denied, HeldByAnotherCopy };

struct ObstacleCase {
    const char* name;
    Obstacle obstacle;
};

void PrintTo(const ObstacleCase& c, std::ostream* os)
{
    *os << c.name;
}

// A port that does not open logs why on a line of its own under the line
// that says so. The user meets a port that he may not open as an ordinary
// user: when we are root, in a child process that drops root.
class UnopenedPortTest : public CaptureRunTest, public testing::WithParamInterface<ObstacleCase> {
protected:
    void SetUp() override
    {
        if (RunsHere())
            CaptureRunTest::SetUp();
    }

    bool RunsHere() const { return GetParam().obstacle != Obstacle::Denied || geteuid() != 0; }

    // Puts the obstacle in the way of COM7; gives the reason the log is to show.
    wxString PutObstacle()
    {
        const std::string port = LinkFolder() + "/COM7";
        switch (GetParam().obstacle) {
        case Obstacle::Missing: // an adapter unplugged: its link leads nowhere
            EXPECT_EQ(symlink((LinkFolder() + "/ttyUSB9").c_str(), port.c_str()), 0);
            return "COMPORT REASON: " + port + " leads to " + LinkFolder() + "/ttyUSB9, which does not exist.\n";
        case Obstacle::Denied:
            WriteFileBytes(port, "");
            EXPECT_EQ(chmod(port.c_str(), 0), 0);
            return "COMPORT REASON: this user may not open " + port +
                   "; membership of the serial ports' group (dialout on Debian) is the usual cure.\n";
        case Obstacle::HeldByAnotherCopy:
            EXPECT_EQ(symlink(sim.DevicePath().c_str(), port.c_str()), 0);
            otherCopy = std::make_unique<PortUnderTest>();
            otherCopy->port.SetLinkFolder(LinkFolder());
            otherCopy->port.SetLockFolder(SerialDevice::DefaultLockFolder());
            EXPECT_TRUE(otherCopy->port.Open("COM7:", kBaud));
            return wxString::Format("COMPORT REASON: another program holds %s (process %d).\n", port, getpid());
        }
        return wxString();
    }

    std::unique_ptr<PortUnderTest> otherCopy;
};

TEST_P(UnopenedPortTest, LogsWhyUnderItsLine)
{
    if (!RunsHere()) {
        EXPECT_TRUE(ChildTestRun::Run({"", true}));
        return;
    }
    const wxString reason = PutObstacle();
    Select(Find<wxChoice>("ID_CHOICE_COMPORT"), 6);
    Run("ID_BUTTON_COM_CHECK");
    EXPECT_EQ(Log(), L"COMPORT OPEN: port=COM7: baud=230400 FAILED.\n" + reason);
    ExpectIdle();
    EXPECT_TRUE(sim.Commands().empty());
}

INSTANTIATE_TEST_SUITE_P(CaptureRunTest, UnopenedPortTest,
                         testing::Values(ObstacleCase{"Missing", Obstacle::Missing},
                                         ObstacleCase{"Denied", Obstacle::Denied},
                                         ObstacleCase{"HeldByAnotherCopy", Obstacle::HeldByAnotherCopy}),
                         [](const testing::TestParamInfo<ObstacleCase>& info) { return info.param.name; });

// A lock file that the program has to leave in place does not keep the port
// from the user, and the log says so under the port's line. The user meets
// such files as an ordinary user, root being allowed to remove and read any:
// when we are root, in a child process that drops root.
class LeftLockTest : public CaptureRunTest {
protected:
    void SetUp() override
    {
        if (RunsHere())
            CaptureRunTest::SetUp();
    }

    static bool RunsHere() { return geteuid() != 0; }

    // Runs this test once more in a child process that drops root.
    static void RunAsOrdinaryUser()
    {
        if (!ChildTestRun::CanRunAsOrdinaryUser())
            GTEST_SKIP() << "this system keeps root from becoming an ordinary user";
        EXPECT_TRUE(ChildTestRun::Run({"", true}));
    }

    std::string LockFolder() const { return app.workDir.File("locks"); }

    // Makes LockFolder the port's lock folder; returns the path of the port's lock file there.
    std::string UseOwnLockFolder()
    {
        EXPECT_EQ(mkdir(LockFolder().c_str(), 0755), 0);
        Port().SetLockFolder(LockFolder());
        const std::string& device = sim.DevicePath();
        return LockFolder() + "/LCK..pts_" + device.substr(device.rfind('/') + 1);
    }
};

// A stale one here stands in a lock folder that the user may not write to.
using StaleLockTest = LeftLockTest;

TEST_F(StaleLockTest, IsNotedUnderThePortLine)
{
    if (!RunsHere())
        return RunAsOrdinaryUser();
    const std::string lockFile = UseOwnLockFolder();
    WriteFileBytes(lockFile, "2147483647\n"); // above any process id the system gives
    ASSERT_EQ(chmod(LockFolder().c_str(), 0555), 0);

    Run("ID_BUTTON_COM_CHECK");
    chmod(LockFolder().c_str(), 0755);
    EXPECT_TRUE(Log().StartsWith(kOpened + "COMPORT NOTE: a stale lock file of process 2147483647 stands at " +
                                 lockFile + " and could not be removed.\n" + kCheckLine))
        << Log();
    EXPECT_TRUE(Log().EndsWith(kClosed)) << Log();
    ExpectIdle();
    EXPECT_EQ(ReadFileBytes(lockFile), "2147483647\n");
}

// A lock file whose holder cannot be read may be another program's in a form
// of its own: it is left as it is, and the port used all the same.
using UnreadableLockTest = LeftLockTest;

TEST_F(UnreadableLockTest, IsNotedUnderThePortLine)
{
    if (!RunsHere())
        return RunAsOrdinaryUser();
    const std::string lockFile = UseOwnLockFolder();
    const struct {
        const char* name;
        std::function<int()> put;
    } cases[] = {
        {"a file that may not be read",
         [&] {
             WriteFileBytes(lockFile, "2147483647\n");
             return chmod(lockFile.c_str(), 0);
         }},
        {"a FIFO", [&] { return mkfifo(lockFile.c_str(), 0644); }},
        {"a folder", [&] { return mkdir(lockFile.c_str(), 0755); }},
        {"a link", [&] { return symlink("/dev/null", lockFile.c_str()); }},
        {"a text that names no process",
         [&] {
             WriteFileBytes(lockFile, "busy\n");
             return 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.put(), 0);
        struct stat put;
        ASSERT_EQ(lstat(lockFile.c_str(), &put), 0);
        const size_t before = Log().length();

        Run("ID_BUTTON_COM_CHECK");
        const wxString log = Log().Mid(before);
        EXPECT_TRUE(log.StartsWith(kOpened + "COMPORT NOTE: a lock file whose holder could not be read stands at " +
                                   lockFile + " and was left in place.\n" + kCheckLine))
            << log;
        EXPECT_TRUE(log.EndsWith(kClosed)) << log;
        ExpectIdle();
        struct stat left;
        EXPECT_EQ(lstat(lockFile.c_str(), &left), 0);
        EXPECT_EQ(left.st_ino, put.st_ino);
        EXPECT_EQ(left.st_mode, put.st_mode);
        std::filesystem::remove(lockFile);
    }
}

// A line that takes no more bytes: the bytes that the program writes to the
// fixture's device stay with the driver, as a library preloaded into a child
// run of each test makes them. Its driver either takes every byte, or has
// room for two and then none.
struct StallCase {
    const char* name;
    long queueRoom;
};

void PrintTo(const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

// A write's bound at 230400 baud: 2 ms a byte plus 2 ms, and the line time
// of a few bytes, below 1 ms.
constexpr long WriteBoundMs(int bytes)
{
    return 2 + 2 * bytes + 1;
}

class StalledLineTest : public CaptureRunTest, public testing::WithParamInterface<StallCase> {
protected:
    // One check exchange: the frame's write, then the wait for the answer.
    static constexpr long kExchangeMs = WriteBoundMs(4) + (10 + 1) * CommMsgDoCommand::kPollMs;
    // Up to the failed capture start: the wait before it, the write, then the
    // wait for it to be accepted.
    static constexpr long kCaptureStartMs = 10 + WriteBoundMs(9) + (50 + 1) * CommMsgDoCommand::kPollMs;
    // Room for a busy machine on top of a bound, and far below for ever.
    static constexpr long kSlackMs = 3000;

    void SetUp() override
    {
        if (!ChildTestRun::InChild())
            return;
        CaptureRunTest::SetUp();
        const auto stallLine = reinterpret_cast<void (*)(const char*, long)>(dlsym(RTLD_DEFAULT, "TavrolinStallLine"));
        ASSERT_NE(stallLine, nullptr) << "the stalling library is not loaded";
        stallLine(sim.DevicePath().c_str(), GetParam().queueRoom);
    }

    // In the test process, runs the test in a child process under the
    // stalling library and is true; in that child, false.
    bool RanInChild()
    {
        if (ChildTestRun::InChild())
            return false;
        EXPECT_TRUE(ChildTestRun::Run({TAVROLIN_STALL_LIBRARY, false, std::chrono::seconds(40)}));
        return true;
    }

    bool AwaitIdle(long boundMs)
    {
        const bool idle = PumpUntil([this] { return !Busy(); }, boundMs + kSlackMs);
        AppFixture::Pump(); // whatever the command posted last
        return idle;
    }
};

TEST_P(StalledLineTest, CheckEndsOnItsOwnWithinItsBound)
{
    if (RanInChild())
        return;
    Press("ID_BUTTON_COM_CHECK");
    ASSERT_TRUE(AwaitIdle(10 * kExchangeMs)) << Log();
    EXPECT_EQ(Log(), UnansweredCheckLog());
    EXPECT_TRUE(sim.Commands().empty()) << "nothing reached the device";
    ExpectIdle();
}

TEST_P(StalledLineTest, CaptureEndsOnItsOwnWithinItsBound)
{
    if (RanInChild())
        return;
    Press("ID_BUTTON_CAPTURE");
    ASSERT_TRUE(AwaitIdle(kCaptureStartMs)) << Log();
    EXPECT_TRUE(Log().StartsWith(kOpened + L"収集の開始\n収集開始:長さ=9 ")) << Log();
    EXPECT_TRUE(Log().EndsWith(L"\n\n\n収集を開始できませんでした。 \nコマンド:長さ=0 " + kClosed)) << Log();
    EXPECT_TRUE(sim.Commands().empty()) << "nothing reached the device";
    ExpectTestRamp(Setting(0));
    ExpectIdle();
}

// 中止 pressed as the check's first frame goes out.
TEST_P(StalledLineTest, StopEndsTheCheckAtOnce)
{
    if (RanInChild())
        return;
    Press("ID_BUTTON_COM_CHECK");
    ASSERT_TRUE(PumpUntil([this] { return Log().Contains(kOpened); })) << Log();
    Press("ID_STOPBUTTON");
    ASSERT_TRUE(AwaitIdle(kExchangeMs)) << Log();
    EXPECT_TRUE(Log().EndsWith(L"強制終了しました。\n" + kClosed)) << Log();
    ExpectIdle();
}

// The close box pressed as the capture's first frame goes out: the program
// ends, its settings written, and its process with it.
TEST_P(StalledLineTest, ClosingTheMainWindowDuringACaptureEndsTheProgram)
{
    if (RanInChild())
        return;
    Find<wxTextCtrl>("ID_DESCRIPTION")->SetValue(L"閉じる前");
    Press("ID_BUTTON_CAPTURE");
    ASSERT_TRUE(PumpUntil([this] { return Log().Contains(kOpened); })) << Log();
    wxStopWatch watch;
    app.CloseProgram();
    EXPECT_LE(watch.Time(), kCaptureStartMs + kSlackMs);
    EXPECT_TRUE(wxTopLevelWindows.empty());
    ScopeBuff written; // the settings file, as the next start reads it
    LoadSettings(written);
    EXPECT_EQ(written.params[0].Description, L"閉じる前");
}

INSTANTIATE_TEST_SUITE_P(CaptureRunTest, StalledLineTest,
                         testing::Values(StallCase{"DriverKeepsEveryByte", 1L << 20},
                                         StallCase{"DriverQueueFillsAfterTwoBytes", 2}),
                         [](const testing::TestParamInfo<StallCase>& info) { return info.param.name; });

TEST_F(CaptureRunTest, FullCaptureArrivesByteExactInTheSettingOfThePress)
{
    constexpr unsigned total = CommMsgDoCommand::kCaptureSize;
    sim.Configure([](SimDevice::Behaviour& b) { b.sampleBytes = total; });
    TriggerOnChannel1High();
    Setting(0).firstSample = 500;
    const int zoomStep = Setting(0).axisXindex;

    Run("ID_BUTTON_CAPTURE");
    const wxString log = Log();
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(total, 0x01, 0x01));
    EXPECT_EQ(Setting(0).firstSample, 0);
    EXPECT_EQ(Setting(0).samplePeriodNs, 150);
    EXPECT_EQ(Setting(0).axisXindex, zoomStep) << "same period, same zoom step";
    EXPECT_TRUE(log.StartsWith(kOpened + L"収集の開始\n収集開始:長さ=9 [22][00][06][00][00][00][96][01][01]\n"))
        << log;
    EXPECT_TRUE(log.Contains(L"収集時間の見積もり:6mS ＋ トリガーまでの待ち時間\n\n1 - 応答（収集を完了した）:長さ=4 "
                             L"[23][00][01][45]\n収集条件取得:長さ=4 [24][00][01][01]\n"))
        << log;
    EXPECT_TRUE(log.Contains(L"データ転送開始\nデータ送信要求:長さ=8  開始アドレス:0000 データ長:0400 ブロック番号=0  "
                             L"[26][00][05][01][00][00][04][00]\n - データ送信要求応答:長さ=1032 　"))
        << log;
    EXPECT_TRUE(log.Contains(L"開始アドレス:7C00 データ長:0400 ブロック番号=31  "));
    EXPECT_EQ(Count(log, L" ...\n"), 32);
    EXPECT_TRUE(log.EndsWith(kCaptured + kClosed)) << log;
    EXPECT_EQ(Find<wxGauge>("ID_COMMGAUGE")->GetValue(), 100);
    ExpectIdle();
    ExpectTestRamp(Setting(1));
}

// The period choice changed during the run empties the samples at once; the
// capture's own period comes back with them, and the view shows it.
TEST_F(CaptureRunTest, ResultRestoresTheCapturePeriodAndTheViewFollows)
{
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = 2048;
        b.neverEnd = true;
    });
    StartCaptureAndWaitForItsEnd();
    Select(Find<wxChoice>("ID_CHOICE_SAMPLING_PERIOD"), 3); // 250 ns
    EXPECT_EQ(Setting(0).GetDataLength(), 0);
    const wxString periodShown = FindControl<wxStaticText>(Canvas(), "ID_SAMPLE_PERIOD")->GetLabel();
    EXPECT_EQ(periodShown, Canvas()->drawing.FormatScaleTime(250));

    sim.Configure([](SimDevice::Behaviour& b) { b.neverEnd = false; });
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(2048, 0, 0));
    EXPECT_EQ(Setting(0).samplePeriodNs, 150);
    EXPECT_EQ(Setting(0).axisXindex, 6);
    EXPECT_EQ(Setting(0).samplesPerDiv, ZoomStepTable[GetSamplePeriodClass(150)].samplesPerDiv[6]);
    EXPECT_EQ(FindControl<wxStaticText>(Canvas(), "ID_SAMPLE_PERIOD")->GetLabel(),
              Canvas()->drawing.FormatScaleTime(150));
    EXPECT_EQ(FindControl<wxStaticText>(Canvas(), "ID_TIME_SCALE")->GetLabel(),
              Canvas()->drawing.FormatScaleTime(150.0 * Setting(0).samplesPerDiv));
    ExpectIdle();
}

// The user marks a span with the right button and points at a sample at 150 ns,
// then captures at 1 µs: the cursor and the markers stay on their samples, and
// their texts follow every change of the samples shown or of their period.
TEST_F(CaptureRunTest, ReadoutsGiveTheSampleTimesOfACaptureAtAnotherPeriod)
{
    Press("ID_CONFIRMBUTTON");
    wxWindow* plot = FindControl<wxWindow>(Canvas(), "ID_SCOPE_PANEL");
    const CanvasDrawing& drawing = Canvas()->drawing;
    MarkSpanAndPoint(plot, drawing, Setting(0), 120, 330, 250);
    ParkPointer(); // off the plot, which the closing dialog uncovers
    const int from = drawing.fromSample, to = drawing.toSample, cursor = drawing.GetCursor();
    ASSERT_LT(from, to);
    const auto expectTimesAt = [&](int periodNs, int decimals) {
        EXPECT_EQ(MainPanelLabel("ID_STATICTEXT15"), MicrosecondsText(cursor, periodNs, decimals));
        ExpectSpanTimes(from, to, periodNs, decimals);
    };
    expectTimesAt(150, 2);

    Click(FindControl<wxButton>(Canvas(), "ID_BUTTON1"));
    Select(Find<wxChoice>("ID_CHOICE_SAMPLING_PERIOD"), 5); // 1 µs
    EXPECT_EQ(MainPanelLabel("ID_STATICTEXT15"), "---") << "no samples left to read";
    ExpectSpanTimes(from, to, 1000, 0);
    Select(Find<wxChoice>("ID_SETTINGCHOICE"), 1); // still its test ramp at 150 ns
    expectTimesAt(150, 2);
    Select(Find<wxChoice>("ID_SETTINGCHOICE"), 0);

    sim.Configure([](SimDevice::Behaviour& b) { b.sampleBytes = 1024; });
    Run("ID_BUTTON_CAPTURE");
    ASSERT_EQ(Setting(0).GetDataLength(), 1024);
    Press("ID_CONFIRMBUTTON");
    AppFixture::Pump();
    EXPECT_EQ(MainPanelLabel("ID_SAMPLE_PERIOD"), drawing.FormatScaleTime(1000));
    EXPECT_EQ(drawing.GetCursor(), cursor);
    expectTimesAt(1000, 0);
}

// TO is put beyond the end of the next, shorter capture; a change of period then
// empties the plot. The lines stay drawn where the markers are, and their texts
// agree with them: each reads the time of its sample index, the span their
// difference. Only the cursor reads nothing outside the samples.
TEST_F(CaptureRunTest, MarkersBeyondTheSamplesShownReadTheirTimes)
{
    Press("ID_CONFIRMBUTTON");
    wxWindow* plot = FindControl<wxWindow>(Canvas(), "ID_SCOPE_PANEL");
    const CanvasDrawing& drawing = Canvas()->drawing;
    MarkSpanAndPoint(plot, drawing, Setting(0), 51, 184, 30);
    ParkPointer(); // off the plot, which the dialog covers and uncovers
    const int from = drawing.fromSample, to = drawing.toSample, cursor = drawing.GetCursor();
    constexpr int kShorterCapture = 100;
    ASSERT_LT(cursor, kShorterCapture);
    ASSERT_LT(from, kShorterCapture);
    ASSERT_GE(to, kShorterCapture);

    sim.Configure([](SimDevice::Behaviour& b) { b.sampleBytes = kShorterCapture; });
    Click(FindControl<wxButton>(Canvas(), "ID_BUTTON1"));
    Run("ID_BUTTON_CAPTURE");
    ASSERT_EQ(Setting(0).GetDataLength(), kShorterCapture);
    Press("ID_CONFIRMBUTTON");
    AppFixture::Pump();
    {
        SCOPED_TRACE("after the shorter capture");
        EXPECT_EQ(drawing.toSample, to);
        EXPECT_EQ(MainPanelLabel("ID_STATICTEXT15"), MicrosecondsText(cursor, 150, 2));
        ExpectSpanTimes(from, to, 150, 2);
    }

    Click(FindControl<wxButton>(Canvas(), "ID_BUTTON1"));
    Select(Find<wxChoice>("ID_CHOICE_SAMPLING_PERIOD"), 5); // 1 µs, and no samples
    ASSERT_EQ(Setting(0).GetDataLength(), 0);
    SCOPED_TRACE("after the period change");
    EXPECT_EQ(MainPanelLabel("ID_STATICTEXT15"), "---");
    ExpectSpanTimes(from, to, 1000, 0);
}

TEST_F(CaptureRunTest, AnnouncedByteCountDecidesTheRequests)
{
    struct Case {
        unsigned announced;
        std::vector<unsigned> addresses;
    };
    for (const Case& c : {Case{1500, {0, 1024}}, Case{0, {}}}) {
        SCOPED_TRACE(c.announced);
        sim.Configure([&c](SimDevice::Behaviour& b) { b.sampleBytes = c.announced; });
        const size_t before = RequestedAddresses(sim).size();
        Run("ID_BUTTON_CAPTURE");
        EXPECT_EQ(RequestedAddresses(sim, before), c.addresses);
        for (const Bytes& command : sim.Commands()) {
            if (command.at(0) == 0x26) {
                EXPECT_EQ(command.at(6) * 256 + command.at(7), 1024) << "every request asks for a whole block";
            }
        }
        ExpectIdle();
    }
    // The second capture found nothing to fetch: the first one's samples stay.
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(1500, 0, 0));
    EXPECT_TRUE(Log().EndsWith(L"データ転送開始\n\n\n未知のエラー\nコマンド:長さ=0 " + kClosed)) << Log();
}

// A condition reply that ends before the low byte of its count (1500, 0x05DC),
// its length field saying so, is no condition reply: the capture ends as when
// none came, the samples stored before stay, and the next capture, with whole
// replies, stores the device's bytes.
TEST_F(CaptureRunTest, ConditionReplyTooShortForItsCountEndsTheCaptureAsNone)
{
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = 1500;
        b.cutReplies = {SimDevice::ReplyKind::Condition};
    });
    Run("ID_BUTTON_CAPTURE");
    EXPECT_TRUE(Log().EndsWith(L" - 収集条件取得応答:長さ=11 [25][00][08][01][00][00][00][96][00][00][05]\n\n\n"
                               L"ログ状態の取得に失敗しました。\nコマンド:長さ=0 " +
                               kClosed))
        << Log();
    EXPECT_FALSE(Received(sim, 0x26));
    ExpectTestRamp(Setting(0));
    ExpectIdle();

    sim.Configure([](SimDevice::Behaviour& b) { b.cutReplies.clear(); });
    Run("ID_BUTTON_CAPTURE");
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(1500, 0, 0));
    EXPECT_TRUE(Log().EndsWith(kCaptured + kClosed)) << Log();
    ExpectIdle();
}

TEST_F(CaptureRunTest, BlockThatFailsTwiceIsAskedAgainAndStored)
{
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = 3072;
        b.requestHolds = {{1, {SimDevice::kIgnored, SimDevice::kIgnored}}};
    });
    Run("ID_BUTTON_CAPTURE");
    EXPECT_EQ(RequestedAddresses(sim), (std::vector<unsigned>{0, 1024, 1024, 1024, 2048}));
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(3072, 0, 0));
    EXPECT_EQ(Count(Log(), L" - データ送信要求応答:長さ=0 　\n"), 2);
    EXPECT_TRUE(Log().EndsWith(kCaptured + kClosed)) << Log();
    ExpectIdle();
}

// A data reply takes 1032 bytes on the line: over 2 s at 4800 baud. Two blocks,
// the second one short, are enough to show whether block 1 gets its own bytes.
TEST_F(CaptureRunTest, SlowLinesDeliverTheDevicesBytes)
{
    constexpr unsigned total = 1100;
    sim.Configure([](SimDevice::Behaviour& b) { b.sampleBytes = total; });
    const struct {
        int baudItem;
        int baud;
    } rates[] = {{0, 4800}, {1, 9600}, {3, 19200}, {4, 38400}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.baud);
        Select(Find<wxChoice>("ID_CHOICE_BAUDRATE"), rate.baudItem);
        Run("ID_BUTTON_CAPTURE");
        EXPECT_EQ(sim.LineSettings().baud, rate.baud);
        EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(total, 0, 0));
        EXPECT_TRUE(Log().EndsWith(kCaptured + kClosed)) << Log();
        ExpectIdle();
    }
}

// Devices that put what they like in bytes 3-7 of their data replies, answer
// block 0's request only after the program has given up on it (and its repeat
// at once), or answer it once with 100 of its 1024 bytes. Each capture must
// hold exactly the device's bytes: block 0 is asked for once more, and a late
// reply is logged as dropped before block 1 is asked for, never stored as it.
// The second block is short but in the last case: at 14400 baud a whole reply
// takes 717 ms on the line, more than the wait grants beyond that line time, so
// a reply still owed for block 0 would make block 1 late as well, and so on.
struct LateOrShortCase {
    const char* name;
    int baudItem;
    Bytes replyHead; // empty: the request echoed
    unsigned total;
    bool late;            // else short
    const wchar_t* shown; // how block 0's extra reply is logged
};

// Past the program's wait for block 0 at each rate here by about 300 ms: the
// wait is about 510 ms and, below 230400 baud, the reply's line time on top.
constexpr int kLateMs = 800;
const Bytes kZeroHead{0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kFixedHead{0x01, 0x00, 0x00, 0x04, 0x00};
const wchar_t* const kDroppedWhole = L" - データ送信要求応答（破棄）:長さ=1032 　";
// A reply cut short carries too little to answer a request, and is dropped as noise is.
const wchar_t* const kShortReply = L" - データ送信要求応答（破棄）:長さ=108 　";

TEST_F(CaptureRunTest, LateShortAndUnechoedRepliesLeaveExactlyTheDevicesBytes)
{
    const LateOrShortCase cases[] = {
        {"late at 230400", 7, {}, 1100, true, kDroppedWhole},
        {"late at 230400, no echo", 7, kZeroHead, 1100, true, kDroppedWhole},
        {"short at 230400", 7, {}, 1100, false, kShortReply},
        {"late at 19200", 3, {}, 1100, true, kDroppedWhole},
        {"late at 19200, no echo", 3, kFixedHead, 1100, true, kDroppedWhole},
        {"short at 19200", 3, {}, 1100, false, kShortReply},
        {"late at 14400, two full blocks", 2, {}, 2048, true, kDroppedWhole},
    };
    for (const LateOrShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Configure([&c](SimDevice::Behaviour& b) {
            b.sampleBytes = c.total;
            b.dataReplyHead = c.replyHead;
            if (c.late)
                b.requestHolds = {{0, {kLateMs}}};
            else
                b.shortBlocks = {{0, 100}};
        });
        Select(Find<wxChoice>("ID_CHOICE_BAUDRATE"), c.baudItem);
        Setting(0).SetData(nullptr, 0);
        const size_t before = RequestedAddresses(sim).size();
        Run("ID_BUTTON_CAPTURE");
        EXPECT_EQ(RequestedAddresses(sim, before), (std::vector<unsigned>{0, 0, 1024}));
        EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(c.total, 0, 0));
        const wxString log = Log().Mid(Log().rfind(L"データ転送開始"));
        const size_t shown = log.find(c.shown);
        EXPECT_NE(shown, wxString::npos) << log;
        EXPECT_LT(shown, log.find(L"開始アドレス:0400")) << log;
        EXPECT_TRUE(log.EndsWith(kCaptured + kClosed)) << log;
        ExpectIdle();
    }
}

// Replies held back past the program's waits, or never sent, by a device that
// answers one request at a time. Times are in data waits at the rate of the
// test: about 510 ms at 230400 baud, 1050 ms at 19200 (the wait grows there by
// the line time of a whole reply).
struct RateCase {
    const char* name;
    int baudItem;
    int baud;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldRepliesTest : public CaptureRunTest, public testing::WithParamInterface<RateCase> {
protected:
    static constexpr unsigned kBlocks = 4;
    static constexpr unsigned kTotal = kBlocks * 1024;
    static constexpr int kReplyBytes = 1032;

    void SetUp() override
    {
        CaptureRunTest::SetUp();
        Select(Find<wxChoice>("ID_CHOICE_BAUDRATE"), GetParam().baudItem);
    }

    double DataWaitMs() const
    {
        return (CommMsgDoCommand::ReplyPolls(50, kReplyBytes, GetParam().baud) + 1) * CommMsgDoCommand::kPollMs;
    }
    double ReplyLineMs() const { return kReplyBytes * 10 * 1000.0 / GetParam().baud; }

    // Runs a capture of kTotal samples with these holds (block -> ms for each
    // request, or SimDevice::kIgnored) and returns its time in ms. Whatever
    // the order in which replies and waits meet, the setting must hold exactly
    // the device's bytes, and every data reply the device sent must be logged
    // once: stored, or dropped with its mark.
    long Capture(const std::map<int, std::vector<int>>& holds)
    {
        sim.Configure([&](SimDevice::Behaviour& b) {
            b.sampleBytes = kTotal;
            b.requestHolds = holds;
        });
        Setting(0).SetData(nullptr, 0);
        firstRequest = RequestedAddresses(sim).size();
        const int servedBefore = sim.DataBlocksServed();
        wxStopWatch watch;
        Run("ID_BUTTON_CAPTURE");
        const long elapsed = watch.Time();
        transferLog = Log().Mid(Log().rfind(L"データ転送開始"));
        EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(kTotal, 0, 0));
        EXPECT_EQ(Count(transferLog, wxString::Format(L":長さ=%d 　", kReplyBytes)),
                  sim.DataBlocksServed() - servedBefore)
            << transferLog;
        EXPECT_TRUE(transferLog.EndsWith(kCaptured + kClosed)) << transferLog;
        ExpectIdle();
        return elapsed;
    }

    // How often the last capture asked for each block; blocks are asked for in order.
    std::vector<int> Requests() const
    {
        const std::vector<unsigned> addresses = RequestedAddresses(sim, firstRequest);
        EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
        std::vector<int> requests(kBlocks, 0);
        for (unsigned address : addresses)
            ++requests.at(address / 1024);
        return requests;
    }

    // How long after the last capture's first request for this block the
    // device got the second one: the program's wait as it really runs on this
    // machine, up to the purge before the repeat.
    double RepeatAfterMs(unsigned block) const
    {
        const std::vector<Bytes> commands = sim.Commands();
        const auto times = sim.CommandTimes();
        std::vector<std::chrono::steady_clock::time_point> requests;
        size_t request = 0;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].at(0) != 0x26)
                continue;
            if (request++ >= firstRequest && commands[i].at(4) * 256u + commands[i].at(5) == block * 1024)
                requests.push_back(times.at(i));
        }
        EXPECT_GE(requests.size(), 2u) << "block " << block << " was not asked for again";
        if (requests.size() < 2)
            return DataWaitMs();
        return std::chrono::duration<double, std::milli>(requests[1] - requests[0]).count();
    }

    size_t firstRequest = 0;
    wxString transferLog;
};

// The device's replies to block 1 come late, each by the given number of data
// waits after its own request, or never. A reply is still awaited four data
// waits after its request, so none of these is stored as block 2 or 3; a
// request never answered costs that once, and no later block pays for it.
TEST_P(HeldRepliesTest, RepliesLateByUpToFourWaitsAreNeverStoredAsAnotherBlock)
{
    constexpr double kNever = -1;
    const struct {
        const char* name;
        std::vector<double> holds;
        int requests;
    } cases[] = {
        {"two late, the second more than a wait after the first", {1.2, 2.5}, 2},
        {"the repeat's reply three waits late", {1.2, 3.0}, 2},
        {"the repeat never answered", {1.2, kNever}, 2},
        {"four requests never answered", {kNever, kNever, kNever, kNever}, 5},
    };
    const long usual = Capture({});
    EXPECT_EQ(Requests(), std::vector<int>(kBlocks, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> holds;
        for (double waits : c.holds)
            holds.push_back(waits == kNever ? SimDevice::kIgnored : static_cast<int>(waits * DataWaitMs()));
        const long elapsed = Capture({{1, holds}});
        EXPECT_EQ(Requests(), (std::vector<int>{1, c.requests, 1, 1})) << "no other block is asked for again";
        // The last request is given up on four waits after it was sent; one
        // more wait is room for a busy machine.
        EXPECT_LE(elapsed - usual, (c.requests - 1 + 4 + 1) * DataWaitMs()) << transferLog;
    }
}

// A block's first reply completes close to the end of the program's wait for
// it: before (taken), in the last poll (found by the purge before the repeat),
// or after the repeat went out. Where that moment lies depends on how long the
// program's polls really take here, so it is found first: a reply held far
// past the wait shows when the repeat comes. The holds of blocks 0 to 2 then
// step by 4 ms across it. Each costs one repeat at most, and a reply the purge
// finds is logged and answers its request rather than being awaited.
TEST_P(HeldRepliesTest, ReplyCompletingAsItsWaitEndsCostsOneRepeatAtMost)
{
    // Only the purge before a repeat logs a dropped reply right after a wait
    // that took nothing.
    const wxString kPurged = L" - データ送信要求応答:長さ=0 　\n - データ送信要求応答（破棄）:";
    constexpr int kHeldBlocks = 3;
    constexpr int kStepMs = 4;
    const long usual = Capture({});
    // Held this long, the reply goes out after the repeat has come (the device
    // reads no request while it sends) and is whole well before the repeat's
    // wait ends, whatever share of a wait its own line time takes.
    Capture({{1, {static_cast<int>(1.5 * DataWaitMs() - ReplyLineMs() / 2)}}});
    EXPECT_EQ(Requests(), (std::vector<int>{1, 2, 1, 1}));
    const double repeatAfter = RepeatAfterMs(1);
    // Held this long, a reply completes in the wait's last poll, 10 ms before
    // the repeat goes out, where only the purge before the repeat finds it.
    const int lastPoll = static_cast<int>(repeatAfter - ReplyLineMs()) - CommMsgDoCommand::kPollMs;
    // On a busy machine the program's waits last some ms more or less from
    // one capture to the next, so that moment moves: each capture shows which
    // side of it its holds fell on (a reply taken by its wait came too soon,
    // one after the repeat too late), and the next capture's holds move
    // towards it. Three captures at least, and more until one met the purge.
    constexpr int kSweepCaptures = 3;
    constexpr int kMostCaptures = 10;
    int offset = -kStepMs;
    int captures = 0;
    int purged = 0;
    while (captures < kMostCaptures && (captures < kSweepCaptures || purged == 0)) {
        SCOPED_TRACE(testing::Message() << "from " << offset << " ms");
        ++captures;
        const long elapsed = Capture({{0, {lastPoll + offset}},
                                      {1, {lastPoll + offset + kStepMs}},
                                      {2, {lastPoll + offset + 2 * kStepMs}}});
        const std::vector<int> requests = Requests();
        for (int asked : requests)
            EXPECT_LE(asked, 2);
        const int metThePurge = Count(transferLog, kPurged);
        purged += metThePurge;
        // Each held block costs a wait that ran out, or a hold about as long,
        // and the round trip of its repeat; one wait more is room for a busy
        // machine. A reply that the purge dropped and that still counted as
        // owed would be awaited for three waits more.
        EXPECT_LE(elapsed - usual, (kHeldBlocks + 1) * repeatAfter) << transferLog;
        const auto tooSoon = std::count(requests.begin(), requests.begin() + kHeldBlocks, 1);
        if (metThePurge == 0 && tooSoon == kHeldBlocks)
            offset += 3 * kStepMs;
        else if (metThePurge == 0 && tooSoon == 0)
            offset -= 3 * kStepMs;
    }
    EXPECT_GE(purged, 1) << "no reply met the purge in " << captures << " captures; the repeat came " << repeatAfter
                         << " ms after its request";
}

INSTANTIATE_TEST_SUITE_P(CaptureRunTest, HeldRepliesTest,
                         testing::Values(RateCase{"At230400", 7, 230400}, RateCase{"At19200", 3, 19200}),
                         [](const testing::TestParamInfo<RateCase>& info) { return info.param.name; });

// Devices that send a stray frame with the data reply's code right before
// their real reply, as line noise or a faulty device may form one. Too short to
// carry the block, it answers no request, is logged as dropped, and the wait it
// came in goes on: each block is asked for once and holds the device's bytes.
// A stray taken for a reply would make every block after it one late.
struct StrayCase {
    const char* name;
    int baudItem;
    unsigned blocks;
    int strayBlock; // or SimDevice::kEveryBlock
    Bytes stray;
};

void PrintTo(const StrayCase& c, std::ostream* os)
{
    *os << c.name;
}

class StrayFrameTest : public CaptureRunTest, public testing::WithParamInterface<StrayCase> {};

TEST_P(StrayFrameTest, CostsNoRepeatAndShiftsNoBlock)
{
    const StrayCase& c = GetParam();
    const unsigned total = c.blocks * 1024;
    sim.Configure([&c, total](SimDevice::Behaviour& b) {
        b.sampleBytes = total;
        b.strayBeforeData = {{c.strayBlock, c.stray}};
    });
    Select(Find<wxChoice>("ID_CHOICE_BAUDRATE"), c.baudItem);
    Run("ID_BUTTON_CAPTURE");

    const wxString log = Log().Mid(Log().rfind(L"データ転送開始"));
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(total, 0, 0));
    std::vector<unsigned> eachBlockOnce;
    for (unsigned block = 0; block < c.blocks; ++block)
        eachBlockOnce.push_back(block * 1024);
    EXPECT_EQ(RequestedAddresses(sim), eachBlockOnce);
    const unsigned strays = c.strayBlock == SimDevice::kEveryBlock ? c.blocks : 1;
    const wxString dropped = wxString::Format(L"（破棄）:長さ=%zu 　", c.stray.size()) + Hex(c.stray) + L"\n";
    EXPECT_EQ(Count(log, dropped), static_cast<int>(strays)) << log;
    EXPECT_TRUE(log.EndsWith(kCaptured + kClosed)) << log;
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    CaptureRunTest, StrayFrameTest,
    testing::Values(StrayCase{"NoPayloadBeforeBlock3At230400", 7, 8, 3, {0x27, 0x00, 0x00}},
                    StrayCase{"NoPayloadBeforeEveryBlockAt230400", 7, 8, SimDevice::kEveryBlock, {0x27, 0x00, 0x00}},
                    StrayCase{"HeadWithoutSamplesBeforeBlock2At19200", 3, 4, 2,
                              {0x27, 0x00, 0x05, 0x01, 0x00, 0x00, 0x04, 0x00}}),
    [](const testing::TestParamInfo<StrayCase>& info) { return info.param.name; });

// Before each reply for block 1 the device sends an error frame about the
// request and a stray data frame. The error frame ends the wait as a failed
// try, so that the stray is found by the purge before the repeat; the first
// reply then comes in the repeat's wait, and the repeat's own reply, behind
// the same two frames, while it is still owed after the block was stored. A
// stray answers no request there either: block 2 is asked for only once the
// repeat's reply is in, and never takes it for its own.
TEST_F(CaptureRunTest, StrayFrameAnswersNoRequestInThePurgeOrWhileAReplyIsOwed)
{
    constexpr unsigned kTotal = 4 * 1024;
    // An error frame about a data request, then a data frame with no payload.
    const Bytes noise{0xFF, 0x00, 0x02, 0x26, 0xF8, 0x27, 0x00, 0x00};
    sim.Configure([&noise](SimDevice::Behaviour& b) {
        b.sampleBytes = kTotal;
        b.strayBeforeData = {{1, noise}};
    });
    Run("ID_BUTTON_CAPTURE");

    const wxString log = Log().Mid(Log().rfind(L"データ転送開始"));
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(kTotal, 0, 0));
    EXPECT_EQ(RequestedAddresses(sim), (std::vector<unsigned>{0, 1024, 1024, 2048, 3072}));
    EXPECT_EQ(Count(log, L"（破棄）:長さ=3 　[27][00][00]\n"), 2) << log;
    EXPECT_EQ(Count(log, L"（破棄）:長さ=1032 "), 1) << log;
    EXPECT_TRUE(log.EndsWith(kCaptured + kClosed)) << log;
    ExpectIdle();
}

TEST_F(CaptureRunTest, DeviceErrorOnTheCaptureStartIsShownInItsWords)
{
    sim.Configure([](SimDevice::Behaviour& b) { b.deviceErrors = {{0x22, 0xF3}}; });
    Run("ID_BUTTON_CAPTURE");
    EXPECT_TRUE(Log().EndsWith(L" - 収集開始応答:長さ=5 [FF][00][02][22][F3]\n\n\n収集を開始できませんでした。 "
                               L"[このデバイスでは、指定の収集周期はサポートされていない]\nコマンド:長さ=0 " +
                               kClosed))
        << Log();
    EXPECT_FALSE(Received(sim, 0x24));
    ExpectTestRamp(Setting(0));
    ExpectIdle();
}

TEST_F(CaptureRunTest, StopDuringTheCompletionWaitEndsWithASilentCheck)
{
    sim.Configure([](SimDevice::Behaviour& b) { b.neverEnd = true; });
    StartCaptureAndWaitForItsEnd();
    Press("ID_STOPBUTTON");
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();
    EXPECT_TRUE(Log().EndsWith(L"\n\nデータ収集が強制終了されました。\n\nコマンド:長さ=0 " + kClosed)) << Log();
    const std::vector<Bytes> commands = sim.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0].at(0), 0x22);
    // A busy machine may let a check's answer come after its wait, which sends the check again.
    for (std::size_t i = 1; i < commands.size(); ++i)
        EXPECT_EQ(commands[i], (Bytes{0x20, 0x00, 0x01, 0x01})) << "only the check follows the stop";
    EXPECT_EQ(Count(Log(), kCheckLine), 0) << "that check is not logged";
    ExpectTestRamp(Setting(0));
    ExpectIdle();
}

// Stop ends the completion wait; elsewhere it makes the waits give up at once,
// so the block awaited fails its five tries in quick succession.
TEST_F(CaptureRunTest, StopDuringTheTransferFailsTheBlock)
{
    sim.Configure([](SimDevice::Behaviour& b) { b.requestHolds = {{0, std::vector<int>(1000, SimDevice::kIgnored)}}; });
    Press("ID_BUTTON_CAPTURE");
    ASSERT_TRUE(PumpUntil([this] { return Log().Contains(kDataRequest); })) << Log();
    Press("ID_STOPBUTTON");
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();
    EXPECT_EQ(Count(Log(), kDataRequest), 5);
    EXPECT_TRUE(Log().EndsWith(L"\n\nログデータの取得に失敗しました。\nコマンド:長さ=0 " + kClosed)) << Log();
    EXPECT_FALSE(Received(sim, 0x20)) << "no check after this failure";
    ExpectTestRamp(Setting(0));
    ExpectIdle();
}

// Block 5's first reply comes after its repeat went out, and the reply to the
// repeat long after that: the stop comes while that reply is still owed. The
// transfer ends there, failing the block it has not asked for yet as a stop
// during its tries would: no later block is asked for, so no late reply can be
// stored as one, and the port closes as soon as five tries that give up at once
// would let it.
TEST_F(CaptureRunTest, StopWhileAReplyIsOwedAsksForNoLaterBlock)
{
    constexpr unsigned kBlocks = 8;
    constexpr unsigned kStoppedAt = 6; // the first block not asked for
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = kBlocks * 1024;
        b.requestHolds = {{5, {600, 1800}}};
    });
    Press("ID_BUTTON_CAPTURE");
    ASSERT_TRUE(PumpUntil([this] { return LoggedAsStored(5); })) << Log();
    AppFixture::Pump(300);
    const size_t commandsBeforeStop = sim.Commands().size();

    wxStopWatch stopping;
    Press("ID_STOPBUTTON");
    ASSERT_TRUE(PumpUntil([this] { return !Port().IsOpen(); })) << Log();
    const long closedAfter = stopping.Time();
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();

    EXPECT_FALSE(sim.WaitForCommands(commandsBeforeStop + 1, 100)) << "no request after the stop";
    EXPECT_EQ(RequestedAddresses(sim), (std::vector<unsigned>{0, 1024, 2048, 3072, 4096, 5120, 5120}));
    EXPECT_FALSE(Log().Contains(kCaptured)) << Log();
    Bytes dump(CommMsg::kRxBufSize, 0);
    dump[10] = kStoppedAt;
    dump[11] = 5;
    EXPECT_TRUE(Log().EndsWith(wxString::Format(L"\n\nログデータの取得に失敗しました。\nコマンド:長さ=%u ",
                                                kStoppedAt * 1024) +
                               Hex(dump) + kClosed))
        << Log().Right(400);
    // Five tries of 10 ms and the 2 ms before each, and room for a busy machine;
    // the reply still owed was due more than a second later.
    constexpr long kStopTakesMs = 5 * (10 + 2) + 200;
    EXPECT_LE(closedAfter, kStopTakesMs);
    ExpectTestRamp(Setting(0));
    ExpectIdle();
}

// Frames that are no data replies, come while a repeat's reply is still owed
// after its block was stored: they are dropped unlogged, as the purge drops
// them, and only the data reply is logged as dropped.
TEST_F(CaptureRunTest, OtherFramesWhileAReplyIsOwedAreNotLoggedAsDroppedData)
{
    constexpr unsigned kTotal = 3 * 1024;
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = kTotal;
        b.requestHolds = {{1, {600, 1200}}};
    });
    const Bytes strayFrames[] = {
        {0xFF, 0x00, 0x02, 0x26, 0xF8}, // a device error about a data request
        {0x23, 0x00, 0x01, 0x45},       // a capture-ended reply
    };
    Press("ID_BUTTON_CAPTURE");
    ASSERT_TRUE(PumpUntil([this] { return LoggedAsStored(1); })) << Log();
    for (const Bytes& frame : strayFrames)
        sim.SendRaw(frame);
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();

    const wxString log = Log().Mid(Log().rfind(L"データ転送開始"));
    EXPECT_EQ(RequestedAddresses(sim), (std::vector<unsigned>{0, 1024, 1024, 2048}));
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(kTotal, 0, 0));
    EXPECT_EQ(Count(log, L"（破棄）"), 1) << log;
    EXPECT_EQ(Count(log, L"（破棄）:長さ=1032 "), 1) << log;
    for (const Bytes& frame : strayFrames)
        EXPECT_FALSE(log.Contains(Hex(frame))) << log;
    EXPECT_TRUE(log.EndsWith(kCaptured + kClosed)) << log;
    ExpectIdle();
}

TEST_F(CaptureRunTest, DeviceHangingUpDuringTheTransferFailsTheBlock)
{
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = 8192;
        b.hangUpAfterBlocks = 3;
    });
    Run("ID_BUTTON_CAPTURE");
    Bytes dump(CommMsg::kRxBufSize, 0);
    dump[10] = 3; // the block that failed
    dump[11] = 5; // its tries
    EXPECT_TRUE(Log().EndsWith(L"\n\nログデータの取得に失敗しました。\nコマンド:長さ=3072 " + Hex(dump) + kClosed))
        << Log().Right(400);
    ExpectTestRamp(Setting(0));
    ExpectIdle();

    // The program goes on: the next command runs and ends. The unplugged
    // device's path leads nowhere now, as an unplugged adapter's does, and not
    // to a device that another test may have made meanwhile.
    Run("ID_BUTTON_COM_CHECK");
    EXPECT_TRUE(Log().EndsWith(L" FAILED.\nCOMPORT REASON: " + LinkFolder() + L"/COM3 leads to " + sim.DevicePath() +
                               L", which does not exist.\n"))
        << Log();
    ExpectIdle();
}

TEST_F(CaptureRunTest, SwitchingTheSettingDuringACaptureKeepsItsTarget)
{
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = 1024;
        b.neverEnd = true;
    });
    StartCaptureAndWaitForItsEnd();
    Select(Find<wxChoice>("ID_SETTINGCHOICE"), 2);
    EXPECT_EQ(Model().current, 2);
    EXPECT_FALSE(Find<wxPanel>("ID_MESSAGEPANEL")->IsShown());
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(Busy());

    sim.Configure([](SimDevice::Behaviour& b) { b.neverEnd = false; });
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(1024, 0, 0));
    ExpectTestRamp(Setting(2));
    EXPECT_TRUE(Find<wxPanel>("ID_MESSAGEPANEL")->IsShown());
    EXPECT_FALSE(Log().Contains(kWaitingForEnd)) << "the log holds only what came after the switch";
    EXPECT_TRUE(Log().EndsWith(kCaptured + kClosed)) << Log();
    ExpectIdle();
}

// A capture brings the hidden dialog back for its transfer as the main panel
// opens it: showing the setting that is current by then, the panel's setting
// inputs locked, while the samples still go to the setting of the press.
TEST_F(CaptureRunTest, TransferShowsTheClosedDialogWithTheCurrentSetting)
{
    Setting(2).Description = L"三番目";
    sim.Configure([](SimDevice::Behaviour& b) {
        b.sampleBytes = 1024;
        b.neverEnd = true;
    });
    StartCaptureAndWaitForItsEnd();
    Dialog()->Close(); // the close box
    AppFixture::Pump();
    ASSERT_FALSE(Dialog()->IsShown());
    wxChoice* mainSetting = FindControl<wxChoice>(Canvas(), "ID_SETTING");
    ASSERT_TRUE(mainSetting->IsEnabled());
    Select(mainSetting, 2);

    sim.Configure([](SimDevice::Behaviour& b) { b.neverEnd = false; });
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); })) << Log();
    AppFixture::Pump();
    EXPECT_TRUE(Dialog()->IsShown());
    EXPECT_EQ(Find<wxTextCtrl>("ID_DESCRIPTION")->GetValue(), L"三番目");
    EXPECT_FALSE(mainSetting->IsEnabled());
    EXPECT_EQ(Data(Setting(0)), SimDevice::Samples(1024, 0, 0));
    ExpectTestRamp(Setting(2));
    ExpectIdle();
}

TEST_F(CaptureRunTest, ClosingTheMainWindowStopsTheCaptureAndWaitsForIt)
{
    sim.Configure([](SimDevice::Behaviour& b) { b.neverEnd = true; });
    Find<wxTextCtrl>("ID_DESCRIPTION")->SetValue(L"閉じる前");
    StartCaptureAndWaitForItsEnd();

    app.CloseProgram();
    EXPECT_TRUE(wxTopLevelWindows.empty());
    const std::vector<Bytes> commands = sim.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().at(0), 0x20) << "the capture was stopped and ended with its check";
    ScopeBuff written; // the settings file, as the next start reads it
    LoadSettings(written);
    EXPECT_EQ(written.params[0].Description, L"閉じる前");
}

// A double click on the close box or a held Alt+F4 sends close events until
// the window is gone; the port object goes with the first one.
struct CloseCase {
    const char* name;
    bool duringCapture;
    int closeEvents;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepeatedCloseTest : public CaptureRunTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(RepeatedCloseTest, ProgramEndsOnceWithTheSettingsWritten)
{
    const CloseCase& c = GetParam();
    sim.Configure([](SimDevice::Behaviour& b) { b.neverEnd = true; });
    Find<wxTextCtrl>("ID_DESCRIPTION")->SetValue(L"閉じる前");
    if (c.duringCapture)
        StartCaptureAndWaitForItsEnd();

    app.CloseProgram(c.closeEvents);
    EXPECT_TRUE(wxTopLevelWindows.empty());
    int checks = 0;
    for (const Bytes& command : sim.Commands())
        checks += command.at(0) == 0x20;
    EXPECT_EQ(checks, c.duringCapture ? 1 : 0) << "a capture is stopped once, and ends with its check";
    ScopeBuff written;
    LoadSettings(written);
    EXPECT_EQ(written.params[0].Description, L"閉じる前");
}

INSTANTIATE_TEST_SUITE_P(CaptureRunTest, RepeatedCloseTest,
                         testing::Values(CloseCase{"IdleTwice", false, 2}, CloseCase{"IdleThreeTimes", false, 3},
                                         CloseCase{"CapturingTwice", true, 2},
                                         CloseCase{"CapturingThreeTimes", true, 3}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// Clicks on their way when the window closed find no port object to use.
TEST_F(CaptureRunTest, CommandButtonsDoNothingOnceTheMainWindowCloses)
{
    std::vector<wxButton*> buttons;
    for (const char* name : {"ID_BUTTON_COM_CHECK", "ID_BUTTON_CAPTURE", "ID_STOPBUTTON"})
        buttons.push_back(Find<wxButton>(name));
    Frame()->Close();
    for (wxButton* button : buttons)
        Click(button);
    AppFixture::Pump(100);
    EXPECT_TRUE(sim.Commands().empty());
    app.CloseProgram(0);
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

} // namespace
