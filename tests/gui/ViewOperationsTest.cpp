/*
 * Tests the main window's view operations: keyboard zoom and scroll with their end stops, the
 * cursor held under the pointer, the scale and value readouts, switching between the eight
 * settings, channel enable boxes, the capture and channel-notes dialogs, the log area, the
 * double-click width toggle and focus moves on entering panels. Each TEST_F starts from the
 * MainWindowFixture's window and capture. It edits Setting() or the canvas's drawing directly,
 * acts through PressKey, Mouse, Click, Pick or Select, and then checks the model and the controls'
 * labels, colours and visibility. The last test builds its own AppFixture so that it can write the
 * settings file before start-up and read it back after close.
 */
#include "gui/ControlAccess.h"
#include "gui/MainWindowFixture.h"
#include "gui/ModalWatch.h"
#include "gui/ReadoutTexts.h"

#include "core/capture/ScopeBuff.h"
#include "core/settings/SettingsFile.h"
#include "dialogs/BitNoteDlg.h"
#include "dialogs/CaptureSetting.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <vector>

namespace {

using View = MainWindowFixture;

// Sample count of the capture these tests take as loaded by the fixture; with 400 samples across
// the plot, the last scroll position is 3840 - 400 = 3440.
constexpr int kRampLength = 3840;

} // namespace

// WXK_UP lowers the zoom index and WXK_DOWN raises it; each case checks that the index stops at
// its limit and that the view stays at sample 0.
TEST_F(View, ZoomStopsAtItsEndStepsAndWithTheWholeCaptureVisible)
{
    // step is the zoom index to start from, divisions the grid count, samples the capture length,
    // and stepAfter the index expected after the key.
    const struct {
        int periodNs;
        int step;
        int divisions;
        int samples;
        int key;
        int stepAfter;
    } cases[] = {
        {150, 0, 8, kRampLength, WXK_UP, 0},    // the first step
        {150, 1, 8, kRampLength, WXK_UP, 0},
        {200, 8, 1, 32768, WXK_DOWN, 8},        // the last step of a nine-step class
        {200, 7, 1, 32768, WXK_DOWN, 8},
        {150, 6, 8, kRampLength, WXK_DOWN, 6},  // 4000 samples across: all visible
        {150, 5, 8, kRampLength, WXK_DOWN, 6},
        {150, 3, 8, 0, WXK_DOWN, 3},            // an empty capture
        {150, 3, 8, 0, WXK_UP, 2},
    };
    // One constant buffer serves every case; SetData takes only c.samples of it, so a count of 0
    // gives an empty capture.
    const std::vector<unsigned char> samples(32768, 0x55);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.periodNs << " ns, step " << c.step << ", " << c.samples);
        ScopeDrawParam& p = Setting();
        p.samplePeriodNs = c.periodNs;
        p.SetZoomIndex(c.step);
        p.gridDevide = c.divisions;
        p.SetData(samples.data(), static_cast<unsigned>(c.samples));
        p.firstSample = 0;
        PressKey(c.key);
        EXPECT_EQ(p.axisXindex, c.stepAfter);
        // No case may scroll, whether zoom is refused or taken.
        EXPECT_EQ(p.firstSample, 0);
    }
}

// The simulator moves the real pointer so that the keyboard zoom finds it over the plot at x =
// 300; the synthetic motion event then places the cursor there.
TEST_F(View, ZoomKeepsTheCursorSampleUnderThePointer)
{
    wxWindow* plot = Control("ID_SCOPE_PANEL");
    const wxPoint pointer(300, plot->GetClientSize().y / 2);
    wxUIActionSimulator().MouseMove(plot->ClientToScreen(pointer));
    AppFixture::Pump(50);
    Setting().firstSample = 1000;
    // Redrawn after moving firstSample so that the motion event maps x = 300 into the window that
    // starts at 1000, which is why the anchor must lie past 1000.
    Canvas()->Redraw(false);
    Mouse("ID_SCOPE_PANEL", wxEVT_MOTION, pointer.x);
    const int anchor = Canvas()->drawing.GetCursor();
    ASSERT_GT(anchor, 1000);

    // Two steps in and one out keep the anchor under x = 300 at each step, for a net one step in,
    // to index 2.
    for (int key : {WXK_UP, WXK_UP, WXK_DOWN}) {
        PressKey(key);
        EXPECT_EQ(Canvas()->drawing.XToSample(pointer.x, true, Setting()), anchor);
        EXPECT_EQ(Canvas()->drawing.GetCursor(), anchor);
    }
    EXPECT_EQ(Setting().axisXindex, 2);
}

