/*
 * Builds and runs the main window: a frame whose client area is a single ScopeCanvas, with File,
 * Capture, View and Help menus, a one-field status bar and a repeating timer. BindHandlers
 * connects every menu id, the timer and the close event at run time. Most command handlers only
 * forward to a ScopeCanvas method, so the view state lives in the canvas and in the app's current
 * setting. While the menus are built, each plain arrow-key accelerator is taken out of its item
 * label and collected; AddPlainArrowAccelerators installs the collection as the frame's
 * accelerator table once all menus exist. Closing sends the app's port a stop command, if the app
 * still has a port, and waits briefly before the frame is destroyed.
 */
#include "view/TavrolinFrame.h"

#include "core/app/TavrolinApp.h"
#include "core/capture/ScopeBuff.h"
#include "core/device/CommMsg.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/HexDump.h"
#include "view/ScopeCanvas.h"

#include <wx/accel.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/thread.h>

#include <memory>
#include <utility>
#include <vector>

// Allocated once at start-up, in menu order with each submenu after its items.
const long TavrolinFrame::ID_SCOPECANVAS = wxNewId();
const long TavrolinFrame::ID_MENU_OPENFILE = wxNewId();
const long TavrolinFrame::ID_MENU_SAVEFILE = wxNewId();
const long TavrolinFrame::ID_MENU_QUIT = wxNewId();
const long TavrolinFrame::ID_MENU_CAPTURE = wxNewId();
const long TavrolinFrame::ID_MENU_CHANNELNOTES = wxNewId();
const long TavrolinFrame::ID_MENU_SHOWCURSORLINE = wxNewId();
const long TavrolinFrame::ID_MENU_SHOWCURSORVALUE = wxNewId();
const long TavrolinFrame::ID_MENU_MEASURE = wxNewId();
const long TavrolinFrame::ID_MENU_DIV8 = wxNewId();
const long TavrolinFrame::ID_MENU_DIV10 = wxNewId();
const long TavrolinFrame::ID_MENU_DIV13 = wxNewId();
const long TavrolinFrame::ID_MENU_DIV16 = wxNewId();
const long TavrolinFrame::ID_MENU_DIV20 = wxNewId();
const long TavrolinFrame::ID_MENU_DIVISIONS = wxNewId();
const long TavrolinFrame::ID_MENU_ZOOMIN = wxNewId();
const long TavrolinFrame::ID_MENU_ZOOMOUT = wxNewId();
const long TavrolinFrame::ID_MENU_ZOOM = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLLEFT = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLLEFTLITTLE = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLLEFTDOUBLE = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLLEFTONE = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLRIGHT = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLRIGHTLITTLE = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLRIGHTDOUBLE = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLLRIGHTONE = wxNewId();
const long TavrolinFrame::ID_MENU_SCROLL = wxNewId();
const long TavrolinFrame::ID_MENU_HEXDUMP = wxNewId();
const long TavrolinFrame::ID_MENU_ABOUT = wxNewId();
const long TavrolinFrame::ID_STATUSBAR1 = wxNewId();
const long TavrolinFrame::ID_TIMER1 = wxNewId();

// The static table is empty; every handler is attached at run time by BindHandlers through
// Connect.
wxBEGIN_EVENT_TABLE(TavrolinFrame, wxFrame)
wxEND_EVENT_TABLE()

namespace {

// Period of the continuous timer whose ticks go to ScopeCanvas::OnTick: 50 ms, about 20 ticks a
// second.
constexpr int kTimerPeriodMs = 50;
constexpr int kCloseWaitMs = 100; // longer than the receive thread's longest pass

// Only these four keys, and only without modifiers, are moved into the frame's table;
// TakePlainArrowKey checks the flags separately.
bool IsArrowKey(int keyCode)
{
    return keyCode == WXK_LEFT || keyCode == WXK_RIGHT || keyCode == WXK_UP || keyCode == WXK_DOWN;
}

} // namespace

