#include "core/app/ProcessStart.h"
#include "core/capture/ScopeBuff.h"
#include "core/settings/SettingsFile.h"
#include "support/ChildTestRun.h"
#include "support/LogCapture.h"
#include "support/ScopedWorkDir.h"
#include "support/TracedChild.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <regex>
#include <sched.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Param = ScopeDrawParam;

// Shift-JIS characters whose second byte is the backslash code 0x5C.
const std::string kHyo = "\x95\x5C";   // 表
const std::string kSo = "\x83\x5C";    // ソ
const std::string kNou = "\x94\x5C";   // 能
const std::string kYo = "\x97\x5C";    // 予
const std::string kJuu = "\x8F\x5C";   // 十
const std::string kShi = "\x8E\xA6";   // 示
// As the narrow build stored them: the second byte doubled.
std::string Narrow(const std::string& character)
{
    return character + "\\";
}

std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

wxString Number(int value)
{
    return wxString::Format("%d", value);
}

// Reports one a line, for a failure's message: nothing where there are none.
template <typename Text>
std::string Joined(const std::vector<Text>& reports)
{
    std::string lines;
    for (const Text& report : reports)
        lines += wxString(report).ToStdString() + "\n";
    return lines;
}

class SettingsFileTest : public testing::Test {
protected:
    static constexpr char kIni[] = "Tavrolin.ini";
    static constexpr char kBak[] = "Tavrolin.ini.bak";

    // A model loaded from a file with these bytes. Destroying it saves.
    static std::unique_ptr<ScopeBuff> LoadFrom(const std::string& bytes)
    {
        WriteFileBytes(kIni, bytes);
        auto model = std::make_unique<ScopeBuff>();
        LoadSettings(*model);
        return model;
    }

    static std::string Ini() { return ReadFileBytes(kIni); }

    static std::set<std::string> FilesInDirectory()
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.insert(entry.path().filename().string());
        return names;
    }

    ScopedWorkDir dir;
    wxLogNull quiet; // bad files make the toolkit log; that is expected here
};

TEST_F(SettingsFileTest, FirstRunWritesEightGroupsInKeyOrderWithCrLf)
{
    { ScopeBuff model; }
    std::string expected;
    for (int i = 0; i < 8; ++i) {
        expected += Lines({"[Setting" + std::to_string(i) + "]", "SetName=", "Description=", "ComPort=",
                           "BaudRate=230400", "hardMask=255", "bitMask=255", "triggerMask=0", "triggerPattern=0",
                           "bitNote1=", "bitNote2=", "bitNote3=", "bitNote4=", "bitNote5=", "bitNote6=", "bitNote7=",
                           "bitNote8=", "gridDevide=8", "axisXindex=3"});
    }
    EXPECT_EQ(Ini(), expected);
    EXPECT_EQ(FilesInDirectory(), std::set<std::string>{kIni});
}

TEST_F(SettingsFileTest, LoadsStoredValues)
{
    setenv("TAVROLIN_TEST_PORT", "COM7", 1);
    auto zoom = [](const Param& p) { return Number(p.axisXindex) + "/" + Number(p.samplesPerDiv); };
    struct Case { std::string entries; wxString (*probe)(const Param&); wxString expected; };
    const Case cases[] = {
        {"hardMask=511", [](const Param& p) { return Number(p.hardMask); }, "255"},
        {"hardMask=256", [](const Param& p) { return Number(p.hardMask); }, "0"},
        {"hardMask=-1", [](const Param& p) { return Number(p.hardMask); }, "255"},
        {"triggerPattern=0x10", [](const Param& p) { return Number(p.triggerPattern); }, "0"},
        {"BaudRate=fast", [](const Param& p) { return Number(p.BaudRate); }, "230400"},
        {"BaudRate=9600x", [](const Param& p) { return Number(p.BaudRate); }, "230400"},
        {"BaudRate=9600  \t", [](const Param& p) { return Number(p.BaudRate); }, "9600"},
        {"BaudRate=", [](const Param& p) { return Number(p.BaudRate); }, "230400"},
        {"BaudRate=2147483648", [](const Param& p) { return Number(p.BaudRate); }, "230400"},
        {"BaudRate=-2147483648", [](const Param& p) { return Number(p.BaudRate); }, "-2147483648"},
        {"gridDevide=0", [](const Param& p) { return Number(p.gridDevide); }, "8"},
        {"gridDevide=-4", [](const Param& p) { return Number(p.gridDevide); }, "8"},
        {"gridDevide=1", [](const Param& p) { return Number(p.gridDevide); }, "1"},
        {"gridDevide=429496", [](const Param& p) { return Number(p.gridDevide); }, "429496"},
        {"gridDevide=429497", [](const Param& p) { return Number(p.gridDevide); }, "8"},
        {"axisXindex=9", zoom, "9/5000"},
        {"axisXindex=0", zoom, "0/5"},
        {"axisXindex=10", zoom, "3/50"},
        {"axisXindex=-1", zoom, "3/50"},
        {"SetName=", [](const Param& p) { return p.SetName; }, ""},
        {"Description=\"  two blanks\"", [](const Param& p) { return p.Description; }, "  two blanks"},
        {"bitNote3=a\\\\b\\nc\\td", [](const Param& p) { return p.bitNote[2]; }, "a\\b\nc\td"},
        {"SETNAME=capitals\r\nbitnote8=small", [](const Param& p) { return p.SetName + "," + p.bitNote[7]; },
         "capitals,small"},
        {"ComPort=$TAVROLIN_TEST_PORT:", [](const Param& p) { return p.ComPort; }, "COM7:"},
        {"ComPort=${TAVROLIN_NO_SUCH_VARIABLE}", [](const Param& p) { return p.ComPort; },
         "${TAVROLIN_NO_SUCH_VARIABLE}"},
    };
    for (const Case& c : cases) {
        const auto model = LoadFrom("[Setting3]\r\n" + c.entries + "\r\n");
        EXPECT_EQ(c.probe(model->params[3]), c.expected) << c.entries;
        EXPECT_EQ(c.probe(model->params[2]), c.probe(ScopeDrawParam())) << c.entries;
    }
}

TEST_F(SettingsFileTest, ReadsAnyLineEndAndGroupNamesInAnyCase)
{
    const auto model = LoadFrom("[SETTING1]\nSetName=lf\n[setting2]\rSetName=cr\r[Setting3]\r\nSetName=crlf");
    EXPECT_EQ(model->params[1].SetName, "lf");
    EXPECT_EQ(model->params[2].SetName, "cr");
    EXPECT_EQ(model->params[3].SetName, "crlf");
}

TEST_F(SettingsFileTest, WritesValuesAsTheyReadBack)
{
    ScopeBuff model;
    Param& p = model.params[5];
    p.SetName = "five";
    p.Description = " leading blank";
    p.ComPort = "COM12:";
    p.BaudRate = 9600;
    p.hardMask = 0xF0;
    p.triggerMask = 0x81;
    p.bitNote[0] = "C:\\dir\\file";
    p.bitNote[1] = "two\nlines";
    p.bitNote[7] = L"\u8868 caf\u00e9 \U0001F600"; // no Shift-JIS for é and the emoji
    p.gridDevide = 13;
    p.samplePeriodNs = 5000; // not stored: the next run starts at 150 ns
    p.SetZoomIndex(6);
    SaveSettings(model);

    const std::vector<std::string> lines = SplitCrLf(Ini());
    for (const char* line : {"Description=\" leading blank\"", "hardMask=240", "triggerMask=129",
                                    "bitNote1=C:\\\\dir\\\\file", "bitNote2=two\\nlines", "gridDevide=13",
                                    "axisXindex=6"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "bitNote8=" + Narrow(kHyo) + " caf? ?"), lines.end());

    const auto loaded = LoadFrom(Ini());
    const Param& q = loaded->params[5];
    EXPECT_EQ(q.SetName, p.SetName);
    EXPECT_EQ(q.Description, p.Description);
    EXPECT_EQ(q.ComPort, p.ComPort);
    EXPECT_EQ(q.BaudRate, 9600);
    EXPECT_EQ(q.hardMask, 0xF0);
    EXPECT_EQ(q.triggerMask, 0x81);
    EXPECT_EQ(q.bitNote[0], p.bitNote[0]);
    EXPECT_EQ(q.bitNote[1], p.bitNote[1]);
    EXPECT_EQ(q.bitNote[7], wxString(L"\u8868 caf? ?"));
    EXPECT_EQ(q.gridDevide, 13);
    EXPECT_EQ(q.samplePeriodNs, 150);
    EXPECT_EQ(q.axisXindex, 6);
    EXPECT_EQ(q.samplesPerDiv, 500);
}

// Linux input methods and fonts give some characters in their JIS form, which
// the code page holds under another code point; characters that the code page
// lacks are saved as '?'. What is saved is what the next run reads.
TEST_F(SettingsFileTest, SavesJisFormsAsTheCodePagesCharactersAndWhatItLacksAsQuestionMarks)
{
    struct Case {
        const wchar_t* typed;
        std::string saved;
        const wchar_t* loaded;
    };
    const Case cases[ScopeDrawParam::kChannels] = {
        {L"ch1\u301Cch8", "ch1\x81\x60" "ch8", L"ch1\uFF5Ech8"},
        {L"\u22125V", "\x81\x7C" "5V", L"\uFF0D" "5V"},
        {L"\u2016", "\x81\x61", L"\u2225"},
        {L"10\u00B5s", "10\x83\xCA" "s", L"10\u03BCs"},
        // 0x815C has the backslash code as its second byte: stored doubled
        {L"\u2014\u00A2\u00A3\u00AC", Narrow("\x81\x5C") + "\x81\x91\x81\x92\x81\xCA", L"\u2015\uFFE0\uFFE1\uFFE2"},
        {L"\u00E9", "?", L"?"},
        {L"\u20AC", "?", L"?"},
        {L"\U0001F600", "?", L"?"},
    };
    ScopeBuff model;
    for (int n = 0; n < ScopeDrawParam::kChannels; ++n)
        model.params[0].bitNote[n] = cases[n].typed;
    SaveSettings(model);

    const std::vector<std::string> lines = SplitCrLf(Ini());
    const auto loaded = LoadFrom(Ini());
    for (int n = 0; n < ScopeDrawParam::kChannels; ++n) {
        SCOPED_TRACE(n + 1);
        const std::string line = "bitNote" + std::to_string(n + 1) + "=" + cases[n].saved;
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "not saved: " << line;
        EXPECT_EQ(loaded->params[0].bitNote[n], wxString(cases[n].loaded));
    }
}