// With the pointer at x = -60, left of the plot, zooming in on cursor 1000 puts the first visible
// sample at 1001, not at 1000.
TEST_F(View, ZoomWithThePointerLeftOfThePlotStartsOneSampleAfterTheAnchor)
{
    wxWindow* plot = Control("ID_SCOPE_PANEL");
    wxUIActionSimulator().MouseMove(plot->ClientToScreen(wxPoint(-60, 20)));
    AppFixture::Pump(50);
    Canvas()->UpdateCursor(1000);
    PressKey(WXK_UP);
    EXPECT_EQ(Setting().firstSample, 1001);
}

TEST_F(View, ZoomWithoutCursorLineGoesToTheStart)
{
    // Turns the cursor line off; zoom then has no anchor and both directions reset the view to
    // sample 0.
    Pick(TavrolinFrame::ID_MENU_SHOWCURSORLINE);
    Setting().firstSample = 2000;
    PressKey(WXK_UP);
    EXPECT_EQ(Setting().firstSample, 0);
    Setting().firstSample = 2000;
    PressKey(WXK_DOWN);
    EXPECT_EQ(Setting().firstSample, 0);
}

// A scroll past either end clamps rather than being refused: 3400 goes to 3440 and 30 goes to 0,
// and a second press changes nothing.
TEST_F(View, ScrollingStopsAtBothEnds)
{
    ScopeDrawParam& p = Setting();
    p.firstSample = 3400;
    PressKey(WXK_RIGHT);
    EXPECT_EQ(p.firstSample, kRampLength - 400); // the last sample at the right edge
    PressKey(WXK_RIGHT);
    EXPECT_EQ(p.firstSample, kRampLength - 400);

    p.firstSample = 30;
    PressKey(WXK_LEFT);
    EXPECT_EQ(p.firstSample, 0);
    PressKey(WXK_LEFT);
    EXPECT_EQ(p.firstSample, 0);

    // With an empty capture, a right scroll leaves the start at 0.
    p.SetData(nullptr, 0);
    PressKey(WXK_RIGHT);
    EXPECT_EQ(p.firstSample, 0);
}

// At 5 samples per division, a tenth of a division is half a sample; the scroll still moves by one
// whole sample each way.
TEST_F(View, ScrollingByLessThanOneSampleMovesOne)
{
    Setting().SetZoomIndex(0); // 5 samples per division
    Setting().firstSample = 100;
    Canvas()->ScrollLeftDivs(0.1);
    EXPECT_EQ(Setting().firstSample, 99);
    Canvas()->ScrollRightDivs(0.1);
    EXPECT_EQ(Setting().firstSample, 100);
}

// Switching measurement off hides its panel and clears FROM to -1; a scroll shows the panel again
// with placeholder readouts, and the next zoom hides it.
TEST_F(View, ScrollShowsTheSwitchedOffMeasurementUntilTheNextZoom)
{
    Canvas()->drawing.fromSample = 10;
    Pick(TavrolinFrame::ID_MENU_MEASURE);
    wxWindow* measure = Control("ID_MESUREPANEL");
    EXPECT_FALSE(measure->IsShown());
    EXPECT_EQ(Canvas()->drawing.fromSample, -1);

    Setting().firstSample = 500;
    PressKey(WXK_RIGHT);
    EXPECT_TRUE(measure->IsShown());
    for (const char* name : {"ID_SPANFROM", "ID_SPANTO", "ID_SPAN"})
        EXPECT_EQ(LabelOf(name), "-----");
    PressKey(WXK_UP);
    EXPECT_FALSE(measure->IsShown());
}

