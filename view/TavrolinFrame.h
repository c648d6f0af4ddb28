/*
 * Declares the main window. Private builders assemble one menu each, and AppendItem hands back
 * every item it adds so that the check and radio items stay reachable through the public pointers.
 * Static IDs pair each menu item with its private command handler, and ID_TIMER1 pairs the timer
 * with OnTimer. Arrow keys without modifiers are collected into plainArrowKeys while the menus are
 * built.
 */
#ifndef TAVROLIN_VIEW_TAVROLINFRAME_H
#define TAVROLIN_VIEW_TAVROLINFRAME_H

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <vector>

class ScopeCanvas;
class wxMenuItem;
class wxStatusBar;

// The program's one main window: menus (its accelerators are the whole
// keyboard interface), a status bar for menu help and the timer that paces
// the waveform view's redraws while it is dragged.
class TavrolinFrame : public wxFrame {
public:
    TavrolinFrame(wxWindow* parent, wxWindowID id);
    ~TavrolinFrame() override;

    // Ticks the division item of the current setting before showing or hiding.
    bool Show(bool show = true) override;
    // Ticks the item among div8Item to div20Item that matches the given division count, so the
    // radio group follows the setting.
    void SyncDivisionRadio(int divisions);

    ScopeCanvas* scopeCanvas;
    // Held by value, so it lives and dies with the frame.
    wxTimer timer;
    wxStatusBar* statusBar;
    // Kept so that these radio and check items can be ticked or read after the menus are built.
    wxMenuItem* div8Item;
    wxMenuItem* div10Item;
    wxMenuItem* div13Item;
    wxMenuItem* div16Item;
    wxMenuItem* div20Item;
    wxMenuItem* showCursorLineItem;
    wxMenuItem* showCursorValueItem;
    wxMenuItem* measureModeItem;

    static const long ID_SCOPECANVAS;
    static const long ID_MENU_OPENFILE;
    static const long ID_MENU_SAVEFILE;
    static const long ID_MENU_QUIT;
    static const long ID_MENU_CAPTURE;
    static const long ID_MENU_CHANNELNOTES;
    static const long ID_MENU_SHOWCURSORLINE;
    static const long ID_MENU_SHOWCURSORVALUE;
    static const long ID_MENU_MEASURE;
    static const long ID_MENU_DIV8;
    static const long ID_MENU_DIV10;
    static const long ID_MENU_DIV13;
    static const long ID_MENU_DIV16;
    static const long ID_MENU_DIV20;
    // ID_MENU_DIVISIONS, ID_MENU_ZOOM and ID_MENU_SCROLL have no handler of their own; they
    // identify the submenus that hold the item IDs listed before each of them.
    static const long ID_MENU_DIVISIONS;
    static const long ID_MENU_ZOOMIN;
    static const long ID_MENU_ZOOMOUT;
    static const long ID_MENU_ZOOM;
    static const long ID_MENU_SCROLLLEFT;
    static const long ID_MENU_SCROLLLEFTLITTLE;
    static const long ID_MENU_SCROLLLEFTDOUBLE;
    static const long ID_MENU_SCROLLLEFTONE;
    static const long ID_MENU_SCROLLRIGHT;
    static const long ID_MENU_SCROLLRIGHTLITTLE;
    static const long ID_MENU_SCROLLRIGHTDOUBLE;
    static const long ID_MENU_SCROLLRIGHTONE;
    static const long ID_MENU_SCROLL;
    static const long ID_MENU_HEXDUMP;
    static const long ID_MENU_ABOUT;
    static const long ID_STATUSBAR1;
    static const long ID_TIMER1;

private:
    // Filled by TakePlainArrowKey as items are appended and installed by
    // AddPlainArrowAccelerators, so the menus must be built before that call.
    std::vector<wxAcceleratorEntry> plainArrowKeys;

    void LoadIcon();
    void BuildMenuBar();
    void AddPlainArrowAccelerators();
    wxString TakePlainArrowKey(long id, const wxString& label);
    // Returns the new item so a builder can store it in a public pointer; check and radio items
    // pass their kind, others take the normal default.
    wxMenuItem* AppendItem(wxMenu* menu, long id, const wxString& label, const wxString& help = wxEmptyString,
                           wxItemKind kind = wxITEM_NORMAL);
    wxMenu* BuildFileMenu();
    wxMenu* BuildCaptureMenu();
    wxMenu* BuildViewMenu();
    wxMenu* BuildDivisionMenu();
    wxMenu* BuildZoomMenu();
    wxMenu* BuildScrollMenu();
    wxMenu* BuildHelpMenu();
    void BuildStatusBar();
    void BindHandlers();

    void OnOpenFile(wxCommandEvent& event);
    void OnSaveFile(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnCapture(wxCommandEvent& event);
    void OnChannelNotes(wxCommandEvent& event);
    void OnShowCursorLine(wxCommandEvent& event);
    void OnShowCursorValue(wxCommandEvent& event);
    void OnMeasure(wxCommandEvent& event);
    void OnDivisions8(wxCommandEvent& event);
    void OnDivisions10(wxCommandEvent& event);
    void OnDivisions13(wxCommandEvent& event);
    void OnDivisions16(wxCommandEvent& event);
    void OnDivisions20(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnScrollLeft(wxCommandEvent& event);
    void OnScrollLeftLittle(wxCommandEvent& event);
    void OnScrollLeftDouble(wxCommandEvent& event);
    void OnScrollLeftOneSample(wxCommandEvent& event);
    void OnScrollRight(wxCommandEvent& event);
    void OnScrollRightLittle(wxCommandEvent& event);
    void OnScrollRightDouble(wxCommandEvent& event);
    void OnScrollRightOneSample(wxCommandEvent& event);
    void OnShowHexDump(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

#endif