// Every menu-item pointer starts null and is set while the menus are built, so none may be used
// before BuildMenuBar returns.
TavrolinFrame::TavrolinFrame(wxWindow* parent, wxWindowID id)
    : scopeCanvas(nullptr), statusBar(nullptr), div8Item(nullptr), div10Item(nullptr), div13Item(nullptr),
      div16Item(nullptr), div20Item(nullptr), showCursorLineItem(nullptr), showCursorValueItem(nullptr),
      measureModeItem(nullptr)
{
    // The base frame is created here rather than in the initializer list, so the window exists
    // before the icon is set and before the canvas is made with it as parent.
    Create(parent, id, _(wxT("Tavrolin AVR 2.03")), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
           _T("id"));
    LoadIcon();

    // The panel is the whole client area; an expanded item ignores alignment.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 with wxEXPAND in both sizers makes the canvas take all the room in both
    // directions. The zero border leaves no margin.
    scopeCanvas = new ScopeCanvas(this, ID_SCOPECANVAS, wxDefaultPosition, wxDefaultSize);
    inner->Add(scopeCanvas, 1, wxALL | wxEXPAND, 0);
    outer->Add(inner, 1, wxALL | wxEXPAND, 0);
    SetSizer(outer);

    BuildMenuBar();
    BuildStatusBar();
    // The timer posts its events to this frame with ID_TIMER1, which is the id that BindHandlers
    // connects to OnTimer.
    timer.SetOwner(this, ID_TIMER1);
    timer.Start(kTimerPeriodMs, wxTIMER_CONTINUOUS);
    // Fit sizes the frame so the canvas gets its minimum size, and SetSizeHints then makes that
    // size the frame's minimum.
    outer->Fit(this);
    outer->SetSizeHints(this);
    BindHandlers();

    // These calls run after BuildMenuBar has set the pointers. Checking an item from code only
    // sets its mark and sends no menu event, so the canvas is not told of these states from here.
    showCursorLineItem->Check(true);
    showCursorValueItem->Check(true);
    measureModeItem->Check(true);
}

TavrolinFrame::~TavrolinFrame() = default;

// Each time the frame is shown, the radio item is first matched to the current setting's division
// count, so the mark is right before the window appears.
bool TavrolinFrame::Show(bool show)
{
    SyncDivisionRadio(wxGetApp().scopeBuff->Current().gridDevide);
    return wxFrame::Show(show);
}

void TavrolinFrame::SyncDivisionRadio(int divisions)
{
    wxMenuItem* item = div20Item;
    if (divisions >= 1 && divisions <= 8)
        item = div8Item;
    else if (divisions >= 9 && divisions <= 10)
        item = div10Item;
    else if (divisions >= 11 && divisions <= 13)
        item = div13Item;
    else if (divisions >= 14 && divisions <= 16)
        item = div16Item;
    item->Check(true);
}

void TavrolinFrame::LoadIcon()
{
    // A missing or unreadable file has been reported by the image handlers;
    // the window then keeps the system's icon.
    wxImage image;
    // The path is relative, so the file is looked for in the process's current working directory.
    if (!image.LoadFile(_T("Tavlin.ico"), wxBITMAP_TYPE_ANY, -1))
        return;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    SetIcon(icon);
}

// All four menus are built, collecting their plain-arrow entries, before AddPlainArrowAccelerators
// installs them; calling it earlier would install a partial table.
void TavrolinFrame::BuildMenuBar()
{
    auto* menuBar = new wxMenuBar();
    menuBar->Append(BuildFileMenu(), _(wxT("&File")));
    menuBar->Append(BuildCaptureMenu(), _(wxT("&Capture")));
    menuBar->Append(BuildViewMenu(), _(wxT("&View")));
    menuBar->Append(BuildHelpMenu(), _(wxT("&Help")));
    SetMenuBar(menuBar);
    AddPlainArrowAccelerators();
}

// GTK does not take a plain arrow key as a menu accelerator (it drops it from
// the item), so the frame's own accelerator table carries those keys.
void TavrolinFrame::AddPlainArrowAccelerators()
{
    // SetAcceleratorTable replaces any table the frame had. The collected entries are dropped once
    // the table is built from them, so a later build starts from an empty list.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(plainArrowKeys.size()), plainArrowKeys.data()));
    plainArrowKeys.clear();
}