TEST_F(SettingsFileTest, OutOfRangeMasksAreWrittenBackInRange)
{
    LoadFrom("[Setting0]\r\nhardMask=511\r\nbitMask=256\r\ntriggerMask=-1\r\n");
    const std::vector<std::string> lines = SplitCrLf(Ini());
    for (const char* line : {"hardMask=255", "bitMask=0", "triggerMask=255"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// The narrow build doubled every 0x5C byte, the second byte of 表, ソ, 能, 予
// and 十 included; real backslashes sit right next to them here.
TEST_F(SettingsFileTest, ReadsAndWritesTheNarrowBuildsBytes)
{
    const std::string narrowFile = Lines({
        "[Setting0]",
        "SetName=" + Narrow(kHyo) + "\\\\" + Narrow(kSo),
        "Description=\\\\" + Narrow(kNou) + "\\n" + Narrow(kYo),
        "ComPort=\" " + Narrow(kJuu) + "\"",
        "BaudRate=230400", "hardMask=255", "bitMask=255", "triggerMask=0", "triggerPattern=0",
        "bitNote1=" + Narrow(kJuu) + "\\\\",
        "bitNote2=C:\\\\" + Narrow(kHyo) + kShi + "\\\\",
        "bitNote3=" + Narrow(kSo) + Narrow(kSo) + "\\t" + Narrow(kNou),
        "bitNote4=", "bitNote5=", "bitNote6=", "bitNote7=", "bitNote8=", "gridDevide=8", "axisXindex=3",
    });
    const wxString hyo(L"\u8868"), so(L"\u30BD"), nou(L"\u80FD"), yo(L"\u4E88"), juu(L"\u5341"), shi(L"\u793A");

    const auto model = LoadFrom(narrowFile);
    const Param& p = model->params[0];
    EXPECT_EQ(p.SetName, hyo + "\\" + so);
    EXPECT_EQ(p.Description, "\\" + nou + "\n" + yo);
    EXPECT_EQ(p.ComPort, " " + juu);
    EXPECT_EQ(p.bitNote[0], juu + "\\");
    EXPECT_EQ(p.bitNote[1], "C:\\" + hyo + shi + "\\");
    EXPECT_EQ(p.bitNote[2], so + so + "\t" + nou);

    // Our file holds the same bytes for the same texts.
    std::remove(kIni);
    SaveSettings(*model);
    EXPECT_EQ(Ini().substr(0, narrowFile.size()), narrowFile);
}

TEST_F(SettingsFileTest, ForeignLinesSurviveAndOurKeysAreReplacedInPlace)
{
    const std::string kiiKey = "\x83\x4C\x81\x5B";                // キー
    const std::string software = Narrow(kSo) + "\x83\x74\x83\x67"; // ソフト, narrow form
    const std::vector<std::string> foreign = {
        "; written by hand: " + kHyo + kShi,           // comments were never escaped
        "RootKey=1",
        "[Setting0]",
        "# a comment inside our group",
        "Extra=keep me",
        "!SetName=a key marked as one nobody may change", // the toolkit's mark, no setting of ours
        " \\!Description=marked too",
        "[" + kShi + Narrow(kHyo) + "]",                // group 示表
        kiiKey + "=" + Narrow(kYo),
        software + "=" + Narrow(kJuu) + "\\\\",
        "caf\xE9=raw byte",
        "SetName=not a setting",
        "[Setting8]",
        "SetName=ninth",
    };
    std::string file;
    for (size_t i = 0; i < foreign.size(); ++i) {
        file += foreign[i] + "\r\n";
        if (foreign[i] == "[Setting0]")
            file += "SETNAME=old\r\n";
    }

    auto model = LoadFrom(file);
    EXPECT_EQ(model->params[0].SetName, "old");
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(model->params[i].SetName.empty()) << i;
    model->params[0].SetName = "new";
    model.reset();

    const std::vector<std::string> lines = SplitCrLf(Ini());
    size_t at = 0;
    for (const std::string& line : foreign) {
        const auto found = std::find(lines.begin() + at, lines.end(), line);
        ASSERT_NE(found, lines.end()) << "lost or moved: " << line;
        at = found - lines.begin() + 1;
        if (line == "[Setting0]") { // the old entry keeps its place and its spelling
            EXPECT_EQ(*std::next(found), "SETNAME=new");
        }
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SETNAME=new"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SetName=new"), 0);
    EXPECT_FALSE(std::filesystem::exists(kBak));
    const auto reloaded = LoadFrom(Ini());
    EXPECT_EQ(reloaded->params[0].SetName, "new");
    EXPECT_TRUE(reloaded->params[0].Description.empty());
}

TEST_F(SettingsFileTest, BadFilesKeepWhatCanBeRead)
{
    struct Case {
        const char* what;
        std::string file;
        wxString setName;     // of setting 0 after loading
        bool keptAsBackup;    // saving cannot give every byte back
    };
    const Case cases[] = {
        {"undecodable bytes", Lines({"[Setting0]", "Description=a\x85\x40" "b\xFF\xFD", "x\x81=\xA0", "SetName=ok"}),
         "ok", false},
        {"half written", "[Setting0]\r\nSetName=ok\r\nDescrip", "ok", false},
        {"cut inside a character", "[Setting0]\r\nSetName=ok\r\nDescription=\x95", "ok", false},
        {"empty", "", "", false},
        {"binary", "[Setting0]\r\nSetName=ok\r\n" + std::string("\0\x01\x02\xFF\0\r\n", 7), "ok", true},
        {"second byte not doubled", Lines({"[Setting0]", "SetName=" + kHyo + kShi}), L"\u8868\u793A", true},
        {"duplicate code", Lines({"[Setting0]", "SetName=\xED\x40"}), L"\u7E8A", true},
        {"too large", "[Setting0]\r\nSetName=big\r\n" + std::string(300 * 1024, 'x'), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(kBak);
        auto model = LoadFrom(c.file);
        EXPECT_EQ(model->params[0].SetName, c.setName);
        model->params[1].Description = "saved";
        model.reset();

        EXPECT_EQ(std::filesystem::exists(kBak), c.keptAsBackup);
        if (c.keptAsBackup) {
            EXPECT_EQ(ReadFileBytes(kBak), c.file);
        }
        const auto reloaded = LoadFrom(Ini());
        EXPECT_EQ(reloaded->params[1].Description, "saved");
        if (!c.keptAsBackup) { // what was there keeps its place
            EXPECT_EQ(Ini().find(c.file.substr(0, c.file.find("SetName"))), 0u);
        }
    }
}

// A file size limit (ulimit -f) while this lives. What the process does on a
// write past it is the program's own business: the test leaves it as it is.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// Users and groups that every Debian system has.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr uid_t kDaemon = 1;

// Runs the enclosed code as an ordinary user, for whom the permission bits
// count: the system lets root write any file and make files in any folder.
// Run as root, the tests act as "nobody" meanwhile; any other user is
// ordinary already.
class OrdinaryUser {
public:
    OrdinaryUser() : wasRoot_(geteuid() == 0)
    {
        if (wasRoot_ && setegid(kNoGroup) == 0 && seteuid(kNobody) != 0)
            setegid(0);
    }
    ~OrdinaryUser()
    {
        if (wasRoot_ && seteuid(0) == 0)
            setegid(0);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    static bool Active() { return geteuid() != 0; }

private:
    bool wasRoot_;
};

// Saves where the file or its folder stand in the way of the temporary file
// and the rename, and what the program reports about them.
class SettingsSaveTest : public testing::Test {
protected:
    static constexpr char kIni[] = "Tavrolin.ini";
    const std::string old = Lines({"[Setting0]", "SetName=old"});
    // Read without complaint but not written back as read (a second byte 0x5C
    // that the narrow build would have doubled), so kept as the .bak copy.
    const std::string oldToKeep = Lines({"[Setting0]", "SetName=" + kHyo + kShi});

    // The program's run on the file: loaded at start, saved at exit.
    static void RunWithNewName()
    {
        ScopeBuff model;
        LoadSettings(model);
        model.params[0].SetName = "new";
    }

    static bool SavedNew(const std::string& file)
    {
        return ReadFileBytes(file).find("SetName=new\r\n") != std::string::npos;
    }

    static std::set<std::string> FilesIn(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // What `run` saves over a file holding `old`, made here beforehand.
    static std::string SavedBy(const std::function<void()>& run, const std::string& old)
    {
        WriteFileBytes(kIni, old);
        run();
        const std::string saved = ReadFileBytes(kIni);
        std::remove(kIni);
        return saved;
    }

    // The report that ends every failed save: what the failure cost.
    static bool SaysTheSettingsWereLost(const std::string& report)
    {
        const std::string lost = "This session's settings were not saved in 'Tavrolin.ini'.";
        return report.size() >= lost.size() && report.compare(report.size() - lost.size(), lost.size(), lost) == 0;
    }

    // What a save reports: nothing where it saved; where another program
    // keeps the file locked for longer than it waits, that, and what it cost.
    static void ExpectSavedOrLeftToTheLockHolder(const std::vector<std::string>& errors, bool saved)
    {
        if (saved) {
            EXPECT_TRUE(errors.empty()) << Joined(errors);
            return;
        }
        ASSERT_EQ(errors.size(), 2u) << Joined(errors);
        EXPECT_NE(errors[0].find("'Tavrolin.ini' is kept locked"), std::string::npos) << errors[0];
        EXPECT_TRUE(SaysTheSettingsWereLost(errors[1])) << errors[1];
    }

    static ino_t Inode(const char* file)
    {
        struct stat status {};
        stat(file, &status);
        return status.st_ino;
    }

    ScopedWorkDir dir;
    LogCapture log;
};

TEST_F(SettingsSaveTest, SymbolicLinkStaysALinkAndItsFileGetsTheSettings)
{
    namespace fs = std::filesystem;
    const std::string target = "conf/settings.ini";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, where it points
        const std::string* oldTarget;                             // none: not made yet
        std::set<std::string> filesInConf;
    };
    const std::string absoluteTarget = dir.File(target);
    const Case cases[] = {
        {"link into another folder", {{kIni, target}}, &old, {"settings.ini"}},
        {"chain of links, the last one absolute", {{kIni, "hop"}, {"hop", absoluteTarget}}, &old, {"settings.ini"}},
        {"link inside a sub-folder with a target relative to it", {{kIni, "conf/hop.ini"}, {"conf/hop.ini", "settings.ini"}},
         &old, {"hop.ini", "settings.ini"}},
        {"link to a file not there yet", {{kIni, target}}, nullptr, {"settings.ini"}},
        {"link to a file kept as the .bak copy", {{kIni, target}}, &oldToKeep, {"settings.ini", "settings.ini.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("conf");
        for (const auto& [name, pointsTo] : c.links)
            fs::create_symlink(pointsTo, name);
        if (c.oldTarget)
            WriteFileBytes(target, *c.oldTarget);

        RunWithNewName();
        for (const auto& [name, pointsTo] : c.links) {
            ASSERT_TRUE(fs::is_symlink(name)) << name;
            EXPECT_EQ(fs::read_symlink(name), pointsTo);
        }
        EXPECT_TRUE(SavedNew(target));
        EXPECT_EQ(FilesIn("conf"), c.filesInConf);
        if (c.filesInConf.count("settings.ini.bak")) {
            EXPECT_EQ(ReadFileBytes(target + ".bak"), *c.oldTarget);
        }
        EXPECT_TRUE(log.Errors().empty());
        fs::remove_all("conf");
        for (const auto& link : c.links)
            fs::remove(link.first);
    }
}

// Rewriting in place would have failed and left the file alone.
TEST_F(SettingsSaveTest, FileTheUserMayNotWriteStaysByteIdenticalAndTheFailureIsReported)
{
    chmod(".", 0777); // the folder would let a new file replace it
    WriteFileBytes(kIni, old);
    chmod(kIni, 0444);
    const ino_t inode = Inode(kIni);
    {
        OrdinaryUser user;
        if (!OrdinaryUser::Active())
            GTEST_SKIP() << "cannot act as an ordinary user";
        RunWithNewName();
    }
    EXPECT_EQ(ReadFileBytes(kIni), old);
    EXPECT_EQ(Inode(kIni), inode);
    struct stat status {};
    stat(kIni, &status);
    EXPECT_EQ(status.st_mode & 0777, 0444u);
    EXPECT_EQ(FilesIn("."), std::set<std::string>{kIni});
    ASSERT_EQ(log.Errors().size(), 2u) << Joined(log.Errors());
    EXPECT_TRUE(log.Errors()[0].Contains(kIni)) << log.Errors()[0];
    EXPECT_TRUE(log.Errors()[0].Contains(strerror(EACCES))) << log.Errors()[0];
    EXPECT_TRUE(SaysTheSettingsWereLost(log.Errors()[1].ToStdString())) << log.Errors()[1];
}

// The temporary file cannot be made: the file is rewritten in place, unless
// the old one is to be kept, which needs a new name too.
TEST_F(SettingsSaveTest, FolderThatTakesNoNewFileGetsTheFileRewrittenInPlace)
{
    struct Case {
        const std::string* oldFile;
        bool savedInPlace;
    };
    for (const Case& c : {Case{&old, true}, Case{&oldToKeep, false}}) {
        SCOPED_TRACE(c.savedInPlace ? "in place" : "old file to be kept");
        chmod(".", 0755);
        WriteFileBytes(kIni, *c.oldFile);
        chmod(kIni, 0666); // the user may write the file itself
        chmod(".", 0555);
        const ino_t inode = Inode(kIni);
        const size_t errorsBefore = log.Errors().size();
        {
            OrdinaryUser user;
            if (!OrdinaryUser::Active())
                GTEST_SKIP() << "cannot act as an ordinary user";
            RunWithNewName();
        }
        EXPECT_EQ(SavedNew(kIni), c.savedInPlace);
        if (!c.savedInPlace) {
            EXPECT_EQ(ReadFileBytes(kIni), *c.oldFile);
        }
        EXPECT_EQ(Inode(kIni), inode);
        EXPECT_EQ(FilesIn("."), std::set<std::string>{kIni});
        ASSERT_EQ(log.Errors().size() - errorsBefore, c.savedInPlace ? 0u : 2u) << Joined(log.Errors());
        if (!c.savedInPlace) {
            EXPECT_TRUE(SaysTheSettingsWereLost(log.Errors().back().ToStdString())) << log.Errors().back();
        }
    }
    chmod(".", 0755);
}

// What a run in a child process reported, and whether it ended by itself.
struct ChildRun {
    bool ended = false;
    std::vector<std::string> errors;
};

// A run in a child process of its own, which sends the errors it reports
// through `report`, one a line.
struct Child {
    pid_t pid = -1;
    int report = -1;
    std::string text;
};

// Runs `run` and sends the errors that it reports through `report`, one a
// line: for a run in a child process.
void SendErrors(const std::function<void()>& run, int report)
{
    std::string text;
    {
        LogCapture log;
        run();
        for (const wxString& error : log.Errors())
            text += error.ToStdString() + "\n";
    }
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t wrote = write(report, text.data() + sent, text.size() - sent);
        if (wrote <= 0)
            break;
        sent += wrote;
    }
}

// In the child: waits until every write end of `go` is closed, runs, sends
// what it reported and ends.
[[noreturn]] void RunAsChild(const std::function<void()>& run, const int go[2], int report, unsigned seconds)
{
    alarm(seconds + 5); // ends even when nobody is left to kill it
    close(go[1]);
    char none;
    while (read(go[0], &none, 1) < 0 && errno == EINTR) {
    }
    SendErrors(run, report);
    _exit(0);
}

Child StartChild(const std::function<void()>& run, const int go[2], unsigned seconds)
{
    Child child;
    int report[2];
    if (pipe(report) != 0)
        return child;
    child.pid = fork();
    if (child.pid == 0)
        RunAsChild(run, go, report[1], seconds);
    close(report[1]);
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    child.report = report[0];
    return child;
}

// Reads what a child has reported so far without waiting for more.
void TakeReport(Child& child)
{
    char chunk[4096];
    ssize_t got;
    while ((got = read(child.report, chunk, sizeof chunk)) > 0)
        child.text.append(chunk, got);
}

// Whether the child ends by itself before `deadline`; one that does not is
// killed then.
bool EndsBy(Child& child, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    while (child.pid > 0 && waitpid(child.pid, &status, WNOHANG) == 0) {
        TakeReport(child);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
            child.pid = -1;
        }
        usleep(1000);
    }
    TakeReport(child);
    close(child.report);
    return child.pid > 0 && WIFEXITED(status);
}

std::vector<std::string> ReportLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Runs each of `runs` as the program would, in a child process of its own, all
// let go at one moment, so that a run that blocks cannot block the tests: one
// that has not ended by itself within `seconds` is killed. Gives the errors that
// each run reported.
std::vector<ChildRun> RunInChildren(const std::vector<std::function<void()>>& runs, unsigned seconds)
{
    int go[2];
    if (pipe(go) != 0)
        return std::vector<ChildRun>(runs.size());
    std::vector<Child> children;
    for (const std::function<void()>& run : runs)
        children.push_back(StartChild(run, go, seconds));
    close(go[0]);
    close(go[1]); // lets them all go
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<ChildRun> results;
    for (Child& child : children) {
        const bool ended = EndsBy(child, deadline);
        results.push_back({ended, ReportLines(child.text)});
    }
    return results;
}

ChildRun RunInChild(const std::function<void()>& run, unsigned seconds = 10)
{
    return RunInChildren({run}, seconds)[0];
}

// The system calls that change what is on the disk, or may: the moments at
// which cutting a run off can leave something different behind.
std::set<long> DiskChanges()
{
    std::set<long> calls = {SYS_openat,    SYS_write,    SYS_pwrite64, SYS_writev,    SYS_ftruncate, SYS_fallocate,
                            SYS_fsync,     SYS_fdatasync, SYS_renameat, SYS_renameat2, SYS_linkat,    SYS_unlinkat,
                            SYS_fchown,    SYS_fchmod,   SYS_fsetxattr, SYS_fremovexattr};
#ifdef SYS_open
    calls.insert({SYS_open, SYS_creat, SYS_rename, SYS_link, SYS_unlink});
#endif
    return calls;
}

// Those and the calls that look at files: the moments at which what a run
// finds may change under it.
std::set<long> FileCalls()
{
    std::set<long> calls = DiskChanges();
    calls.insert({SYS_read, SYS_pread64, SYS_lseek, SYS_close, SYS_fstat, SYS_newfstatat, SYS_statx, SYS_readlinkat,
                  SYS_getdents64, SYS_flock, SYS_flistxattr, SYS_fgetxattr});
#ifdef SYS_stat
    calls.insert({SYS_stat, SYS_lstat, SYS_readlink});
#endif
    return calls;
}

// Runs `run` in a child process once for each of the system calls in `steps`
// that it makes, from its first to its last: after `prepare`, the child is
// held at the end of that call, `act` acts on it there (kills it, say), and
// it goes on to its end; `check` then looks at what it left, given the
// child's exit status (-1 when killed). False where the system lets no
// process trace its child.
bool AtEachSystemCall(const std::set<long>& steps, const std::function<void()>& prepare,
                      const std::function<int()>& run, const std::function<void(TracedChild&)>& act,
                      const std::function<void(int status)>& check)
{
    constexpr int kMostCalls = 5000; // far more than a run makes
    for (int calls = 1; calls < kMostCalls; ++calls) {
        SCOPED_TRACE("held after step " + std::to_string(calls));
        prepare();
        TracedChild child(run, 30);
        if (!child.Traced())
            return false;
        const bool held = child.RunCalls(calls, steps);
        if (held)
            act(child);
        check(child.Finish());
        if (!held)
            return true;
    }
    ADD_FAILURE() << "the run did not end";
    return true;
}

// The room that the new settings need is not there: a file size limit
// (ulimit -f), which the program does not die of, below the new settings or
// even below the old file, of which a file rewritten in place gets a copy
// first. The save finds that out before anything is written, also where the
// file has a second name and is rewritten in place: no temporary file and no
// copy cut short is left, the file keeps its old settings byte for byte, and
// the save says why and that it did not save.
TEST_F(SettingsSaveTest, SaveThatDoesNotFitLeavesTheOldFileByteForByte)
{
    const std::string others = Lines({"[Elsewhere]", "kept=" + std::string(6700, 'k')});
    const std::string oldWithOthers = old + others;
    const std::string oldToKeepWithOthers = oldToKeep + others;
    struct Case {
        const char* what;
        const std::string* content;
        bool secondName;
        rlim_t limit;
    };
    const Case cases[] = {
        {"one name, replaced; the new settings do not fit", &oldWithOthers, false, oldWithOthers.size() + 100},
        {"one name, replaced; the old file does not fit either", &oldWithOthers, false, 4096},
        {"a second name, rewritten in place; the new settings do not fit", &oldWithOthers, true,
         oldWithOthers.size() + 100},
        {"a second name, rewritten in place; its copy does not fit", &oldWithOthers, true, 4096},
        {"a second name, rewritten in place; the copy to keep does not fit", &oldToKeepWithOthers, true, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kIni, *c.content);
        chmod(kIni, 0640);
        std::set<std::string> files = {kIni};
        if (c.secondName) {
            ASSERT_EQ(link(kIni, "second.ini"), 0);
            files.insert("second.ini");
        }
        const ChildRun run = RunInChild([&] {
            SetUpProcess();
            FileSizeLimit limit(c.limit);
            RunWithNewName();
        });
        ASSERT_TRUE(run.ended) << "the program did not end by itself";
        EXPECT_EQ(ReadFileBytes(kIni), *c.content);
        EXPECT_EQ(FilesIn("."), files);
        ASSERT_EQ(run.errors.size(), 2u) << Joined(run.errors);
        EXPECT_NE(run.errors[0].find(strerror(EFBIG)), std::string::npos) << run.errors[0];
        // Found before anything was written: not on a write to a file made on the way.
        EXPECT_NE(run.errors[0].find("'Tavrolin.ini'"), std::string::npos) << run.errors[0];
        EXPECT_TRUE(SaysTheSettingsWereLost(run.errors[1])) << run.errors[1];

        RunWithNewName(); // without the limit
        EXPECT_TRUE(SavedNew(kIni));
        if (c.content == &oldToKeepWithOthers) {
            files.insert("Tavrolin.ini.bak");
            EXPECT_EQ(ReadFileBytes("Tavrolin.ini.bak"), *c.content);
        }
        EXPECT_EQ(FilesIn("."), files);
        struct stat status {};
        stat(kIni, &status);
        EXPECT_EQ(status.st_mode & 0777, 0640u);
        for (const std::string& file : files)
            std::remove(file.c_str());
    }
}

// Mounts a small file system at `at`, seen by this process alone (in a mount
// namespace of its own): it is gone with the process.
bool MountPrivately(const char* at, const char* options)
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && mount("tavrolin-test", at, "tmpfs", 0, options) == 0;
}

// Whether this process may mount a file system of its own.
bool CanMountPrivately()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(MountPrivately(".", "size=4k") ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A disk of 64 KiB of the test's own, as the working folder while this lives.
class SmallDisk {
public:
    SmallDisk() { mounted_ = mkdir("disk", 0755) == 0 && MountPrivately("disk", "size=64k") && chdir("disk") == 0; }
    ~SmallDisk()
    {
        if (mounted_ && chdir("..") == 0)
            umount2("disk", MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Leaves no room: a file takes all that is left.
    static void FillUp(const char* file)
    {
        const int filler = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::string chunk(4096, 'f');
        while (write(filler, chunk.data(), chunk.size()) > 0) {
        }
        close(filler);
    }

private:
    bool mounted_ = false;
};

// The disk is full: the new settings, which need more room than the old
// ones had, do not fit, nor does a copy of the old ones. The save finds that
// out before a byte of the file changes, also where the file has a second
// name and is rewritten in place, and on a file system that cannot take room
// beforehand: the file keeps its old settings byte for byte, nothing is left
// beside it, and the save says why and that it did not save.
TEST_F(SettingsSaveTest, SaveOnAFullDiskLeavesTheOldFileByteForByte)
{
    if (!ChildTestRun::InChild()) {
        if (geteuid() != 0 || !CanMountPrivately())
            GTEST_SKIP() << "needs to mount a file system of its own";
        for (const char* preload : {"", TAVROLIN_NO_FALLOCATE_LIBRARY}) {
            SCOPED_TRACE(*preload ? "a file system that takes no room beforehand" : "room taken beforehand");
            EXPECT_TRUE(ChildTestRun::Run({preload}));
        }
        return;
    }
    const SmallDisk disk;
    ASSERT_TRUE(disk.Mounted()) << strerror(errno);
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a second name, rewritten in place" : "one name, replaced");
        WriteFileBytes(kIni, old);
        std::set<std::string> files = {kIni, "filler"};
        if (secondName) {
            ASSERT_EQ(link(kIni, "second.ini"), 0);
            files.insert("second.ini");
        }
        SmallDisk::FillUp("filler");
        std::vector<wxString> errors;
        {
            LogCapture saving;
            {
                ScopeBuff model;
                model.params[0].SetName = "new";
                model.params[0].Description = wxString('d', 10000); // more than the old file's room on the disk
            }
            errors = saving.Errors();
        }
        EXPECT_EQ(ReadFileBytes(kIni), old);
        EXPECT_EQ(FilesIn("."), files);
        ASSERT_EQ(errors.size(), 2u) << Joined(errors);
        EXPECT_TRUE(errors[0].Contains(strerror(ENOSPC))) << errors[0];
        EXPECT_TRUE(SaysTheSettingsWereLost(errors[1].ToStdString())) << errors[1];
        for (const std::string& file : files)
            std::remove(file.c_str());
    }
}

// Where /proc is not mounted (a chroot, a sandbox), a save keeps the lines
// that the program does not own, as it does elsewhere: it reads the file that
// it locked through the descriptor that it holds, and needs nothing else.
TEST_F(SettingsSaveTest, SaveWithoutProcKeepsEveryLineItKeepsElsewhere)
{
    if (geteuid() != 0 || !CanMountPrivately())
        GTEST_SKIP() << "needs a mount namespace of its own, to take /proc away";
    const std::string others = Lines({"; kept where it stands", "[Elsewhere]", "kept=1"});
    WriteFileBytes(kIni, old + others);
    const ChildRun run = RunInChild([] {
        const bool withoutProc = unshare(CLONE_NEWNS) == 0
            && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && umount2("/proc", MNT_DETACH) == 0
            && access("/proc/self", F_OK) != 0;
        if (!withoutProc)
            wxLogError("/proc could not be taken away: %s", strerror(errno));
        RunWithNewName();
    });
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.errors.empty()) << Joined(run.errors);
    EXPECT_TRUE(SavedNew(kIni));
    EXPECT_NE(ReadFileBytes(kIni).find(others), std::string::npos) << ReadFileBytes(kIni);
    EXPECT_EQ(FilesIn("."), std::set<std::string>{kIni});
}

// The program killed at the end of each of its system calls that change what
// is on the disk in turn, from its start to its end, in each way that a save
// takes. At every step "Tavrolin.ini" is a whole file, with the old settings
// or the new ones; only a rewrite in place passes through a mix of the two,
// and then the old ones are whole in a copy beside it. Every file under a
// copy's name is a whole copy of the old settings, and stays one through the
// next program's run, which reads what the name leads to and saves. On a full
// disk, where no copy fits, the file is not rewritten at all; on a file system
// that makes no second name for a file, a copy to keep is written in full. The
// old settings
// are the longer, so that new ones written over them are followed by the rest
// of them until the file is cut, and longer than what a copy writes at once,
// so that a copy is written in several steps; the lines that the program does
// not own show whether a start read them.
TEST_F(SettingsSaveTest, KilledAtAnyStepOfTheSaveLeavesTheOldOrTheNewSettingsWhole)
{
    const std::string longName = std::string(20000, 'o');
    const std::string others = Lines({"; kept where it stands", "[Elsewhere]", "kept=1"});
    const std::string longOld = Lines({"[Setting0]", "SetName=" + longName}) + others;
    const std::string longOldToKeep = Lines({"[Setting0]", "SetName=" + kHyo + kShi + longName}) + others;
    // Where the file lies: the test's own folder, or a file system played in a
    // process of its own.
    const std::string ownDisk = "the test's own disk";
    const std::string fullDisk = "a full disk";
    const std::string noSecondNames = "a file system without second names";
    struct Case {
        const char* what;
        const std::string* content;
        bool secondName;
        const std::string* where;
    };
    const Case cases[] = {
        {"one name, replaced", &longOld, false, &ownDisk},
        {"one name, replaced and kept as a copy", &longOldToKeep, false, &ownDisk},
        {"a second name, rewritten in place", &longOld, true, &ownDisk},
        {"a second name, rewritten in place and kept as a copy", &longOldToKeep, true, &ownDisk},
        {"a second name, on a full disk", &longOld, true, &fullDisk},
        {"one name, replaced and kept as a copy written in full", &longOldToKeep, false, &noSecondNames},
    };
    const std::string where = ChildTestRun::InChild() ? ChildTestRun::HandedOver() : ownDisk;
    std::optional<SmallDisk> disk;
    if (where == fullDisk) {
        disk.emplace();
        ASSERT_TRUE(disk->Mounted()) << strerror(errno);
    }
    for (const Case& c : cases) {
        if (*c.where != where)
            continue;
        SCOPED_TRACE(c.what);
        const std::string saved = SavedBy(RunWithNewName, *c.content);
        ASSERT_LT(saved.size(), c.content->size());
        const auto prepare = [&] {
            for (const std::string& file : FilesIn("."))
                std::remove(file.c_str());
            WriteFileBytes(kIni, *c.content);
            if (c.secondName)
                link(kIni, "second.ini");
            if (disk)
                SmallDisk::FillUp("filler");
        };
        const auto check = [&](int) {
            const std::string now = ReadFileBytes(kIni);
            const bool whole = now == *c.content || now == saved;
            std::set<std::string> copies;
            for (const std::string& file : FilesIn("."))
                if (file.find(".bak") != std::string::npos)
                    copies.insert(file);
            EXPECT_TRUE(whole || (c.secondName && !copies.empty())) << "the name leads to:\n" << now.substr(0, 300);
            RunWithNewName(); // the next program's
            if (whole) {
                EXPECT_EQ(ReadFileBytes(kIni), disk ? *c.content : saved) << "the next run read another file";
            }
            for (const std::string& copy : copies)
                EXPECT_EQ(ReadFileBytes(copy), *c.content) << copy << " is no whole copy of the old settings";
            if (c.secondName) {
                EXPECT_EQ(Inode(kIni), Inode("second.ini"));
            }
        };
        const auto run = [] {
            RunWithNewName();
            return 0;
        };
        if (!AtEachSystemCall(DiskChanges(), prepare, run, [](TracedChild& child) { child.Kill(); }, check))
            GTEST_SKIP() << "the system lets no process trace its child";
    }
    if (where != ownDisk)
        return;
    ChildTestRun::Options withoutSecondNames;
    withoutSecondNames.preload = TAVROLIN_NO_HARD_LINKS_LIBRARY;
    withoutSecondNames.handedOver = noSecondNames;
    EXPECT_TRUE(ChildTestRun::Run(withoutSecondNames));
    if (geteuid() != 0 || !CanMountPrivately())
        GTEST_SKIP() << "the full disk needs a file system of its own";
    ChildTestRun::Options onAFullDisk;
    onAFullDisk.handedOver = fullDisk;
    EXPECT_TRUE(ChildTestRun::Run(onAFullDisk));
}

// The file stops taking bytes (a file size limit here, lowered by another
// program, as a full disk would) at the end of each system call of a run that
// changes what is on the disk in turn, where the file has a second name and
// is rewritten in place: a save that fails says so, and where the file is not
// whole any more, it names the copy beside it that holds the old settings
// whole.
TEST_F(SettingsSaveTest, RewriteInPlaceThatFailsOnTheWayNamesTheCopyOfTheOldSettings)
{
    const std::string longOld = Lines({"[Setting0]", "SetName=" + std::string(5000, 'o')});
    const std::string saved = SavedBy(RunWithNewName, longOld);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    const auto prepare = [&] {
        for (const std::string& file : FilesIn("."))
            std::remove(file.c_str());
        WriteFileBytes(kIni, longOld);
        link(kIni, "second.ini");
    };
    const auto run = [&] {
        SetUpProcess();
        SendErrors(RunWithNewName, report[1]);
        return 0;
    };
    const auto fillUp = [](TracedChild& child) {
        const rlimit limit = {1000, RLIM_INFINITY};
        prlimit(child.Pid(), RLIMIT_FSIZE, &limit, nullptr);
    };
    int cutShort = 0;
    const auto check = [&](int status) {
        ASSERT_EQ(status, 0);
        Child sent;
        sent.report = report[0];
        TakeReport(sent);
        const std::vector<std::string> errors = ReportLines(sent.text);
        const std::string now = ReadFileBytes(kIni);
        if (now == longOld || now == saved) {
            EXPECT_EQ(errors.empty(), now == saved);
        } else {
            ++cutShort;
            ASSERT_EQ(errors.size(), 3u) << "the file holds:\n" << now; // why, where the copy is, what it cost
            std::smatch copy;
            ASSERT_TRUE(std::regex_search(errors[1], copy, std::regex("is whole in '([^']+)'"))) << errors[1];
            EXPECT_EQ(ReadFileBytes(copy[1]), longOld);
        }
        if (!errors.empty()) {
            EXPECT_TRUE(SaysTheSettingsWereLost(errors.back())) << errors.back();
        }
    };
    const bool traced = AtEachSystemCall(DiskChanges(), prepare, run, fillUp, check);
    close(report[0]);
    close(report[1]);
    if (!traced)
        GTEST_SKIP() << "the system lets no process trace its child";
    EXPECT_GT(cutShort, 0) << "the file never stopped taking bytes in the middle of its rewrite";
}

// Programs that run again and again, each in a child process of its own that
// lives through all the rounds (cheaper than a child for each run, so that
// many rounds take little time): in each round, all are let go at one moment,
// and the round ends when all have run.
class ProgramsInRounds {
public:
    explicit ProgramsInRounds(const std::vector<std::function<void()>>& programs)
    {
        int done[2];
        if (pipe(done) != 0)
            return;
        for (const std::function<void()>& program : programs) {
            int go[2]; // a socket, whose sender gets no signal when its child is gone
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0)
                break;
            const pid_t child = fork();
            if (child == 0) {
                alarm(120); // ends even when nobody is left to end it
                for (int other : goes_)
                    close(other);
                close(go[1]);
                close(done[0]);
                RunEachRound(program, go[0], done[1]);
            }
            close(go[0]);
            goes_.push_back(go[1]);
            children_.push_back(child);
        }
        close(done[1]);
        done_ = done[0];
    }
    ~ProgramsInRounds()
    {
        for (int go : goes_)
            close(go); // the children end
        for (pid_t child : children_)
            waitpid(child, nullptr, 0);
        close(done_);
    }
    ProgramsInRounds(const ProgramsInRounds&) = delete;
    ProgramsInRounds& operator=(const ProgramsInRounds&) = delete;

    // Lets every program run once: how many of the runs reported an error, or
    // -1 when a program has not come back within `seconds`.
    int RunRound(int seconds)
    {
        for (int go : goes_)
            send(go, "g", 1, MSG_NOSIGNAL);
        int failed = 0;
        for (size_t back = 0; back < goes_.size(); ++back) {
            pollfd done = {done_, POLLIN, 0};
            char outcome;
            if (poll(&done, 1, seconds * 1000) != 1 || read(done_, &outcome, 1) != 1)
                return -1;
            failed += outcome != '0';
        }
        return failed;
    }

private:
    [[noreturn]] static void RunEachRound(const std::function<void()>& program, int go, int done)
    {
        char none;
        while (read(go, &none, 1) == 1) {
            LogCapture log;
            program();
            const char outcome = log.Errors().empty() ? '0' : '1';
            if (write(done, &outcome, 1) != 1)
                break;
        }
        _exit(0);
    }

    std::vector<int> goes_;
    std::vector<pid_t> children_;
    int done_ = -1;
};

// Programs that save different settings into a file with a second name at
// one moment, each rewriting it in place, never mix it: it is always one
// program's whole file. A program that starts while another rewrites the file
// reads it whole, or what it saves would show it.
TEST_F(SettingsSaveTest, ProgramsRewritingAFileInPlaceAtOnceLeaveOneProgramsWholeFile)
{
    constexpr int kRounds = 200;
    constexpr int kPrograms = 4;
    const std::string original = old + Lines({"[Elsewhere]", "kept=1"});
    std::vector<std::function<void()>> programs;
    std::set<std::string> wholeFiles;
    for (int program = 0; program < kPrograms; ++program) {
        programs.push_back([program] { // of lengths far apart, so that a mix is seen
            ScopeBuff model;
            LoadSettings(model);
            model.params[0].SetName = wxString::Format("program %d", program);
            model.params[0].Description = wxString('d', 1000 * program);
        });
        wholeFiles.insert(SavedBy(programs.back(), original));
    }
    WriteFileBytes(kIni, original);
    ASSERT_EQ(link(kIni, "second.ini"), 0);
    const ino_t inode = Inode(kIni);
    ProgramsInRounds inRounds(programs);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        WriteFileBytes(kIni, original); // into the same file, which keeps its second name
        ASSERT_EQ(inRounds.RunRound(30), 0) << "a program reported an error, or did not come back";
        ASSERT_EQ(wholeFiles.count(ReadFileBytes(kIni)), 1u) << "a mix:\n" << ReadFileBytes(kIni);
        ASSERT_EQ(Inode(kIni), inode);
        ASSERT_EQ(FilesIn("."), (std::set<std::string>{kIni, "second.ini"}));
    }
}

// Another copy of the program saves the file that the link leads to through
// a new file: it locks the file, moves it aside as its ".bak" copy and puts a
// file of its own in its place, at the end of each system call of a run that
// looks at files or changes them in turn (where the run holds the file locked,
// it would wait, and moves nothing). The run never puts the settings into the
// file moved aside, also where the file has a second name and is rewritten in
// place: either they reach the name where the link leads, and the moved file
// stays as it was, or the save says that the file was moved or replaced.
TEST_F(SettingsSaveTest, FileMovedAtAnyStepOfTheSaveNeverGetsTheSettingsUnderItsNewName)
{
    namespace fs = std::filesystem;
    const std::string target = "conf/settings.ini";
    const std::string moved = "conf/settings.ini.bak";
    fs::create_directory("conf");
    fs::create_symlink(target, kIni);
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a second name, rewritten in place" : "one name, replaced");
        bool movedTheOld = false;
        const auto prepare = [&] {
            for (const std::string& file : FilesIn("conf"))
                fs::remove("conf/" + file);
            WriteFileBytes(target, old);
            if (secondName)
                fs::create_hard_link(target, "conf/second.ini");
            movedTheOld = false;
        };
        const auto run = [] {
            LogCapture errors;
            RunWithNewName();
            return errors.Errors().empty() ? 0 : 1;
        };
        const auto move = [&](TracedChild&) {
            const int file = open(target.c_str(), O_RDONLY | O_CLOEXEC);
            if (flock(file, LOCK_EX | LOCK_NB) == 0) {
                movedTheOld = !SavedNew(target);
                fs::rename(target, moved);
                WriteFileBytes(target, "; another program's\r\n");
            }
            close(file);
        };
        const auto check = [&](int status) {
            ASSERT_TRUE(status == 0 || status == 1) << status;
            if (movedTheOld) {
                EXPECT_EQ(ReadFileBytes(moved), old);
                EXPECT_TRUE(status == 1 || SavedNew(target)) << "saved, but not where the link leads";
            }
        };
        if (!AtEachSystemCall(FileCalls(), prepare, run, move, check))
            GTEST_SKIP() << "the system lets no process trace its child";
    }
}

// A program's run in a child process that the test holds at chosen system
// calls, as if it were stopped there, or its disk had stopped answering; and
// the errors that the run reported.
class SteppedProgram {
public:
    explicit SteppedProgram(const std::function<void()>& run)
    {
        if (pipe(report_) != 0)
            return;
        child_.emplace(
            [&] {
                SendErrors(run, report_[1]);
                return 0;
            },
            30);
        close(report_[1]);
    }
    ~SteppedProgram()
    {
        child_.reset();
        close(report_[0]);
    }
    SteppedProgram(const SteppedProgram&) = delete;
    SteppedProgram& operator=(const SteppedProgram&) = delete;

    bool Traced() const { return child_ && child_->Traced(); }
    // Lets it go on until it has made one of each of `calls` in turn, and
    // holds it there: false when it ended before.
    bool HoldAfter(const std::vector<long>& calls)
    {
        for (long call : calls) {
            if (!Traced() || !child_->RunCalls(1, {call}))
                return false;
        }
        return true;
    }
    // Lets it run to its end.
    ChildRun Finish()
    {
        if (!Traced())
            return {};
        const bool ended = child_->Finish() == 0;
        Child sent;
        sent.report = report_[0];
        TakeReport(sent); // all of it: the child has ended
        return {ended, ReportLines(sent.text)};
    }

private:
    int report_[2] = {-1, -1};
    std::optional<TracedChild> child_;
};

// The room for its new settings taken and the settings written over the old
// ones, the file not yet cut after them: a program that rewrites a file in
// place, held here, is in the middle of its rewrite.
const std::vector<long> kInTheMiddleOfItsRewrite = {SYS_fallocate, SYS_write};

// Another program is stopped in the middle of its rewrite of a file with a
// second name (its settings, much shorter than the old ones, written over
// them, and the rest of the old ones after them), as one on a disk that has
// stopped answering would be, while this program starts or exits. Neither
// reads the file half written: both wait for the rewrite to end, and an exit
// that has waited two seconds in vain leaves the file to the other program
// and says that the settings were not saved. The rewrite then ends as if
// nobody had come in between.
TEST_F(SettingsSaveTest, ProgramStoppedInItsRewriteIsNeitherReadNorSavedOverHalfWay)
{
    const std::string longOld = Lines({"[Setting0]", "SetName=old", "Description=" + std::string(8000, 'd')});
    const auto rewriter = [] {
        ScopeBuff model;
        model.params[0].SetName = "rewriter";
    };
    const auto exiting = [] {
        ScopeBuff model;
        model.params[0].SetName = "exiting";
    };
    const auto starting = [] { // and exiting with what it read
        ScopeBuff model;
        LoadSettings(model);
        if (model.params[0].SetName != "rewriter")
            wxLogError("read at start: '%s'", model.params[0].SetName);
    };
    const std::string rewritten = SavedBy(rewriter, longOld);
    ASSERT_LT(rewritten.size(), longOld.size());
    const std::string exitedAfterIt = SavedBy(exiting, rewritten);
    struct Case {
        const char* what;
        std::function<void()> other;
        std::vector<long> heldAfter; // the rewrite stays stopped until then, or until the other run's end
        const std::string* endsAs;
        bool saved;
    };
    const Case cases[] = {
        {"a start, while it waits", starting, {SYS_flock}, &rewritten, true},
        {"an exit, while it waits", exiting, {SYS_flock}, &exitedAfterIt, true},
        {"an exit, once it has given up waiting", exiting, {SYS_flock, SYS_read}, &rewritten, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kIni, longOld);
        ASSERT_EQ(link(kIni, "second.ini"), 0);
        SteppedProgram stopped(rewriter);
        if (!stopped.Traced())
            GTEST_SKIP() << "the system lets no process trace its child";
        ASSERT_TRUE(stopped.HoldAfter(kInTheMiddleOfItsRewrite));
        SteppedProgram other(c.other);
        other.HoldAfter(c.heldAfter);
        const ChildRun rewrite = stopped.Finish();
        const ChildRun run = other.Finish();

        ASSERT_TRUE(rewrite.ended && run.ended);
        EXPECT_TRUE(rewrite.errors.empty()) << Joined(rewrite.errors);
        EXPECT_EQ(ReadFileBytes(kIni), *c.endsAs);
        EXPECT_EQ(FilesIn("."), (std::set<std::string>{kIni, "second.ini"}));
        ExpectSavedOrLeftToTheLockHolder(run.errors, c.saved);
        for (const std::string& file : FilesIn("."))
            std::remove(file.c_str());
    }
}

// A program starts while another program's save through a new file holds the
// old file's lock, stopped in the middle of writing its new file (as on a slow
// disk): the start waits for the save to end and then reads the file that the
// save put at the name, not the one that it found there first, which has no
// name by then; its own save at exit keeps what it read.
TEST_F(SettingsSaveTest, ProgramStartedDuringASaveThroughANewFileReadsThatSave)
{
    const auto saving = [] {
        ScopeBuff model;
        model.params[0].SetName = "saved meanwhile";
    };
    const auto starting = [] {
        ScopeBuff model;
        LoadSettings(model);
        if (model.params[0].SetName != "saved meanwhile")
            wxLogError("read at start: '%s'", model.params[0].SetName);
    };
    WriteFileBytes(kIni, old);
    SteppedProgram saver(saving);
    if (!saver.Traced())
        GTEST_SKIP() << "the system lets no process trace its child";
    ASSERT_TRUE(saver.HoldAfter({SYS_write}));
    SteppedProgram starter(starting);
    ASSERT_TRUE(starter.HoldAfter({SYS_flock})) << "the start did not wait for the lock";
    const ChildRun save = saver.Finish();
    const ChildRun start = starter.Finish();

    ASSERT_TRUE(save.ended && start.ended);
    EXPECT_TRUE(save.errors.empty()) << Joined(save.errors);
    EXPECT_TRUE(start.errors.empty()) << Joined(start.errors);
    EXPECT_NE(ReadFileBytes(kIni).find("SetName=saved meanwhile\r\n"), std::string::npos);
    EXPECT_EQ(FilesIn("."), std::set<std::string>{kIni});
}

// Other programs' saves put a new file at the name again and again, each time
// right after this program's save has locked the file that it found, as when
// many programs exit at one moment: the save looks again each time, for as
// long as its two seconds last, and saves into the file at the name in the end.
TEST_F(SettingsSaveTest, SaveLooksAgainForAsLongAsItsTwoSecondsLast)
{
    constexpr int kReplaced = 8;
    WriteFileBytes(kIni, old);
    SteppedProgram saver([] {
        ScopeBuff model;
        model.params[0].SetName = "new";
    });
    if (!saver.Traced())
        GTEST_SKIP() << "the system lets no process trace its child";
    const std::vector<long> lockedItsFile = {SYS_flock};
    const std::vector<long> letItGo = {SYS_flock};
    for (int look = 1; look <= kReplaced; ++look) {
        SCOPED_TRACE(look);
        ASSERT_TRUE(saver.HoldAfter(lockedItsFile)) << "the save gave up";
        WriteFileBytes("another.ini", old + Lines({"[Elsewhere]", "look=" + std::to_string(look)}));
        ASSERT_EQ(rename("another.ini", kIni), 0);
        ASSERT_TRUE(saver.HoldAfter(letItGo)) << "the save gave up";
    }
    const ChildRun save = saver.Finish();

    ASSERT_TRUE(save.ended);
    EXPECT_TRUE(save.errors.empty()) << Joined(save.errors);
    EXPECT_TRUE(SavedNew(kIni));
    EXPECT_NE(ReadFileBytes(kIni).find("look=" + std::to_string(kReplaced) + "\r\n"), std::string::npos);
    EXPECT_EQ(FilesIn("."), std::set<std::string>{kIni});
}

// Root and another user save the same file of root's at one moment, each the
// only way open to it: root keeps the old file as its copy and puts a new file
// in its place; the user, who may write the file but cannot give a new file
// root's ownership, rewrites it in place, also keeping a copy. One of them is
// stopped in the middle of its save while the other goes on. Their saves
// never interleave: the second waits for the first, and where the first stays
// stopped longer, it leaves the file alone and says so; where the first has
// moved the file aside meanwhile, the second saves into the file that has
// taken its place. No copy is overwritten, and the file holds whole settings.
TEST_F(SettingsSaveTest, ProgramsSavingTheSameFileTheTwoWaysNeverInterleave)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: to save as root and as another user";
    const auto savingAs = [](const char* name, bool asOrdinaryUser) {
        return [name, asOrdinaryUser] {
            std::optional<OrdinaryUser> user;
            if (asOrdinaryUser)
                user.emplace();
            ScopeBuff model;
            model.params[0].SetName = name;
        };
    };
    const std::function<void()> root = savingAs("root", false);
    const std::function<void()> user = savingAs("user", true);
    const std::string byRoot = SavedBy(root, oldToKeep);
    const std::string byUserAfterRoot = SavedBy(savingAs("user", false), byRoot);
    const std::string byRootAfterUser = SavedBy(root, SavedBy(savingAs("user", false), oldToKeep));
    for (const std::string& file : FilesIn("."))
        std::remove(file.c_str());
    const std::vector<long> writingItsNewFile = {SYS_write};
    const std::vector<long> waiting = {SYS_flock};
    struct Case {
        const char* what;
        const std::function<void()>* first;
        std::vector<long> firstStoppedAfter;
        const std::function<void()>* second;
        std::vector<long> secondHeldAfter; // or its end
        const std::string* endsAs;
        bool userSaved;
    };
    const Case cases[] = {
        {"root stopped while it writes its new file", &root, writingItsNewFile, &user, kInTheMiddleOfItsRewrite,
         &byRoot, false},
        // The user waits on the lock of the file that root then moves aside.
        {"root stopped for a moment while it writes its new file", &root, writingItsNewFile, &user, waiting,
         &byUserAfterRoot, true},
        {"the user stopped for a moment in the middle of its rewrite", &user, kInTheMiddleOfItsRewrite, &root,
         waiting, &byRootAfterUser, true},
    };
    chmod(".", 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kIni, oldToKeep); // kept as a copy by whoever replaces it
        chmod(kIni, 0666);
        SteppedProgram first(*c.first);
        if (!first.Traced())
            GTEST_SKIP() << "the system lets no process trace its child";
        ASSERT_TRUE(first.HoldAfter(c.firstStoppedAfter));
        SteppedProgram second(*c.second);
        second.HoldAfter(c.secondHeldAfter);
        const ChildRun firstRun = first.Finish();
        const ChildRun secondRun = second.Finish();
        const ChildRun& rootRun = c.first == &root ? firstRun : secondRun;
        const ChildRun& userRun = c.first == &root ? secondRun : firstRun;

        ASSERT_TRUE(rootRun.ended && userRun.ended);
        EXPECT_EQ(ReadFileBytes(kIni), *c.endsAs);
        std::map<std::string, std::string> copies;
        for (const std::string& file : FilesIn("."))
            copies[file] = ReadFileBytes(file);
        copies.erase(kIni);
        EXPECT_EQ(copies, (std::map<std::string, std::string>{{"Tavrolin.ini.bak", oldToKeep}}));
        EXPECT_TRUE(rootRun.errors.empty()) << Joined(rootRun.errors);
        ExpectSavedOrLeftToTheLockHolder(userRun.errors, c.userSaved);
        for (const std::string& file : FilesIn("."))
            std::remove(file.c_str());
    }
}

