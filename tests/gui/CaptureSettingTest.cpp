/*
 * GUI tests for the capture-setting dialog, each driving a real CaptureSetting whose parent is a
 * ScopeCanvas in its own frame, with the app's ScopeBuff as the model. The fixture builds the
 * dialog on first use, so a test can change the model's settings first and have the new dialog
 * read them. Tests usually edit Current(), push it in with LoadFromSetting and then check named
 * controls. Controls are found with FindControl, which throws when a name is missing. Tests that
 * show, resize or log pump events for kSettleMs before measuring, and the last tests compare
 * captured screen pixels.
 */
#include "gui/ControlAccess.h"
#include "gui/GuiTestApp.h"
#include "gui/LayerPixels.h"
#include "gui/ScreenPixels.h"

#include "core/capture/ScopeBuff.h"
#include "dialogs/CaptureSetting.h"
#include "view/ScopeCanvas.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <vector>

namespace {

// Every Show, resize and log change is followed by a pump of this length before any size is read.
constexpr int kSettleMs = 100; // lets the display server apply a resize

// The whole list in order, so an extra, missing or reordered item fails the comparison.
wxArrayString Items(const wxChoice* choice)
{
    return choice->GetStrings();
}

// Builds the expected list from wide literals, so it compares directly with Items().
wxArrayString Strings(std::initializer_list<const wchar_t*> texts)
{
    wxArrayString strings;
    for (const wchar_t* text : texts)
        strings.Add(text);
    return strings;
}

// The parts of one channel row, channel = 1 ... 8.
struct Row {
    wxCheckBox* enable;
    wxCheckBox* trigger;
    // level1 and level0 are the "= 1" and "= 0" boxes, which pick the level that channel must have
    // for the trigger.
    wxCheckBox* level1;
    wxCheckBox* level0;
    wxTextCtrl* note;
};

class CaptureSettingTest : public testing::Test {
protected:
    ScopeBuff& Model() { return *wxGetApp().scopeBuff; }
    // The setting the model marks as current; LoadShowsTheSettingAndItsUnlistedValues shows that
    // setting current to 3 makes the dialog select item 3.
    ScopeDrawParam& Current() { return Model().Current(); }

    // Made on first use, so a test can name the settings first.
    CaptureSetting& Dialog()
    {
        // The dialog's parent is MainPanel(), so the window tree owns it and the fixture never
        // deletes it.
        if (!dialog)
            dialog = new CaptureSetting(MainPanel());
        return *dialog;
    }

    // Each lookup goes through Dialog(), so the first Find creates the dialog.
    template <typename Control>
    Control* Find(const wxString& name)
    {
        return FindControl<Control>(&Dialog(), name);
    }

    // Channels are numbered 1 to 8 in names; the matching bit index is channel - 1, so channel 6
    // is bit 1 << 5.
    Row RowOf(int channel)
    {
        auto name = [channel](const char* format) { return wxString::Format(format, channel); };
        return {Find<wxCheckBox>(name("ID_CHECKBOX_ENABLE%d")), Find<wxCheckBox>(name("ID_CHECKBOX_TRIGGER%d")),
                Find<wxCheckBox>(name("ID_CHECKBOX_VAL%d_1")), Find<wxCheckBox>(name("ID_CHECKBOX_VAL%d_0")),
                Find<wxTextCtrl>(name("ID_TEXTCTRL_NOTE%d"))};
    }

    // What the main panel does to open the dialog.
    void Open()
    {
        // Loading comes before Show, so the dialog appears with the setting's values, as when the
        // main panel opens it.
        Dialog().LoadFromSetting(Current());
        Dialog().Show();
        AppFixture::Pump(kSettleMs);
    }

    wxPanel* LogPanel() { return Find<wxPanel>("ID_MESSAGEPANEL"); }
    // In the dialog's client coordinates: while the log is hidden the client height equals this
    // value.
    int LogTop() { return LogPanel()->GetPosition().y; }
    wxSize ClientSize() { return Dialog().GetClientSize(); }
    wxString LogText() { return Find<wxTextCtrl>("ID_LOGMESSAGE")->GetValue(); }