TEST_F(View, ScaleReadoutsShowTimePerDivisionAndSamplingPeriod)
{
    const struct {
        int periodNs;
        int step;
        const char* scale;
        const char* period;
    } cases[] = {
        {150, 3, "   7.5uS ", "   150nS "},
        {1000000, 9, "   5.0S ", "   1.0mS "}, // 5000 samples of 1 ms: past 32 bits in ns
    };
    for (const auto& c : cases) {
        Setting().samplePeriodNs = c.periodNs;
        Setting().SetZoomIndex(c.step);
        Canvas()->UpdateScaleLabels(false);
        EXPECT_EQ(LabelOf("ID_TIME_SCALE"), c.scale);
        EXPECT_EQ(LabelOf("ID_SAMPLE_PERIOD"), c.period);
    }
}

// Channel n reads bit n-1: grey where bitMask lacks the bit, spring where the sample has it set,
// turquoise where clear. Cursor 5 sets bits 0 and 2; bit 0 is not collected, so only channel 3 is
// spring. The time label reads 5 × 150 ns = 0.75 µs.
TEST_F(View, ValueViewShowsCollectedLevelsInNamedColours)
{
    ScopeDrawParam& p = Setting();
    p.bitMask = 0xFE;
    p.hardMask = 0x00; // not consulted by the value view
    Canvas()->UpdateCursor(5); // 0000 0101
    EXPECT_EQ(LabelOf("ID_STATICTEXT15"), "0.75 uS");
    const wxColour grey(192, 192, 192), spring(0, 255, 127), turquoise(112, 147, 219);
    const wxColour expected[8] = {grey, turquoise, spring, turquoise, turquoise, turquoise, turquoise, turquoise};
    for (int channel = 1; channel <= 8; ++channel)
        EXPECT_EQ(Control(wxString::Format("ID_BIT%d", channel))->GetBackgroundColour(), expected[channel - 1])
            << channel;

    // Past the end of the capture, the time reads "---", the swatches keep their last colours and
    // the cursor keeps its sample.
    Canvas()->UpdateCursor(kRampLength); // beyond the capture
    EXPECT_EQ(LabelOf("ID_STATICTEXT15"), "---");
    EXPECT_EQ(Control("ID_BIT3")->GetBackgroundColour(), spring);
    EXPECT_EQ(Canvas()->drawing.GetCursor(), kRampLength);

    // Hiding the value view also clears the cursor to -1.
    Pick(TavrolinFrame::ID_MENU_SHOWCURSORVALUE);
    EXPECT_FALSE(Control("ID_VALUEVIEWPANEL")->IsShown());
    EXPECT_EQ(Canvas()->drawing.GetCursor(), -1);
}

// Selecting setting index 2 brings back its grid, COM port, description, scroll position and
// channel mask, while FROM, TO and the cursor keep their samples.
TEST_F(View, SettingSwitchBringsBackItsViewAndKeepsTheMarkers)
{
    ScopeDrawParam& other = wxGetApp().scopeBuff->params[2];
    other.gridDevide = 16;
    other.ComPort = "COM3:";
    other.Description = "rig & probe";
    other.bitMask = 0x0F;
    other.firstSample = 700;
    CanvasDrawing& drawing = Canvas()->drawing;
    drawing.fromSample = 10;
    drawing.toSample = 5000;
    drawing.SetCursor(30);

    Select(static_cast<wxChoice*>(Control("ID_SETTING")), 2);
    EXPECT_EQ(wxGetApp().scopeBuff->current, 2);
    EXPECT_TRUE(MenuItem(TavrolinFrame::ID_MENU_DIV16)->IsChecked());
    EXPECT_EQ(LabelOf("ID_COMPORT"), "COM3:");
    EXPECT_EQ(static_cast<wxControl*>(Control("ID_DESCRIPTION"))->GetLabelText(), "rig & probe");
    EXPECT_EQ(Setting().firstSample, 700);
    EXPECT_EQ(drawing.fromSample, 10);
    EXPECT_EQ(drawing.toSample, 5000);
    EXPECT_EQ(drawing.GetCursor(), 30);
    for (int channel = 1; channel <= 8; ++channel) {
        // bitMask 0x0F collects channels 1 to 4, so only their note fields show; channel 6's note
        // field has its own control name.
        const bool collected = channel <= 4;
        EXPECT_EQ(static_cast<wxCheckBox*>(Control(wxString::Format("ID_BIT%dENABLE", channel)))->GetValue(),
                  collected);
        const wxString note = channel == 6 ? wxString("ID_TEXTCTRL5") : wxString::Format("ID_BIT%d_NOTE", channel);
        EXPECT_EQ(Control(note)->IsShown(), collected);
    }
}

