/*
 * Gives each test the started program and helpers to reach its frame, canvas, current setting,
 * menu items and named controls, and to drive it with key presses, menu commands, hand-built mouse
 * events and sizes. Every accessor starts from the app's top window, so they work only after Start
 * has run. PressKey and Pick pump events after they act. Mouse and LayOut call the panel's
 * handlers directly and return once those handlers have run.
 */
#include "gui/MainWindowFixture.h"

#include "core/capture/ScopeBuff.h"
#include "gui/ControlAccess.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <wx/menu.h>
#include <wx/uiaction.h>

void MainWindowFixture::SetUp()
{
    Start();
}

void MainWindowFixture::TearDown()
{
    // The pointer waits far from where the next window opens, so that only a
    // test's own events move its view. (The toolkit moves it through a window.)
    if (wxTopLevelWindows.empty())
        return;
    ParkPointer();
}

void MainWindowFixture::Start()
{
    app.StartProgram();
    // Lets the window come up before Raise is asked of it.
    AppFixture::Pump(50);
    Frame()->Raise(); // takes the keyboard now that the window is on screen
    AppFixture::Pump(50);
}

TavrolinFrame* MainWindowFixture::Frame() const
{
    // The cast is unchecked, so this is valid only while the top window is the program's frame.
    return static_cast<TavrolinFrame*>(wxGetApp().GetTopWindow());
}

ScopeCanvas* MainWindowFixture::Canvas() const
{
    return Frame()->scopeCanvas;
}

const wxWindowList& MainWindowFixture::PanelChildren() const
{
    return Canvas()->GetChildren();
}

ScopeDrawParam& MainWindowFixture::Setting() const
{
    // Tests write to this setting directly to place the view before they send input.
    return wxGetApp().scopeBuff->Current();
}

wxMenuItem* MainWindowFixture::MenuItem(long id) const
{
    return Frame()->GetMenuBar()->FindItem(id);
}

wxWindow* MainWindowFixture::Control(const wxString& name) const
{
    return FindControl<wxWindow>(Frame(), name);
}

wxString MainWindowFixture::LabelOf(const wxString& name) const
{
    return Control(name)->GetLabel();
}

void MainWindowFixture::PressKey(int keyCode, int modifiers)
{
    // The plot takes focus first so that the simulated character goes to it and to the frame's
    // accelerators. The short pump lets the focus change land before the key.
    Control("ID_SCOPE_PANEL")->SetFocus();
    AppFixture::Pump(20);
    wxUIActionSimulator().Char(keyCode, modifiers);
    AppFixture::Pump(50);
}

void MainWindowFixture::Pick(long itemId)
{
    // Runs the item's command handler directly, without opening a menu.
    Frame()->ProcessCommand(static_cast<int>(itemId));
    AppFixture::Pump();
}

void MainWindowFixture::Mouse(const wxString& panelName, wxEventType type, int x, bool ctrl, int wheelRotation)
{
    wxWindow* panel = Control(panelName);
    // The event is built by hand with y fixed at 20 and a wheel delta of 120, one notch, so a
    // rotation of 120 is one step.
    wxMouseEvent event(type);
    event.SetEventObject(panel);
    event.SetId(panel->GetId());
    event.m_x = x;
    event.m_y = 20;
    event.SetControlDown(ctrl);
    event.m_wheelRotation = wheelRotation;
    event.m_wheelDelta = 120;
    panel->ProcessWindowEvent(event);
}

void MainWindowFixture::LayOut(wxSize plot, wxSize summary)
{
    wxWindow* scope = Control("ID_SCOPE_PANEL");
    // The size event lets the panel's own handler react to the plot size. The drawing is then
    // given both sizes, because the summary graph gets no event here.
    wxSizeEvent sized(plot, scope->GetId());
    sized.SetEventObject(scope);
    scope->ProcessWindowEvent(sized);
    Canvas()->drawing.SetLayout(plot.x, plot.y, summary.x, summary.y);
}