    // Busy means only Stop is enabled; idle is the reverse.
    void ExpectButtons(bool busy)
    {
        EXPECT_EQ(Find<wxButton>("ID_BUTTON_COM_CHECK")->IsEnabled(), !busy);
        EXPECT_EQ(Find<wxButton>("ID_BUTTON_CAPTURE")->IsEnabled(), !busy);
        EXPECT_EQ(Find<wxButton>("ID_CONFIRMBUTTON")->IsEnabled(), !busy);
        EXPECT_EQ(Find<wxButton>("ID_STOPBUTTON")->IsEnabled(), busy);
    }

    // The dialog's edits go to its parent, the main panel.
    ScopeCanvas* MainPanel()
    {
        // The frame is top-level and parentless, so the canvas has a real window above it.
        if (!mainPanel)
            mainPanel = new ScopeCanvas(new wxFrame(nullptr, wxID_ANY, "main window stand-in"), wxID_ANY);
        return mainPanel;
    }

    AppFixture app;
    ScopeCanvas* mainPanel = nullptr;
    CaptureSetting* dialog = nullptr;
};

TEST_F(CaptureSettingTest, ChoicesListExactlyTheirItems)
{
    // The names are set before the first Find creates the dialog, so the setting list is built
    // from these names.
    for (int i = 0; i < ScopeBuff::kSettings; ++i)
        Model().params[i].SetName = wxString::Format(L"設定%d", i + 1);
    Model().params[5].SetName = L"設定2"; // equal names are listed as they are

    EXPECT_EQ(Items(Find<wxChoice>("ID_SETTINGCHOICE")),
              Strings({L"設定1", L"設定2", L"設定3", L"設定4", L"設定5", L"設定2", L"設定7", L"設定8"}));
    // A new dialog selects the first setting.
    EXPECT_EQ(Find<wxChoice>("ID_SETTINGCHOICE")->GetSelection(), 0);

    wxArrayString ports;
    for (int n = 1; n <= 24; ++n)
        ports.Add(wxString::Format("COM%d:", n));
    EXPECT_EQ(Items(Find<wxChoice>("ID_CHOICE_COMPORT")), ports);
    EXPECT_EQ(Items(Find<wxChoice>("ID_CHOICE_BAUDRATE")),
              Strings({L"4.8K", L"9.6K", L"14.4K", L"19.2K", L"38.4K", L"57.6K", L"115.2K", L"230.4K"}));
    EXPECT_EQ(Items(Find<wxChoice>("ID_CHOICE_SAMPLING_PERIOD")),
              Strings({L"150nS ( 6.6M Samples/Sec )", L"188nS ( 5.3M Samples/Sec )", L"200nS ( 5M Samples/Sec )",
                       L"250nS ( 4M Samples/Sec )", L"500nS ( 2M Samples/Sec )", L"1uS ( 1M Samples/Sec )",
                       L"2uS ( 500K Samples/Sec )", L"5uS ( 200K Samples/Sec )", L"10uS ( 100K Samples/Sec )",
                       L"20uS ( 50K Samples/Sec )", L"50uS ( 20K Samples/Sec )", L"100uS ( 10K Samples/Sec )",
                       L"200uS ( 5K Samples/Sec )", L"500uS ( 2K Samples/Sec )", L"1mS ( 1K Samples/Sec )"}));
}

TEST_F(CaptureSettingTest, ControlsCarryTheirTexts)
{
    EXPECT_EQ(Dialog().GetTitle(), L"データ取得の設定と実行");
    // The dialog's window name is the literal text "wxID_ANY".
    EXPECT_EQ(Dialog().GetName(), "wxID_ANY");
    EXPECT_FALSE(Dialog().IsShown());
    const struct {
        const char* name;
        const wchar_t* text;
    } texts[] = {
        {"ID_STATICTEXT1", L"設定"},          {"ID_STATICTEXT8", L"説明"},
        {"ID_STATICTEXT6", L"通信ポート"},    {"ID_STATICTEXT7", L"ボーレート"},
        {"ID_STATICTEXT5", L"サンプリング周期"}, {"ID_STATICTEXT2", L"チャネル"},
        {"ID_STATICTEXT3", L"トリガーの設定"}, {"ID_STATICTEXT4", L"チャネル・メモ"},
        {"ID_BUTTON_COM_CHECK", L"ポートのチェック"}, {"ID_BUTTON_CAPTURE", L"データ取得"},
        {"ID_STOPBUTTON", L"中止"},           {"ID_CONFIRMBUTTON", L"終了"},
        {"ID_CHECKBOX_VAL3_1", L"= 1"},       {"ID_CHECKBOX_VAL3_0", L"= 0"},
    };
    for (const auto& expected : texts)
        EXPECT_EQ(Find<wxControl>(expected.name)->GetLabel(), expected.text) << expected.name;
}

TEST_F(CaptureSettingTest, IdentifiersAreAllocatedOnceInDeclarationOrder)
{
    std::vector<wxString> names = {"ID_STATICTEXT1", "ID_SETTINGCHOICE", "ID_STATICTEXT8", "ID_DESCRIPTION",
                                   "ID_STATICTEXT6", "ID_CHOICE_COMPORT", "ID_STATICTEXT7", "ID_CHOICE_BAUDRATE",
                                   "ID_STATICTEXT5", "ID_CHOICE_SAMPLING_PERIOD", "ID_STATICLINE1",
                                   "ID_BUTTON_COM_CHECK", "ID_BUTTON_CAPTURE", "ID_STOPBUTTON", "ID_CONFIRMBUTTON",
                                   "ID_SETTINGPANEL", "ID_STATICTEXT2", "ID_STATICTEXT3", "ID_STATICTEXT4"};
    for (int n = 1; n <= 8; ++n) {
        for (const char* format : {"ID_CHECKBOX_ENABLE%d", "ID_CHECKBOX_TRIGGER%d", "ID_CHECKBOX_VAL%d_1",
                                   "ID_CHECKBOX_VAL%d_0", "ID_TEXTCTRL_NOTE%d", "ID_BIT%dPANEL"})
            names.push_back(wxString::Format(format, n));
    }
    for (const char* name : {"ID_CHANNELPANEL", "ID_LOGMESSAGE", "ID_COMMGAUGE", "ID_MESSAGEPANEL"})
        names.push_back(name);
    // 19 fixed names, 6 per channel for 8 channels (48) and 4 more make 71.
    ASSERT_EQ(names.size(), 71u);

    // A second dialog must get the same ids as the first, so ids are allocated once and not per
    // instance.
    auto* second = new CaptureSetting(MainPanel());
    int previous = wxID_NONE;
    for (const wxString& name : names) {
        const int id = Find<wxWindow>(name)->GetId();
        // Each id must be greater than the one before, in the order the names are listed.
        EXPECT_GT(id, previous) << name;
        EXPECT_EQ(FindControl<wxWindow>(second, name)->GetId(), id) << name;
        previous = id;
    }
}

TEST_F(CaptureSettingTest, ChannelRowFollowsPresentCollectedAndTrigger)
{
    const struct Case {
        bool present, collected, inTrigger;
        const wchar_t* enableLabel;
        const wchar_t* triggerLabel;
        bool triggerEnabled, levelsEnabled, noteEnabled;
    } cases[] = {
        {false, true, true, L"6: ", nullptr, false, false, false},
        {true, true, true, L"6:収集する", L"有効", true, true, true},
        {true, true, false, L"6:収集する", L"無視", true, false, true},
        {true, false, true, L"6:収集しない", L"有効", false, true, false},
        {true, false, false, L"6:収集しない", L"無視", false, false, false},
        {false, false, false, L"6: ", nullptr, false, false, false},
    };
    // Channel 6 is bit 5, so its masks use 0x20.
    const std::uint8_t bit = 1 << 5;
    const Row row = RowOf(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "present " << c.present << " collected " << c.collected
                                        << " in trigger " << c.inTrigger);
        ScopeDrawParam& setting = Current();
        // ~0x20 is 0xDF, which marks only channel 6 as absent from the hardware.
        setting.hardMask = c.present ? 0xFF : static_cast<std::uint8_t>(~bit);
        setting.bitMask = c.collected ? 0xFF : static_cast<std::uint8_t>(~bit);
        setting.triggerMask = c.inTrigger ? bit : 0;
        setting.bitNote[5] = L"クロック";
        Dialog().LoadFromSetting(setting);

        // The row's panel stays shown even when the channel is absent; only the controls inside it
        // are hidden.
        EXPECT_TRUE(Find<wxPanel>("ID_BIT6PANEL")->IsShown());
        for (wxWindow* control : std::initializer_list<wxWindow*>{row.enable, row.trigger, row.level1, row.level0,
                                                                  row.note})
            EXPECT_EQ(control->IsShown(), c.present) << control->GetName();
        EXPECT_EQ(row.enable->GetLabel(), c.enableLabel);
        // Collecting shows as checked only when the channel is present, so an absent channel reads
        // as not collected.
        EXPECT_EQ(row.enable->GetValue(), c.present && c.collected);
        // The note keeps its text even while it is hidden.
        EXPECT_EQ(row.note->GetValue(), L"クロック");
        // For an absent channel the trigger label is null and nothing about enabling is checked.
        if (!c.present)
            continue;
        EXPECT_TRUE(row.enable->IsEnabled());
        EXPECT_EQ(row.trigger->GetValue(), c.inTrigger);
        EXPECT_EQ(row.trigger->GetLabel(), c.triggerLabel);
        EXPECT_EQ(row.trigger->IsEnabled(), c.triggerEnabled);
        EXPECT_EQ(row.level1->IsEnabled(), c.levelsEnabled);
        EXPECT_EQ(row.level0->IsEnabled(), c.levelsEnabled);
        EXPECT_EQ(row.note->IsEnabled(), c.noteEnabled);
    }
}