// Another program keeps the file locked, as one stopped in the middle of its
// save would: the program waits for it only a while, at start and once at
// exit, however it saves the file. At start it says so and reads the file all
// the same; at exit it leaves the file as it is and says that the settings
// were not saved.
TEST_F(SettingsSaveTest, FileKeptLockedByAnotherProgramHoldsUpNeitherStartNorExit)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* folder;
        bool secondName;
    };
    const Case cases[] = {{"one name, replaced", false}, {"a second name, rewritten in place", true}};
    std::vector<int> holders;
    std::vector<std::function<void()>> programs; // one in each folder, at one moment
    for (const Case& c : cases) {
        fs::create_directory(c.folder);
        const std::string file = std::string(c.folder) + "/" + kIni;
        WriteFileBytes(file, old);
        if (c.secondName)
            fs::create_hard_link(file, std::string(c.folder) + "/second.ini");
        holders.push_back(open(file.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(flock(holders.back(), LOCK_EX), 0);
        programs.push_back([folder = c.folder] {
            fs::current_path(folder);
            auto model = std::make_unique<ScopeBuff>();
            std::vector<wxString> atStart;
            {
                LogCapture start;
                LoadSettings(*model);
                atStart = start.Warnings();
            }
            if (atStart.size() != 1 || !atStart[0].Contains("'Tavrolin.ini' is kept locked"))
                wxLogError("at start, not one warning that the file is kept locked: %zu", atStart.size());
            if (model->params[0].SetName != "old")
                wxLogError("read at start: '%s'", model->params[0].SetName);
            model->params[0].SetName = "new";
            // One wait of two seconds; two would take four.
            const auto exitStarted = std::chrono::steady_clock::now();
            model.reset();
            const auto exitTook = std::chrono::steady_clock::now() - exitStarted;
            if (exitTook > std::chrono::seconds(3))
                wxLogError("the exit took %lld ms",
                           static_cast<long long>(
                               std::chrono::duration_cast<std::chrono::milliseconds>(exitTook).count()));
        });
    }
    const std::vector<ChildRun> runs = RunInChildren(programs, 60);
    for (int holder : holders)
        close(holder);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.folder);
        const ChildRun& run = runs[i];
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(ReadFileBytes(std::string(c.folder) + "/" + kIni), old);
        EXPECT_EQ(FilesIn(c.folder),
                  (c.secondName ? std::set<std::string>{kIni, "second.ini"} : std::set<std::string>{kIni}));
        ExpectSavedOrLeftToTheLockHolder(run.errors, false);
    }
}

