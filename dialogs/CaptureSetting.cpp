/*
 * Builds and runs the capture dialog, which works without a modal loop: a row to pick and describe
 * a setting, a panel with port, baud rate, sampling period and the command buttons, one row of
 * check boxes and a note per channel, and a log panel with a progress gauge. Each edit is written
 * straight into the current setting of the application's scope buffer, and the parent ScopeCanvas
 * is then told to refresh. The ready flag makes most handlers ignore events while values are being
 * loaded into the controls, and the busy flag decides which buttons are enabled. Commands start
 * through CommMsg and report back as CommandReport events, which log text, move the gauge, apply
 * capture results and finally set the dialog idle again.
 */
#include "dialogs/CaptureSetting.h"

#include "core/app/TavrolinApp.h"
#include "core/capture/CaptureTables.h"
#include "core/capture/ScopeBuff.h"
#include "core/device/CommMsg.h"
#include "core/device/CommandReport.h"
#include "dialogs/DialogControls.h"
#include "view/ScopeCanvas.h"
#include "view/TooltipColours.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>

namespace {

// One baud-rate choice item: the text shown and the rate it stands for. The item's position in the
// choice is its index in kBaudRates.
struct BaudRateItem {
    const wchar_t* label;
    int baudRate;
};

// The order here is the order of the choice items; SelectBaudRate and GetBaudRate map between rate
// and item by this index alone.
const BaudRateItem kBaudRates[] = {
    {L"4.8K", 4800},   {L"9.6K", 9600},   {L"14.4K", 14400},   {L"19.2K", 19200},
    {L"38.4K", 38400}, {L"57.6K", 57600}, {L"115.2K", 115200}, {L"230.4K", 230400},
};
constexpr int kBaudRateCount = static_cast<int>(std::size(kBaudRates));
// SelectBaudRate selects this item for a rate that is not in the table. Loading 12345 shows item
// 3, so a later GetBaudRate returns 19200, not 12345.
constexpr int kUnlistedBaudRateItem = 3; // "19.2K"
// GetBaudRate returns this rate when the choice has no selection, i.e. GetSelection gives -1.
constexpr int kUnselectedBaudRate = 57600;

// Item i stands for entry i of SamplePeriodTable.
const wchar_t* const kPeriodLabels[kSamplePeriodCount] = {
    L"150nS ( 6.6M Samples/Sec )", L"188nS ( 5.3M Samples/Sec )", L"200nS ( 5M Samples/Sec )",
    L"250nS ( 4M Samples/Sec )",   L"500nS ( 2M Samples/Sec )",   L"1uS ( 1M Samples/Sec )",
    L"2uS ( 500K Samples/Sec )",   L"5uS ( 200K Samples/Sec )",   L"10uS ( 100K Samples/Sec )",
    L"20uS ( 50K Samples/Sec )",   L"50uS ( 20K Samples/Sec )",   L"100uS ( 10K Samples/Sec )",
    L"200uS ( 5K Samples/Sec )",   L"500uS ( 2K Samples/Sec )",   L"1mS ( 1K Samples/Sec )",
};

// ComPortItems makes the items "COM1:" to "COM24:".
constexpr int kComPortCount = 24;
constexpr int kLogFirstHeight = 300; // height of the log panel when it first appears

// SelectComPort matches a setting's ComPort against these strings, so only a name in this form,
// such as "COM3:", gets selected.
wxArrayString ComPortItems()
{
    wxArrayString items;
    for (int n = 1; n <= kComPortCount; ++n)
        items.Add(_(wxString::Format("COM%d:", n)));
    return items;
}

wxArrayString BaudRateItems()
{
    wxArrayString items;
    for (const BaudRateItem& item : kBaudRates)
        items.Add(_(item.label));
    return items;
}

// Item i is kPeriodLabels[i], which keeps choice positions equal to SamplePeriodTable indices.
wxArrayString PeriodItems()
{
    wxArrayString items;
    for (const wchar_t* label : kPeriodLabels)
        items.Add(_(label));
    return items;
}

// The three port choices use a fixed-pitch font so their items line up.
wxChoice* NewPortChoice(wxWindow* parent, long id, const wxString& name, int width, const wxArrayString& items)
{
    auto* choice = new wxChoice;
    choice->Create(parent, id, wxDefaultPosition, wxSize(width, -1), items, 0, wxDefaultValidator, name);
    TooltipColours::ApplyTo(*choice);
    // Size 11, with the face named explicitly so that the fixed pitch does not depend on the
    // family alone.
    choice->SetFont(wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New",
                           wxFONTENCODING_DEFAULT));
    KeepLegible(choice);
    return choice;
}

wxStaticText* NewColumnHeader(wxWindow* parent, long id, const wxString& name, const wxString& label,
                              const wxSize& size)
{
    return NewStaticText(parent, id, name, label, size, wxBORDER_RAISED | wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
}

// The label shows the 1-based channel number: i = 0 and collected gives "1:収集する".
wxString CollectLabel(bool collected, int i)
{
    return wxString::Format(collected ? L"%d:収集する" : L"%d:収集しない", i + 1);
}

wxString TriggerLabel(bool inTrigger)
{
    return inTrigger ? L"有効" : L"無視";
}

// Widens a column header to at least `width`, keeping its height.
void WidenTo(wxWindow* header, int width)
{
    // A 92x20 header widened to 110 becomes 110x20; a width of 80 leaves it at 92x20.
    const wxSize design = header->GetMinSize();
    header->SetMinSize(wxSize(std::max(design.x, width), design.y));
}

// Only used for events sent by controls of this dialog, whose event object is a window.
wxWindow& EventControl(const wxCommandEvent& event)
{
    return *static_cast<wxWindow*>(event.GetEventObject());
}

// The zoom step a setting takes when a capture arrives at another period.
constexpr int kZoomStepOfNewPeriod = 6;
// The return code that OnConfirm stores before hiding.
constexpr int kConfirmCode = 1;

} // namespace

