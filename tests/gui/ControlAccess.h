#ifndef TAVROLIN_TESTS_CONTROLACCESS_H
#define TAVROLIN_TESTS_CONTROLACCESS_H

#include "gui/GuiTestApp.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <cstdlib>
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

// The simulator waits until the toolkit has taken each event it sends, so no
// time is given between the steps below.

// The pointer moved out of the way, to the display's far corner.
inline void ParkPointer()
{
    const wxRect display = wxDisplay().GetGeometry();
    wxUIActionSimulator().MouseMove(display.GetRight() - 1, display.GetBottom() - 1);
    AppFixture::Pump();
}

// The pointer moved by the user onto this point of a window.
inline void PointAt(wxWindow* window, const wxPoint& at)
{
    wxUIActionSimulator().MouseMove(window->ClientToScreen(at));
    AppFixture::Pump();
}

// A user's drag with the right button held, from one point of a window to another.
inline void RightDrag(wxWindow* window, const wxPoint& from, const wxPoint& to)
{
    wxUIActionSimulator user;
    PointAt(window, from);
    user.MouseDown(wxMOUSE_BTN_RIGHT);
    PointAt(window, to);
    user.MouseUp(wxMOUSE_BTN_RIGHT);
    AppFixture::Pump();
}

// A user's pick in a choice: a click opens its list at the item shown, the
// arrow keys walk to the item wanted and Return takes it.
inline void PickByHand(wxChoice* choice, int item)
{
    wxUIActionSimulator user;
    const wxSize size = choice->GetClientSize();
    PointAt(choice, wxPoint(size.x / 2, size.y / 2));
    user.MouseClick();
    const int steps = item - choice->GetSelection();
    for (int step = 0; step < std::abs(steps); ++step)
        user.Char(steps > 0 ? WXK_DOWN : WXK_UP);
    user.Char(WXK_RETURN);
    AppFixture::Pump();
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