// A link to something that is not a regular file: that thing is never
// replaced. A character device takes the bytes where it stands; what could
// block or makes no sense to write is left alone and reported as a failed save
// is. No run blocks.
TEST_F(SettingsSaveTest, LinkToSomethingNotARegularFileKeepsThatThing)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        mode_t type;
        dev_t device;
        bool saved;
    };
    const Case cases[] = {
        {"character device (a copy of /dev/null)", S_IFCHR, makedev(1, 3), true},
        {"character device that takes nothing (a copy of /dev/full)", S_IFCHR, makedev(1, 7), false},
        {"FIFO", S_IFIFO, 0, false},
        {"socket", S_IFSOCK, 0, false},
        {"folder", S_IFDIR, 0, false},
    };
    const std::string node = "special/node";
    std::string notAllowed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("special");
        const int made = c.type == S_IFDIR ? mkdir(node.c_str(), 0755)
            : c.type == S_IFIFO            ? mkfifo(node.c_str(), 0666)
                                           : mknod(node.c_str(), c.type | 0666, c.device);
        if (made != 0) {
            notAllowed += std::string(" ") + c.what;
            fs::remove_all("special");
            continue;
        }
        fs::create_symlink(node, kIni);
        struct stat before {};
        stat(node.c_str(), &before);

        const ChildRun run = RunInChild(RunWithNewName);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.errors.size(), c.saved ? 0u : 2u);
        if (!c.saved && !run.errors.empty()) {
            EXPECT_TRUE(SaysTheSettingsWereLost(run.errors.back())) << run.errors.back();
        }
        EXPECT_TRUE(fs::is_symlink(kIni));
        struct stat after {};
        stat(node.c_str(), &after);
        EXPECT_EQ(after.st_mode & S_IFMT, c.type);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(FilesIn("special"), std::set<std::string>{"node"});
        EXPECT_EQ(FilesIn("."), (std::set<std::string>{kIni, "special"}));
        fs::remove(kIni);
        fs::remove_all("special");
    }
    if (!notAllowed.empty())
        GTEST_SKIP() << "not allowed to make:" << notAllowed;
}