TEST_F(CaptureSettingTest, LevelBoxesActLikeRadioButtons)
{
    // Every channel is in the trigger, so every level box is enabled; pattern 0x04 sets only bit
    // 2, so channel 3 shows "= 1" and channel 4 shows "= 0".
    Current().triggerMask = 0xFF;
    Current().triggerPattern = 0x04;
    Dialog().LoadFromSetting(Current());
    const Row set = RowOf(3);
    const Row clear = RowOf(4);
    EXPECT_TRUE(set.level1->GetValue());
    EXPECT_FALSE(set.level0->GetValue());
    EXPECT_FALSE(clear.level1->GetValue());
    EXPECT_TRUE(clear.level0->GetValue());

    // Each click is followed by what the row's handler does with the box's new state.
    const int i = 2;
    Click(set.level1); // checked "= 1": both swap
    // The handler is given the clicked box's new state, and the other box takes the opposite:
    // level1 goes false, so level0 becomes true.
    Dialog().SetLevel0Box(set.level1->GetValue(), i);
    EXPECT_FALSE(set.level1->GetValue());
    EXPECT_TRUE(set.level0->GetValue());
    Click(set.level1); // back again
    Dialog().SetLevel0Box(set.level1->GetValue(), i);
    EXPECT_TRUE(set.level1->GetValue());
    EXPECT_FALSE(set.level0->GetValue());
    Click(set.level0);
    Dialog().SetLevel1Box(set.level0->GetValue(), i);
    EXPECT_FALSE(set.level1->GetValue());
    EXPECT_TRUE(set.level0->GetValue());
}

