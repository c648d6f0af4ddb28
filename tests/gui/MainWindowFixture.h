#ifndef TAVROLIN_TESTS_MAINWINDOWFIXTURE_H
#define TAVROLIN_TESTS_MAINWINDOWFIXTURE_H

#include "gui/GuiTestApp.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/window.h>

class ScopeCanvas;
class ScopeDrawParam;
class TavrolinFrame;
class wxMenuItem;

// The whole program started as a user starts it, with ways to reach its
// controls by name and to drive it with keys, menu picks and mouse events.
class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the program and gives its window the keyboard.
    void Start();

    TavrolinFrame* Frame() const;
    ScopeCanvas* Canvas() const;
    ScopeDrawParam& Setting() const;
    wxMenuItem* MenuItem(long id) const;
    wxWindow* Control(const wxString& name) const;
    wxString LabelOf(const wxString& name) const;
    const wxWindowList& PanelChildren() const;
    // The main panel's first child of this class, such as its capture dialog.
    template <typename Window>
    Window* ChildOfPanel() const
    {
        for (wxWindow* child : PanelChildren())
            if (auto* window = dynamic_cast<Window*>(child))
                return window;
        return nullptr;
    }

    // A key pressed with the plot focused; accelerators act on it.
    void PressKey(int keyCode, int modifiers = wxMOD_NONE);
    // A menu pick: check items toggle first, as under the pointer.
    void Pick(long itemId);
    // A mouse event at (x, y) of the named panel, with Ctrl held or not.
    void Mouse(const wxString& panelName, wxEventType type, int x, bool ctrl = false, int wheelRotation = 0);
    // Lays the view out on a plot and a summary graph of these client sizes.
    void LayOut(wxSize plot, wxSize summary);

    AppFixture app;
};

#endif
