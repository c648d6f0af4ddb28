#ifndef TAVROLIN_DIALOGS_BITNOTEDLG_H
#define TAVROLIN_DIALOGS_BITNOTEDLG_H

#include "core/capture/ScopeDrawParam.h"

#include <wx/dialog.h>

#include <array>
#include <cstdint>

class wxButton;
class wxCheckBox;
class wxPanel;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

// Modal dialog for the channel notes and the collected channels of one setting.
// It never touches the capture model: the caller hands the values in with Load
// and takes them back with Save. ShowModal gives 1 for "設定", 0 for "取消" and
// wxID_CANCEL for the close box.
class BitNoteDlg : public wxDialog {
public:
    static constexpr int kChannels = ScopeDrawParam::kChannels;

    // The identifier is not used: the dialog always takes its own.
    explicit BitNoteDlg(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~BitNoteDlg() override;

    void Load(std::uint8_t hardMask, std::uint8_t bitMask, const wxString (&notes)[kChannels]);
    void Save(std::uint8_t* bitMask, wxString (&notes)[kChannels]) const;

private:
    struct RowIds {
        long viewEnable;
        long note;
    };

    static const long ID_STATICTEXT10;
    static const long ID_STATICTEXT11;
    static const std::array<RowIds, kChannels> ID_ROWS; // ID_VIEWENABLEn, ID_TEXTCTRL_NOTEn
    static const long ID_PANEL6;
    static const long ID_PANEL7;
    static const long ID_BUTTON_CANCEL;
    static const long ID_BUTTON_OK;
    static const long ID_PANEL2;
    static const long ID_PANEL3;

    wxSizer* CreateOuterBox();
    wxPanel* CreateRowsPanel();
    wxSizer* CreateButtonRow();
    void BindHandlers();

    void OnViewEnableCheck(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    std::uint8_t hardMask = 0;
    std::uint8_t bitMask = 0;
    wxTextCtrl* noteTexts[kChannels] = {};
    wxCheckBox* enableBoxes[kChannels] = {};

    wxPanel* outerPanel = nullptr;
    wxPanel* rowsPanel = nullptr;
    wxStaticText* channelHeader = nullptr;
    wxStaticText* noteHeader = nullptr;
    wxPanel* leftSpacer = nullptr;
    wxButton* cancelButton = nullptr;
    wxButton* okButton = nullptr;
    wxPanel* rightSpacer = nullptr;

    wxDECLARE_EVENT_TABLE();
};

#endif
