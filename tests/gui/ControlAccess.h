#ifndef TAVROLIN_TESTS_CONTROLACCESS_H
#define TAVROLIN_TESTS_CONTROLACCESS_H

#include "gui/GuiTestApp.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <stdexcept>
#include <string>

// The control of this kind named `name` among the descendants of `parent`;
// a missing control fails the test.
template <typename Control>
Control* FindControl(wxWindow* parent, const wxString& name)
{
    auto* control = dynamic_cast<Control*>(wxWindow::FindWindowByName(name, parent));
    if (!control)
        throw std::runtime_error("no control named " + std::string(name.utf8_str()));
    return control;
}

// A user's click: the box toggles, then the toolkit reports the new state.
inline void Click(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetValue() ? 1 : 0);
    box->ProcessWindowEvent(event);
}

// A user's pick of an item: the choice shows it, then the toolkit reports it.
inline void Select(wxChoice* choice, int item)
{
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    event.SetString(choice->GetString(item));
    choice->ProcessWindowEvent(event);
}

inline void Click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// Gives a field the keyboard with the insertion point `offset` characters
// from the start, as a click there does.
inline void PlaceInsertionPoint(wxTextCtrl* field, int offset)
{
    field->SetFocus();
    AppFixture::Pump(30);
    field->SetInsertionPoint(offset);
}

// Lets the toolkit handle what the display server delivers until the field's
// text is no longer `before`.
inline void AwaitChange(wxTextCtrl* field, const wxString& before)
{
    constexpr long kHandledMs = 2000; // far above what one key or paste takes
    wxStopWatch watch;
    while (field->GetValue() == before && watch.Time() < kHandledMs)
        AppFixture::Pump(1);
}

// A user's typing through the display server into a field that has the
// keyboard, the insertion point `offset` characters from the start: the text
// is typed key by key.
inline void TypeInto(wxTextCtrl* field, int offset, const wxString& text)
{
    constexpr int kKeyMs = 30; // lets the toolkit handle each key before the next
    PlaceInsertionPoint(field, offset);
    wxUIActionSimulator user;
    for (const wxUniChar c : text) {
        user.Text(wxString(c).utf8_str());
        AppFixture::Pump(kKeyMs);
    }
}

// A user's paste: the clipboard holds the text, and Ctrl+V puts it at the
// insertion point, `offset` characters from the start.
inline void PasteInto(wxTextCtrl* field, int offset, const wxString& text)
{
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
    PlaceInsertionPoint(field, offset);
    const wxString before = field->GetValue();
    wxUIActionSimulator().Char('v', wxMOD_CONTROL);
    AwaitChange(field, before);
}

#endif