// The cursor and the markers keep their samples across a switch of setting,
// and what they read is worked out again in the samples now shown: 設定3 holds
// other bytes, taken at another period, and ends before TO.
TEST_F(View, SettingSwitchReadsTheCursorAndMarkersInTheSamplesShown)
{
    // Index 3 holds 3840 bytes of 0xCA at the fixture's period; index 2 holds 300 bytes of 0xF2 at
    // 1000 ns with channel 8 not collected.
    ScopeBuff& buff = *wxGetApp().scopeBuff;
    const std::vector<unsigned char> fourth(kRampLength, 0xCA), third(300, 0xF2);
    buff.params[3].SetData(fourth.data(), static_cast<unsigned>(fourth.size()));
    buff.params[2].SetData(third.data(), static_cast<unsigned>(third.size()));
    buff.params[2].samplePeriodNs = 1000;
    buff.params[2].bitMask = 0x7F;
    auto* choice = static_cast<wxChoice*>(Control("ID_SETTING"));
    Select(choice, 3);

    wxWindow* plot = Control("ID_SCOPE_PANEL");
    const CanvasDrawing& drawing = Canvas()->drawing;
    MarkSpanAndPoint(plot, drawing, Setting(), 120, 330, 250);
    const int from = drawing.fromSample, to = drawing.toSample, cursor = drawing.GetCursor();
    // Maps a sample to its pixel and back, giving the sample that a click at that place actually
    // picks.
    const auto sampleUnder = [&](int sample) {
        return drawing.XToSample(drawing.SampleToX(sample, Setting()), true, Setting());
    };
    ASSERT_EQ(from, sampleUnder(120)) << "the right press placed FROM";
    ASSERT_EQ(to, sampleUnder(330)) << "the drag moved TO";
    ASSERT_EQ(cursor, sampleUnder(250));
    // The cursor falls inside the 300 samples of index 2 and TO falls beyond them, so the switch
    // covers both cases.
    ASSERT_LT(cursor, 300);
    ASSERT_GE(to, 300);
    ASSERT_EQ(LabelOf("ID_SPANTO"), MicrosecondsText(to, 150, 2));

    // Expected swatch colour per channel: grey if not collected, otherwise spring or turquoise by
    // the value's bit.
    const auto swatchesShow = [this](unsigned value, unsigned collected) {
        const wxColour grey(192, 192, 192), spring(0, 255, 127), turquoise(112, 147, 219);
        for (int channel = 1; channel <= 8; ++channel) {
            const unsigned bit = 1u << (channel - 1);
            const wxColour expected = !(collected & bit) ? grey : (value & bit) ? spring : turquoise;
            EXPECT_EQ(Control(wxString::Format("ID_BIT%d", channel))->GetBackgroundColour(), expected) << channel;
        }
    };
    swatchesShow(0xCA, 0xFF);

    // After the switch every readout is worked out again at 1000 ns with no decimals, and TO still
    // reads its time although it lies past the data.
    PickByHand(choice, 2);
    ASSERT_EQ(buff.current, 2);
    EXPECT_EQ(LabelOf("ID_STATICTEXT15"), MicrosecondsText(cursor, 1000, 0));
    swatchesShow(0xF2, 0x7F);
    EXPECT_EQ(LabelOf("ID_SPANFROM"), MicrosecondsText(from, 1000, 0));
    EXPECT_EQ(LabelOf("ID_SPANTO"), MicrosecondsText(to, 1000, 0)) << "TO lies beyond 設定3's samples";
    EXPECT_EQ(LabelOf("ID_SPAN"), MicrosecondsText(to - from, 1000, 0));
    EXPECT_EQ(drawing.GetCursor(), cursor);
    EXPECT_EQ(drawing.fromSample, from);
    EXPECT_EQ(drawing.toSample, to);
}