TEST_F(CaptureSettingTest, ReadChannelsGivesBackTheLoadedSettingAndTheEdits)
{
    ScopeDrawParam& setting = Current();
    setting.hardMask = 0xF7; // channel 4 absent, although collected and in the trigger
    setting.bitMask = 0xFF;
    setting.triggerMask = 0x5A;
    setting.triggerPattern = 0x3C;
    for (int i = 0; i < 8; ++i)
        setting.bitNote[i] = wxString::Format(L"メモ%d", i + 1);
    Dialog().LoadFromSetting(setting);

    // The outputs start with other values, so the test shows ReadChannels overwrites every one of
    // them.
    std::uint8_t bitMask = 0x00, triggerMask = 0xA5, triggerPattern = 0xC3;
    wxString notes[8];
    Dialog().ReadChannels(bitMask, triggerMask, triggerPattern, notes);
    EXPECT_EQ(bitMask, 0xF7); // the absent channel is no longer collected
    EXPECT_EQ(triggerMask, 0x5A);
    EXPECT_EQ(triggerPattern, 0x3C);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(notes[i], setting.bitNote[i]);

    const Row first = RowOf(1);
    // Channel 1 starts collected, out of the trigger and at level 0. These clicks clear bit 0 of
    // bitMask (0xF7 to 0xF6) and set bit 0 of triggerMask (0x5A to 0x5B) and of triggerPattern
    // (0x3C to 0x3D).
    Click(first.enable);
    Click(first.trigger);
    Click(first.level1);
    // The note of channel 2 is index 1 in the array returned.
    RowOf(2).note->SetValue(L"データ");
    Dialog().ReadChannels(bitMask, triggerMask, triggerPattern, notes);
    EXPECT_EQ(bitMask, 0xF6);
    EXPECT_EQ(triggerMask, 0x5B);
    EXPECT_EQ(triggerPattern, 0x3D);
    EXPECT_EQ(notes[1], L"データ");
}