// One of the system's rules on folders that everyone may write and that
// have the sticky bit, as /tmp has: "protected_symlinks" (such a link is
// followed only for its owner and the folder's owner) or "protected_regular"
// (another user's file there is not opened for creation). Switched on while
// this lives (these machines have them off), and back to what it was on every
// way out.
class SharedFolderRule {
public:
    explicit SharedFolderRule(const std::string& name) : setting_("/proc/sys/fs/" + name), old_(ReadFileBytes(setting_))
    {
        switched_ = !old_.empty() && Write("1\n");
    }
    ~SharedFolderRule()
    {
        if (switched_)
            Write(old_);
    }
    SharedFolderRule(const SharedFolderRule&) = delete;
    SharedFolderRule& operator=(const SharedFolderRule&) = delete;

    bool On() const { return ReadFileBytes(setting_) == "1\n"; }

private:
    bool Write(const std::string& value) const
    {
        const int setting = open(setting_.c_str(), O_WRONLY | O_CLOEXEC);
        const bool written = setting >= 0 && write(setting, value.data(), value.size()) == ssize_t(value.size());
        if (setting >= 0)
            close(setting);
        return written;
    }

    std::string setting_;
    std::string old_;
    bool switched_;
};

// The user (nobody) runs the program in a shared folder with the sticky bit
// (this test's folder, made so), where the settings file is a link to a file
// of the user's. The system does not follow another user's link there for
// the user, and the program neither reads nor writes through it: the file
// stays as it was, the link stays, and the load and the save say why. The
// user's own link is followed, and its file gets the settings. A folder that
// may not be searched hides the file, which is no missing file either.
TEST_F(SettingsSaveTest, LinkOrFolderThatTheSystemKeepsFromTheUserIsReportedAndLeftAlone)
{
    namespace fs = std::filesystem;
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: to make another user's link, and to switch the system's rule on";
    const SharedFolderRule rule("protected_symlinks");
    if (!rule.On())
        GTEST_SKIP() << "the system's rule on links in shared folders cannot be switched on here";
    struct Case {
        const char* what;
        uid_t linkOwner;
        const char* target;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link to the user's file", kDaemon, "notes.txt", false},
        {"the user's own link to the user's file", kNobody, "notes.txt", true},
        {"the user's own link into a folder that may not be searched", kNobody, "locked/notes.txt", false},
    };
    const std::string notes = "; the user's own notes\r\n";
    chmod(".", 01777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("locked");
        chmod("locked", 0700);
        WriteFileBytes(c.target, notes);
        ASSERT_EQ(chown(c.target, kNobody, kNoGroup), 0);
        fs::create_symlink(c.target, kIni);
        ASSERT_EQ(lchown(kIni, c.linkOwner, c.linkOwner), 0);

        const ChildRun run = RunInChild([] {
            OrdinaryUser user;
            RunWithNewName();
        });
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(ReadFileBytes(c.target) == notes, !c.followed);
        EXPECT_EQ(SavedNew(c.target), c.followed);
        struct stat target {};
        stat(c.target, &target);
        EXPECT_EQ(target.st_uid, kNobody);
        struct stat link {};
        lstat(kIni, &link);
        EXPECT_TRUE(S_ISLNK(link.st_mode));
        EXPECT_EQ(link.st_uid, c.linkOwner);
        EXPECT_EQ(fs::read_symlink(kIni), c.target);
        EXPECT_EQ(FilesIn("."), (std::set<std::string>{kIni, "locked", fs::path(c.target).begin()->string()}));
        EXPECT_EQ(FilesIn("locked").size(), fs::path(c.target).has_parent_path() ? 1u : 0u);
        EXPECT_EQ(run.errors.size(), c.followed ? 0u : 3u);
        if (!c.followed && run.errors.size() == 3) {
            for (const std::string& reason : {run.errors[0], run.errors[1]}) { // at start, and at exit
                EXPECT_NE(reason.find("'Tavrolin.ini'"), std::string::npos) << reason;
                EXPECT_NE(reason.find(strerror(EACCES)), std::string::npos) << reason;
            }
            EXPECT_TRUE(SaysTheSettingsWereLost(run.errors[2])) << run.errors[2];
        }
        fs::remove(kIni);
        fs::remove_all("locked");
        fs::remove(c.target);
    }
}