// Handed a plain arrow key, GTK's accelerator parser would also complain about
// it on stderr at every start. The item gets only the text before the tab, which
// is all of it that GTK shows anyway, and the key goes to the frame's table.
wxString TavrolinFrame::TakePlainArrowKey(long id, const wxString& label)
{
    // Create parses the text after the tab and gives null when there is none; the unique_ptr frees
    // the entry on every return. For example, "&Left" followed by a tab and LEFT yields no
    // modifier and WXK_LEFT, so a normal LEFT entry with the item's id is stored and the item
    // shows "&Left". "Left Little" with Ctrl+LEFT has the Ctrl flag, so its label is returned
    // whole.
    const std::unique_ptr<wxAcceleratorEntry> accel(wxAcceleratorEntry::Create(label));
    if (!accel || accel->GetFlags() != wxACCEL_NORMAL || !IsArrowKey(accel->GetKeyCode()))
        return label;
    plainArrowKeys.emplace_back(wxACCEL_NORMAL, accel->GetKeyCode(), id);
    return label.BeforeFirst('\t');
}

wxMenuItem* TavrolinFrame::AppendItem(wxMenu* menu, long id, const wxString& label, const wxString& help,
                                      wxItemKind kind)
{
    // The label is filtered before the item is made, so an item never carries a plain arrow
    // accelerator in its text.
    auto* item = new wxMenuItem(menu, id, TakePlainArrowKey(id, label), help, kind);
    menu->Append(item);
    return item;
}

wxMenu* TavrolinFrame::BuildFileMenu()
{
    auto* menu = new wxMenu();
    // AppendItem returns the new item, which lets the Open and Save items be disabled right after
    // they are added.
    AppendItem(menu, ID_MENU_OPENFILE, _(wxT("&Open File\tCtrl-O")), _(wxT("未実装、ごめんね")))->Enable(false);
    AppendItem(menu, ID_MENU_SAVEFILE, _(wxT("&Save File\tCtrl-S")), _(wxT("未実装、ごめんね")))->Enable(false);
    AppendItem(menu, ID_MENU_QUIT, _(wxT("終了\tAlt-F4")), _(wxT("Quit the application")));
    return menu;
}

wxMenu* TavrolinFrame::BuildCaptureMenu()
{
    auto* menu = new wxMenu();
    AppendItem(menu, ID_MENU_CAPTURE, _(wxT("データ取得\tCtrl-F5")));
    AppendItem(menu, ID_MENU_CHANNELNOTES, _(wxT("チャネル・メモ変更\tCtrl-F6")));
    return menu;
}

wxMenu* TavrolinFrame::BuildViewMenu()
{
    auto* menu = new wxMenu();
    showCursorLineItem =
        AppendItem(menu, ID_MENU_SHOWCURSORLINE, _(wxT("カーソル・ラインを表示する")), wxEmptyString, wxITEM_CHECK);
    showCursorValueItem = AppendItem(menu, ID_MENU_SHOWCURSORVALUE, _(wxT("カーソル位置のデータ値を表示する")),
                                     wxEmptyString, wxITEM_CHECK);
    measureModeItem =
        AppendItem(menu, ID_MENU_MEASURE, _(wxT("時間巾を計測・表示する")), wxEmptyString, wxITEM_CHECK);
    // Each submenu is built in full, with its item pointers set, before it is attached under its
    // own id.
    menu->Append(ID_MENU_DIVISIONS, _(wxT("目盛")), BuildDivisionMenu(), _(wxT("表示目盛数の設定")));
    menu->Append(ID_MENU_ZOOM, _(wxT("ズーム")), BuildZoomMenu(), _(wxT("表示時間幅の変更")));
    menu->Append(ID_MENU_SCROLL, _(wxT("スクロール")), BuildScrollMenu(), _(wxT("表示位置の移動")));
    menu->AppendSeparator();
    AppendItem(menu, ID_MENU_HEXDUMP, _(wxT("Show Hex Dump\tF9")));
    return menu;
}

