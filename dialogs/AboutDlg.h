#ifndef TAVROLIN_DIALOGS_ABOUTDLG_H
#define TAVROLIN_DIALOGS_ABOUTDLG_H

#include <wx/dialog.h>
#include <wx/stattext.h> // titleText is used by the owner

class wxButton;
class wxNotebook;
class wxPanel;
class wxStaticBitmap;
class wxTextCtrl;

// Modal "about" dialog: picture, title, four read-only pages (information,
// tools, licence, acknowledgements), copyright notice and CLOSE.
class AboutDlg : public wxDialog {
public:
    static const long ID_STATICBITMAP1;
    static const long ID_STATICTEXT1;
    static const long ID_PANEL1;
    static const long ID_TEXTCTRL3;
    static const long ID_TEXTCTRL5;
    static const long ID_PANEL3;
    static const long ID_TEXTCTRL4;
    static const long ID_PANEL2;
    static const long ID_TEXTCTRL1;
    static const long ID_PANEL5;
    static const long ID_TEXTCTRL2;
    static const long ID_PANEL4;
    static const long ID_NOTEBOOK1;
    static const long ID_STATICTEXT2;
    static const long ID_BUTTON1;

    // The identifier, position and size are not used: the dialog sizes itself to its content.
    AboutDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
    ~AboutDlg() override;

    // The owner sets its font before showing the dialog.
    wxStaticText* titleText;

private:
    void OnCloseButton(wxCommandEvent& event);
    wxPanel* NewPage(long id, const char* name);

    wxStaticBitmap* picture;
    wxPanel* titlePanel;
    wxNotebook* notebook;
    wxPanel* infoPage;
    wxTextCtrl* infoCaptions;
    wxTextCtrl* infoValues;
    wxPanel* toolsPage;
    wxTextCtrl* toolsText;
    wxPanel* licencePage;
    wxTextCtrl* licenceText;
    wxPanel* thanksPage;
    wxTextCtrl* thanksText;
    wxStaticText* noticeText;
    wxButton* closeButton;

    wxDECLARE_EVENT_TABLE();
};

#endif