// The user (nobody) runs the program in a shared folder with the sticky bit,
// where the settings file is another user's that the user may write. With the
// system's rule on such files on, the program reads the file at start, but at
// exit the system does not let the user open it for saving: the file stays
// as it was, and the save says why.
TEST_F(SettingsSaveTest, AnotherUsersFileInASharedFolderIsReadButNotSaved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: to make another user's file, and to switch the system's rule on";
    const SharedFolderRule rule("protected_regular");
    if (!rule.On())
        GTEST_SKIP() << "the system's rule on files in shared folders cannot be switched on here";
    chmod(".", 01777);
    WriteFileBytes(kIni, old);
    ASSERT_EQ(chown(kIni, kDaemon, kDaemon), 0);
    ASSERT_EQ(chmod(kIni, 0666), 0);
    const ino_t inode = Inode(kIni);

    const ChildRun run = RunInChild([] {
        OrdinaryUser user;
        ScopeBuff model;
        LoadSettings(model);
        if (model.params[0].SetName != "old")
            wxLogError("read at start: '%s'", model.params[0].SetName);
        model.params[0].SetName = "new";
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(ReadFileBytes(kIni), old);
    EXPECT_EQ(Inode(kIni), inode);
    EXPECT_EQ(FilesIn("."), std::set<std::string>{kIni});
    ASSERT_EQ(run.errors.size(), 2u) << Joined(run.errors);
    EXPECT_NE(run.errors[0].find("'Tavrolin.ini'"), std::string::npos) << run.errors[0];
    EXPECT_NE(run.errors[0].find(strerror(EACCES)), std::string::npos) << run.errors[0];
    EXPECT_TRUE(SaysTheSettingsWereLost(run.errors[1])) << run.errors[1];
}

// An access-control list in the system's attribute form (little-endian): the
// owner may read and write, `reader` and the group may read, others nothing.
std::string AclLettingRead(uid_t reader)
{
    const auto little = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    constexpr uint32_t kNoId = 0xFFFFFFFF;
    struct Entry {
        uint16_t tag; // owner 1, named user 2, group 4, mask 0x10, others 0x20
        uint16_t permissions;
        uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, kNoId}, {0x02, 4, reader}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 0, kNoId}};
    std::string acl = little(2, 4); // the form's version
    for (const Entry& entry : entries)
        acl += little(entry.tag, 2) + little(entry.permissions, 2) + little(entry.id, 4);
    return acl;
}

