#ifndef TAVROLIN_CORE_APP_TAVROLINAPP_H
#define TAVROLIN_CORE_APP_TAVROLINAPP_H

#include <wx/app.h>

#include <atomic>

class CommMsg;
class ScopeBuff;

// Owns what lives for the whole run; every window and thread reaches the port
// object, the capture model and the closing flag through wxGetApp().
class TavrolinApp : public wxApp {
public:
    ~TavrolinApp() override;
    bool OnInit() override;
    int OnExit() override;

    // The port object while the program runs, null once closing is set: from
    // then on the detached thread object may have deleted itself with its
    // receive thread. Windows reach the port object only through here.
    CommMsg* Port() const { return closing ? nullptr : commMsg; }

    // Large blocks, such as the view's layers, come straight from the system
    // and go straight back to it, so that their pages cost memory only once
    // they are drawn on.
    static void TakeLargeBlocksFromTheSystem();

    CommMsg* commMsg = nullptr;
    ScopeBuff* scopeBuff = nullptr;
    std::atomic<bool> closing{false};
};

wxDECLARE_APP(TavrolinApp);

#endif