// The five consecutive radio items form one group. wx checks the first of them, 8 DIVs, until Show
// calls SyncDivisionRadio for the current setting.
wxMenu* TavrolinFrame::BuildDivisionMenu()
{
    auto* menu = new wxMenu();
    div8Item = AppendItem(menu, ID_MENU_DIV8, _(wxT("8 DIVs\tCtrl+8")), wxEmptyString, wxITEM_RADIO);
    div10Item = AppendItem(menu, ID_MENU_DIV10, _(wxT("10 DIVs\tCtrl+0")), wxEmptyString, wxITEM_RADIO);
    div13Item = AppendItem(menu, ID_MENU_DIV13, _(wxT("13 DIVs\tCtrl+3")), wxEmptyString, wxITEM_RADIO);
    div16Item = AppendItem(menu, ID_MENU_DIV16, _(wxT("16 DIVs\tCtrl+6")), wxEmptyString, wxITEM_RADIO);
    div20Item = AppendItem(menu, ID_MENU_DIV20, _(wxT("20 DIVs\tCtrl+2")), wxEmptyString, wxITEM_RADIO);
    return menu;
}

wxMenu* TavrolinFrame::BuildZoomMenu()
{
    auto* menu = new wxMenu();
    // UP and DOWN carry no modifier, so these two accelerators go into the frame's table and the
    // items show only their text.
    AppendItem(menu, ID_MENU_ZOOMIN, _(wxT("Zoom &In\tUP")));
    AppendItem(menu, ID_MENU_ZOOMOUT, _(wxT("Zoom &Out\tDOWN")));
    return menu;
}

wxMenu* TavrolinFrame::BuildScrollMenu()
{
    auto* menu = new wxMenu();
    // Plain LEFT and RIGHT go into the frame's table; the Ctrl, Shift and Ctrl+Shift forms stay in
    // the labels for GTK to handle.
    AppendItem(menu, ID_MENU_SCROLLLEFT, _(wxT("&Left\tLEFT")), _(wxT("左に移動(1DIV)")));
    AppendItem(menu, ID_MENU_SCROLLLEFTLITTLE, _(wxT("Left Little\tCtrl+LEFT")), _(wxT("ちょっとだけ左に移動")));
    AppendItem(menu, ID_MENU_SCROLLLEFTDOUBLE, _(wxT("Left Double\tShift+LEFT")), _(wxT("多めに左移動(4DIV)")));
    AppendItem(menu, ID_MENU_SCROLLLEFTONE, _(wxT("Left 1 data\tCtrl+Shift+LEFT")), _(wxT("1データ分だけ左に移動")));
    AppendItem(menu, ID_MENU_SCROLLRIGHT, _(wxT("&Right\tRIGHT")), _(wxT("右に移動(1DIV)")));
    AppendItem(menu, ID_MENU_SCROLLRIGHTLITTLE, _(wxT("Right Little\tCtrl+RIGHT")), _(wxT("ちょっとだけ右に移動")));
    AppendItem(menu, ID_MENU_SCROLLRIGHTDOUBLE, _(wxT("Right Double\tShift+RIGHT")), _(wxT("多めに右移動(4DIV)")));
    AppendItem(menu, ID_MENU_SCROLLRIGHTONE, _(wxT("Right 1 data\tCtrl+Shift+RIGHT")), _(wxT("１データ分だけ右移動")));
    return menu;
}

wxMenu* TavrolinFrame::BuildHelpMenu()
{
    auto* menu = new wxMenu();
    AppendItem(menu, ID_MENU_ABOUT, _(wxT("About\tF1")), _(wxT("Show info about this application")));
    return menu;
}

void TavrolinFrame::BuildStatusBar()
{
    // A single field with width -1 stretches over the whole bar.
    statusBar = new wxStatusBar(this, ID_STATUSBAR1, 0, _T("ID_STATUSBAR1"));
    const int widths[1] = {-1};
    const int styles[1] = {wxSB_NORMAL};
    statusBar->SetFieldsCount(1, widths);
    statusBar->SetStatusStyles(1, styles);
    SetStatusBar(statusBar);
}