std::string AttributeOf(const char* file, const char* name)
{
    char value[1024];
    const ssize_t size = getxattr(file, name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, size);
}

// A save keeps who may read and write the file and every name it has: a new
// file takes the old one's place only where it can be given all that; else
// the file is rewritten in place. What could not be read in full is kept in a
// copy before anything is written, and a file that can only be rewritten in
// place but could not be read is not written at all.
TEST_F(SettingsSaveTest, SaveKeepsOwnerGroupModeAccessListAndEveryName)
{
    namespace fs = std::filesystem;
    enum class Outcome { NewFile, InPlace, NotSaved };
    struct Case {
        const char* what;
        const std::string* content;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool secondName; // "other/second.ini", a hard link
        bool accessList; // lets daemon read
        bool asOrdinaryUser;
        Outcome outcome;
    };
    const Case cases[] = {
        {"another user's file saved by root", &old, kNobody, kNoGroup, 0640, false, false, false, Outcome::NewFile},
        {"a file with a second name", &old, 0, 0, 0644, true, false, false, Outcome::InPlace},
        {"a file whose access list lets another user read", &old, kNobody, kNoGroup, 0640, false, true, false,
         Outcome::NewFile},
        {"the user's own file saved by the user", &old, kNobody, kNoGroup, 0600, false, false, true, Outcome::NewFile},
        {"another user's file that the user may write", &old, kDaemon, kNoGroup, 0660, false, false, true,
         Outcome::InPlace},
        {"a file with a second name, kept as a copy", &oldToKeep, 0, 0, 0644, true, false, false, Outcome::InPlace},
        {"a file with a second name that the user cannot read", &old, kNobody, kNoGroup, 0200, true, false, true,
         Outcome::NotSaved},
    };
    const std::string kAclName = "system.posix_acl_access";
    const std::string acl = AclLettingRead(kDaemon);
    chmod(".", 0777); // the user may make new files here
    std::string notAllowed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kIni, *c.content);
        fs::create_directory("other");
        if (c.secondName)
            fs::create_hard_link(kIni, "other/second.ini");
        const bool made = chown(kIni, c.owner, c.group) == 0 && chmod(kIni, c.mode) == 0
            && (!c.accessList || setxattr(kIni, kAclName.c_str(), acl.data(), acl.size(), 0) == 0);
        if (!made) {
            notAllowed += std::string(" ") + c.what;
        } else {
            struct stat before {};
            stat(kIni, &before);
            const ChildRun run = RunInChild([&] {
                std::optional<OrdinaryUser> user;
                if (c.asOrdinaryUser)
                    user.emplace();
                RunWithNewName();
            });
            ASSERT_TRUE(run.ended);
            struct stat after {};
            stat(kIni, &after);
            EXPECT_EQ(after.st_uid, c.owner);
            EXPECT_EQ(after.st_gid, c.group);
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            EXPECT_EQ(after.st_ino == before.st_ino, c.outcome != Outcome::NewFile);
            EXPECT_EQ(AttributeOf(kIni, kAclName.c_str()), c.accessList ? acl : "");
            if (c.outcome == Outcome::NotSaved) {
                EXPECT_EQ(ReadFileBytes(kIni), *c.content);
                ASSERT_EQ(run.errors.size(), 3u); // at start, the save's reason, what it cost
                for (const std::string& reason : {run.errors[0], run.errors[1]})
                    EXPECT_NE(reason.find("'Tavrolin.ini'"), std::string::npos) << reason;
                EXPECT_TRUE(SaysTheSettingsWereLost(run.errors[2])) << run.errors[2];
            } else {
                EXPECT_TRUE(SavedNew(kIni));
                EXPECT_TRUE(run.errors.empty());
            }
            const bool copied = c.content == &oldToKeep;
            EXPECT_EQ(FilesIn("."), (copied ? std::set<std::string>{kIni, "Tavrolin.ini.bak", "other"}
                                            : std::set<std::string>{kIni, "other"}));
            if (copied) {
                EXPECT_EQ(ReadFileBytes("Tavrolin.ini.bak"), *c.content);
            }
            if (c.secondName) {
                EXPECT_EQ(FilesIn("other"), std::set<std::string>{"second.ini"});
                EXPECT_EQ(Inode("other/second.ini"), after.st_ino);
            }
        }
        for (const std::string& file : FilesIn("."))
            fs::remove_all(file);
    }
    if (!notAllowed.empty())
        GTEST_SKIP() << "not allowed to make:" << notAllowed;
}

