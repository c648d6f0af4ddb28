/*
 * Builds the scope panel, which holds a channel list, the plot, the summary row with the setting
 * chooser, and a title row with the scale, cursor-value and measurement read-outs. Mouse, wheel
 * and size events change the app's current setting (its first visible sample and zoom step) and
 * the CanvasDrawing's cursor and markers. Each change redraws the affected layers and then
 * refreshes the panels, whose paint handlers compose those layers through the LayerCompositors. A
 * drag keeps its state in dragScrolling, draggingMarker, draggingFrom, lastMouse, sampleAtDown and
 * firstAtDown. That state is set on a press, read on motion and cleared on release or when the
 * pointer leaves. The drawing must be laid out by ResizeDrawing before anything is drawn, and the
 * capture dialog must exist before notes can be edited.
 */
#include "view/ScopeCanvas.h"

#include "core/app/TavrolinApp.h"
#include "core/capture/ScopeBuff.h"
#include "core/settings/SettingText.h"
#include "dialogs/BitNoteDlg.h"
#include "dialogs/CaptureSetting.h"
#include "dialogs/DialogControls.h"
#include "view/TavrolinFrame.h"
#include "view/TooltipColours.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

// Allocated once at start-up in this order, which is not the order of creation.
const long ScopeCanvas::ID_BUTTON2 = wxNewId();
const long ScopeCanvas::ID_BIT1ENABLE = wxNewId();
const long ScopeCanvas::ID_BIT1_NOTE = wxNewId();
const long ScopeCanvas::ID_BIT2ENABLE = wxNewId();
const long ScopeCanvas::ID_BIT2_NOTE = wxNewId();
const long ScopeCanvas::ID_BIT3ENABLE = wxNewId();
const long ScopeCanvas::ID_BIT3_NOTE = wxNewId();
const long ScopeCanvas::ID_BIT4ENABLE = wxNewId();
const long ScopeCanvas::ID_BIT4_NOTE = wxNewId();
const long ScopeCanvas::ID_BIT5ENABLE = wxNewId();
const long ScopeCanvas::ID_BIT5_NOTE = wxNewId();
const long ScopeCanvas::ID_BIT6ENABLE = wxNewId();
const long ScopeCanvas::ID_TEXTCTRL5 = wxNewId();
const long ScopeCanvas::ID_BIT7ENABLE = wxNewId();
const long ScopeCanvas::ID_BIT7_NOTE = wxNewId();
const long ScopeCanvas::ID_BIT8ENABLE = wxNewId();
const long ScopeCanvas::ID_BIT8_NOTE = wxNewId();
const long ScopeCanvas::ID_BUTTON1 = wxNewId();
const long ScopeCanvas::ID_NOTE_PANEL = wxNewId();
const long ScopeCanvas::ID_SCOPE_PANEL = wxNewId();
const long ScopeCanvas::ID_SETTING = wxNewId();
const long ScopeCanvas::ID_COMPORT = wxNewId();
const long ScopeCanvas::ID_DESCRIPTION = wxNewId();
const long ScopeCanvas::ID_SETNAME_PANEL = wxNewId();
const long ScopeCanvas::ID_SUMMARY_GRAPH = wxNewId();
const long ScopeCanvas::ID_SUMMARYPANEL = wxNewId();
const long ScopeCanvas::ID_TAVROLINTITLE = wxNewId();
const long ScopeCanvas::ID_TitlePanel1 = wxNewId();
const long ScopeCanvas::ID_TIME_SCALE_TEXT = wxNewId();
const long ScopeCanvas::ID_TIME_SCALE = wxNewId();
const long ScopeCanvas::ID_STATICTEXT1 = wxNewId();
const long ScopeCanvas::ID_SAMPLE_PERIOD_TEXT = wxNewId();
const long ScopeCanvas::ID_SAMPLE_PERIOD = wxNewId();
const long ScopeCanvas::ID_STATICTEXT6 = wxNewId();
const long ScopeCanvas::ID_STATICTEXT15 = wxNewId();
const long ScopeCanvas::ID_STATICTEXT14 = wxNewId();
const long ScopeCanvas::ID_BIT8 = wxNewId();
const long ScopeCanvas::ID_BIT8_PANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT13 = wxNewId();
const long ScopeCanvas::ID_BIT7 = wxNewId();
const long ScopeCanvas::ID_BIT7_PANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT12 = wxNewId();
const long ScopeCanvas::ID_BIT6 = wxNewId();
const long ScopeCanvas::ID_BIT6_PANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT11 = wxNewId();
const long ScopeCanvas::ID_BIT5 = wxNewId();
const long ScopeCanvas::ID_BIT5_PANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT10 = wxNewId();
const long ScopeCanvas::ID_BIT4 = wxNewId();
const long ScopeCanvas::ID_BIT4_PANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT9 = wxNewId();
const long ScopeCanvas::ID_BIT3 = wxNewId();
const long ScopeCanvas::ID_BIT3_PANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT8 = wxNewId();
const long ScopeCanvas::ID_BIT2 = wxNewId();
const long ScopeCanvas::ID_BIT2_PANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT7 = wxNewId();
const long ScopeCanvas::ID_BIT1 = wxNewId();
const long ScopeCanvas::ID_BIT1_PANEL = wxNewId();
const long ScopeCanvas::ID_VALUEVIEWPANEL = wxNewId();
const long ScopeCanvas::ID_STATICTEXT2 = wxNewId();
const long ScopeCanvas::ID_FROM_COLOR = wxNewId();
const long ScopeCanvas::ID_STATICTEXT3 = wxNewId();
const long ScopeCanvas::ID_SPANFROM = wxNewId();
const long ScopeCanvas::ID_TO_COLOR = wxNewId();
const long ScopeCanvas::ID_STATICTEXT4 = wxNewId();
const long ScopeCanvas::ID_SPANTO = wxNewId();
const long ScopeCanvas::ID_SPAN_COLOR = wxNewId();
const long ScopeCanvas::ID_STATICTEXT5 = wxNewId();
const long ScopeCanvas::ID_SPAN = wxNewId();
const long ScopeCanvas::ID_MESUREPANEL = wxNewId();
const long ScopeCanvas::ID_LOGMSGENABLE = wxNewId();
const long ScopeCanvas::ID_LOGMSG = wxNewId();
const long ScopeCanvas::ID_COPYRIGHTS = wxNewId();
const long ScopeCanvas::ID_TITLEPANEL = wxNewId();

// The table is empty; every handler is connected at run time by BindHandlers.
wxBEGIN_EVENT_TABLE(ScopeCanvas, wxPanel)
wxEND_EVENT_TABLE()