TEST_F(CaptureSettingTest, LoadShowsTheSettingAndItsUnlistedValues)
{
    for (int i = 0; i < ScopeBuff::kSettings; ++i)
        Model().params[i].SetName = wxString::Format("Bench%d", i);
    // Makes params[3] the current setting, so Current() below edits it.
    Model().current = 3;
    ScopeDrawParam& setting = Current();
    setting.SetName = "BENCH3"; // letter case ignored
    setting.Description = L"ロジック";
    // The port is matched without regard to case and shown in the list's own spelling, COM3:.
    setting.ComPort = "com3:";
    // Values that are not listed still select a listed item: 19201 gives 19.2K (19200) and 151
    // gives 150.
    setting.BaudRate = 19201;
    setting.samplePeriodNs = 151;
    Dialog().LoadFromSetting(setting);

    EXPECT_EQ(Find<wxChoice>("ID_SETTINGCHOICE")->GetSelection(), 3);
    EXPECT_EQ(Find<wxTextCtrl>("ID_DESCRIPTION")->GetValue(), L"ロジック");
    EXPECT_EQ(Dialog().GetComPort(), "COM3:");
    EXPECT_EQ(Find<wxChoice>("ID_CHOICE_BAUDRATE")->GetStringSelection(), "19.2K");
    EXPECT_EQ(Dialog().GetBaudRate(), 19200);
    EXPECT_EQ(Dialog().GetSamplingPeriod(), 150);

    setting.SetName = "Other"; // no such item: the selection stays
    Dialog().LoadFromSetting(setting);
    EXPECT_EQ(Find<wxChoice>("ID_SETTINGCHOICE")->GetSelection(), 3);
}

TEST_F(CaptureSettingTest, SelectAndGetConvertBetweenItemsAndValues)
{
    const struct {
        const char* name;
        const char* selected;
    } ports[] = {{"COM1:", "COM1:"}, {"com24:", "COM24:"}, {"COM25:", ""}, {"", ""}, {"/dev/ttyUSB0", ""}};
    for (const auto& port : ports) {
        Dialog().SelectComPort(port.name);
        EXPECT_EQ(Dialog().GetComPort(), port.selected) << port.name;
        EXPECT_EQ(Find<wxChoice>("ID_CHOICE_COMPORT")->GetSelection() == wxNOT_FOUND, *port.selected == '\0');
    }

    for (int baud : {4800, 9600, 14400, 19200, 38400, 57600, 115200, 230400}) {
        Dialog().SelectBaudRate(baud);
        EXPECT_EQ(Dialog().GetBaudRate(), baud);
    }
    // An unlisted rate of 0 reads back as 19200, but a choice with no selection reads back as
    // 57600.
    Dialog().SelectBaudRate(0);
    EXPECT_EQ(Dialog().GetBaudRate(), 19200);
    Find<wxChoice>("ID_CHOICE_BAUDRATE")->SetSelection(wxNOT_FOUND);
    EXPECT_EQ(Dialog().GetBaudRate(), 57600);

    for (int period : {150, 188, 200, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000,
                       1000000}) {
        Dialog().SelectSamplingPeriod(period);
        EXPECT_EQ(Dialog().GetSamplingPeriod(), period);
    }
    // A period above the longest listed one selects item 0, 150nS.
    Dialog().SelectSamplingPeriod(1000001);
    EXPECT_EQ(Find<wxChoice>("ID_CHOICE_SAMPLING_PERIOD")->GetSelection(), 0);
}