// Each identifier is taken from wxNewId once, at static initialisation, so all are distinct within
// a run.
const long CaptureSetting::ID_STATICTEXT1 = wxNewId();
const long CaptureSetting::ID_SETTINGCHOICE = wxNewId();
const long CaptureSetting::ID_STATICTEXT8 = wxNewId();
const long CaptureSetting::ID_DESCRIPTION = wxNewId();
const long CaptureSetting::ID_STATICTEXT6 = wxNewId();
const long CaptureSetting::ID_CHOICE_COMPORT = wxNewId();
const long CaptureSetting::ID_STATICTEXT7 = wxNewId();
const long CaptureSetting::ID_CHOICE_BAUDRATE = wxNewId();
const long CaptureSetting::ID_STATICTEXT5 = wxNewId();
const long CaptureSetting::ID_CHOICE_SAMPLING_PERIOD = wxNewId();
const long CaptureSetting::ID_STATICLINE1 = wxNewId();
const long CaptureSetting::ID_BUTTON_COM_CHECK = wxNewId();
const long CaptureSetting::ID_BUTTON_CAPTURE = wxNewId();
const long CaptureSetting::ID_STOPBUTTON = wxNewId();
const long CaptureSetting::ID_CONFIRMBUTTON = wxNewId();
const long CaptureSetting::ID_SETTINGPANEL = wxNewId();
const long CaptureSetting::ID_STATICTEXT2 = wxNewId();
const long CaptureSetting::ID_STATICTEXT3 = wxNewId();
const long CaptureSetting::ID_STATICTEXT4 = wxNewId();
// Each channel gets six fresh identifiers, assigned in the declaration order of RowIds' members.
const std::array<CaptureSetting::RowIds, CaptureSetting::kChannels> CaptureSetting::ID_ROWS = [] {
    std::array<RowIds, kChannels> rows{};
    for (RowIds& row : rows)
        row = RowIds{wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId()}; // in member order
    return rows;
}();
const long CaptureSetting::ID_CHANNELPANEL = wxNewId();
const long CaptureSetting::ID_LOGMESSAGE = wxNewId();
const long CaptureSetting::ID_COMMGAUGE = wxNewId();
const long CaptureSetting::ID_MESSAGEPANEL = wxNewId();

// The table stays empty: BindHandlers connects every handler at run time.
wxBEGIN_EVENT_TABLE(CaptureSetting, wxDialog)
wxEND_EVENT_TABLE()

CaptureSetting::CaptureSetting(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    // The dialog is default-constructed and created here with its own identifier, position and
    // size; the constructor's matching arguments are ignored.
    Create(parent, wxID_ANY, _(L"データ取得の設定と実行"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "wxID_ANY");

    // Top to bottom: setting row, setting panel, channel panel, log panel.
    auto* dialogBox = new wxBoxSizer(wxVERTICAL);
    dialogBox->Add(CreateSettingRow(), 0, wxTOP | wxLEFT | wxRIGHT | wxEXPAND, 0);
    CreateSettingPanel();
    dialogBox->Add(settingPanel, 0, wxALL | wxEXPAND, 2);
    CreateChannelPanel();
    auto* channelBox = new wxBoxSizer(wxVERTICAL);
    channelBox->Add(channelPanel, 0, wxALL | wxEXPAND, 0);
    dialogBox->Add(channelBox, 0, wxLEFT | wxRIGHT | wxEXPAND, 3);
    CreateMessagePanel();
    // The only stretching item: a taller dialog gives all its extra height to the log.
    auto* logBox = new wxBoxSizer(wxVERTICAL);
    logBox->Add(messagePanel, 1, wxALL | wxEXPAND, 0);
    dialogBox->Add(logBox, 1, wxALL | wxEXPAND, 3);
    SetSizer(dialogBox);
    // Fit followed by SetSizeHints makes the fitted size the minimum; OnInitDialog lowers the
    // minimum height later.
    dialogBox->Fit(this);
    dialogBox->SetSizeHints(this);

    // Must run after the panels exist, since it connects the channel panel's paint event.
    BindHandlers();
    // Stores each row's controls and tags the four check boxes with their row index, which the
    // check handlers use to find the row of a clicked box.
    for (int i = 0; i < kChannels; ++i)
        SetChannelControls(i, enableBoxes[i], triggerBoxes[i], level1Boxes[i], level0Boxes[i], noteTexts[i]);
    // Needs the scope buffer's settings to exist already.
    FillSettingChoice();
}

CaptureSetting::~CaptureSetting() = default;

// The toolkit sends the init-dialog event on every Show(true), also to a dialog
// that is already shown; that would hide and empty the log while a running
// capture asks for the dialog to be shown.
bool CaptureSetting::Show(bool show)
{
    // A second Show(true) on a visible dialog returns false and does nothing else.
    if (show && IsShown())
        return false;
    return wxDialog::Show(show);
}

wxSizer* CaptureSetting::CreateSettingRow()
{
    settingLabel = NewStaticText(this, ID_STATICTEXT1, "ID_STATICTEXT1", _(L"設定"));
    settingChoice = new wxChoice;
    settingChoice->Create(this, ID_SETTINGCHOICE, wxDefaultPosition, wxSize(96, 22), wxArrayString(), 0,
                          wxDefaultValidator, "ID_SETTINGCHOICE");
    TooltipColours::ApplyTo(*settingChoice);
    KeepLegible(settingChoice);
    descriptionLabel = NewStaticText(this, ID_STATICTEXT8, "ID_STATICTEXT8", _(L"説明"));
    descriptionText = NewInputText(this, ID_DESCRIPTION, "ID_DESCRIPTION", _("Description"), wxSize(160, 22));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* item : std::initializer_list<wxWindow*>{settingLabel, settingChoice, descriptionLabel,
                                                           descriptionText})
        row->Add(item, 0, wxALL | wxALIGN_CENTER, 2);
    return row;
}

