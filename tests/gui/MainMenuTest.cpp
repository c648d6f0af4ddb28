/*
 * Tests the main window's menu bar, status bar, keyboard shortcuts, closing, dialogs and icon,
 * mostly through MainWindowFixture under the name Menu. MenuTable gives the expected state of each
 * item, and the first test checks every item against it, parsing the expected accelerator from the
 * text after the tab in the label. The other tests act through Pick, PressKey or simulated keys
 * and then read Setting(), the canvas flags or the list of top-level windows. The closing tests
 * need Pump after a close so that the windows are actually destroyed, and the second path calls
 * Start() again once the first window is gone. The icon test starts the program on its own
 * AppFixture and writes Tavlin.ico to the current directory between its two starts.
 */
#include "gui/MainWindowFixture.h"
#include "gui/ModalWatch.h"

#include "support/LogCapture.h"

#include "core/capture/ScopeBuff.h"
#include "core/settings/SettingsFile.h"
#include "dialogs/AboutDlg.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <wx/accel.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

namespace {

using Menu = MainWindowFixture;

// One expected menu item; the label holds the accelerator after a tab, in the same form wxWidgets
// menu labels use.
struct MenuRow {
    long id;
    wxString label;
    wxString help;
    wxItemKind kind;
    bool enabled;
};

// Submenu headers such as ID_MENU_DIVISIONS, ID_MENU_ZOOM and ID_MENU_SCROLL are listed as
// wxITEM_NORMAL because the test maps every submenu item to that kind; of all the rows, only the
// open and save items are expected disabled.
std::vector<MenuRow> MenuTable()
{
    using F = TavrolinFrame;
    return {
        {F::ID_MENU_OPENFILE, L"&Open File\tCtrl-O", L"未実装、ごめんね", wxITEM_NORMAL, false},
        {F::ID_MENU_SAVEFILE, L"&Save File\tCtrl-S", L"未実装、ごめんね", wxITEM_NORMAL, false},
        {F::ID_MENU_QUIT, L"終了\tAlt-F4", L"Quit the application", wxITEM_NORMAL, true},
        {F::ID_MENU_CAPTURE, L"データ取得\tCtrl-F5", L"", wxITEM_NORMAL, true},
        {F::ID_MENU_CHANNELNOTES, L"チャネル・メモ変更\tCtrl-F6", L"", wxITEM_NORMAL, true},
        {F::ID_MENU_SHOWCURSORLINE, L"カーソル・ラインを表示する", L"", wxITEM_CHECK, true},
        {F::ID_MENU_SHOWCURSORVALUE, L"カーソル位置のデータ値を表示する", L"", wxITEM_CHECK, true},
        {F::ID_MENU_MEASURE, L"時間巾を計測・表示する", L"", wxITEM_CHECK, true},
        {F::ID_MENU_DIVISIONS, L"目盛", L"表示目盛数の設定", wxITEM_NORMAL, true},
        {F::ID_MENU_DIV8, L"8 DIVs\tCtrl+8", L"", wxITEM_RADIO, true},
        {F::ID_MENU_DIV10, L"10 DIVs\tCtrl+0", L"", wxITEM_RADIO, true},
        {F::ID_MENU_DIV13, L"13 DIVs\tCtrl+3", L"", wxITEM_RADIO, true},
        {F::ID_MENU_DIV16, L"16 DIVs\tCtrl+6", L"", wxITEM_RADIO, true},
        {F::ID_MENU_DIV20, L"20 DIVs\tCtrl+2", L"", wxITEM_RADIO, true},
        {F::ID_MENU_ZOOM, L"ズーム", L"表示時間幅の変更", wxITEM_NORMAL, true},
        {F::ID_MENU_ZOOMIN, L"Zoom &In\tUP", L"", wxITEM_NORMAL, true},
        {F::ID_MENU_ZOOMOUT, L"Zoom &Out\tDOWN", L"", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLL, L"スクロール", L"表示位置の移動", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLLEFT, L"&Left\tLEFT", L"左に移動(1DIV)", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLLEFTLITTLE, L"Left Little\tCtrl+LEFT", L"ちょっとだけ左に移動", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLLEFTDOUBLE, L"Left Double\tShift+LEFT", L"多めに左移動(4DIV)", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLLEFTONE, L"Left 1 data\tCtrl+Shift+LEFT", L"1データ分だけ左に移動", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLRIGHT, L"&Right\tRIGHT", L"右に移動(1DIV)", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLRIGHTLITTLE, L"Right Little\tCtrl+RIGHT", L"ちょっとだけ右に移動", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLRIGHTDOUBLE, L"Right Double\tShift+RIGHT", L"多めに右移動(4DIV)", wxITEM_NORMAL, true},
        {F::ID_MENU_SCROLLRIGHTONE, L"Right 1 data\tCtrl+Shift+RIGHT", L"１データ分だけ右移動", wxITEM_NORMAL, true},
        {F::ID_MENU_HEXDUMP, L"Show Hex Dump\tF9", L"", wxITEM_NORMAL, true},
        {F::ID_MENU_ABOUT, L"About\tF1", L"Show info about this application", wxITEM_NORMAL, true},
    };
}

// GTK keeps no plain arrow key on a menu item; the frame's own table has those.
bool IsPlainArrow(const wxAcceleratorEntry& accel)
{
    // The key is accepted only when no modifier is set: "Zoom &In\tUP" parses to WXK_UP with
    // wxACCEL_NORMAL and is skipped, while "Left Little\tCtrl+LEFT" is still checked on the item.
    const int key = accel.GetKeyCode();
    return accel.GetFlags() == wxACCEL_NORMAL &&
           (key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN);
}

} // namespace