TEST_F(CaptureSettingTest, FirstLogTextAfterShowingOpensTheLogBelowItsTop)
{
    Open();
    const int width = ClientSize().x;
    EXPECT_FALSE(LogPanel()->IsShown());
    // While the log is hidden the dialog ends at the top of the log panel.
    EXPECT_EQ(ClientSize().y, LogTop()); // the dialog ends just above the log

    Dialog().AppendLog("COMPORT OPEN: port=COM1: baud=230400 SUCCESS.\n");
    Dialog().AppendLog("COMPORT CLOSED\n");
    AppFixture::Pump(kSettleMs);
    EXPECT_TRUE(LogPanel()->IsShown());
    // The first log text after showing opens the log at 300 pixels below its top, with the width
    // unchanged, and both lines are kept in order.
    EXPECT_EQ(ClientSize(), wxSize(width, LogTop() + 300));
    EXPECT_EQ(LogText(), "COMPORT OPEN: port=COM1: baud=230400 SUCCESS.\nCOMPORT CLOSED\n");
}

TEST_F(CaptureSettingTest, LogKeepsTheUsersHeightUntilTheDialogIsShownAgain)
{
    Open();
    Dialog().AppendLog("first\n");
    AppFixture::Pump(kSettleMs);
    const int top = LogTop();
    // A height the user picks, different from the 300-pixel default.
    const int userHeight = top + 420;
    Dialog().SetClientSize(ClientSize().x + 40, userHeight); // the user drags the border
    AppFixture::Pump(kSettleMs);
    const int width = ClientSize().x;

    // Loading a setting hides the log, shrinks the dialog back to the log's top and clears the old
    // text, so only "second\n" remains after the next append.
    Dialog().LoadFromSetting(Current()); // as a change of setting does
    AppFixture::Pump(kSettleMs);
    EXPECT_FALSE(LogPanel()->IsShown());
    EXPECT_EQ(ClientSize(), wxSize(width, top));
    Dialog().AppendLog("second\n");
    AppFixture::Pump(kSettleMs);
    // The log reopens at the user's height, not at the default.
    EXPECT_EQ(ClientSize(), wxSize(width, userHeight));
    EXPECT_EQ(LogText(), "second\n");

    // Hiding and showing again drops the user's height, so the next opening uses top + 300 again.
    Dialog().Hide();
    Dialog().Show();
    AppFixture::Pump(kSettleMs);
    Dialog().SetProgress(50, 20); // progress opens the log as a text does
    AppFixture::Pump(kSettleMs);
    EXPECT_TRUE(LogPanel()->IsShown());
    EXPECT_EQ(ClientSize().y, top + 300);
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(Find<wxGauge>("ID_COMMGAUGE")->GetRange(), 50);
    EXPECT_EQ(Find<wxGauge>("ID_COMMGAUGE")->GetValue(), 20);
}

TEST_F(CaptureSettingTest, ShowingTheShownDialogKeepsItsLog)
{
    Open();
    Dialog().AppendLog("fetching\n");
    Dialog().Show(); // a capture asks for the dialog while it is on screen
    AppFixture::Pump(kSettleMs);
    EXPECT_TRUE(LogPanel()->IsShown());
    EXPECT_EQ(LogText(), "fetching\n");
}

TEST_F(CaptureSettingTest, BusyStateSurvivesHidingAndShowing)
{
    Open();
    ExpectButtons(false);
    // SetIdle(false) puts the dialog in its busy state.
    Dialog().SetIdle(false);
    ExpectButtons(true);
    EXPECT_TRUE(Find<wxChoice>("ID_SETTINGCHOICE")->IsEnabled()); // editing stays possible

    // Closing only hides the dialog; Open() reuses the same window, and the busy state stays.
    Dialog().Close(); // the close box
    AppFixture::Pump(kSettleMs);
    EXPECT_FALSE(Dialog().IsShown());
    Open();
    ExpectButtons(true);

    Dialog().SetIdle(true);
    ExpectButtons(false);
}

} // namespace