void CaptureSetting::CreateSettingPanel()
{
    settingPanel = NewPanel(this, ID_SETTINGPANEL, "ID_SETTINGPANEL", wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    comPortLabel = NewStaticText(settingPanel, ID_STATICTEXT6, "ID_STATICTEXT6", _(L"通信ポート"));
    comPortChoice = NewPortChoice(settingPanel, ID_CHOICE_COMPORT, "ID_CHOICE_COMPORT", 72, ComPortItems());
    baudRateLabel = NewStaticText(settingPanel, ID_STATICTEXT7, "ID_STATICTEXT7", _(L"ボーレート"));
    baudRateChoice = NewPortChoice(settingPanel, ID_CHOICE_BAUDRATE, "ID_CHOICE_BAUDRATE", 78, BaudRateItems());
    periodLabel = NewStaticText(settingPanel, ID_STATICTEXT5, "ID_STATICTEXT5", _(L"サンプリング周期"));
    periodChoice =
        NewPortChoice(settingPanel, ID_CHOICE_SAMPLING_PERIOD, "ID_CHOICE_SAMPLING_PERIOD", 266, PeriodItems());
    // The horizontal line separates the choices from the button row.
    buttonLine = new wxStaticLine;
    buttonLine->Create(settingPanel, ID_STATICLINE1, wxDefaultPosition, wxSize(10, -1), wxLI_HORIZONTAL,
                       "ID_STATICLINE1");
    comCheckButton = NewButton(settingPanel, ID_BUTTON_COM_CHECK, "ID_BUTTON_COM_CHECK", _(L"ポートのチェック"));
    captureButton = NewButton(settingPanel, ID_BUTTON_CAPTURE, "ID_BUTTON_CAPTURE", _(L"データ取得"));
    stopButton = NewButton(settingPanel, ID_STOPBUTTON, "ID_STOPBUTTON", _(L"中止"));
    confirmButton = NewButton(settingPanel, ID_CONFIRMBUTTON, "ID_CONFIRMBUTTON", _(L"終了"));

    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    portRow->Add(comPortLabel, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
    portRow->Add(comPortChoice, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
    portRow->Add(baudRateLabel, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
    portRow->Add(baudRateChoice, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
    auto* periodRow = new wxBoxSizer(wxHORIZONTAL);
    periodRow->Add(periodLabel, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    periodRow->Add(periodChoice, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {comCheckButton, captureButton, stopButton, confirmButton})
        buttonRow->Add(button, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);

    auto* panelBox = new wxBoxSizer(wxVERTICAL);
    panelBox->Add(portRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 2);
    panelBox->Add(periodRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 2);
    panelBox->Add(buttonLine, 0, wxALL | wxEXPAND, 0);
    panelBox->Add(buttonRow, 0, wxALL | wxALIGN_CENTER, 1);
    settingPanel->SetSizer(panelBox);
    panelBox->Fit(settingPanel);
    panelBox->SetSizeHints(settingPanel);
}

void CaptureSetting::CreateChannelPanel()
{
    // Starts at 400x314; the sizer's hints set at the end of this method decide the minimum.
    channelPanel =
        NewPanel(this, ID_CHANNELPANEL, "ID_CHANNELPANEL", wxBORDER_SUNKEN | wxTAB_TRAVERSAL, wxSize(400, 314));
    channelHeader = NewColumnHeader(channelPanel, ID_STATICTEXT2, "ID_STATICTEXT2", _(L"チャネル"), wxSize(92, 20));
    triggerHeader =
        NewColumnHeader(channelPanel, ID_STATICTEXT3, "ID_STATICTEXT3", _(L"トリガーの設定"), wxSize(138, 20));
    noteHeader = NewColumnHeader(channelPanel, ID_STATICTEXT4, "ID_STATICTEXT4", _(L"チャネル・メモ"), wxSize(160, -1));

    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->Add(channelHeader, 0, 0, 0);
    headerRow->Add(triggerHeader, 0, 0, 0);
    headerRow->Add(noteHeader, 0, wxEXPAND, 0);
    auto* panelBox = new wxBoxSizer(wxVERTICAL);
    panelBox->Add(headerRow, 0, wxLEFT | wxRIGHT, 0);
    // Rows are added in channel order, so row panel i sits i-th below the header row.
    for (int i = 0; i < kChannels; ++i) {
        CreateChannelRow(i);
        panelBox->Add(rowPanels[i], 0, wxLEFT | wxRIGHT | wxEXPAND, 0);
    }
    // Runs after all rows exist because it measures their sizers, and before SetSizeHints so the
    // panel's minimum includes the widened headers.
    FitHeadersToColumns();
    channelPanel->SetSizer(panelBox);
    panelBox->SetSizeHints(channelPanel);
}

void CaptureSetting::CreateChannelRow(int i)
{
    const RowIds& ids = ID_ROWS[i];
    wxPanel* panel =
        NewPanel(channelPanel, ids.panel, RowName("ID_BIT%dPANEL", i), wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    rowPanels[i] = panel;
    // The enable box starts checked and labelled with the row number; LoadChannelRow replaces
    // both.
    enableBoxes[i] = NewCheckBox(panel, ids.enable, RowName("ID_CHECKBOX_ENABLE%d", i),
                                 _(wxString::Format("%d", i + 1)), true, wxSize(80, 14));
    // Given both labels the box switches between, collected and not collected.
    KeepLegible(enableBoxes[i], {CollectLabel(true, i), CollectLabel(false, i)});
    triggerBoxes[i] = NewCheckBox(panel, ids.trigger, RowName("ID_CHECKBOX_TRIGGER%d", i), _(L"有効"), false);
    KeepLegible(triggerBoxes[i], {TriggerLabel(true), TriggerLabel(false)});
    // "= 1" starts checked and "= 0" unchecked, so the pair starts in a valid radio state.
    level1Boxes[i] = NewCheckBox(panel, ids.level1, RowName("ID_CHECKBOX_VAL%d_1", i), _("= 1"), true);
    level0Boxes[i] = NewCheckBox(panel, ids.level0, RowName("ID_CHECKBOX_VAL%d_0", i), _("= 0"), false);
    noteTexts[i] = NewInputText(panel, ids.note, RowName("ID_TEXTCTRL_NOTE%d", i), wxEmptyString, wxSize(160, 19));

    auto* rowBox = new wxBoxSizer(wxHORIZONTAL);
    rowBox->Add(enableBoxes[i], 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    for (wxCheckBox* box : {triggerBoxes[i], level1Boxes[i], level0Boxes[i]})
        rowBox->Add(box, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 2);
    rowBox->Add(noteTexts[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    panel->SetSizer(rowBox);
    rowBox->Fit(panel);
    rowBox->SetSizeHints(panel);
}

// The design's header widths are narrower than the rows' columns with the
// toolkit's fonts, which would put a column's last boxes under the next
// header; so each header takes at least the width of its column.
void CaptureSetting::FitHeadersToColumns()
{
    // Widest total of each column over all rows, in pixels.
    int enableColumn = 0;
    int triggerColumn = 0;
    int noteColumn = 0;
    for (int i = 0; i < kChannels; ++i) {
        wxSizer* row = rowPanels[i]->GetSizer();
        // Sums the minimum widths with borders, so the 5 and 2 pixel margins set in
        // CreateChannelRow count towards the column.
        const auto width = [row](std::initializer_list<wxWindow*> controls) {
            int sum = 0;
            for (wxWindow* control : controls)
                sum += row->GetItem(control)->GetMinSizeWithBorder().x;
            return sum;
        };
        // A row's frame moves its controls right of the headers' left edge.
        const int frame = rowPanels[i]->GetWindowBorderSize().x / 2;
        // Only the first column is shifted by the frame; the later columns follow on from it.
        enableColumn = std::max(enableColumn, frame + width({enableBoxes[i]}));
        triggerColumn = std::max(triggerColumn, width({triggerBoxes[i], level1Boxes[i], level0Boxes[i]}));
        noteColumn = std::max(noteColumn, width({noteTexts[i]}));
    }
    WidenTo(channelHeader, enableColumn);
    WidenTo(triggerHeader, triggerColumn);
    WidenTo(noteHeader, noteColumn);
}

void CaptureSetting::CreateMessagePanel()
{
    messagePanel = NewPanel(this, ID_MESSAGEPANEL, "ID_MESSAGEPANEL", wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    logMessage = new wxTextCtrl;
    // Multi-line with horizontal scrolling; 36 pixels is only its starting height.
    logMessage->Create(messagePanel, ID_LOGMESSAGE, wxEmptyString, wxDefaultPosition, wxSize(320, 36),
                       wxTE_MULTILINE | wxHSCROLL, wxDefaultValidator, "ID_LOGMESSAGE");
    // Starts with a range of 100; SetProgress replaces the range on each report.
    commGauge = NewGauge(messagePanel, ID_COMMGAUGE, "ID_COMMGAUGE", 100, wxSize(320, 12));

    auto* panelBox = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 lets the text take all extra height of the log panel, while the gauge keeps its
    // height.
    panelBox->Add(logMessage, 1, wxLEFT | wxRIGHT | wxEXPAND, 5);
    panelBox->Add(commGauge, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
    messagePanel->SetSizer(panelBox);
    panelBox->Fit(messagePanel);
    panelBox->SetSizeHints(messagePanel);
}

void CaptureSetting::BindHandlers()
{
    // Handlers are connected by control identifier on the dialog, so events from nested panels
    // reach it by propagation.
    Connect(ID_SETTINGCHOICE, wxEVT_COMMAND_CHOICE_SELECTED, wxCommandEventHandler(CaptureSetting::OnSettingChoice));
    Connect(ID_DESCRIPTION, wxEVT_COMMAND_TEXT_UPDATED, wxCommandEventHandler(CaptureSetting::OnDescriptionText));
    Connect(ID_CHOICE_COMPORT, wxEVT_COMMAND_CHOICE_SELECTED, wxCommandEventHandler(CaptureSetting::OnComPortChoice));
    Connect(ID_CHOICE_BAUDRATE, wxEVT_COMMAND_CHOICE_SELECTED,
            wxCommandEventHandler(CaptureSetting::OnBaudRateChoice));
    Connect(ID_CHOICE_SAMPLING_PERIOD, wxEVT_COMMAND_CHOICE_SELECTED,
            wxCommandEventHandler(CaptureSetting::OnSamplingPeriodChoice));
    Connect(ID_BUTTON_COM_CHECK, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(CaptureSetting::OnComCheck));
    Connect(ID_BUTTON_CAPTURE, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(CaptureSetting::OnCapture));
    Connect(ID_STOPBUTTON, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(CaptureSetting::OnStop));
    Connect(ID_CONFIRMBUTTON, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(CaptureSetting::OnConfirm));
    // The same five handlers serve every row; they find the row from the event's control.
    for (const RowIds& row : ID_ROWS) {
        Connect(row.enable, wxEVT_COMMAND_CHECKBOX_CLICKED, wxCommandEventHandler(CaptureSetting::OnEnableCheck));
        Connect(row.trigger, wxEVT_COMMAND_CHECKBOX_CLICKED, wxCommandEventHandler(CaptureSetting::OnTriggerCheck));
        Connect(row.level1, wxEVT_COMMAND_CHECKBOX_CLICKED, wxCommandEventHandler(CaptureSetting::OnLevel1Check));
        Connect(row.level0, wxEVT_COMMAND_CHECKBOX_CLICKED, wxCommandEventHandler(CaptureSetting::OnLevel0Check));
        Connect(row.note, wxEVT_COMMAND_TEXT_UPDATED, wxCommandEventHandler(CaptureSetting::OnNoteText));
    }
    Connect(wxID_ANY, wxEVT_INIT_DIALOG, wxInitDialogEventHandler(CaptureSetting::OnInitDialog));
    Connect(wxID_ANY, wxEVT_CLOSE_WINDOW, wxCloseEventHandler(CaptureSetting::OnClose));
    Connect(GetId(), wxEVT_SIZE, wxSizeEventHandler(CaptureSetting::OnSize));
    // Connected on the channel panel but with this dialog as sink, so the handler runs with the
    // dialog as its object.
    channelPanel->Connect(ID_CHANNELPANEL, wxEVT_PAINT, wxPaintEventHandler(CaptureSetting::OnChannelPanelPaint),
                          nullptr, this);
    // Command progress arrives as EVT_COMMAND_REPORT events, handled in OnCommandReport.
    Connect(wxID_ANY, EVT_COMMAND_REPORT, CommandReportHandler(CaptureSetting::OnCommandReport));
}

// The list is filled once: setting names do not change while the program runs.
void CaptureSetting::FillSettingChoice()
{
    // Items are appended in the order of the buffer's settings, so item index equals settings
    // index; OnSettingChoice relies on this.
    for (const ScopeDrawParam& setting : wxGetApp().scopeBuff->params)
        settingChoice->Append(setting.SetName);
    // Item 0 is selected at first, whichever setting is current, until LoadFromSetting selects by
    // name.
    settingChoice->SetSelection(0);
}

void CaptureSetting::SetChannelControls(int i, wxCheckBox* enableBox, wxCheckBox* triggerBox,
                                        wxCheckBox* level1Box, wxCheckBox* level0Box, wxTextCtrl* noteText)
{
    // The note text gets no row index; OnNoteText reads all rows and needs none.
    enableBoxes[i] = enableBox;
    triggerBoxes[i] = triggerBox;
    level1Boxes[i] = level1Box;
    level0Boxes[i] = level0Box;
    noteTexts[i] = noteText;
    // StoreRowIndex tags each box with i; StoredRowIndex reads it back in the check handlers.
    for (wxCheckBox* box : {enableBox, triggerBox, level1Box, level0Box})
        StoreRowIndex(*box, i);
}

void CaptureSetting::SetIdle(bool idle)
{
    busy = !idle;
    ShowBusyButtons();
    // Lays out the setting panel again after the buttons' states change.
    settingPanel->Layout();
}

void CaptureSetting::ShowBusyButtons()
{
    comCheckButton->Enable(!busy);
    captureButton->Enable(!busy);
    confirmButton->Enable(!busy);
    // Stop is the only button enabled while a command runs.
    stopButton->Enable(busy);
}

void CaptureSetting::ShowLog(bool show)
{
    // Hiding sets the client height to the top of the log panel, so the dialog ends just above it.
    // With the log at 420: hiding gives 420, a first showing 720, later showings the height saved
    // by OnSize.
    const int width = GetClientSize().GetWidth();
    const int logTop = messagePanel->GetPosition().y;
    int height = logTop;
    if (show)
        height = logSizeSaved ? savedLogHeight : logTop + kLogFirstHeight;
    else
        logMessage->Clear();
    messagePanel->Show(show); // before the resize, so that the size handler sees the new state
    SetClientSize(width, height);
    Layout(); // a resize to the same size would not place a panel that has just been shown
    Refresh(true);
}

void CaptureSetting::AppendLog(const wxString& text)
{
    // The first log text of a command opens the log panel.
    if (!messagePanel->IsShown())
        ShowLog(true);
    logMessage->AppendText(text);
}

void CaptureSetting::SetProgress(int range, int value)
{
    if (!messagePanel->IsShown())
        ShowLog(true);
    // The range comes from each report, so the same gauge serves commands of any length.
    commGauge->SetRange(range);
    // A value outside the range would trip the toolkit's check; a full or empty bar says the same.
    commGauge->SetValue(wxMax(0, wxMin(value, range)));
}

// Runs on each Show(true) of a hidden dialog, since Show ignores calls while it is visible.
void CaptureSetting::OnInitDialog(wxInitDialogEvent&)
{
    // The smallest size is the dialog without its log panel, at the current width.
    const wxSize outer = GetSize();
    const wxSize client = GetClientSize();
    // Frame height plus client height above the log: outer 500, client 470 and log top 300 give a
    // minimum height of 330.
    SetMinSize(wxSize(outer.x, outer.y - client.y + messagePanel->GetPosition().y));
    ShowBusyButtons(); // a command that still runs keeps its buttons when the dialog comes back
    ShowLog(false);
    // Cleared after hiding the log, so the next showing uses kLogFirstHeight instead of an older
    // height.
    logSizeSaved = false;
    // From here the handlers act on control events.
    ready = true;
}

void CaptureSetting::OnSize(wxSizeEvent& event)
{
    // Skipped so the default handling still lays out the sizers.
    event.Skip();
    if (messagePanel->IsShown()) {
        // Saves the whole client height, which ShowLog hands back to SetClientSize unchanged;
        // sizes seen while the log is hidden are not saved.
        savedLogHeight = GetClientSize().GetHeight();
        logSizeSaved = true;
    }
}

// The column headers have raised borders, which GTK does not draw around a
// static text: the panel draws them behind the header texts.
void CaptureSetting::OnChannelPanelPaint(wxPaintEvent&)
{
    // Draws on the panel only; the header texts themselves are painted by their own windows.
    wxPaintDC dc(channelPanel);
    for (wxStaticText* header : {channelHeader, triggerHeader, noteHeader})
        DrawRaisedEdge(dc, header->GetRect());
}

void CaptureSetting::LoadFromSetting(const ScopeDrawParam& setting)
{
    // Cleared so the handlers gated by ready ignore the text events that SetValue raises while the
    // rows are only partly loaded.
    ready = false;
    ShowLog(false);
    // With no matching name the choice keeps its previous item.
    settingChoice->SetStringSelection(setting.SetName); // letter case ignored; unchanged when none matches
    descriptionText->SetValue(setting.Description);
    SelectComPort(setting.ComPort);
    SelectBaudRate(setting.BaudRate);
    SelectSamplingPeriod(setting.samplePeriodNs);
    for (int i = 0; i < kChannels; ++i)
        LoadChannelRow(setting, i);
    ready = true;
}

void CaptureSetting::LoadChannelRow(const ScopeDrawParam& setting, int i)
{
    // The channel's bit in all four masks of the setting.
    const std::uint8_t bit = ChannelBit(i);
    const bool present = setting.hardMask & bit;
    const bool collected = setting.bitMask & bit;
    const bool inTrigger = setting.triggerMask & bit;
    const bool levelOne = setting.triggerPattern & bit;

    // Checked only for a channel that is present and collected.
    enableBoxes[i]->SetValue(present && collected);
    triggerBoxes[i]->SetValue(inTrigger);
    level1Boxes[i]->SetValue(levelOne);
    // "= 0" is always the opposite of "= 1" after a load.
    level0Boxes[i]->SetValue(!levelOne);
    noteTexts[i]->SetValue(setting.bitNote[i]);

    // An absent channel keeps only its empty framed row panel.
    for (wxWindow* control : std::initializer_list<wxWindow*>{enableBoxes[i], triggerBoxes[i], level1Boxes[i],
                                                              level0Boxes[i], noteTexts[i]})
        control->Show(present);
    // An absent channel's enable box is also disabled.
    enableBoxes[i]->Enable(present);
    if (present)
        UpdateEnableRow(collected, i, true);
    else
        enableBoxes[i]->SetLabel(RowName("%d: ", i));
    // Passing present as the enable flag disables the level boxes of an absent row.
    UpdateTriggerRow(inTrigger, i, present);
}

void CaptureSetting::UpdateEnableRow(bool collected, int i, bool enable)
{
    // The note and the trigger box are usable only while the channel is collected and the row
    // enabled; the level boxes are left to UpdateTriggerRow.
    EnableInput(*noteTexts[i], collected && enable);
    triggerBoxes[i]->Enable(collected && enable);
    enableBoxes[i]->SetLabel(CollectLabel(collected, i));
}

// The level boxes follow the trigger box alone, also while the channel is not collected.
void CaptureSetting::UpdateTriggerRow(bool inTrigger, int i, bool enable)
{
    triggerBoxes[i]->SetLabel(TriggerLabel(inTrigger));
    level1Boxes[i]->Enable(inTrigger && enable);
    level0Boxes[i]->Enable(inTrigger && enable);
}

// The "= 1" and "= 0" boxes of a row act as a pair of radio buttons.
void CaptureSetting::SetLevel0Box(bool level1Checked, int i)
{
    // SetValue on a check box sends no click event, so this does not call OnLevel0Check back.
    level0Boxes[i]->SetValue(!level1Checked);
}

void CaptureSetting::SetLevel1Box(bool level0Checked, int i)
{
    level1Boxes[i]->SetValue(!level0Checked);
}

void CaptureSetting::ReadChannels(std::uint8_t& bitMask, std::uint8_t& triggerMask, std::uint8_t& triggerPattern,
                                  wxString (&notes)[kChannels]) const
{
    // Every row is read, so any single edit rewrites all channels' bits and notes from the
    // controls.
    for (int i = 0; i < kChannels; ++i)
        ReadChannel(i, bitMask, triggerMask, triggerPattern, notes);
}

// Hidden rows are read too: an absent channel's enable box is unchecked after a
// load, while its trigger bits come back as they were loaded.
void CaptureSetting::ReadChannel(int i, std::uint8_t& bitMask, std::uint8_t& triggerMask,
                                 std::uint8_t& triggerPattern, wxString (&notes)[kChannels]) const
{
    const std::uint8_t bit = ChannelBit(i);
    // The collected bit comes from the enable box, the trigger pattern bit from the "= 1" box
    // alone.
    AssignBit(bitMask, bit, enableBoxes[i]->GetValue());
    AssignBit(triggerMask, bit, triggerBoxes[i]->GetValue());
    AssignBit(triggerPattern, bit, level1Boxes[i]->GetValue());
    notes[i] = noteTexts[i]->GetValue();
}

void CaptureSetting::SelectComPort(const wxString& name)
{
    // FindString gives wxNOT_FOUND for an unknown name, and SetSelection with it clears the
    // selection, so GetComPort then returns an empty string.
    comPortChoice->SetSelection(comPortChoice->FindString(name)); // letter case ignored; none when unknown
}

wxString CaptureSetting::GetComPort() const
{
    return comPortChoice->GetStringSelection();
}

void CaptureSetting::SelectBaudRate(int baudRate)
{
    // Starts at the fallback item; the table's rates are distinct, so at most one entry matches.
    int item = kUnlistedBaudRateItem;
    for (int i = 0; i < kBaudRateCount; ++i) {
        if (kBaudRates[i].baudRate == baudRate)
            item = i;
    }
    baudRateChoice->SetSelection(item);
}

int CaptureSetting::GetBaudRate() const
{
    const int item = baudRateChoice->GetSelection();
    // Item 6 gives 115200; a cleared selection of -1 gives 57600.
    return item >= 0 && item < kBaudRateCount ? kBaudRates[item].baudRate : kUnselectedBaudRate;
}

void CaptureSetting::SelectSamplingPeriod(int periodNs)
{
    // FindSamplePeriodIndex's result is used as the item position, since item i stands for table
    // entry i.
    periodChoice->SetSelection(FindSamplePeriodIndex(periodNs));
}

int CaptureSetting::GetSamplingPeriod() const
{
    return GetSamplePeriod(periodChoice->GetSelection());
}

ScopeCanvas& CaptureSetting::MainPanel() const
{
    // The dialog's parent must be the main ScopeCanvas.
    return *static_cast<ScopeCanvas*>(GetParent());
}

ScopeDrawParam& CaptureSetting::CurrentSetting() const
{
    return wxGetApp().scopeBuff->Current();
}

void CaptureSetting::ReadChannelsIntoSetting()
{
    ScopeDrawParam& setting = CurrentSetting();
    // Writes the collected mask, trigger mask, trigger pattern and notes of the current setting.
    ReadChannels(setting.bitMask, setting.triggerMask, setting.triggerPattern, setting.bitNote);
}

void CaptureSetting::OnSettingChoice(wxCommandEvent& event)
{
    // The selection is used as the settings index, valid because FillSettingChoice appended them
    // in order.
    wxGetApp().scopeBuff->current = event.GetSelection();
    ScopeCanvas& panel = MainPanel();
    panel.ResizeDrawing();
    panel.SyncFrameDivisionRadio();
    LoadFromSetting(CurrentSetting());
    panel.RefreshSummary(-1);
    panel.UpdateScaleLabels(false);
    panel.ShowSettingInfo();
    panel.RefreshReadouts();
    // Gives the focus back to the choice after the main panel's updates.
    settingChoice->SetFocus();
}

void CaptureSetting::OnDescriptionText(wxCommandEvent&)
{
    // Also runs for the text event of LoadFromSetting's SetValue, which writes the loaded
    // description back to the current setting.
    CurrentSetting().Description = descriptionText->GetValue();
    MainPanel().ShowSettingInfo();
}

void CaptureSetting::OnComPortChoice(wxCommandEvent&)
{
    CurrentSetting().ComPort = GetComPort();
    MainPanel().ShowSettingInfo();
}

void CaptureSetting::OnBaudRateChoice(wxCommandEvent&)
{
    // Only stored; the main panel shows no baud rate, so nothing is refreshed.
    CurrentSetting().BaudRate = GetBaudRate();
}

// Samples taken at the old period are dropped. The zoom step keeps the old
// period's row until the next zoom step recomputes it.
void CaptureSetting::OnSamplingPeriodChoice(wxCommandEvent&)
{
    // Ignored before the first init and while a setting is loaded.
    if (!ready)
        return;
    ScopeDrawParam& setting = CurrentSetting();
    const int period = GetSamplingPeriod();
    // Picking the same period again keeps the samples.
    if (period == setting.samplePeriodNs)
        return;
    setting.samplePeriodNs = period;
    // A length of 0 drops the samples taken at the old period.
    setting.dataLength = 0;
    ScopeCanvas& panel = MainPanel();
    panel.RefreshSummary(-1);
    panel.UpdateScaleLabels(false);
    panel.RefreshReadouts();
    periodChoice->SetFocus();
}

// A click still on its way when the main window closed starts nothing.
void CaptureSetting::StartCommand(const std::function<bool(CommMsg&)>& start)
{
    // No port means the main window is closing; the buttons stay as they are.
    CommMsg* port = wxGetApp().Port();
    if (!port)
        return;
    // The buttons are locked before the start, and unlocked at once if the start fails; otherwise
    // the End report unlocks them.
    SetIdle(false);
    if (!start(*port))
        SetIdle(true);
}

void CaptureSetting::OnComCheck(wxCommandEvent&)
{
    // The dialog is passed as the target of the command's reports, and the main panel as the
    // canvas.
    StartCommand([this](CommMsg& port) { return port.StartCheck(GetComPort(), GetBaudRate(), this, &MainPanel()); });
}

void CaptureSetting::OnCapture(wxCommandEvent&)
{
    StartCommand([this](CommMsg& port) {
        // The current setting's address is taken when the capture starts; ApplyCaptureResult
        // writes to that setting even if another is current by then.
        return port.StartCapture(GetComPort(), GetBaudRate(), &CurrentSetting(), this, &MainPanel());
    });
}

void CaptureSetting::OnStop(wxCommandEvent&)
{
    // Only asks the command to stop; the dialog stays busy until the End report arrives.
    if (CommMsg* port = wxGetApp().Port())
        port->RequestStop();
}

// The dialog runs without a modal loop, so ending it means keeping the code and hiding.
void CaptureSetting::OnConfirm(wxCommandEvent&)
{
    // Unlocks the main panel's setting inputs that were locked while the dialog was open.
    MainPanel().EnableSettingInputs(true);
    SetReturnCode(kConfirmCode);
    Hide();
}

void CaptureSetting::OnEnableCheck(wxCommandEvent& event)
{
    if (!ready)
        return;
    wxWindow& box = EventControl(event);
    // The row index stored by SetChannelControls.
    const int i = StoredRowIndex(box);
    UpdateEnableRow(event.IsChecked(), i, true);
    ReadChannelsIntoSetting();
    ScopeCanvas& panel = MainPanel();
    panel.UpdateChannelControls(CurrentSetting());
    // Only row i of the summary is refreshed.
    panel.RefreshSummary(i);
    panel.Redraw(false);
    // Gives the focus back to the clicked box after the main panel's updates.
    box.SetFocus();
}

void CaptureSetting::OnTriggerCheck(wxCommandEvent& event)
{
    if (!ready)
        return;
    // The level boxes follow the trigger box's new state at once.
    UpdateTriggerRow(event.IsChecked(), StoredRowIndex(EventControl(event)), true);
    ReadChannelsIntoSetting();
}

void CaptureSetting::OnLevel1Check(wxCommandEvent& event)
{
    if (!ready)
        return;
    // Unchecking "= 1" checks "= 0", so the pair is never both off or both on.
    SetLevel0Box(event.IsChecked(), StoredRowIndex(EventControl(event)));
    ReadChannelsIntoSetting();
}

void CaptureSetting::OnLevel0Check(wxCommandEvent& event)
{
    if (!ready)
        return;
    SetLevel1Box(event.IsChecked(), StoredRowIndex(EventControl(event)));
    ReadChannelsIntoSetting();
}

void CaptureSetting::OnNoteText(wxCommandEvent& event)
{
    if (!ready)
        return;
    ReadChannelsIntoSetting();
    MainPanel().UpdateChannelControls(CurrentSetting());
    // The note field that raised the event gets the focus back.
    FocusInput(static_cast<wxTextCtrl&>(EventControl(event)));
}

// The toolkit's own close handling hides the dialog; it is never destroyed by closing.
void CaptureSetting::OnClose(wxCloseEvent& event)
{
    // Same unlock as OnConfirm; the return code is left as it is.
    MainPanel().EnableSettingInputs(true);
    // Skipped so the toolkit's default close handling runs.
    event.Skip();
}

void CaptureSetting::OnCommandReport(CommandReport& report)
{
    switch (report.kind) {
    case CommandReport::Kind::Log: AppendLog(report.text); break;
    case CommandReport::Kind::Progress: SetProgress(report.range, report.value); break;
    case CommandReport::Kind::ShowLog: ShowLog(true); break;
    case CommandReport::Kind::ShowDialog: ShowForCommand(); break;
    case CommandReport::Kind::CaptureResult: ApplyCaptureResult(report); break;
    // Refreshes the canvas named in the report, not necessarily MainPanel.
    case CommandReport::Kind::ViewRefresh:
        report.canvas->UpdateScaleLabels(false);
        report.canvas->RefreshSummary(-1);
        report.canvas->RefreshReadouts();
        break;
    case CommandReport::Kind::End:
        // Unlocks the buttons before the port's command is released.
        SetIdle(true);
        // At shutdown the command has been stopped and released already.
        if (CommMsg* port = wxGetApp().Port())
            port->ReleaseCommand();
        break;
    }
}

// The samples go to the setting that was current when the capture started,
// whichever is current now.
void CaptureSetting::ApplyCaptureResult(const CommandReport& result)
{
    ScopeDrawParam& setting = *result.setting;
    // Replaces the setting's samples with the captured ones.
    setting.SetData(result.samples.data(), static_cast<unsigned>(result.samples.size()));
    // A capture at another period also resets the zoom to kZoomStepOfNewPeriod.
    if (result.periodNs != setting.samplePeriodNs) {
        setting.samplePeriodNs = result.periodNs;
        setting.SetZoomIndex(kZoomStepOfNewPeriod);
    }
    // Shows the new data from its first sample.
    setting.firstSample = 0;
}

// A capture shows the hidden dialog as the main panel opens it: with the
// current setting loaded and the panel's setting inputs locked. Shown without
// them, the dialog could hold another setting than the current one, and its
// next row edit would write that setting's channels over the current one.
void CaptureSetting::ShowForCommand()
{
    // A dialog that is already visible is left as it is.
    if (!IsShown())
        MainPanel().OpenCaptureDialog();
}