namespace {

constexpr int kChannels = ScopeDrawParam::kChannels;
constexpr int kFullRedrawTicks = 5; // a full redraw on every sixth tick of a drag
// The log toggle is a square of this many pixels each way.
constexpr int kLogToggleWidth = 16;
const wxChar* const kCopyright = wxT("Copyright (c) 2026 Tavrolin project");

// The id and window name given to a control when it is created; arrays of these are indexed by
// channel minus one.
struct ControlKey {
    long id;
    const wxChar* name;
};

// The name of a setting that has none: its position.
wxString DefaultSettingName(int index)
{
    // Numbers count from one: index 2 gives the name with 3. The same names set the width of the
    // setting choice.
    return wxString::Format(_(wxT("設定%d")), index + 1);
}

// A box sizer ignores alignment along its own direction and every alignment of
// an expanded item; leaving those flags out keeps the toolkit's checks quiet
// and changes nothing on screen.
int HonouredFlags(const wxBoxSizer* sizer, int flags)
{
    // Example: wxALL|wxEXPAND|wxALIGN_CENTER in a vertical sizer loses all of its alignment to
    // wxEXPAND and keeps wxALL|wxEXPAND. Without wxEXPAND, only the horizontal centring survives.
    int ignored = sizer->GetOrientation() == wxVERTICAL ? (wxALIGN_BOTTOM | wxALIGN_CENTER_VERTICAL)
                                                        : (wxALIGN_RIGHT | wxALIGN_CENTER_HORIZONTAL);
    if (flags & wxEXPAND)
        ignored |= wxALIGN_MASK;
    return flags & ~ignored;
}

// Every item added to a box sizer in this file goes through this, so its flags are filtered the
// same way.
template <typename Item>
void Put(wxBoxSizer* sizer, Item* item, int proportion, int flags, int border)
{
    sizer->Add(item, proportion, HonouredFlags(sizer, flags), border);
}

// A fitted window takes its sizer's size; every window takes its minimum size
// from it, but never less than the size it was made with.
void AttachSizer(wxWindow* window, wxSizer* sizer, bool fitted)
{
    // The made-with size is read before SetSizer and SetSizeHints, because SetSizeHints replaces
    // the minimum size.
    const wxSize madeWith = window->GetMinSize();
    window->SetSizer(sizer);
    if (fitted)
        sizer->Fit(window);
    sizer->SetSizeHints(window);
    wxSize least = window->GetMinSize();
    // IncTo takes the larger value of each dimension, so neither width nor height falls below the
    // made-with size.
    least.IncTo(madeWith);
    window->SetMinSize(least);
}

// The pixel sizes of the layout were made for a smaller system font: a text
// control's minimum size grows to hold each label it will show. The labels are
// measured in the control's own font, which the platform itself takes into
// account only once the control is on screen.
void ReserveRoomFor(wxWindow* control, std::initializer_list<wxString> labels)
{
    // The extra two pixels of width are added to each measured label.
    constexpr int kLabelSlack = 2;
    wxSize needed = control->GetMinSize();
    needed.IncTo(control->GetBestSize());
    for (const wxString& label : labels)
        needed.IncTo(control->GetTextExtent(label) + control->GetWindowBorderSize() + wxSize(kLabelSlack, 0));
    control->SetMinSize(needed);
}

// The longest scale and time read-outs the formats can give.
const wxChar* const kWidestScale = wxT(" 500.0mS ");
const wxChar* const kWidestDuration = wxT("16383.5 mS");

wxFont ReadoutFont()
{
    // The read-out font must be set on a control before ReserveRoomFor measures it, because
    // measuring uses the control's own font.
    return wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                  wxFONTENCODING_DEFAULT);
}

// valueProportion lets the value text take the row's spare width; the swatch and label keep their
// own sizes.
wxBoxSizer* MeasureRow(wxWindow* swatch, wxWindow* label, wxWindow* value, int valueProportion,
                       int valueBorder)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    Put(row, swatch, 0, wxALL | wxALIGN_CENTER, 1);
    Put(row, label, 0, wxALL | wxALIGN_CENTER, 0);
    Put(row, value, valueProportion, wxALL | wxALIGN_CENTER_VERTICAL, valueBorder);
    return row;
}

// The panels keep the minimum sizes of their first layout. Once a row holds
// more, it and every window around it take the minimum size the row now needs,
// and the top-level window widens or grows if it is smaller; it never shrinks,
// so a size the user gave it stays.
void MakeRoomForRow(wxWindow* row)
{
    // Each window from the row up to the first top-level window must have a sizer, since its
    // minimum size is taken from it.
    wxWindow* window = row;
    for (; !window->IsTopLevel(); window = window->GetParent())
        window->SetMinClientSize(window->GetSizer()->GetMinSize());
    const wxSize needed = window->GetSizer()->GetMinSize();
    window->SetMinClientSize(needed);
    // The client size only grows here. A smaller needed size leaves the current size as it is.
    wxSize size = window->GetClientSize();
    size.IncTo(needed);
    window->SetClientSize(size);
    window->Layout();
}

// Shows or hides a window of a laid-out row; the row closes or opens the gap.
void ShowInRow(wxWindow* window, bool show, wxWindow* row)
{
    // Show returns true only when the visibility actually changed, so the row is laid out again
    // only then.
    if (window->Show(show))
        row->Layout();
}

} // namespace