void TavrolinFrame::BindHandlers()
{
    // Each pair ties a menu id to its handler, and the loop connects every pair for menu
    // selection. This includes the disabled Open and Save items, whose handlers do nothing.
    const std::pair<long, wxObjectEventFunction> commands[] = {
        {ID_MENU_OPENFILE, wxCommandEventHandler(TavrolinFrame::OnOpenFile)},
        {ID_MENU_SAVEFILE, wxCommandEventHandler(TavrolinFrame::OnSaveFile)},
        {ID_MENU_QUIT, wxCommandEventHandler(TavrolinFrame::OnQuit)},
        {ID_MENU_CAPTURE, wxCommandEventHandler(TavrolinFrame::OnCapture)},
        {ID_MENU_CHANNELNOTES, wxCommandEventHandler(TavrolinFrame::OnChannelNotes)},
        {ID_MENU_SHOWCURSORLINE, wxCommandEventHandler(TavrolinFrame::OnShowCursorLine)},
        {ID_MENU_SHOWCURSORVALUE, wxCommandEventHandler(TavrolinFrame::OnShowCursorValue)},
        {ID_MENU_MEASURE, wxCommandEventHandler(TavrolinFrame::OnMeasure)},
        {ID_MENU_DIV8, wxCommandEventHandler(TavrolinFrame::OnDivisions8)},
        {ID_MENU_DIV10, wxCommandEventHandler(TavrolinFrame::OnDivisions10)},
        {ID_MENU_DIV13, wxCommandEventHandler(TavrolinFrame::OnDivisions13)},
        {ID_MENU_DIV16, wxCommandEventHandler(TavrolinFrame::OnDivisions16)},
        {ID_MENU_DIV20, wxCommandEventHandler(TavrolinFrame::OnDivisions20)},
        {ID_MENU_ZOOMIN, wxCommandEventHandler(TavrolinFrame::OnZoomIn)},
        {ID_MENU_ZOOMOUT, wxCommandEventHandler(TavrolinFrame::OnZoomOut)},
        {ID_MENU_SCROLLLEFT, wxCommandEventHandler(TavrolinFrame::OnScrollLeft)},
        {ID_MENU_SCROLLLEFTLITTLE, wxCommandEventHandler(TavrolinFrame::OnScrollLeftLittle)},
        {ID_MENU_SCROLLLEFTDOUBLE, wxCommandEventHandler(TavrolinFrame::OnScrollLeftDouble)},
        {ID_MENU_SCROLLLEFTONE, wxCommandEventHandler(TavrolinFrame::OnScrollLeftOneSample)},
        {ID_MENU_SCROLLRIGHT, wxCommandEventHandler(TavrolinFrame::OnScrollRight)},
        {ID_MENU_SCROLLRIGHTLITTLE, wxCommandEventHandler(TavrolinFrame::OnScrollRightLittle)},
        {ID_MENU_SCROLLRIGHTDOUBLE, wxCommandEventHandler(TavrolinFrame::OnScrollRightDouble)},
        {ID_MENU_SCROLLRIGHTONE, wxCommandEventHandler(TavrolinFrame::OnScrollRightOneSample)},
        {ID_MENU_HEXDUMP, wxCommandEventHandler(TavrolinFrame::OnShowHexDump)},
        {ID_MENU_ABOUT, wxCommandEventHandler(TavrolinFrame::OnAbout)},
    };
    for (const auto& [itemId, handler] : commands)
        Connect(itemId, wxEVT_COMMAND_MENU_SELECTED, handler);
    Connect(ID_TIMER1, wxEVT_TIMER, wxTimerEventHandler(TavrolinFrame::OnTimer));
    // Close events are taken for any id, so OnClose runs on every close request to this frame:
    // from the Quit item, Alt+F4 or the close box.
    Connect(wxID_ANY, wxEVT_CLOSE_WINDOW, wxCloseEventHandler(TavrolinFrame::OnClose));
}

// Their items are disabled: there are no capture files yet.
void TavrolinFrame::OnOpenFile(wxCommandEvent&) {}
void TavrolinFrame::OnSaveFile(wxCommandEvent&) {}

void TavrolinFrame::OnQuit(wxCommandEvent&)
{
    // Close(false) sends a close event that may be vetoed, so quitting goes through OnClose like
    // any other close.
    Close(false);
}

void TavrolinFrame::OnCapture(wxCommandEvent&)
{
    scopeCanvas->OpenCaptureDialog();
}

void TavrolinFrame::OnChannelNotes(wxCommandEvent&)
{
    scopeCanvas->EditChannelNotes();
}

void TavrolinFrame::OnShowCursorLine(wxCommandEvent& event)
{
    scopeCanvas->SetShowCursorLine(event.IsChecked());
}

void TavrolinFrame::OnShowCursorValue(wxCommandEvent& event)
{
    scopeCanvas->SetShowCursorValue(event.IsChecked());
}