TEST_F(Menu, ItemsHaveTheirLabelsHelpKindStateAndAccelerators)
{
    const wxMenuBar* bar = Frame()->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Capture");
    EXPECT_EQ(bar->GetMenuLabel(2), "&View");
    EXPECT_EQ(bar->GetMenuLabel(3), "&Help");

    for (const MenuRow& row : MenuTable()) {
        SCOPED_TRACE(row.label);
        wxMenuItem* item = MenuItem(row.id);
        ASSERT_NE(item, nullptr);
        // GetLabelText strips both the mnemonic and the tab-separated accelerator, so both sides
        // are compared as bare text.
        EXPECT_EQ(item->GetItemLabelText(), wxMenuItem::GetLabelText(row.label));
        EXPECT_EQ(item->GetHelp(), row.help);
        // A submenu's own kind is not compared; it counts as normal to match the table.
        EXPECT_EQ(item->IsSubMenu() ? wxITEM_NORMAL : item->GetKind(), row.kind);
        EXPECT_EQ(item->IsEnabled(), row.enabled);

        // Create returns null for a label with no accelerator, such as the bare submenu titles,
        // and then no accelerator is required; both pointers are owned here because Create and
        // GetAccel each return a new object.
        const std::unique_ptr<wxAcceleratorEntry> expected(wxAcceleratorEntry::Create(row.label));
        const std::unique_ptr<wxAcceleratorEntry> actual(item->GetAccel());
        if (expected && !IsPlainArrow(*expected)) {
            ASSERT_NE(actual, nullptr);
            EXPECT_EQ(actual->GetFlags(), expected->GetFlags());
            EXPECT_EQ(actual->GetKeyCode(), expected->GetKeyCode());
        }
    }
    // The View menu's separator stands before the hex dump.
    const wxMenuItemList& view = bar->GetMenu(2)->GetMenuItems();
    EXPECT_TRUE(view[view.size() - 2]->IsSeparator());
}

TEST_F(Menu, CheckItemsStartTickedAndStayInStepWithThePanel)
{
    // Member pointers tie each check item to the canvas flag it must mirror.
    const std::pair<long, bool ScopeCanvas::*> items[] = {
        {TavrolinFrame::ID_MENU_SHOWCURSORLINE, &ScopeCanvas::showCursorLine},
        {TavrolinFrame::ID_MENU_SHOWCURSORVALUE, &ScopeCanvas::showCursorValue},
        {TavrolinFrame::ID_MENU_MEASURE, &ScopeCanvas::measureMode},
    };
    // Each item is picked twice, so it ends ticked as it started and leaves the next item's
    // starting state unchanged.
    for (const auto& [id, flag] : items) {
        EXPECT_TRUE(MenuItem(id)->IsChecked());
        EXPECT_TRUE(Canvas()->*flag);
        Pick(id);
        EXPECT_FALSE(MenuItem(id)->IsChecked());
        EXPECT_FALSE(Canvas()->*flag);
        Pick(id);
        EXPECT_TRUE(MenuItem(id)->IsChecked());
        EXPECT_TRUE(Canvas()->*flag);
    }
}

TEST_F(Menu, HighlightedItemShowsItsHelpInTheOnlyStatusField)
{
    wxStatusBar* bar = Frame()->GetStatusBar();
    ASSERT_EQ(bar->GetFieldsCount(), 1);
    EXPECT_EQ(bar->GetName(), "ID_STATUSBAR1");
    // The highlight event is sent straight to the frame, with no menu opened; the single field
    // should then show that item's help from the table.
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, static_cast<int>(TavrolinFrame::ID_MENU_SCROLLRIGHTONE));
    highlight.SetEventObject(Frame());
    Frame()->ProcessWindowEvent(highlight);
    EXPECT_EQ(bar->GetStatusText(), L"１データ分だけ右移動");
}