// A file that cannot be read is kept as the .bak copy; the new file has its
// permissions and so cannot be read by the next run either. Each run keeps it
// under a new name, and no copy is ever overwritten.
TEST_F(SettingsSaveTest, ContentThatCannotBeReadSurvivesEveryRun)
{
    chmod(".", 0777);
    WriteFileBytes(kIni, old);
    chmod(kIni, 0200);
    if (geteuid() == 0 && chown(kIni, 65534, 65534) != 0)
        GTEST_SKIP() << "cannot hand the file to an ordinary user";
    for (int run = 0; run < 3; ++run) {
        OrdinaryUser user;
        if (!OrdinaryUser::Active())
            GTEST_SKIP() << "cannot act as an ordinary user";
        RunWithNewName();
    }
    const std::set<std::string> files = FilesIn(".");
    EXPECT_EQ(files, (std::set<std::string>{kIni, "Tavrolin.ini.bak", "Tavrolin.ini.bak2", "Tavrolin.ini.bak3"}));
    for (const std::string& file : files)
        chmod(file.c_str(), 0600); // for reading them here
    EXPECT_EQ(ReadFileBytes("Tavrolin.ini.bak"), old);
    for (const char* file : {"Tavrolin.ini.bak2", "Tavrolin.ini.bak3", kIni})
        EXPECT_TRUE(SavedNew(file)) << file;
}

// The message box of a file that cannot be read or parsed comes at start only,
// and names the file.
TEST_F(SettingsSaveTest, LoadReportsWhatCannotBeReadNamingTheFileAndTheSaveDoesNotRepeatIt)
{
    struct Case {
        const char* what;
        std::string file;
        const char* firstReport; // a part of it
    };
    const Case cases[] = {
        {"group line without its bracket", Lines({"[Setting0", "SetName=a"}), "file 'Tavrolin.ini': unexpected character"},
        {"text after a group line", Lines({"[Setting0] more", "SetName=a"}), "file 'Tavrolin.ini', line 1: 'more' ignored"},
        {"line without '='", Lines({"[Setting0]", "SetName"}), "file 'Tavrolin.ini', line 2: '=' expected"},
        {"key twice", Lines({"[Setting0]", "SetName=a", "SetName=b"}), "file 'Tavrolin.ini', line 3: key 'SetName' was first found"},
        {"too large", "[Setting0]\r\n" + std::string(300 * 1024, 'x'), "File 'Tavrolin.ini' is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kIni, c.file);
        LogCapture reports;
        auto model = std::make_unique<ScopeBuff>();
        LoadSettings(*model);
        std::vector<wxString> atLoad = reports.Errors();
        atLoad.insert(atLoad.end(), reports.Warnings().begin(), reports.Warnings().end());
        ASSERT_FALSE(atLoad.empty());
        EXPECT_TRUE(atLoad[0].Contains(c.firstReport)) << atLoad[0];
        for (const wxString& report : atLoad)
            EXPECT_TRUE(report.Contains("'Tavrolin.ini'")) << report;
        model.reset(); // the save
        EXPECT_EQ(reports.Errors().size() + reports.Warnings().size(), atLoad.size());
    }
}

// Someone else's name where the temporary file would go (the process id is no
// secret): a link planted there is not written through, a file found there is
// not replaced, and the settings reach "Tavrolin.ini" as a regular file.
TEST_F(SettingsSaveTest, NameOfTheTemporaryFileTakenBeforehandIsLeftAsItIs)
{
    namespace fs = std::filesystem;
    const std::string temporary = std::string(kIni) + "." + std::to_string(getpid()) + ".tmp";
    const std::string victim = "elsewhere/victim.ini";
    struct Case {
        const char* what;
        void (*plant)(const std::string& at, const std::string& victim);
    };
    const Case cases[] = {
        {"link to a file in another folder",
         [](const std::string& at, const std::string& victim) {
             WriteFileBytes(victim, "victim");
             fs::create_symlink(victim, at);
         }},
        {"link to a file not there yet", [](const std::string& at, const std::string& victim) { fs::create_symlink(victim, at); }},
        {"someone's file", [](const std::string& at, const std::string&) { WriteFileBytes(at, "someone's"); }},
    };
    // Every name but ours with what it holds or where it leads.
    const auto othersFiles = [] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            files[entry.path().string()] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                : entry.is_regular_file()                     ? ReadFileBytes(entry.path().string())
                                                              : "folder";
        files.erase(std::string("./") + kIni);
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kIni, old);
        fs::create_directory("elsewhere");
        c.plant(temporary, victim);
        const std::map<std::string, std::string> before = othersFiles();

        RunWithNewName();
        EXPECT_EQ(othersFiles(), before);
        EXPECT_EQ(fs::symlink_status(kIni).type(), fs::file_type::regular);
        EXPECT_TRUE(SavedNew(kIni));
        EXPECT_TRUE(log.Errors().empty());
        fs::remove(kIni);
        fs::remove(temporary);
        fs::remove_all("elsewhere");
    }
}

// Programs that exit together on a file that does not come back as read: each
// keeps the file that it replaces, under the next number that is free when it
// moves it there, and no copy replaces another.
TEST_F(SettingsSaveTest, ProgramsExitingTogetherOverwriteNoKeptCopy)
{
    constexpr int kRounds = 10;
    constexpr size_t kPrograms = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& file : FilesIn("."))
            std::remove(file.c_str());
        WriteFileBytes(kIni, oldToKeep);
        for (const ChildRun& run : RunInChildren(std::vector<std::function<void()>>(kPrograms, RunWithNewName), 30))
            ASSERT_TRUE(run.ended);

        EXPECT_TRUE(SavedNew(kIni));
        std::set<std::string> copies = FilesIn(".");
        copies.erase(kIni);
        int holdingTheOriginal = 0;
        for (size_t number = 1; number <= copies.size(); ++number) {
            const std::string copy = std::string(kIni) + ".bak" + (number == 1 ? "" : std::to_string(number));
            ASSERT_EQ(copies.count(copy), 1u) << "not numbered one after another: " << copy;
            holdingTheOriginal += ReadFileBytes(copy) == oldToKeep;
        }
        EXPECT_EQ(holdingTheOriginal, 1);
    }
}

// While it lives, a child process puts one thing and then another at `name`,
// each made afresh beside it and renamed onto it, again and again as fast as
// it can: whoever looks at the name twice may find one and then the other.
class NameSwapper {
public:
    using Maker = int (*)(const char* at);

    NameSwapper(const std::string& name, Maker first, Maker second) : child_(fork())
    {
        if (child_ != 0)
            return;
        alarm(120); // ends even when nobody is left to kill it
        umask(0);   // what it makes, anybody may write
        const std::string made = name + ".swap";
        for (;;) {
            for (Maker make : {first, second}) {
                if (make(made.c_str()) == 0)
                    rename(made.c_str(), name.c_str());
            }
        }
    }
    ~NameSwapper()
    {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

private:
    pid_t child_;
};

// What the look-up saw is gone when the file is opened: a regular file stands
// where a character device was, or a FIFO where a regular file was (in a folder
// that takes no new file, where the file is rewritten in place). A child keeps
// swapping the two while the program saves again and again: no save blocks,
// and every regular file holds one whole file, never new settings followed by
// the rest of the old.
TEST_F(SettingsSaveTest, FileSwappedAfterTheLookUpNeitherBlocksNorGetsMixedContent)
{
    namespace fs = std::filesystem;
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: to make device nodes, and to swap files where the saving user may not";
    const std::string original = Lines({"[Elsewhere]", "filler=" + std::string(8000, 'x')});
    const std::set<std::string> wholeFiles = {original, SavedBy(RunWithNewName, original), SavedBy(RunWithNewName, "")};
    struct Case {
        const char* what;
        NameSwapper::Maker other; // the regular file's counterpart
        bool asOrdinaryUser;      // for whom the folder takes no new file
    };
    const Case cases[] = {
        {"FIFO where a regular file was, rewritten in place", [](const char* at) { return mkfifo(at, 0666); }, true},
        {"regular file where a character device was (a copy of /dev/null)",
         [](const char* at) { return mknod(at, S_IFCHR | 0666, makedev(1, 3)); }, false},
    };
    constexpr int kSaves = 200;
    chmod(".", 0755);
    std::string notAllowed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("dev");
        WriteFileBytes("dev/kept", original);
        chmod("dev/kept", 0666);
        if (c.other("dev/node") != 0) { // what the first look finds
            notAllowed += std::string(" ") + c.what;
            fs::remove_all("dev");
            continue;
        }
        fs::create_symlink("dev/node", kIni);
        {
            // The regular file is always the same one, so that whatever is written into it stays there.
            NameSwapper swapper("dev/node", [](const char* at) { return link("dev/kept", at); }, c.other);
            const ChildRun run = RunInChild(
                [&] {
                    std::optional<OrdinaryUser> user;
                    if (c.asOrdinaryUser)
                        user.emplace();
                    for (int save = 0; save < kSaves; ++save)
                        RunWithNewName();
                },
                60);
            EXPECT_TRUE(run.ended) << "a save blocked";
        }
        for (const auto& entry : fs::directory_iterator("dev")) {
            const std::string name = entry.path().string();
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            if (entry.is_regular_file()) {
                EXPECT_EQ(wholeFiles.count(ReadFileBytes(name)), 1u) << name << " holds a mix";
            }
        }
        fs::remove(kIni);
        fs::remove_all("dev");
    }
    if (!notAllowed.empty())
        GTEST_SKIP() << "not allowed to make:" << notAllowed;
}

// Bytes that reach the far end of a terminal, until none has come for a while.
size_t BytesArriving(int farEnd)
{
    size_t count = 0;
    pollfd end = {farEnd, POLLIN, 0};
    char chunk[4096];
    ssize_t got;
    while (poll(&end, 1, 2000) > 0 && (got = read(farEnd, chunk, sizeof chunk)) > 0)
        count += got;
    return count;
}

// A terminal whose other end reads nothing takes what its buffers hold: the
// save does not wait for the rest and says how much was taken.
TEST_F(SettingsSaveTest, TerminalWhoseOtherEndReadsNothingTakesPartAndTheExitGoesOn)
{
    const auto saveLarge = [] {
        ScopeBuff model;
        LoadSettings(model);
        for (Param& setting : model.params)
            setting.Description = wxString('d', 32000); // far more than a terminal's buffers hold
    };
    const size_t total = SavedBy(saveLarge, "").size();
    const int farEnd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(farEnd, 0);
    ASSERT_EQ(grantpt(farEnd), 0);
    ASSERT_EQ(unlockpt(farEnd), 0);
    const std::string terminal = ptsname(farEnd);
    // Held open raw, so that the far end gets the bytes as they were taken.
    const int held = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    termios line {};
    tcgetattr(held, &line);
    cfmakeraw(&line);
    tcsetattr(held, TCSANOW, &line);
    std::filesystem::create_symlink(terminal, kIni);

    const ChildRun run = RunInChild(saveLarge);
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(run.errors.size(), 2u);
    EXPECT_TRUE(SaysTheSettingsWereLost(run.errors[1])) << run.errors[1];
    const std::string& report = run.errors[0];
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(report, counts, std::regex("took only ([0-9]+) of ([0-9]+) bytes"))) << report;
    EXPECT_NE(report.find(terminal), std::string::npos) << report;
    EXPECT_EQ(std::stoul(counts[2]), total);
    const size_t taken = std::stoul(counts[1]);
    EXPECT_LT(taken, total);
    EXPECT_EQ(BytesArriving(farEnd), taken);
    close(held);
    close(farEnd);
}

} // namespace
