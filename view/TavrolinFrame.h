#ifndef TAVROLIN_VIEW_TAVROLINFRAME_H
#define TAVROLIN_VIEW_TAVROLINFRAME_H

#include <wx/frame.h>

// Interim main window until the waveform view exists.
class TavrolinFrame : public wxFrame {
public:
    TavrolinFrame(wxWindow* parent, wxWindowID id);

private:
    void OnClose(wxCloseEvent& event);
};

#endif