TEST_F(Menu, DivisionRadioFollowsTheCount)
{
    // The expected choices in these pairs: counts 1 to 8 tick DIV8, 9 ticks DIV10, 12 ticks DIV13,
    // 14 and 16 tick DIV16, and 0, negative numbers and anything from 17 up tick DIV20.
    const std::pair<int, long> cases[] = {
        {0, TavrolinFrame::ID_MENU_DIV20},  {1, TavrolinFrame::ID_MENU_DIV8},
        {8, TavrolinFrame::ID_MENU_DIV8},   {9, TavrolinFrame::ID_MENU_DIV10},
        {12, TavrolinFrame::ID_MENU_DIV13}, {14, TavrolinFrame::ID_MENU_DIV16},
        {16, TavrolinFrame::ID_MENU_DIV16}, {17, TavrolinFrame::ID_MENU_DIV20},
        {25, TavrolinFrame::ID_MENU_DIV20}, {-3, TavrolinFrame::ID_MENU_DIV20},
    };
    for (const auto& [divisions, item] : cases) {
        Frame()->SyncDivisionRadio(divisions);
        EXPECT_TRUE(MenuItem(item)->IsChecked()) << divisions;
    }
    // The fixture starts at 8 divisions, and none of the calls above may change that value.
    EXPECT_EQ(Setting().gridDevide, 8); // the menu only, never the setting
}

TEST_F(Menu, ShowingTheWindowTicksTheCurrentSettingsDivisions)
{
    Setting().gridDevide = 12;
    // Hiding and showing the frame again makes it re-read the setting; by the mapping tested
    // above, 12 ticks DIV13.
    Frame()->Show(false);
    Frame()->Show(true);
    EXPECT_TRUE(MenuItem(TavrolinFrame::ID_MENU_DIV13)->IsChecked());
    EXPECT_EQ(Setting().gridDevide, 12);
}

TEST_F(Menu, ScrollKeysMoveByTheirAmounts)
{
    // 50 samples per division at the start: 2, 1 and 4 divisions, or one sample.
    const struct {
        int key;
        int modifiers;
        int moved;
    } cases[] = {
        {WXK_LEFT, wxMOD_NONE, -100},  {WXK_LEFT, wxMOD_CONTROL, -50},
        {WXK_LEFT, wxMOD_SHIFT, -200}, {WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT, -1},
        {WXK_RIGHT, wxMOD_NONE, 100},  {WXK_RIGHT, wxMOD_CONTROL, 50},
        {WXK_RIGHT, wxMOD_SHIFT, 200}, {WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT, 1},
    };
    // The moves in the table assume this: for example, Shift moves 4 × 50 = 200 and no modifier
    // moves 2 × 50 = 100.
    ASSERT_EQ(Setting().samplesPerDiv, 50);
    for (const auto& c : cases) {
        // Each key starts from 1000, so every move is measured alone and stays clear of both ends
        // of the data.
        Setting().firstSample = 1000;
        PressKey(c.key, c.modifiers);
        EXPECT_EQ(Setting().firstSample, 1000 + c.moved) << c.key << " " << c.modifiers;
    }
}

TEST_F(Menu, DivisionKeysSetTheGridAndTheRadioItem)
{
    const struct {
        int key;
        int divisions;
        long item;
    } cases[] = {
        {'0', 10, TavrolinFrame::ID_MENU_DIV10}, {'3', 13, TavrolinFrame::ID_MENU_DIV13},
        {'6', 16, TavrolinFrame::ID_MENU_DIV16}, {'2', 20, TavrolinFrame::ID_MENU_DIV20},
        {'8', 8, TavrolinFrame::ID_MENU_DIV8},
    };
    // The cases end with Ctrl+8, which puts the grid back to the fixture's starting 8 divisions.
    for (const auto& c : cases) {
        PressKey(c.key, wxMOD_CONTROL);
        EXPECT_EQ(Setting().gridDevide, c.divisions);
        EXPECT_TRUE(MenuItem(c.item)->IsChecked());
    }
}

TEST_F(Menu, DisabledFileKeysDoNothing)
{
    PressKey('O', wxMOD_CONTROL);
    PressKey('S', wxMOD_CONTROL);
    // A disabled item's shortcut must open no window and start no close.
    EXPECT_EQ(wxTopLevelWindows.size(), 2u); // the main window and its hidden capture dialog
    EXPECT_FALSE(wxGetApp().closing);
}

