/*
 * Builds the channel-note dialog: a sunken panel with one row per channel, each row a check box
 * and a note field, above a centred pair of buttons. The caller calls Load with the hardware mask,
 * the collect mask and the notes before showing the dialog modally, and calls Save once it has
 * returned 1 from the OK button. A row whose hardMask bit is clear is hidden. Ticking a box
 * updates the bitMask member, the box's label and whether its note can be edited. Save builds the
 * mask again from the boxes' states, not from the member.
 */
#include "dialogs/BitNoteDlg.h"

#include "dialogs/DialogControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Placeholders that only size the dialog: the long first label makes the
// check-box column wide enough for the labels that Load sets.
struct RowPlaceholder {
    const wchar_t* label;
    const wchar_t* note;
};

const RowPlaceholder kPlaceholders[ScopeDrawParam::kChannels] = {
    {L"1: 表示しないかも", L"LSB"}, {L"2", L"undefined"}, {L"3", L"undefined"}, {L"4", L"undefined"},
    {L"5", L"undefined"},           {L"6", L"undefined"}, {L"7", L"undefined"}, {L"8", L"MSB"},
};

wxString CollectLabel(bool collected, int i)
{
    // i is zero-based and the label is one-based, so row 0 reads "1: …".
    return wxString::Format(collected ? L"%d: 収集する" : L"%d: 収集しない", i + 1);
}

} // namespace

const long BitNoteDlg::ID_STATICTEXT10 = wxNewId();
const long BitNoteDlg::ID_STATICTEXT11 = wxNewId();
const std::array<BitNoteDlg::RowIds, BitNoteDlg::kChannels> BitNoteDlg::ID_ROWS = [] {
    std::array<RowIds, kChannels> rows{};
    for (RowIds& row : rows)
        row = RowIds{wxNewId(), wxNewId()}; // in member order
    return rows;
}();
const long BitNoteDlg::ID_PANEL6 = wxNewId();
const long BitNoteDlg::ID_PANEL7 = wxNewId();
const long BitNoteDlg::ID_BUTTON_CANCEL = wxNewId();
const long BitNoteDlg::ID_BUTTON_OK = wxNewId();
const long BitNoteDlg::ID_PANEL2 = wxNewId();
const long BitNoteDlg::ID_PANEL3 = wxNewId();

wxBEGIN_EVENT_TABLE(BitNoteDlg, wxDialog)
wxEND_EVENT_TABLE()