void TavrolinFrame::OnMeasure(wxCommandEvent& event)
{
    scopeCanvas->SetMeasureMode(event.IsChecked());
}

void TavrolinFrame::OnDivisions8(wxCommandEvent&)
{
    scopeCanvas->SetDivisions(8);
}

void TavrolinFrame::OnDivisions10(wxCommandEvent&)
{
    scopeCanvas->SetDivisions(10);
}

void TavrolinFrame::OnDivisions13(wxCommandEvent&)
{
    scopeCanvas->SetDivisions(13);
}

void TavrolinFrame::OnDivisions16(wxCommandEvent&)
{
    scopeCanvas->SetDivisions(16);
}

void TavrolinFrame::OnDivisions20(wxCommandEvent&)
{
    scopeCanvas->SetDivisions(20);
}

void TavrolinFrame::OnZoomIn(wxCommandEvent&)
{
    scopeCanvas->ZoomIn();
}

void TavrolinFrame::OnZoomOut(wxCommandEvent&)
{
    scopeCanvas->ZoomOut();
}

// The plain arrows move two divisions, Ctrl one, Shift four, Ctrl+Shift one sample.
void TavrolinFrame::OnScrollLeft(wxCommandEvent&)
{
    scopeCanvas->ScrollLeftDivs(2.0);
}

void TavrolinFrame::OnScrollLeftLittle(wxCommandEvent&)
{
    scopeCanvas->ScrollLeftDivs(1.0);
}

void TavrolinFrame::OnScrollLeftDouble(wxCommandEvent&)
{
    scopeCanvas->ScrollLeftDivs(4.0);
}

void TavrolinFrame::OnScrollLeftOneSample(wxCommandEvent&)
{
    scopeCanvas->ScrollLeftSamples(1);
}

void TavrolinFrame::OnScrollRight(wxCommandEvent&)
{
    scopeCanvas->ScrollRightDivs(2.0);
}

void TavrolinFrame::OnScrollRightLittle(wxCommandEvent&)
{
    scopeCanvas->ScrollRightDivs(1.0);
}

void TavrolinFrame::OnScrollRightDouble(wxCommandEvent&)
{
    scopeCanvas->ScrollRightDivs(4.0);
}

void TavrolinFrame::OnScrollRightOneSample(wxCommandEvent&)
{
    scopeCanvas->ScrollRightSamples(1);
}

// Each use makes a new dialog that lives only as long as its modal run.
void TavrolinFrame::OnShowHexDump(wxCommandEvent&)
{
    HexDump dialog(this, -1, wxDefaultPosition, wxDefaultSize);
    // The dialog is filled from the current setting's data pointer and length before it is shown.
    const ScopeDrawParam& setting = wxGetApp().scopeBuff->Current();
    dialog.Fill(setting.GetData(), setting.GetDataLength());
    dialog.ShowModal();
}

void TavrolinFrame::OnAbout(wxCommandEvent&)
{
    AboutDlg dialog(this, -1, wxDefaultPosition, wxDefaultSize);
    // GetFont returns a copy, so the enlarged 16-point font has to be set back on the title text
    // before the dialog is shown.
    wxFont titleFont = dialog.titleText->GetFont();
    titleFont.SetPointSize(16);
    dialog.titleText->SetFont(titleFont);
    dialog.ShowModal();
}

void TavrolinFrame::OnTimer(wxTimerEvent&)
{
    // Each timer tick is handed to the canvas unchanged; the frame keeps no tick state of its own.
    scopeCanvas->OnTick();
}

void TavrolinFrame::OnClose(wxCloseEvent& event)
{
    TavrolinApp& app = wxGetApp();
    // A double click on the close box or a held Alt+F4 brings more close
    // events while the window still exists; only the first one has a port.
    if (CommMsg* port = app.Port()) {
        port->StopCommand(); // no command thread may outlive the windows it reports to
        app.closing = true;
        // This blocks the GUI thread for 100 ms, which the constant's comment puts above the
        // receive thread's longest pass, so the stopped command can finish before the windows go.
        wxThread::Sleep(kCloseWaitMs);
    }
    // Skip passes the event on to the default handler, which destroys the frame; without it the
    // window would stay open.
    event.Skip();
}