namespace {

// Rows of the picture, from the top, in which the pixel at column x differs
// from `background`.
int RowsUnlike(const wxImage& picture, int x, const wxColour& background)
{
    // Each row counts as 1 when its pixel differs, so the result is how many rows the drawing
    // covers in that column.
    int rows = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        rows += PixelOf(picture, x, y) != background;
    return rows;
}

TEST_F(CaptureSettingTest, GaugeIsDrawnAtItsFullHeight)
{
    Open();
    Dialog().SetProgress(100, 50);
    auto* gauge = Find<wxGauge>("ID_COMMGAUGE");
    gauge->Update();
    AppFixture::Pump(kSettleMs);
    // The gauge is 12 pixels high.
    EXPECT_EQ(gauge->GetSize().y, 12);
    // The panel shows below the gauge, in its bottom border.
    const wxRect shown = gauge->GetScreenRect();
    // Two rows more than the gauge are captured, and the last of them gives the panel colour used
    // as background.
    const wxImage withBorder = ScreenImage(wxRect(shown.x, shown.y, shown.width, shown.height + 2));
    const wxColour panel = PixelOf(withBorder, shown.width / 2, shown.height + 1);
    // Exactly 12 differing rows in both the filled part and the empty trough mean the gauge paints
    // its whole height.
    for (int x : {shown.width / 4, shown.width * 3 / 4}) // the bar and the empty trough
        EXPECT_EQ(RowsUnlike(withBorder, x, panel), 12) << "at x = " << x;
}

TEST_F(CaptureSettingTest, ColumnHeadersHaveRaisedEdges)
{
    Open();
    for (const char* name : {"ID_STATICTEXT2", "ID_STATICTEXT3", "ID_STATICTEXT4"}) {
        SCOPED_TRACE(name);
        auto* header = Find<wxStaticText>(name);
        const wxImage shown = ScreenImage(header);
        // The most common colour in the capture is taken as the header's face.
        const wxColour inside = DominantColour(shown);
        const int right = shown.GetWidth() - 1;
        const int bottom = shown.GetHeight() - 1;
        // Shadows below and to the right, the light side above and to the left.
        for (const wxPoint& shadow : {wxPoint(right, bottom / 2), wxPoint(right / 2, bottom)})
            EXPECT_LT(PixelOf(shown, shadow.x, shadow.y).GetLuminance(), inside.GetLuminance());
        for (const wxPoint& light : {wxPoint(1, bottom / 2), wxPoint(right / 2, 1)})
            EXPECT_GE(PixelOf(shown, light.x, light.y).GetLuminance(), inside.GetLuminance());
        // The top row itself differs from the face, so the edge is drawn on the border row.
        EXPECT_NE(PixelOf(shown, right / 2, 0), inside);
    }
}

} // namespace

namespace {

// A note changed while another control has the focus (a paste with the
// pointer, say) takes the focus, with its insertion point where the text went
// in and nothing selected, so that the next key adds to the text.
TEST_F(CaptureSettingTest, AChangedNoteTakesTheFocusWithoutSelectingItsText)
{
    // Index 2 is channel 3's note, which RowOf(3) finds below.
    Current().bitNote[2] = "abcd";
    Open();
    Dialog().Raise();
    Find<wxTextCtrl>("ID_DESCRIPTION")->SetFocus();
    AppFixture::Pump(kSettleMs);
    wxTextCtrl* note = RowOf(3).note;
    note->SetInsertionPoint(2);
    // XY goes in at offset 2, so the text becomes abXYcd and the insertion point moves to 2 + 2 =
    // 4.
    note->WriteText("XY");
    AppFixture::Pump(kSettleMs);
    EXPECT_EQ(wxWindow::FindFocus(), note);
    EXPECT_EQ(note->GetValue(), "abXYcd");
    EXPECT_EQ(note->GetInsertionPoint(), 4);
    EXPECT_FALSE(note->CanCopy()); // nothing selected
    // The edit reaches the model's setting straight away, without any confirm step.
    EXPECT_EQ(Current().bitNote[2], "abXYcd");
}

} // namespace
