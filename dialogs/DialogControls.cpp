#include "dialogs/DialogControls.h"

#include "view/TooltipColours.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxPanel* NewPanel(wxWindow* parent, long id, const wxString& name, long style, const wxSize& size)
{
    auto* panel = new wxPanel;
    panel->Create(parent, id, wxDefaultPosition, size, style, name);
    return panel;
}

wxStaticText* NewStaticText(wxWindow* parent, long id, const wxString& name, const wxString& label,
                            const wxSize& size, long style)
{
    auto* text = new wxStaticText;
    text->Create(parent, id, label, wxDefaultPosition, size, style, name);
    return text;
}

wxCheckBox* NewCheckBox(wxWindow* parent, long id, const wxString& name, const wxString& label, bool checked,
                        const wxSize& size)
{
    auto* box = new wxCheckBox;
    box->Create(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    box->SetValue(checked);
    return box;
}

wxButton* NewButton(wxWindow* parent, long id, const wxString& name, const wxString& label, const wxSize& size)
{
    auto* button = new wxButton;
    button->Create(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    return button;
}

wxTextCtrl* NewInputText(wxWindow* parent, long id, const wxString& name, const wxString& value,
                         const wxSize& size)
{
    auto* text = new wxTextCtrl;
    text->Create(parent, id, value, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    TooltipColours::ApplyTo(*text);
    return text;
}

void EnableInput(wxWindow& control, bool enable)
{
    control.Enable(enable);
    TooltipColours::ApplyTo(control);
}

// Giving the focus to a single-line field selects all its text under some
// toolkits, and the next key would then replace what the user has typed.
void FocusInput(wxTextCtrl& text)
{
    if (wxWindow::FindFocus() == &text)
        return;
    const long insertionPoint = text.GetInsertionPoint();
    text.SetFocus();
    text.SetInsertionPoint(insertionPoint);
}

void KeepLegible(wxWindow* control, std::initializer_list<wxString> labels)
{
    wxSize needed = control->GetMinSize();
    needed.IncTo(control->GetBestSize());
    const wxString original = control->GetLabel();
    for (const wxString& label : labels) {
        control->SetLabel(label);
        needed.IncTo(control->GetBestSize());
    }
    if (labels.size() > 0)
        control->SetLabel(original);
    control->SetMinSize(needed);
}

wxString RowName(const char* format, int row)
{
    return wxString::Format(format, row + 1);
}

void StoreRowIndex(wxEvtHandler& control, int index)
{
    control.SetClientData(reinterpret_cast<void*>(static_cast<wxIntPtr>(index)));
}

int StoredRowIndex(const wxEvtHandler& control)
{
    return static_cast<int>(reinterpret_cast<wxIntPtr>(control.GetClientData()));
}

std::uint8_t ChannelBit(int i)
{
    return static_cast<std::uint8_t>(1u << i);
}

void AssignBit(std::uint8_t& mask, std::uint8_t bit, bool set)
{
    mask = set ? static_cast<std::uint8_t>(mask | bit) : static_cast<std::uint8_t>(mask & ~bit);
}