TEST_F(Menu, QuitItemAndAltF4CloseThroughTheCloseHandler)
{
    Pick(TavrolinFrame::ID_MENU_QUIT);
    EXPECT_TRUE(wxGetApp().closing);
    // Closing only marks the windows for destruction; pumping lets that run so the list can empty.
    AppFixture::Pump();
    EXPECT_TRUE(wxTopLevelWindows.empty());

    // The flag is reset before a second main window starts, so the Alt+F4 path is checked on its
    // own.
    wxGetApp().closing = false;
    Start();
    PressKey(WXK_F4, wxMOD_ALT);
    EXPECT_TRUE(wxGetApp().closing);
    AppFixture::Pump();
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

// A held Alt+F4 repeats: the second close event comes while the first one's
// window is still there, its port object already gone.
TEST_F(Menu, AltF4PressedTwiceEndsTheProgramOnceWithTheSettingsWritten)
{
    // A marker value whose presence in the file shows the settings were written on close.
    Setting().Description = L"閉じる前";
    // With focus on the plot panel, the simulated keys reach the main window.
    Control("ID_SCOPE_PANEL")->SetFocus();
    AppFixture::Pump(20);
    wxUIActionSimulator keys;
    keys.Char(WXK_F4, wxMOD_ALT);
    // The two presses are 30 ms apart and no events are pumped between them, so the second close
    // event arrives while the first close is still under way.
    wxMilliSleep(30);
    keys.Char(WXK_F4, wxMOD_ALT);
    AppFixture::Pump(300);
    EXPECT_TRUE(wxTopLevelWindows.empty());
    app.CloseProgram(0); // what the toolkit does once the last window is gone

    // A fresh buffer reads the file back, independent of the in-memory settings.
    ScopeBuff written; // the settings file, as the next start reads it
    LoadSettings(written);
    EXPECT_EQ(written.params[0].Description, L"閉じる前");
}

TEST_F(Menu, AboutAndHexDumpOpenANewDialogEachTime)
{
    // Two rounds show that each press opens a new dialog and that neither outlives its use.
    for (int use = 0; use < 2; ++use) {
        int titlePoints = 0;
        // The callback runs with the open dialog and records the point size of its title font.
        ModalWatch about(0, [&](wxDialog& dialog) {
            titlePoints = static_cast<AboutDlg&>(dialog).titleText->GetFont().GetPointSize();
        });
        PressKey(WXK_F1);
        EXPECT_EQ(about.opened, 1);
        EXPECT_EQ(titlePoints, 16);
        EXPECT_EQ(wxTopLevelWindows.size(), 2u); // no dialog outlives its use
    }

    // The current setting's samples at this moment: the ramp, then nothing.
    const std::pair<int, const char*> dumps[] = {{3840 / 16, "01 "}, {64, ""}};
    for (const auto& [rows, secondCell] : dumps) {
        int shownRows = 0;
        wxString shownCell;
        ModalWatch dump(0, [&](wxDialog& dialog) {
            auto* table = static_cast<wxGrid*>(dialog.FindWindow("ID_GRID1"));
            shownRows = table->GetNumberRows();
            shownCell = table->GetCellValue(0, 1);
        });
        PressKey(WXK_F9);
        EXPECT_EQ(dump.opened, 1);
        EXPECT_EQ(shownRows, rows);
        EXPECT_EQ(shownCell, secondCell);
        EXPECT_EQ(wxTopLevelWindows.size(), 2u);
        // Clearing the data here sets up the empty case for the next round.
        Setting().SetData(nullptr, 0);
    }
}

TEST(MainWindowIcon, MissingFileIsOnlyLoggedAndThePresentOneIsUsed)
{
    // A bare AppFixture is used so the program's own start, including the icon load, runs inside
    // the log capture.
    AppFixture app;
    {
        LogCapture log;
        app.StartProgram();
        ASSERT_FALSE(log.Errors().empty());
        // With no icon file, the error names the file, yet the window is still shown, only without
        // an icon.
        EXPECT_TRUE(log.Errors().front().Contains("Tavlin.ico"));
    }
    auto* frame = static_cast<wxFrame*>(wxGetApp().GetTopWindow());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->GetIcon().IsOk());
    // Destroying and pumping removes the first window before the second start.
    frame->Destroy();
    AppFixture::Pump();

    // A 32 × 32 picture saved as an icon gives the second start a file it can load, so the width
    // can be checked.
    wxImage picture(32, 32);
    picture.SetRGB(wxRect(0, 0, 32, 32), 0, 128, 255);
    ASSERT_TRUE(picture.SaveFile("Tavlin.ico", wxBITMAP_TYPE_ICO));
    app.StartProgram();
    frame = static_cast<wxFrame*>(wxGetApp().GetTopWindow());
    EXPECT_TRUE(frame->GetIcon().IsOk());
    EXPECT_EQ(frame->GetIcon().GetWidth(), 32);
}
