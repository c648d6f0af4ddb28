#ifndef TAVROLIN_CORE_TAVROLINAPP_H
#define TAVROLIN_CORE_TAVROLINAPP_H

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

    CommMsg* commMsg = nullptr;
    ScopeBuff* scopeBuff = nullptr;
    std::atomic<bool> closing{false};
};

wxDECLARE_APP(TavrolinApp);

#endif