// Every slot without a saved name shows 設定1 to 設定8 by position, both in the choice and in the
// model, and the first setting is selected.
TEST_F(View, DefaultNamesFillBothSettingChoices)
{
    auto* choice = static_cast<wxChoice*>(Control("ID_SETTING"));
    ASSERT_EQ(choice->GetCount(), 8u);
    for (int i = 0; i < 8; ++i) {
        const wxString name = wxString::Format(L"設定%d", i + 1);
        EXPECT_EQ(choice->GetString(i), name);
        EXPECT_EQ(wxGetApp().scopeBuff->params[i].SetName, name);
    }
    EXPECT_EQ(choice->GetSelection(), 0);
}

// Channel 3 is bit 2: clicking its box takes 0xFF to 0xFB and hides its note, and a second click
// restores both.
TEST_F(View, EnableBoxSwitchesItsChannel)
{
    auto* box = static_cast<wxCheckBox*>(Control("ID_BIT3ENABLE"));
    Click(box);
    EXPECT_EQ(Setting().bitMask, 0xFB);
    EXPECT_FALSE(Control("ID_BIT3_NOTE")->IsShown());
    Click(box);
    EXPECT_EQ(Setting().bitMask, 0xFF);
    EXPECT_TRUE(Control("ID_BIT3_NOTE")->IsShown());
}

TEST_F(View, OpenCaptureDialogLocksSettingInputsAndTheNotesCommand)
{
    // Ctrl+F5 shows the capture dialog without blocking, so the test can check what it disables
    // while it is open.
    PressKey(WXK_F5, wxMOD_CONTROL);
    EXPECT_TRUE(Canvas()->captureDialog->IsShown());
    EXPECT_FALSE(Control("ID_SETTING")->IsEnabled());
    for (int channel = 1; channel <= 8; ++channel)
        EXPECT_FALSE(Control(wxString::Format("ID_BIT%dENABLE", channel))->IsEnabled());
    // The notes button stays enabled, yet the menu command opens no dialog while capture setup is
    // open.
    EXPECT_TRUE(Control("ID_BUTTON2")->IsEnabled());

    ModalWatch notes(0);
    Pick(TavrolinFrame::ID_MENU_CHANNELNOTES);
    EXPECT_EQ(notes.opened, 0);

    Canvas()->EnableSettingInputs(true);
    EXPECT_TRUE(Control("ID_SETTING")->IsEnabled());
}

// Each pass answers the notes dialog with one result code; only a kept result moves the cursor to
// the first visible sample, 1200.
TEST_F(View, ChannelNotesAcceptedMoveTheCursorToTheFirstVisibleSample)
{
    // "設定" (1) and the close box (wxID_CANCEL) keep the result; "取消" (0) does not.
    const std::pair<int, bool> results[] = {{1, true}, {wxID_CANCEL, true}, {0, false}};
    for (const auto& [code, kept] : results) {
        Setting().firstSample = 1200;
        Canvas()->UpdateCursor(1500);
        ModalWatch notes(code);
        Pick(TavrolinFrame::ID_MENU_CHANNELNOTES);
        EXPECT_EQ(notes.opened, 1);
        EXPECT_EQ(Canvas()->drawing.GetCursor(), kept ? 1200 : 1500) << code;
    }
}

// A click on the log area toggles the log text, which holds "LogMsg" when shown.
TEST_F(View, LogAreaClickShowsAndHidesTheLogText)
{
    wxWindow* log = Control("ID_LOGMSG");
    EXPECT_FALSE(log->IsShown());
    Mouse("ID_LOGMSGENABLE", wxEVT_LEFT_DOWN, 2);
    EXPECT_TRUE(log->IsShown());
    EXPECT_EQ(static_cast<wxTextCtrl*>(log)->GetValue(), "LogMsg");
    Mouse("ID_LOGMSGENABLE", wxEVT_LEFT_DOWN, 2);
    EXPECT_FALSE(log->IsShown());
}

