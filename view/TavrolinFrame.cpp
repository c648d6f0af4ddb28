#include "view/TavrolinFrame.h"

#include "core/TavrolinApp.h"

#include <wx/thread.h>

TavrolinFrame::TavrolinFrame(wxWindow* parent, wxWindowID id)
    : wxFrame(parent, id, _("Tavrolin AVR 2.03"))
{
    Connect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(TavrolinFrame::OnClose));
}

void TavrolinFrame::OnClose(wxCloseEvent& event)
{
    wxGetApp().closing = true;
    wxThread::Sleep(100); // the receive thread's longest pass is 20 ms
    event.Skip();
}