BitNoteDlg::BitNoteDlg(wxWindow* parent, wxWindowID)
{
    Create(parent, wxID_ANY, _(L"チャネル・メモ"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           "wxID_ANY");
    outerPanel = NewPanel(this, ID_PANEL3, "ID_PANEL3", wxTAB_TRAVERSAL);
    // outerPanel has to exist before CreateOuterBox runs, because every control that function
    // creates has outerPanel as its parent.
    outerPanel->SetSizer(CreateOuterBox());
    outerPanel->GetSizer()->SetSizeHints(outerPanel);

    auto* dialogBox = new wxBoxSizer(wxHORIZONTAL);
    dialogBox->Add(outerPanel, 1, wxALL | wxALIGN_CENTER, 5);
    SetSizer(dialogBox);
    // The dialog's minimum size comes from the content, which the placeholder texts have already
    // sized.
    dialogBox->SetSizeHints(this);
    Centre(wxBOTH);

    BindHandlers();
}

BitNoteDlg::~BitNoteDlg() = default;

wxSizer* BitNoteDlg::CreateOuterBox()
{
    auto* rowsBox = new wxBoxSizer(wxHORIZONTAL);
    rowsBox->Add(CreateRowsPanel(), 1, wxALL | wxALIGN_CENTER, 5);
    auto* outerBox = new wxBoxSizer(wxVERTICAL);
    outerBox->Add(rowsBox, 0, wxALL | wxALIGN_CENTER, 0);
    outerBox->Add(CreateButtonRow(), 0, wxEXPAND | wxALL, 0);
    return outerBox;
}

wxPanel* BitNoteDlg::CreateRowsPanel()
{
    rowsPanel = NewPanel(outerPanel, ID_PANEL6, "ID_PANEL6", wxTAB_TRAVERSAL | wxBORDER_SUNKEN);
    const long headerStyle = wxALIGN_CENTRE | wxST_NO_AUTORESIZE;
    channelHeader =
        NewStaticText(rowsPanel, ID_STATICTEXT10, "ID_STATICTEXT10", _(L"チャネル"), wxSize(80, 14), headerStyle);
    noteHeader = NewStaticText(rowsPanel, ID_STATICTEXT11, "ID_STATICTEXT11", _(L"メモ"), wxSize(160, 14), headerStyle);

    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->Add(channelHeader, 0, wxALIGN_CENTER_VERTICAL, 0);
    headerRow->Add(noteHeader, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* panelBox = new wxBoxSizer(wxVERTICAL);
    panelBox->Add(headerRow, 1, wxALL | wxALIGN_CENTER, 1);
    for (int i = 0; i < kChannels; ++i) {
        enableBoxes[i] = NewCheckBox(rowsPanel, ID_ROWS[i].viewEnable, RowName("ID_VIEWENABLE%d", i),
                                     _(kPlaceholders[i].label), false);
        // The handler reads this index back with StoredRowIndex to find the row's note field and
        // its bit.
        StoreRowIndex(*enableBoxes[i], i);
        noteTexts[i] = NewInputText(rowsPanel, ID_ROWS[i].note, RowName("ID_TEXTCTRL_NOTE%d", i),
                                    _(kPlaceholders[i].note), wxSize(158, 22));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // Proportion 1 gives the check box all of the row's spare width, so the note fields line
        // up at the right.
        row->Add(enableBoxes[i], 1, wxALL | wxALIGN_CENTER, 5);
        row->Add(noteTexts[i], 0, wxALIGN_CENTER_VERTICAL, 0);
        panelBox->Add(row, 0, wxEXPAND | wxALL, 1);
    }
    rowsPanel->SetSizer(panelBox);
    panelBox->Fit(rowsPanel);
    panelBox->SetSizeHints(rowsPanel);
    return rowsPanel;
}

// The two empty panels share the spare width, keeping the buttons together in the middle.
wxSizer* BitNoteDlg::CreateButtonRow()
{
    leftSpacer = NewPanel(outerPanel, ID_PANEL7, "ID_PANEL7", wxTAB_TRAVERSAL);
    cancelButton = NewButton(outerPanel, ID_BUTTON_CANCEL, "ID_BUTTON_CANCEL", _(L"取消"), wxSize(80, 24));
    okButton = NewButton(outerPanel, ID_BUTTON_OK, "ID_BUTTON_OK", _(L"設定"), wxSize(88, 24));
    rightSpacer = NewPanel(outerPanel, ID_PANEL2, "ID_PANEL2", wxTAB_TRAVERSAL);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(leftSpacer, 1, wxALL | wxALIGN_CENTER, 5);
    row->Add(cancelButton, 0, wxALL, 5);
    row->Add(okButton, 0, wxALL, 5);
    row->Add(rightSpacer, 1, wxALL | wxALIGN_CENTER, 5);
    return row;
}

void BitNoteDlg::BindHandlers()
{
    // Every row's check box shares one handler; the row is found from the index stored on the box,
    // not from the id.
    for (const RowIds& ids : ID_ROWS)
        Connect(ids.viewEnable, wxEVT_COMMAND_CHECKBOX_CLICKED, wxCommandEventHandler(BitNoteDlg::OnViewEnableCheck));
    Connect(ID_BUTTON_CANCEL, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(BitNoteDlg::OnCancel));
    Connect(ID_BUTTON_OK, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(BitNoteDlg::OnOk));
}

// Requests no new layout: the dialog keeps the size its placeholders gave it.
void BitNoteDlg::Load(std::uint8_t hardMask, std::uint8_t bitMask, const wxString (&notes)[kChannels])
{
    // Both masks are kept as members because OnViewEnableCheck tests hardMask and updates bitMask
    // between Load and Save.
    this->hardMask = hardMask;
    this->bitMask = bitMask;
    for (int i = 0; i < kChannels; ++i) {
        const std::uint8_t bit = ChannelBit(i);
        const bool present = hardMask & bit;
        const bool collected = bitMask & bit;
        noteTexts[i]->SetValue(notes[i]);
        // Rows of channels missing from hardMask are hidden, not removed, so the layout keeps the
        // placeholders' size.
        noteTexts[i]->Show(present);
        EnableInput(*noteTexts[i], collected); // a disabled note keeps its text and is still saved
        enableBoxes[i]->Show(present);
        enableBoxes[i]->SetValue(collected); // hidden boxes too: Save gives their bits back
        enableBoxes[i]->SetLabel(CollectLabel(collected, i));
    }
}

void BitNoteDlg::OnViewEnableCheck(wxCommandEvent& event)
{
    auto* box = wxDynamicCast(event.GetEventObject(), wxCheckBox);
    if (!box)
        return;
    const int i = StoredRowIndex(*box);
    const std::uint8_t bit = ChannelBit(i);
    // For a channel that is absent from hardMask, the click is undone by unticking the box, and
    // bitMask is left as it is.
    if (!(hardMask & bit)) {
        box->SetValue(false);
        return;
    }
    // IsChecked reports the box's state after the click.
    const bool ticked = event.IsChecked();
    EnableInput(*noteTexts[i], ticked);
    // The bitMask member follows the box through AssignBit, which is what the next click reads.
    AssignBit(bitMask, bit, ticked);
    box->SetLabel(CollectLabel(ticked, i));
}

void BitNoteDlg::OnCancel(wxCommandEvent&)
{
    // The return codes are 0 for cancel and 1 for OK; the caller tells them apart by these values.
    EndModal(0);
}

void BitNoteDlg::OnOk(wxCommandEvent&)
{
    EndModal(1);
}

void BitNoteDlg::Save(std::uint8_t* bitMask, wxString (&notes)[kChannels]) const
{
    // The mask starts at zero and every box, hidden ones included, adds its bit, so the result
    // depends only on the boxes' states.
    std::uint8_t mask = 0;
    for (int i = 0; i < kChannels; ++i) {
        // Notes are read from every row, whether it is hidden or disabled, so no text is lost on
        // save.
        notes[i] = noteTexts[i]->GetValue();
        AssignBit(mask, ChannelBit(i), enableBoxes[i]->GetValue());
    }
    *bitMask = mask;
}
