#ifndef TAVROLIN_TESTS_CONTROLACCESS_H
#define TAVROLIN_TESTS_CONTROLACCESS_H

#include <wx/button.h>
#include <wx/checkbox.h>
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

inline void Click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

#endif
