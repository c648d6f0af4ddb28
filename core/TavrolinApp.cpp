#include "core/TavrolinApp.h"

#include "core/CommMsg.h"
#include "core/ScopeBuff.h"
#include "core/SettingsFile.h"
#include "view/TavrolinFrame.h"

#include <wx/image.h>

wxIMPLEMENT_APP_NO_MAIN(TavrolinApp);

TavrolinApp::~TavrolinApp() = default;

bool TavrolinApp::OnInit()
{
    // The base class's OnInit is skipped on purpose: the program takes no options.
    closing = false;
    // A detached thread object: it deletes itself when its receive thread ends at shutdown.
    commMsg = new CommMsg(wxTHREAD_DETACHED, closing);
    scopeBuff = new ScopeBuff;
    LoadSettings(*scopeBuff);
    wxInitAllImageHandlers();
    auto* frame = new TavrolinFrame(nullptr, wxID_ANY);
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}

int TavrolinApp::OnExit()
{
    delete scopeBuff; // writes the settings file
    scopeBuff = nullptr;
    return 0;
}