// The frame must start narrower than the display, or the toggle to full width could not be told
// from no change.
TEST_F(View, DoubleClickTogglesTheFullDisplayWidth)
{
    const wxRect before = Frame()->GetRect();
    const int displayWidth = wxGetDisplaySize().x;
    ASSERT_LT(before.width, displayWidth);

    Mouse("ID_TitlePanel1", wxEVT_LEFT_DCLICK, 2); // the frame round the title has no handler
    AppFixture::Pump(100);
    EXPECT_EQ(Frame()->GetRect(), before);

    for (const char* name : {"ID_TAVROLINTITLE", "ID_SPAN"}) {
        Mouse(name, wxEVT_LEFT_DCLICK, 2);
        AppFixture::Pump(100);
        // Full width puts the frame at x = 0 with the display's width and keeps its y and height;
        // a second double-click restores the old rectangle.
        EXPECT_EQ(Frame()->GetRect(), wxRect(0, before.y, displayWidth, before.height)) << name;
        Mouse(name, wxEVT_LEFT_DCLICK, 2);
        AppFixture::Pump(100);
        EXPECT_EQ(Frame()->GetRect(), before) << name;
    }
}

// Entering the summary focuses it; entering any of the listed panels moves the focus to the plot,
// and the summary is refocused before each so that the move shows.
TEST_F(View, EnteringThePanelsMovesTheFocus)
{
    wxWindow* plot = Control("ID_SCOPE_PANEL");
    wxWindow* summary = Control("ID_SUMMARY_GRAPH");
    Mouse("ID_SUMMARY_GRAPH", wxEVT_ENTER_WINDOW, 20);
    AppFixture::Pump(20);
    EXPECT_EQ(wxWindow::FindFocus(), summary);
    for (const char* name : {"ID_TITLEPANEL", "ID_TitlePanel1", "ID_TAVROLINTITLE", "ID_MESUREPANEL",
                             "ID_COPYRIGHTS"}) {
        summary->SetFocus();
        Mouse(name, wxEVT_ENTER_WINDOW, 2);
        AppFixture::Pump(20);
        EXPECT_EQ(wxWindow::FindFocus(), plot) << name;
    }
}

// Only slots 0 and 3 have names in the file; the other six get 設定n by position, and all eight are
// written at close and read back.
TEST(SettingNames, EmptyNamesGetDefaultsByPositionAndAreSavedAtExit)
{
    AppFixture app;
    delete wxGetApp().scopeBuff; // would save over the file below
    wxGetApp().scopeBuff = nullptr;
    WriteFileBytes("Tavrolin.ini", "[Setting0]\r\nSetName=Alpha\r\n[Setting3]\r\nSetName=ALPHA\r\n");
    app.StartProgram();

    const wxString expected[8] = {L"Alpha", L"設定2", L"設定3", L"ALPHA", L"設定5", L"設定6", L"設定7", L"設定8"};
    auto* frame = wxGetApp().GetTopWindow();
    auto* choice = FindControl<wxChoice>(frame, "ID_SETTING");
    auto* dialogChoice = FindControl<wxChoice>(static_cast<TavrolinFrame*>(frame)->scopeCanvas->captureDialog,
                                               "ID_SETTINGCHOICE");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(choice->GetString(i), expected[i]);
        EXPECT_EQ(dialogChoice->GetString(i), expected[i]);
    }
    // Names equal but for case: the first of them is selected.
    Select(choice, 3);
    // Index 3 is current, but the choice shows 0, the first of the names that differ only in case.
    EXPECT_EQ(wxGetApp().scopeBuff->current, 3);
    EXPECT_EQ(choice->GetSelection(), 0);

    app.CloseProgram();
    ScopeBuff saved;
    LoadSettings(saved);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(saved.params[i].SetName, expected[i]);
}
