#include "core/app/TavrolinApp.h"

#include "core/capture/ScopeBuff.h"
#include "core/device/CommMsg.h"
#include "core/settings/SettingsFile.h"
#include "view/TavrolinFrame.h"

#include <wx/image.h>

#include <malloc.h>

wxIMPLEMENT_APP_NO_MAIN(TavrolinApp);

namespace {

constexpr int kLargeBlockBytes = 128 * 1024;

} // namespace

TavrolinApp::~TavrolinApp() = default;

bool TavrolinApp::OnInit()
{
    // The base class's OnInit is skipped on purpose: the program takes no options.
    closing = false;
    TakeLargeBlocksFromTheSystem();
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

// Once a large block has been freed, the allocator would otherwise serve the
// next ones from its own heap, on pages that earlier blocks had written; and
// memory freed after a resize would stay with the program.
void TavrolinApp::TakeLargeBlocksFromTheSystem()
{
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

int TavrolinApp::OnExit()
{
    delete scopeBuff; // writes the settings file
    scopeBuff = nullptr;
    return 0;
}