// The position, size and id given are not used: Create is called with defaults and wxID_ANY.
ScopeCanvas::ScopeCanvas(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
    : captureDialog(nullptr), tickCount(0), showCursorLine(true), showCursorValue(true), measureMode(true),
      dragScrolling(false), draggingMarker(false), draggingFrom(false), lastMouse(0, 0), sampleAtDown(-1),
      firstAtDown(0), savedFrameRect(0, 0, 0, 0), valueSample(-1)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL,
           _T("wxID_ANY"));

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    auto* firstRow = new wxBoxSizer(wxHORIZONTAL);
    // The channel list must be built before it is put into the first row, since notePanel is made
    // there.
    BuildChannelList();
    Put(firstRow, notePanel, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 2);
    scopePanel = NewPanel(this, ID_SCOPE_PANEL, _T("ID_SCOPE_PANEL"), wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    // The paint handlers cover every damaged pixel of the views: nothing is
    // erased first, which saves a device context and an event per repaint.
    scopePanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Focus goes to the plot so that keyboard and wheel input reach it first.
    scopePanel->SetFocus();
    Put(firstRow, scopePanel, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 1);
    Put(panelSizer, firstRow, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    BuildSummaryRow();
    Put(panelSizer, summaryPanel, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    BuildTitleRow();
    Put(panelSizer, titlePanel, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    AttachSizer(this, panelSizer, true);

    // Handlers are connected only after every control they name exists.
    BindHandlers();
    fromSwatch->SetBackgroundColour(wxColour(0, 0, 255));
    toSwatch->SetBackgroundColour(*wxGREEN);
    // This is the frame rectangle that ToggleFrameWidth restores if the first toggle does not
    // widen the frame.
    savedFrameRect = wxRect(parent->GetPosition(), parent->GetSize());

    // The layout must go into the setting before any drawing below reads its geometry. Pixel -1
    // places the cursor on the sample for an x left of the plot.
    ResizeDrawing();
    UpdateCursorAtPixel(showCursorValue, showCursorLine, -1);
    UpdateScaleLabels(false);
    UpdateMeasure(true);
    // The capture dialog is created here, before any notes edit can test whether it is shown.
    // RefreshSummary(-1) draws every row.
    captureDialog = new CaptureSetting(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    RefreshSummary(-1);
    ShowSettingInfo();
}

ScopeCanvas::~ScopeCanvas() = default;

void ScopeCanvas::BuildChannelList()
{
    const ControlKey enableKeys[kChannels] = {
        {ID_BIT1ENABLE, _T("ID_BIT1ENABLE")}, {ID_BIT2ENABLE, _T("ID_BIT2ENABLE")},
        {ID_BIT3ENABLE, _T("ID_BIT3ENABLE")}, {ID_BIT4ENABLE, _T("ID_BIT4ENABLE")},
        {ID_BIT5ENABLE, _T("ID_BIT5ENABLE")}, {ID_BIT6ENABLE, _T("ID_BIT6ENABLE")},
        {ID_BIT7ENABLE, _T("ID_BIT7ENABLE")}, {ID_BIT8ENABLE, _T("ID_BIT8ENABLE")},
    };
    const ControlKey noteKeys[kChannels] = {
        {ID_BIT1_NOTE, _T("ID_BIT1_NOTE")}, {ID_BIT2_NOTE, _T("ID_BIT2_NOTE")},
        {ID_BIT3_NOTE, _T("ID_BIT3_NOTE")}, {ID_BIT4_NOTE, _T("ID_BIT4_NOTE")},
        {ID_BIT5_NOTE, _T("ID_BIT5_NOTE")}, {ID_TEXTCTRL5, _T("ID_TEXTCTRL5")},
        {ID_BIT7_NOTE, _T("ID_BIT7_NOTE")}, {ID_BIT8_NOTE, _T("ID_BIT8_NOTE")},
    };

    notePanel = NewPanel(this, ID_NOTE_PANEL, _T("ID_NOTE_PANEL"), wxTAB_TRAVERSAL);
    auto* noteSizer = new wxBoxSizer(wxVERTICAL);
    auto* notesButtonRow = new wxBoxSizer(wxHORIZONTAL);
    notesButton = NewButton(notePanel, ID_BUTTON2, _T("ID_BUTTON2"), _(wxT("チャネル・メモ")));
    Put(notesButtonRow, notesButton, 1, wxALIGN_CENTER_VERTICAL, 0);
    Put(noteSizer, notesButtonRow, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 0);

    auto* channelRows = new wxBoxSizer(wxVERTICAL);
    // Each checkbox starts ticked and each note starts with placeholder text.
    // UpdateChannelControls later sets both from the current setting.
    for (int i = 0; i < kChannels; ++i) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        enableBoxes[i] = NewCheckBox(notePanel, enableKeys[i].id, enableKeys[i].name, wxEmptyString, true);
        noteTexts[i] = new wxTextCtrl(notePanel, noteKeys[i].id, _(wxT("Text")), wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY, wxDefaultValidator, noteKeys[i].name);
        Put(row, enableBoxes[i], 0, wxLEFT | wxTOP | wxBOTTOM | wxALIGN_CENTER, 3);
        Put(row, noteTexts[i], 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 4);
        Put(channelRows, row, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    }
    Put(noteSizer, channelRows, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 0);

    auto* captureButtonRow = new wxBoxSizer(wxHORIZONTAL);
    captureButton = NewButton(notePanel, ID_BUTTON1, _T("ID_BUTTON1"), _(wxT("データ取得")));
    Put(captureButtonRow, captureButton, 1, wxALIGN_CENTER_VERTICAL, 0);
    Put(noteSizer, captureButtonRow, 0, wxALL | wxEXPAND | wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM, 0);
    AttachSizer(notePanel, noteSizer, true);
}

void ScopeCanvas::BuildSummaryRow()
{
    summaryPanel = NewPanel(this, ID_SUMMARYPANEL, _T("ID_SUMMARYPANEL"), wxTAB_TRAVERSAL);
    auto* summarySizer = new wxBoxSizer(wxHORIZONTAL);
    // The panel is not fitted to its sizer, so 163×30 is the least it takes even if its contents
    // need less.
    setNamePanel = NewPanel(summaryPanel, ID_SETNAME_PANEL, _T("ID_SETNAME_PANEL"), wxSUNKEN_BORDER | wxTAB_TRAVERSAL,
                            wxSize(163, 30));
    auto* setNameSizer = new wxBoxSizer(wxVERTICAL);
    auto* choiceRow = new wxBoxSizer(wxHORIZONTAL);
    settingChoice = new wxChoice(setNamePanel, ID_SETTING, wxDefaultPosition, wxSize(72, 22), 0, nullptr, 0,
                                 wxDefaultValidator, _T("ID_SETTING"));
    TooltipColours::ApplyTo(*settingChoice);
    // The names must be in the choice before its width is worked out from the default names.
    NameSettings();
    KeepChoiceWidthForDefaultNames();
    comPortText =
        NewStaticText(setNamePanel, ID_COMPORT, _T("ID_COMPORT"), _(wxT("COM12:")), wxDefaultSize, wxST_NO_AUTORESIZE);
    // The port label's minimum width also fits the text given here, beyond its initial label.
    ReserveRoomFor(comPortText, {wxT("COM24:")});
    Put(choiceRow, settingChoice, 0, wxALL | wxALIGN_CENTER, 0);
    Put(choiceRow, comPortText, 1, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    Put(setNameSizer, choiceRow, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 2);
    descriptionText = NewStaticText(setNamePanel, ID_DESCRIPTION, _T("ID_DESCRIPTION"), _(wxT("description")),
                                    wxSize(120, 14), wxST_NO_AUTORESIZE);
    ReserveRoomFor(descriptionText, {descriptionText->GetLabel()});
    Put(setNameSizer, descriptionText, 0, wxALL | wxALIGN_CENTER, 2);
    // Not fitted: the panel keeps its made-with size as a lower bound.
    AttachSizer(setNamePanel, setNameSizer, false);
    Put(summarySizer, setNamePanel, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 1);

    summaryGraph =
        NewPanel(summaryPanel, ID_SUMMARY_GRAPH, _T("ID_SUMMARY_GRAPH"), wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    summaryGraph->SetBackgroundStyle(wxBG_STYLE_PAINT); // as the plot's
    Put(summarySizer, summaryGraph, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 1);
    AttachSizer(summaryPanel, summarySizer, true);
}

void ScopeCanvas::BuildTitleRow()
{
    titlePanel = NewPanel(this, ID_TITLEPANEL, _T("ID_TITLEPANEL"), wxTAB_TRAVERSAL);
    auto* titleSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* titleColumn = new wxBoxSizer(wxVERTICAL);
    titleFrame =
        NewPanel(titlePanel, ID_TitlePanel1, _T("ID_TitlePanel1"), wxSUNKEN_BORDER | wxTAB_TRAVERSAL, wxSize(132, 57));
    auto* titleFrameSizer = new wxBoxSizer(wxHORIZONTAL);
    titleText = NewStaticText(titleFrame, ID_TAVROLINTITLE, _T("ID_TAVROLINTITLE"), _(wxT("Tavrolin\nVer. 2.03")),
                              wxDefaultSize, wxALIGN_CENTRE);
    titleText->SetFont(wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                              wxT("ＭＳ Ｐゴシック"), wxFONTENCODING_DEFAULT));
    ReserveRoomFor(titleText, {titleText->GetLabel()});
    Put(titleFrameSizer, titleText, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 5);
    AttachSizer(titleFrame, titleFrameSizer, false);
    Put(titleColumn, titleFrame, 0, wxLEFT | wxALIGN_CENTER, 1);
    Put(titleSizer, titleColumn, 0, wxALL | wxALIGN_CENTER, 0);

    auto* readouts = new wxBoxSizer(wxHORIZONTAL);
    Put(readouts, BuildScaleReadouts(), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 2);
    BuildValueView();
    Put(readouts, valueViewPanel, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL | wxEXPAND, 2);
    BuildMeasurePanel();
    Put(readouts, measurePanel, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL | wxEXPAND, 1);
    // Without a size of its own the click area would be one pixel wide and unseen.
    logMsgEnable = NewPanel(titlePanel, ID_LOGMSGENABLE, _T("ID_LOGMSGENABLE"), wxTAB_TRAVERSAL | wxRAISED_BORDER,
                            wxSize(kLogToggleWidth, kLogToggleWidth));
    Put(readouts, logMsgEnable, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    logMsg = new wxTextCtrl(titlePanel, ID_LOGMSG, _(wxT("LogMsg")), wxDefaultPosition, wxSize(194, 50),
                            wxTE_MULTILINE, wxDefaultValidator, _T("ID_LOGMSG"));
    // The log starts hidden; OnLogMsgToggle shows it and grows the window to make room.
    logMsg->Show(false);
    Put(readouts, logMsg, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 5);

    auto* readoutColumn = new wxBoxSizer(wxVERTICAL);
    Put(readoutColumn, readouts, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    copyrightsText = NewStaticText(titlePanel, ID_COPYRIGHTS, _T("ID_COPYRIGHTS"), wxGetTranslation(kCopyright),
                                   wxDefaultSize, wxALIGN_RIGHT);
    Put(readoutColumn, copyrightsText, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 0);
    auto* readoutRow = new wxBoxSizer(wxHORIZONTAL);
    Put(readoutRow, readoutColumn, 1, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    Put(titleSizer, readoutRow, 1, wxALL | wxALIGN_CENTER, 2);
    AttachSizer(titlePanel, titleSizer, true);
}

wxBoxSizer* ScopeCanvas::BuildScaleReadouts()
{
    // Without auto-resize a new label does not resize the control, so the room reserved below
    // decides its width.
    const long readoutStyle = wxSUNKEN_BORDER | wxALIGN_RIGHT | wxST_NO_AUTORESIZE;
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* scaleRow = new wxBoxSizer(wxHORIZONTAL);
    timeScaleLabel =
        NewStaticText(titlePanel, ID_TIME_SCALE_TEXT, _T("ID_TIME_SCALE_TEXT"), _(wxT("時間軸")), wxSize(56, 14));
    timeScaleText =
        NewStaticText(titlePanel, ID_TIME_SCALE, _T("ID_TIME_SCALE"), _(wxT("scale")), wxSize(72, 22), readoutStyle);
    // The font is set before ReserveRoomFor, which measures in the control's font.
    timeScaleText->SetFont(ReadoutFont());
    perDivLabel = NewStaticText(titlePanel, ID_STATICTEXT1, _T("ID_STATICTEXT1"), _(wxT("/ DIV")), wxSize(34, 14));
    ReserveRoomFor(timeScaleLabel, {timeScaleLabel->GetLabel()});
    ReserveRoomFor(timeScaleText, {kWidestScale});
    ReserveRoomFor(perDivLabel, {perDivLabel->GetLabel()});
    Put(scaleRow, timeScaleLabel, 0, wxALIGN_CENTER_VERTICAL, 0);
    Put(scaleRow, timeScaleText, 0, wxALIGN_CENTER_VERTICAL, 0);
    Put(scaleRow, perDivLabel, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
    Put(column, scaleRow, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);

    auto* periodRow = new wxBoxSizer(wxHORIZONTAL);
    samplePeriodLabel = NewStaticText(titlePanel, ID_SAMPLE_PERIOD_TEXT, _T("ID_SAMPLE_PERIOD_TEXT"),
                                      _(wxT("収集周期")), wxSize(56, 14));
    samplePeriodText = NewStaticText(titlePanel, ID_SAMPLE_PERIOD, _T("ID_SAMPLE_PERIOD"), _(wxT("period")),
                                     wxSize(72, 22), readoutStyle);
    samplePeriodText->SetFont(ReadoutFont());
    ReserveRoomFor(samplePeriodLabel, {samplePeriodLabel->GetLabel()});
    ReserveRoomFor(samplePeriodText, {kWidestScale});
    Put(periodRow, samplePeriodLabel, 0, wxALIGN_CENTER_VERTICAL, 0);
    Put(periodRow, samplePeriodText, 0, wxALIGN_CENTER_VERTICAL, 0);
    Put(column, periodRow, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    return column;
}

void ScopeCanvas::BuildValueView()
{
    valueViewPanel =
        NewPanel(titlePanel, ID_VALUEVIEWPANEL, _T("ID_VALUEVIEWPANEL"), wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    auto* viewSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* labelBox = new wxBoxSizer(wxHORIZONTAL);
    cursorLabel = NewStaticText(valueViewPanel, ID_STATICTEXT6, _T("ID_STATICTEXT6"), _(wxT("カ\n｜\nソ\nル")));
    Put(labelBox, cursorLabel, 0, wxLEFT | wxALIGN_CENTER, 2);
    Put(viewSizer, labelBox, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER, 2);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* timeRow = new wxBoxSizer(wxHORIZONTAL);
    cursorTimeText = NewStaticText(valueViewPanel, ID_STATICTEXT15, _T("ID_STATICTEXT15"), _(wxT("Label")),
                                   wxDefaultSize, wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
    ReserveRoomFor(cursorTimeText, {kWidestDuration});
    Put(timeRow, cursorTimeText, 1, wxBOTTOM | wxALIGN_CENTER, 1);
    Put(column, timeRow, 0, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    auto* cells = new wxBoxSizer(wxHORIZONTAL);
    // Cells are added from the highest channel down, so channel 1 ends up rightmost.
    for (int channel = kChannels; channel >= 1; --channel)
        BuildValueCell(cells, channel);
    Put(column, cells, 0, wxALL | wxALIGN_CENTER, 0);
    Put(viewSizer, column, 0, wxALL | wxALIGN_CENTER, 0);
    AttachSizer(valueViewPanel, viewSizer, true);
}

void ScopeCanvas::BuildValueCell(wxBoxSizer* cells, int channel)
{
    const ControlKey cellKeys[kChannels] = {
        {ID_BIT1_PANEL, _T("ID_BIT1_PANEL")}, {ID_BIT2_PANEL, _T("ID_BIT2_PANEL")},
        {ID_BIT3_PANEL, _T("ID_BIT3_PANEL")}, {ID_BIT4_PANEL, _T("ID_BIT4_PANEL")},
        {ID_BIT5_PANEL, _T("ID_BIT5_PANEL")}, {ID_BIT6_PANEL, _T("ID_BIT6_PANEL")},
        {ID_BIT7_PANEL, _T("ID_BIT7_PANEL")}, {ID_BIT8_PANEL, _T("ID_BIT8_PANEL")},
    };
    const ControlKey numberKeys[kChannels] = {
        {ID_STATICTEXT7, _T("ID_STATICTEXT7")},   {ID_STATICTEXT8, _T("ID_STATICTEXT8")},
        {ID_STATICTEXT9, _T("ID_STATICTEXT9")},   {ID_STATICTEXT10, _T("ID_STATICTEXT10")},
        {ID_STATICTEXT11, _T("ID_STATICTEXT11")}, {ID_STATICTEXT12, _T("ID_STATICTEXT12")},
        {ID_STATICTEXT13, _T("ID_STATICTEXT13")}, {ID_STATICTEXT14, _T("ID_STATICTEXT14")},
    };
    const ControlKey swatchKeys[kChannels] = {
        {ID_BIT1, _T("ID_BIT1")}, {ID_BIT2, _T("ID_BIT2")}, {ID_BIT3, _T("ID_BIT3")}, {ID_BIT4, _T("ID_BIT4")},
        {ID_BIT5, _T("ID_BIT5")}, {ID_BIT6, _T("ID_BIT6")}, {ID_BIT7, _T("ID_BIT7")}, {ID_BIT8, _T("ID_BIT8")},
    };

    const int i = channel - 1;
    // Only the highest channel's number is centred, fixed in size and stretched to the cell width.
    const bool highest = channel == kChannels;
    valueCells[i] = NewPanel(valueViewPanel, cellKeys[i].id, cellKeys[i].name, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    auto* cellSizer = new wxBoxSizer(wxVERTICAL);
    channelNumbers[i] = NewStaticText(valueCells[i], numberKeys[i].id, numberKeys[i].name,
                                      wxGetTranslation(wxString::Format("%d", channel)), wxDefaultSize,
                                      highest ? wxALIGN_CENTRE | wxST_NO_AUTORESIZE : 0);
    swatches[i] =
        NewPanel(valueCells[i], swatchKeys[i].id, swatchKeys[i].name, wxSIMPLE_BORDER | wxTAB_TRAVERSAL, wxSize(8, 12));
    Put(cellSizer, channelNumbers[i], 0, highest ? wxALL | wxEXPAND | wxALIGN_CENTER : wxALL | wxALIGN_CENTER, 1);
    Put(cellSizer, swatches[i], 0, wxALL | wxALIGN_CENTER, 2);
    AttachSizer(valueCells[i], cellSizer, true);
    Put(cells, valueCells[i], 0, wxRIGHT | wxTOP | wxBOTTOM | wxALIGN_CENTER, 1);
}

void ScopeCanvas::BuildMeasurePanel()
{
    measurePanel =
        NewPanel(titlePanel, ID_MESUREPANEL, _T("ID_MESUREPANEL"), wxSUNKEN_BORDER | wxTAB_TRAVERSAL, wxSize(171, 48));
    const long valueStyle = wxALIGN_RIGHT | wxST_NO_AUTORESIZE;
    auto* measureSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* labelColumn = new wxBoxSizer(wxVERTICAL);
    measureLabel = NewStaticText(measurePanel, ID_STATICTEXT2, _T("ID_STATICTEXT2"), _(wxT("時\n間\n巾")));
    Put(labelColumn, measureLabel, 0, wxALL | wxALIGN_CENTER, 2);
    Put(measureSizer, labelColumn, 0, wxALL | wxALIGN_CENTER, 1);

    auto* rows = new wxBoxSizer(wxVERTICAL);
    fromSwatch = NewPanel(measurePanel, ID_FROM_COLOR, _T("ID_FROM_COLOR"), wxTAB_TRAVERSAL, wxSize(12, 12));
    fromLabel = NewStaticText(measurePanel, ID_STATICTEXT3, _T("ID_STATICTEXT3"), _(wxT("FROM:")));
    spanFromText =
        NewStaticText(measurePanel, ID_SPANFROM, _T("ID_SPANFROM"), _(wxT("from")), wxSize(64, 14), valueStyle);
    Put(rows, MeasureRow(fromSwatch, fromLabel, spanFromText, 0, 2), 1, wxALL | wxALIGN_CENTER, 0);
    toSwatch = NewPanel(measurePanel, ID_TO_COLOR, _T("ID_TO_COLOR"), wxTAB_TRAVERSAL, wxSize(12, 12));
    toLabel = NewStaticText(measurePanel, ID_STATICTEXT4, _T("ID_STATICTEXT4"), _(wxT("TO:")));
    spanToText = NewStaticText(measurePanel, ID_SPANTO, _T("ID_SPANTO"), _(wxT("to")), wxDefaultSize, valueStyle);
    Put(rows, MeasureRow(toSwatch, toLabel, spanToText, 1, 2), 0, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    spanSwatch = NewPanel(measurePanel, ID_SPAN_COLOR, _T("ID_SPAN_COLOR"), wxTAB_TRAVERSAL, wxSize(12, 12));
    spanLabel = NewStaticText(measurePanel, ID_STATICTEXT5, _T("ID_STATICTEXT5"), _(wxT("計測値:")));
    spanText = NewStaticText(measurePanel, ID_SPAN, _T("ID_SPAN"), _(wxT("mesured")), wxDefaultSize, valueStyle);
    // All three values share one reserved width, so the longest duration fits in any of them.
    for (wxWindow* value : {spanFromText, spanToText, spanText})
        ReserveRoomFor(value, {kWidestDuration});
    Put(rows, MeasureRow(spanSwatch, spanLabel, spanText, 1, 0), 0, wxALL | wxEXPAND | wxALIGN_CENTER, 0);
    Put(measureSizer, rows, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER, 0);
    // Not fitted: 171×48 stays the least the panel takes.
    AttachSizer(measurePanel, measureSizer, false);
}

void ScopeCanvas::BindOn(wxWindow* control, wxEventType type, wxObjectEventFunction handler)
{
    // Mouse, paint and size events are not passed on to parents, so they are connected on the
    // child itself, with this canvas as the handler's object.
    control->Connect(control->GetId(), type, handler, nullptr, this);
}

void ScopeCanvas::BindHandlers()
{
    // Command events rise from child controls to this panel, so they are connected here by id.
    Connect(ID_BUTTON2, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ScopeCanvas::OnNotesButton));
    // One handler serves all checkboxes; it finds the channel from the row index that
    // UpdateChannelControls stores on each box.
    for (wxCheckBox* box : enableBoxes)
        Connect(box->GetId(), wxEVT_COMMAND_CHECKBOX_CLICKED, wxCommandEventHandler(ScopeCanvas::OnEnableCheck));
    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ScopeCanvas::OnCaptureButton));

    const std::pair<wxEventType, wxObjectEventFunction> plotEvents[] = {
        {wxEVT_PAINT, wxPaintEventHandler(ScopeCanvas::OnScopePaint)},
        {wxEVT_LEFT_DOWN, wxMouseEventHandler(ScopeCanvas::OnScopeLeftDown)},
        {wxEVT_LEFT_UP, wxMouseEventHandler(ScopeCanvas::OnScopeLeftUp)},
        {wxEVT_LEFT_DCLICK, wxMouseEventHandler(ScopeCanvas::OnScopeLeftDClick)},
        {wxEVT_RIGHT_DOWN, wxMouseEventHandler(ScopeCanvas::OnScopeRightDown)},
        {wxEVT_RIGHT_UP, wxMouseEventHandler(ScopeCanvas::OnScopeRightUp)},
        {wxEVT_MOTION, wxMouseEventHandler(ScopeCanvas::OnScopeMotion)},
        {wxEVT_LEAVE_WINDOW, wxMouseEventHandler(ScopeCanvas::OnScopeLeave)},
        {wxEVT_MOUSEWHEEL, wxMouseEventHandler(ScopeCanvas::OnScopeWheel)},
    };
    for (const auto& [type, handler] : plotEvents)
        BindOn(scopePanel, type, handler);
    Connect(ID_SETTING, wxEVT_COMMAND_CHOICE_SELECTED, wxCommandEventHandler(ScopeCanvas::OnSettingSelect));

    const std::pair<wxEventType, wxObjectEventFunction> summaryEvents[] = {
        {wxEVT_PAINT, wxPaintEventHandler(ScopeCanvas::OnSummaryPaint)},
        {wxEVT_LEFT_DOWN, wxMouseEventHandler(ScopeCanvas::OnSummaryLeftDown)},
        {wxEVT_LEFT_UP, wxMouseEventHandler(ScopeCanvas::OnSummaryLeftUp)},
        {wxEVT_RIGHT_DOWN, wxMouseEventHandler(ScopeCanvas::OnSummaryRightDown)},
        {wxEVT_RIGHT_UP, wxMouseEventHandler(ScopeCanvas::OnSummaryRightUp)},
        {wxEVT_MOTION, wxMouseEventHandler(ScopeCanvas::OnSummaryMotion)},
        {wxEVT_ENTER_WINDOW, wxMouseEventHandler(ScopeCanvas::OnSummaryEnter)},
        {wxEVT_LEAVE_WINDOW, wxMouseEventHandler(ScopeCanvas::OnSummaryLeave)},
        {wxEVT_MOUSEWHEEL, wxMouseEventHandler(ScopeCanvas::OnSummaryWheel)},
    };
    for (const auto& [type, handler] : summaryEvents)
        BindOn(summaryGraph, type, handler);

    const wxObjectEventFunction focusPlot = wxMouseEventHandler(ScopeCanvas::OnEnterFocusScope);
    const wxObjectEventFunction toggleWidth = wxMouseEventHandler(ScopeCanvas::ToggleFrameWidth);
    BindOn(titleFrame, wxEVT_ENTER_WINDOW, focusPlot);
    BindOn(measurePanel, wxEVT_ENTER_WINDOW, focusPlot);
    BindOn(logMsgEnable, wxEVT_LEFT_DOWN, wxMouseEventHandler(ScopeCanvas::OnLogMsgToggle));
    BindOn(titlePanel, wxEVT_ENTER_WINDOW, focusPlot);
    // Entering this panel itself also moves focus to the plot.
    Connect(wxEVT_ENTER_WINDOW, focusPlot);
    BindOn(scopePanel, wxEVT_SIZE, wxSizeEventHandler(ScopeCanvas::OnScopeSize));
    BindOn(summaryGraph, wxEVT_SIZE, wxSizeEventHandler(ScopeCanvas::OnSummarySize));
    BindOn(titlePanel, wxEVT_LEFT_DCLICK, toggleWidth);
    BindOn(titleText, wxEVT_ENTER_WINDOW, focusPlot);
    BindOn(titleText, wxEVT_LEFT_DCLICK, toggleWidth);
    BindOn(copyrightsText, wxEVT_ENTER_WINDOW, focusPlot);
    BindOn(copyrightsText, wxEVT_LEFT_DCLICK, toggleWidth);
    BindOn(measurePanel, wxEVT_LEFT_DCLICK, toggleWidth);
    BindOn(spanFromText, wxEVT_LEFT_DCLICK, toggleWidth);
    BindOn(spanToText, wxEVT_LEFT_DCLICK, toggleWidth);
    BindOn(spanText, wxEVT_LEFT_DCLICK, toggleWidth);
}

void ScopeCanvas::NameSettings()
{
    // Empty names are written back into the settings as default names, so every setting has a name
    // to select by.
    ScopeBuff& buff = *wxGetApp().scopeBuff;
    for (int i = 0; i < ScopeBuff::kSettings; ++i) {
        wxString& name = buff.params[i].SetName;
        if (name.empty())
            name = DefaultSettingName(i);
        settingChoice->Append(name);
    }
    // Selection starts at the first setting.
    settingChoice->SetSelection(0);
}

// The choice is as wide as the names the program gives and no wider: a longer
// name of the user's is cut in the closed choice (its list shows it whole), so
// that the summary graph beside it keeps its room and the window its size.
void ScopeCanvas::KeepChoiceWidthForDefaultNames()
{
    // The widest default name is measured in the choice's own font.
    wxSize widestName;
    for (int i = 0; i < ScopeBuff::kSettings; ++i)
        widestName.IncTo(settingChoice->GetTextExtent(DefaultSettingName(i)));
    wxSize size = settingChoice->GetMinSize();
    size.IncTo(settingChoice->GetSizeFromTextSize(widestName));
    settingChoice->SetMinSize(size);
}

// ---- view operations -------------------------------------------------------

ScopeDrawParam& ScopeCanvas::Current() const
{
    // Every view operation works on the setting this returns, so changing the app's current index
    // switches the whole view.
    return wxGetApp().scopeBuff->Current();
}

// The number of samples across the plot. Example: 100 samples per division over 10 divisions gives
// 1000.
int ScopeCanvas::Span() const
{
    const ScopeDrawParam& p = Current();
    return p.samplesPerDiv * p.gridDevide;
}

int ScopeCanvas::PointerXOnPlot() const
{
    // The pointer's screen x is measured from the plot's left edge, so it can be negative or
    // beyond the plot's width.
    return wxGetMousePosition().x - scopePanel->GetScreenPosition().x;
}

void ScopeCanvas::FocusPlot()
{
    scopePanel->SetFocus();
}

void ScopeCanvas::ResizeDrawing()
{
    // Client sizes are used, since the layers are drawn inside the borders.
    const wxSize plot = scopePanel->GetClientSize();
    const wxSize summary = summaryGraph->GetClientSize();
    drawing.SetLayout(plot.x, plot.y, summary.x, summary.y);
}

void ScopeCanvas::SyncFrameDivisionRadio()
{
    // The frame's division radio is synced only when the parent is a TavrolinFrame.
    if (auto* frame = dynamic_cast<TavrolinFrame*>(GetParent()))
        frame->SyncDivisionRadio(Current().gridDevide);
}

void ScopeCanvas::EditChannelNotes()
{
    // While the capture dialog is shown, the notes are not edited.
    if (captureDialog->IsShown())
        return;
    ScopeDrawParam& p = Current();
    BitNoteDlg dialog(this, -1);
    dialog.Load(p.hardMask, p.bitMask, p.bitNote);
    // A result of 0 leaves the setting unchanged.
    if (dialog.ShowModal() == 0)
        return;
    dialog.Save(&p.bitMask, p.bitNote);
    // The setting's masks and notes are saved first, then the controls, the value view, every
    // summary row and the plot are redrawn from them.
    UpdateChannelControls(p);
    UpdateCursorAtPixel(showCursorValue, showCursorLine, 0);
    RefreshSummary(-1);
    Redraw(false);
}

// Notes show what the settings file will hold, as the fields that edit them do.
void ScopeCanvas::UpdateChannelControls(const ScopeDrawParam& setting)
{
    bool visibilityChanged = false;
    for (int i = 0; i < kChannels; ++i) {
        const std::uint8_t bit = ChannelBit(i);
        enableBoxes[i]->SetValue((setting.bitMask & bit) != 0);
        // The row index stored here is what OnEnableCheck reads back to find the channel.
        StoreRowIndex(*enableBoxes[i], i);
        noteTexts[i]->ChangeValue(SettingText::AsSaved(setting.bitNote[i]));
        // A note is shown only when its bit is set in both hardMask and bitMask.
        visibilityChanged |= noteTexts[i]->Show((setting.hardMask & setting.bitMask & bit) != 0);
    }
    // The note panel is laid out again only when a note appeared or disappeared.
    if (visibilityChanged)
        notePanel->Layout();
}

void ScopeCanvas::EnableSettingInputs(bool enable)
{
    for (wxCheckBox* box : enableBoxes)
        box->Enable(enable);
    EnableInput(*settingChoice, enable);
}

void ScopeCanvas::UpdateCursorAtPixel(bool showValue, bool showLine, int x)
{
    // Conversion with addFirst set, as for every cursor position taken from the plot.
    UpdateCursorValue(showValue, showLine, drawing.XToSample(x, true, Current()));
}

void ScopeCanvas::UpdateCursor(int sample)
{
    UpdateCursorValue(showCursorValue, showCursorLine, sample);
    // The cursor layer is redrawn at once; the plot shows it on its next paint.
    drawing.DrawCursorLayer(showCursorLine, Current());
    scopePanel->Refresh();
    RefreshSummaryIfFull(false);
}

void ScopeCanvas::UpdateCursorValue(bool showValue, bool showLine, int sample)
{
    // The sample is kept even when the value view is hidden, so RefreshReadouts can read it again
    // after the setting changes.
    valueSample = sample;
    ShowValueView(showValue);
    // Sample -1 hides the cursor line.
    drawing.SetCursor(showLine ? sample : -1);
}

// Outside the capture the swatches keep the levels they showed last.
void ScopeCanvas::ShowValueView(bool show)
{
    const ScopeDrawParam& p = Current();
    // The sample is checked against the capture before the data is indexed.
    if (show && p.HoldsSample(valueSample)) {
        const unsigned value = p.GetData()[valueSample];
        cursorTimeText->SetLabel(drawing.FormatDuration(valueSample, p));
        for (int i = 0; i < kChannels; ++i) {
            const std::uint8_t bit = ChannelBit(i);
            // A disabled channel shows grey; an enabled one shows one colour for a set bit and
            // another for a clear bit.
            const wxChar* name = !(p.bitMask & bit) ? wxT("LIGHT GREY")
                                 : (value & bit)    ? wxT("SPRING GREEN")
                                                    : wxT("DARK TURQUOISE");
            swatches[i]->SetBackgroundColour(colourDatabase.Find(name));
        }
    } else {
        cursorTimeText->SetLabel(wxT("---"));
    }
    // The title row is laid out only if the panel's visibility changed.
    ShowInRow(valueViewPanel, show, titlePanel);
    valueViewPanel->Refresh();
}

// The cursor and the markers are sample indexes: they stay where they are,
// only what they read changes. With the measurement off both markers are unset.
void ScopeCanvas::RefreshReadouts()
{
    ShowValueView(showCursorValue);
    // The FROM and TO texts are filled from the markers against the newly current setting.
    drawing.ShowSpanValues(measureMode, Current(), spanFromText, spanToText, spanText);
}

void ScopeCanvas::UpdateMeasure(bool show)
{
    ScopeDrawParam& p = Current();
    // The panel is shown or hidden first, then its texts are filled. The cursor layer is drawn
    // with show as drawLines, so hiding also clears the marker lines.
    ShowInRow(measurePanel, show, titlePanel);
    drawing.ShowSpanValues(show, p, spanFromText, spanToText, spanText);
    drawing.DrawCursorLayer(show, p);
    if (show) {
        measurePanel->Refresh();
        scopePanel->Refresh();
    } else {
        scopePanel->Refresh(false);
    }
    RefreshSummaryIfFull(false);
}

void ScopeCanvas::RefreshSummary(int channel)
{
    // The rows are drawn before the markers, which sit on the summary's overlay layers.
    drawing.DrawSummary(channel);
    drawing.DrawSummaryMarkers();
    summaryGraph->Refresh();
}

void ScopeCanvas::UpdateScaleLabels(bool fast)
{
    ScopeDrawParam& p = Current();
    samplePeriodText->SetLabel(drawing.FormatScaleTime(p.samplePeriodNs));
    // The product outgrows 32 bits at the slowest period.
    timeScaleText->SetLabel(drawing.FormatScaleTime(static_cast<double>(p.samplesPerDiv) * p.samplePeriodNs));
    UpdateChannelControls(p);
    // A fast redraw leaves out the waveforms, and RefreshSummaryIfFull then skips the summary
    // markers too.
    drawing.DrawWaveArea(fast);
    drawing.DrawCursors(p);
    scopePanel->Refresh();
    RefreshSummaryIfFull(fast);
}

void ScopeCanvas::Redraw(bool fast)
{
    // The wave area and cursors are redrawn before the plot is refreshed, so the next paint
    // composes the new layers.
    drawing.DrawWaveArea(fast);
    drawing.DrawCursors(Current());
    RefreshSummaryIfFull(fast);
    scopePanel->Refresh();
}

void ScopeCanvas::OnTick()
{
    // Ticks only matter during a drag scroll, when motion redraws without waveforms.
    if (!dragScrolling)
        return;
    // tickCount reaches 6 on the sixth counted tick, which gives a full redraw and restarts the
    // count.
    if (++tickCount > kFullRedrawTicks) {
        Redraw(false);
        tickCount = 0;
    }
}

void ScopeCanvas::RefreshSummaryIfFull(bool fast)
{
    // Fast redraws during a drag leave the summary as it is.
    if (fast)
        return;
    drawing.DrawSummaryMarkers();
    summaryGraph->Refresh();
}

void ScopeCanvas::ShowSettingInfo()
{
    const ScopeDrawParam& p = Current();
    // The choice is selected by the setting's name, which NameSettings made non-empty.
    settingChoice->SetStringSelection(p.SetName);
    // User texts: an ampersand is shown, not taken as a mnemonic; the
    // description as the settings file will hold it.
    comPortText->SetLabelText(p.ComPort);
    descriptionText->SetLabelText(SettingText::AsSaved(p.Description));
}

void ScopeCanvas::OpenCaptureDialog()
{
    // Setting inputs are disabled while the dialog is open.
    EnableSettingInputs(false);
    captureDialog->LoadFromSetting(Current());
    captureDialog->Show(true);
}

void ScopeCanvas::ApplyZoomStep(int index, int anchor, int relX, bool mayRunPastEnd)
{
    ScopeDrawParam& p = Current();
    // The zoom step is set first, so the offset below is measured at the new scale.
    p.SetZoomIndex(index);
    // The anchor sample stays under the pointer.
    const int offset = drawing.XToSample(relX, false, p);
    // Example: anchor 5000 at a pointer offset of 200 samples gives a first sample of 4800,
    // clamped with no end margin when zooming in and with a span's margin otherwise.
    p.firstSample = p.ClampStart(anchor - offset, mayRunPastEnd ? 0 : Span());
    UpdateScaleLabels(false);
    UpdateCursor(anchor);
    UpdateMeasure(measureMode);
}

void ScopeCanvas::ZoomIn()
{
    const int relX = PointerXOnPlot();
    // The anchor is the cursor's sample, not the sample under the pointer.
    const int anchor = drawing.GetCursor();
    const ScopeDrawParam& p = Current();
    // There is no step below index 0.
    if (p.axisXindex <= 0)
        return;
    ApplyZoomStep(p.axisXindex - 1, anchor, relX, true);
}

void ScopeCanvas::ZoomOut()
{
    const int relX = PointerXOnPlot();
    const int anchor = drawing.GetCursor();
    const ScopeDrawParam& p = Current();
    // Zooming out stops at the last step, or once the plot already spans the whole capture.
    if (p.axisXindex >= p.GetZoomStepCount() - 1 || Span() >= p.dataLength)
        return;
    ApplyZoomStep(p.axisXindex + 1, anchor, relX, false);
}

void ScopeCanvas::ScrollLeftDivs(double divisions)
{
    ScrollLeftSamples(SamplesForDivisions(divisions));
}

void ScopeCanvas::ScrollRightDivs(double divisions)
{
    ScrollRightSamples(SamplesForDivisions(divisions));
}

int ScopeCanvas::SamplesForDivisions(double divisions) const
{
    // Example: 100 samples per division times 0.5 gives 50. Times 0.005 gives 0.5, which becomes
    // 1.1 and so one sample.
    double samples = Current().samplesPerDiv * divisions;
    if (samples < 1.0)
        samples = 1.1;
    return static_cast<int>(samples);
}

void ScopeCanvas::ScrollLeftSamples(int samples)
{
    const int relX = PointerXOnPlot();
    ScopeDrawParam& p = Current();
    // Every scroll moves at least one sample.
    samples = std::max(samples, 1);
    if (p.firstSample <= 0)
        return;
    // Example: a first sample of 30 scrolled left by 50 stops at 0.
    p.firstSample = samples < p.firstSample ? p.firstSample - samples : 0;
    AfterScroll(relX);
}

void ScopeCanvas::ScrollRightSamples(int samples)
{
    const int relX = PointerXOnPlot();
    ScopeDrawParam& p = Current();
    samples = std::max(samples, 1);
    const int lastStart = p.dataLength - Span(); // the last sample at the right edge
    if (p.firstSample >= lastStart)
        return;
    // When the capture is shorter than the span, lastStart is negative and the start is held at 0.
    p.firstSample = std::max(std::min(p.firstSample + samples, lastStart), 0);
    AfterScroll(relX);
}

void ScopeCanvas::AfterScroll(int relX)
{
    Redraw(false);
    // The cursor is taken again at the pointer, so it reads the sample now under it.
    UpdateCursorAtPixel(showCursorValue, showCursorLine, relX);
    UpdateMeasure(true);
}

void ScopeCanvas::SetDivisions(int divisions)
{
    Current().gridDevide = divisions;
    Redraw(false);
}

void ScopeCanvas::SetShowCursorLine(bool show)
{
    showCursorLine = show;
    // Sample -1 is the unset value; the cursor takes a real sample on the next motion.
    UpdateCursor(-1);
}

void ScopeCanvas::SetShowCursorValue(bool show)
{
    showCursorValue = show;
    UpdateCursor(-1);
}

void ScopeCanvas::SetMeasureMode(bool on)
{
    measureMode = on;
    // With measurement off, both markers are unset so that neither is drawn.
    if (!on) {
        drawing.fromSample = -1;
        drawing.toSample = -1;
    }
    UpdateMeasure(on);
    RefreshSummaryIfFull(false);
}

void ScopeCanvas::ToggleFrameWidth(wxMouseEvent&)
{
    wxWindow* frame = GetParent();
    const wxSize display = wxGetDisplaySize();
    const wxRect current(frame->GetPosition(), frame->GetSize());
    wxRect target = savedFrameRect;
    // Narrower than the display: the current rectangle is saved and the frame spans the display's
    // width at x 0. Otherwise the saved rectangle comes back. Example: a 1200-pixel frame on a
    // 1920-pixel display goes to 1920; a second toggle restores 1200.
    if (display.x > current.width) {
        savedFrameRect = current;
        target = wxRect(0, current.y, display.x, current.height);
    }
    frame->SetSize(target.width, target.height);
    // wxSIZE_ALLOW_MINUS_ONE makes a saved coordinate of -1 a position, not a request to leave it
    // unchanged.
    frame->Move(target.x, target.y, wxSIZE_ALLOW_MINUS_ONE);
    FocusPlot();
}

// ---- event handlers -----------------------------------------------------------

void ScopeCanvas::OnNotesButton(wxCommandEvent&)
{
    EditChannelNotes();
    FocusPlot();
}

void ScopeCanvas::OnCaptureButton(wxCommandEvent&)
{
    OpenCaptureDialog();
    FocusPlot();
}

void ScopeCanvas::OnEnableCheck(wxCommandEvent& event)
{
    // The event object is the checkbox that was clicked.
    auto* box = static_cast<wxCheckBox*>(event.GetEventObject());
    const int channel = StoredRowIndex(*box);
    ScopeDrawParam& p = Current();
    AssignBit(p.bitMask, ChannelBit(channel), box->GetValue());
    UpdateChannelControls(p);
    RefreshSummary(channel);
    Redraw(false);
}

void ScopeCanvas::OnSettingSelect(wxCommandEvent&)
{
    // The current index changes first, so every call below works on the new setting; ResizeDrawing
    // writes the plot geometry into it before anything is drawn.
    wxGetApp().scopeBuff->current = settingChoice->GetSelection();
    ResizeDrawing();
    SyncFrameDivisionRadio();
    UpdateScaleLabels(false);
    RefreshSummary(-1);
    ShowSettingInfo();
    RefreshReadouts();
}

void ScopeCanvas::OnLogMsgToggle(wxMouseEvent&)
{
    logMsg->Show(!logMsg->IsShown());
    MakeRoomForRow(titlePanel);
}

void ScopeCanvas::OnEnterFocusScope(wxMouseEvent&)
{
    FocusPlot();
}

void ScopeCanvas::OnSummaryEnter(wxMouseEvent&)
{
    summaryGraph->SetFocus();
}

void ScopeCanvas::OnScopePaint(wxPaintEvent&)
{
    wxPaintDC dc(scopePanel);
    // With a paint background style nothing is erased, so each damaged rectangle is composed in
    // full from the layers.
    for (wxRegionIterator damaged(scopePanel->GetUpdateRegion()); damaged; ++damaged)
        plotCompositor.Compose(dc, damaged.GetRect(), drawing.GetWaveDC(), drawing.GetCursorMaskDC(),
                               drawing.GetCursorDC(), drawing.GetPlotOverlay());
}

void ScopeCanvas::OnSummaryPaint(wxPaintEvent&)
{
    wxPaintDC dc(summaryGraph);
    for (wxRegionIterator damaged(summaryGraph->GetUpdateRegion()); damaged; ++damaged)
        summaryCompositor.Compose(dc, damaged.GetRect(), drawing.GetSummaryDC(), drawing.GetSummaryMaskDC(),
                                  drawing.GetSummaryMarkDC(), drawing.GetSummaryOverlay());
}

// The event gives the panel's outer size; the drawing is laid out on the client
// areas that are seen, the summary's own included, which differs from the plot's.
void ScopeCanvas::OnScopeSize(wxSizeEvent&)
{
    ResizeDrawing();
    UpdateScaleLabels(false);
    drawing.DrawCursors(Current());
    RefreshSummary(-1);
    Refresh();
}

// The summary graph is sized after the plot when a layout changes both.
void ScopeCanvas::OnSummarySize(wxSizeEvent&)
{
    ResizeDrawing();
    RefreshSummary(-1);
}

void ScopeCanvas::PressOnPlot(const wxMouseEvent& event)
{
    lastMouse = event.GetPosition();
    // The press is clamped into the plot before conversion, so sampleAtDown is a sample of the
    // visible window.
    lastMouse.x = drawing.ClampToPlotX(lastMouse.x);
    sampleAtDown = drawing.XToSample(lastMouse.x, true, Current());
}

int& ScopeCanvas::PressedMarker(bool from)
{
    // A reference is returned so that callers assign the chosen marker directly.
    return from ? drawing.fromSample : drawing.toSample;
}

void ScopeCanvas::OnScopeLeftDown(wxMouseEvent& event)
{
    PressOnPlot(event);
    firstAtDown = Current().firstSample;
    // A plain left press starts a drag scroll. A Ctrl press in measurement mode sets FROM at the
    // pressed sample and drags it.
    if (!event.ControlDown()) {
        SetCursor(wxCursor(wxCURSOR_HAND));
        dragScrolling = true;
    } else if (measureMode) {
        draggingMarker = true;
        draggingFrom = true;
        drawing.fromSample = sampleAtDown;
        Redraw(false);
        UpdateMeasure(measureMode);
    }
    UpdateCursorAtPixel(showCursorValue, showCursorLine, lastMouse.x);
}

void ScopeCanvas::OnScopeRightDown(wxMouseEvent& event)
{
    // Without Ctrl the press sets FROM, but since draggingFrom is false the motion that follows
    // moves TO; with Ctrl, TO is set and moved.
    draggingFrom = false;
    PressOnPlot(event);
    if (measureMode) {
        draggingMarker = true;
        PressedMarker(!event.ControlDown()) = sampleAtDown;
        UpdateMeasure(measureMode);
    }
    UpdateCursorAtPixel(showCursorValue, showCursorLine, lastMouse.x);
}

void ScopeCanvas::EndDrag()
{
    // Motion during a drag draws fast, so ending any drag does one full redraw.
    SetCursor(wxCursor(wxCURSOR_ARROW));
    dragScrolling = false;
    draggingMarker = false;
    Redraw(false);
}

void ScopeCanvas::OnScopeLeftUp(wxMouseEvent&)
{
    EndDrag();
}

void ScopeCanvas::OnScopeLeave(wxMouseEvent&)
{
    EndDrag();
    FocusPlot();
}

void ScopeCanvas::OnScopeRightUp(wxMouseEvent&)
{
    // A right release ends only a marker drag; a drag scroll stays on.
    draggingMarker = false;
}

void ScopeCanvas::OnScopeLeftDClick(wxMouseEvent& event)
{
    ToggleFrameWidth(event);
}

void ScopeCanvas::OnScopeMotion(wxMouseEvent& event)
{
    ScopeDrawParam& p = Current();
    // The pointer is clamped to the plot so the cursor stays on a visible sample.
    const int x = drawing.ClampToPlotX(event.GetX());
    const int sample = drawing.XToSample(x, true, p);
    if (draggingMarker) {
        PressedMarker(draggingFrom) = sample;
        UpdateMeasure(measureMode);
    } else if (dragScrolling) {
        // Dragging to the right brings earlier samples into view.
        const int moved = drawing.PixelsToSamples(x - lastMouse.x, p);
        // The shift is measured from the press, not from the last motion. Example: a press at x
        // 100 with first sample 1000, then a move to x 150, gives 1000 minus the samples in 50
        // pixels.
        p.firstSample = p.ClampStart(firstAtDown - moved, Span());
        Redraw(true);
    }
    // The cursor follows the pointer in every case, and focus stays on the plot.
    UpdateCursor(sample);
    FocusPlot();
}

void ScopeCanvas::OnScopeWheel(wxMouseEvent& event)
{
    lastMouse = event.GetPosition();
    ZoomByWheel(event.GetWheelRotation());
}

void ScopeCanvas::ZoomByWheel(int rotation)
{
    // Positive rotation zooms in; zero or negative zooms out.
    if (rotation > 0)
        ZoomIn();
    else
        ZoomOut();
}

int ScopeCanvas::SummaryViewStart(int sample) const
{
    // Centred on the sample; unlike ClampStart it may end on the last sample.
    const ScopeDrawParam& p = Current();
    const int span = Span();
    // Example: span 1000, capture 5000, sample 4800 gives 4300, then 4000 so the view ends at the
    // capture's end. Sample 100 gives -400, then 0.
    int start = sample - span / 2;
    if (start + span > p.dataLength)
        start = p.dataLength - span;
    return std::max(start, 0);
}

void ScopeCanvas::OnSummaryMotion(wxMouseEvent& event)
{
    ScopeDrawParam& p = Current();
    // The pointer is clamped to the summary graph before conversion.
    const int sample = drawing.SummaryXToSample(drawing.ClampToSummaryX(event.GetX()), p);
    const int start = SummaryViewStart(sample);
    // A marker dragged on the summary also centres the plot on it. The early return skips
    // UpdateCursor; UpdateMeasure redraws the cursor layer instead.
    if (draggingMarker) {
        PressedMarker(draggingFrom) = sample;
        p.firstSample = start;
        Redraw(true);
        UpdateCursorValue(showCursorValue, showCursorLine, sample);
        UpdateMeasure(measureMode);
        return;
    }
    if (dragScrolling) {
        p.firstSample = start;
        Redraw(true);
    }
    UpdateCursor(sample);
}

void ScopeCanvas::OnSummaryLeftDown(wxMouseEvent& event)
{
    ScopeDrawParam& p = Current();
    lastMouse = event.GetPosition();
    // The press x is converted without clamping.
    const int sample = drawing.SummaryXToSample(event.GetX(), p);
    const int span = Span();
    // ClampStart is used here; SummaryViewStart is used by motion and the right press.
    const int start = p.ClampStart(sample - span / 2, span);
    if (event.ControlDown()) {
        if (!measureMode)
            return;
        draggingMarker = true;
        draggingFrom = true;
        drawing.fromSample = sample;
        p.firstSample = start;
        UpdateCursor(sample);
        UpdateMeasure(measureMode);
        Redraw(false);
        return;
    }
    SetCursor(wxCursor(wxCURSOR_HAND));
    p.firstSample = start;
    UpdateCursor(sample);
    UpdateMeasure(measureMode);
    // The first press redraws in full because dragScrolling is still false; the flag is set after.
    Redraw(dragScrolling);
    dragScrolling = true;
}

void ScopeCanvas::OnSummaryRightDown(wxMouseEvent& event)
{
    ScopeDrawParam& p = Current();
    draggingFrom = false;
    lastMouse = event.GetPosition();
    const int sample = drawing.SummaryXToSample(event.GetX(), p);
    if (measureMode) {
        draggingMarker = true;
        PressedMarker(!event.ControlDown()) = sample;
        // The plot is centred on the new marker before the measurement is redrawn.
        p.firstSample = SummaryViewStart(sample);
        UpdateMeasure(measureMode);
        Redraw(dragScrolling);
    }
    UpdateCursor(sample);
}

void ScopeCanvas::OnSummaryLeftUp(wxMouseEvent&)
{
    EndDrag();
}

void ScopeCanvas::OnSummaryRightUp(wxMouseEvent&)
{
    draggingMarker = false;
}

void ScopeCanvas::OnSummaryLeave(wxMouseEvent&)
{
    EndDrag();
}

void ScopeCanvas::OnSummaryWheel(wxMouseEvent& event)
{
    ScopeDrawParam& p = Current();
    const int span = Span();
    lastMouse = event.GetPosition();
    const int sample = drawing.SummaryXToSample(event.GetX(), p);
    // The view is centred on the pointed sample before zooming; the zoom itself anchors on the
    // cursor.
    p.firstSample = p.ClampStart(sample - span / 2, span);
    const int stepBefore = p.axisXindex;
    ZoomByWheel(event.GetWheelRotation());
    // At the last zoom step nothing was redrawn; show the centred view now.
    if (p.axisXindex == stepBefore)
        Redraw(false);
}
