#ifndef TAVROLIN_DIALOGS_DIALOGCONTROLS_H
#define TAVROLIN_DIALOGS_DIALOGCONTROLS_H

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <initializer_list>

class wxButton;
class wxCheckBox;
class wxDC;
class wxEvtHandler;
class wxGauge;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// Creation helpers shared by the dialogs. Every control is created in two
// steps and carries the name of its identifier as its window name, which is
// how tests and tools find it.

wxPanel* NewPanel(wxWindow* parent, long id, const wxString& name, long style,
                  const wxSize& size = wxDefaultSize);
wxStaticText* NewStaticText(wxWindow* parent, long id, const wxString& name, const wxString& label,
                            const wxSize& size = wxDefaultSize, long style = 0);
wxCheckBox* NewCheckBox(wxWindow* parent, long id, const wxString& name, const wxString& label, bool checked,
                        const wxSize& size = wxDefaultSize);
wxButton* NewButton(wxWindow* parent, long id, const wxString& name, const wxString& label,
                    const wxSize& size = wxDefaultSize);
// A single-line editable text of a setting in the tooltip colours, as all
// input fields are. It shows only what the settings file can hold: a character
// the file has no code for turns into '?' as it is typed, pasted or set.
wxTextCtrl* NewInputText(wxWindow* parent, long id, const wxString& name, const wxString& value,
                         const wxSize& size);
// Enables or disables an input field or choice in the tooltip colours; a
// disabled one shows the toolkit's greyed look.
void EnableInput(wxWindow& control, bool enable);
// Gives a text field the focus without selecting its text: the insertion point
// stays where the user is typing, so the next key adds to the text.
void FocusInput(wxTextCtrl& text);
// A gauge whose bar fills the height it is given, where the toolkit's theme
// would draw a thin bar in its middle.
wxGauge* NewGauge(wxWindow* parent, long id, const wxString& name, int range, const wxSize& size);
// The raised edge that a window with a raised border has, drawn by its parent
// for controls around which the toolkit draws none (a static text under GTK).
void DrawRaisedEdge(wxDC& dc, const wxRect& rect);
// Grows a control's minimum size beyond its design size where the platform
// needs more room to show its items or any of the labels it will carry.
void KeepLegible(wxWindow* control, std::initializer_list<wxString> labels = {});

// Bit i of a channel mask belongs to channel i+1.
std::uint8_t ChannelBit(int i);
void AssignBit(std::uint8_t& mask, std::uint8_t bit, bool set);

// The name of row index `row` from a format that takes the channel number (row + 1).
wxString RowName(const char* format, int row);

// Rows of eight that share one handler keep their channel index as client data.
void StoreRowIndex(wxEvtHandler& control, int index);
int StoredRowIndex(const wxEvtHandler& control);

#endif
