#ifndef TAVROLIN_DIALOGS_CAPTURESETTING_H
#define TAVROLIN_DIALOGS_CAPTURESETTING_H

#include "core/capture/ScopeDrawParam.h"
#include "core/device/CommandDialog.h"

#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <functional>

class CommMsg;
class CommandReport;
class ScopeCanvas;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxPanel;
class wxSizer;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

// The modeless dialog in which the user picks and edits the current capture
// setting, checks the link to the device, runs a capture and follows the
// running port command in a log and a progress gauge. The main panel, its
// parent, owns the one instance for the whole run; it is hidden and shown,
// never re-created. Edits go straight into the current setting.
class CaptureSetting : public wxDialog, public CommandDialog {
public:
    static constexpr int kChannels = ScopeDrawParam::kChannels;
    static_assert(kChannels == CommandDialog::kChannels, "one channel row per channel");

    // Only the parent is used: the dialog always takes its own identifier,
    // default position and size.
    CaptureSetting(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~CaptureSetting() override;

    // Showing a dialog that is already shown changes nothing.
    bool Show(bool show = true) override;

    // Busy state: while a port command started here runs, its starters and
    // "終了" are disabled and "中止" is enabled, also across hiding and showing.
    void SetIdle(bool idle);
    // Shows the log panel (at its top + 300 px, or at the height the user last
    // gave it during this showing) or hides and empties it.
    void ShowLog(bool show);
    void AppendLog(const wxString& text);
    void SetProgress(int range, int value);

    // Loading a setting into the controls and reading them back.
    void LoadFromSetting(const ScopeDrawParam& setting);
    void LoadChannelRow(const ScopeDrawParam& setting, int i);
    void UpdateEnableRow(bool collected, int i, bool enable);
    void UpdateTriggerRow(bool inTrigger, int i, bool enable);
    void SetLevel0Box(bool level1Checked, int i);
    void SetLevel1Box(bool level0Checked, int i);
    void ReadChannels(std::uint8_t& bitMask, std::uint8_t& triggerMask, std::uint8_t& triggerPattern,
                      wxString (&notes)[kChannels]) const override;
    void ReadChannel(int i, std::uint8_t& bitMask, std::uint8_t& triggerMask, std::uint8_t& triggerPattern,
                     wxString (&notes)[kChannels]) const;

    void SelectComPort(const wxString& name);
    wxString GetComPort() const;
    void SelectBaudRate(int baudRate);
    int GetBaudRate() const;
    void SelectSamplingPeriod(int periodNs);
    int GetSamplingPeriod() const override;
    // The dialog takes its port commands' reports itself.
    wxEvtHandler* ReportHandler() override { return this; }

private:
    // Identifiers of one channel row, allocated together in row order.
    struct RowIds {
        long enable;
        long trigger;
        long level1;
        long level0;
        long note;
        long panel;
    };

    static const long ID_STATICTEXT1;
    static const long ID_SETTINGCHOICE;
    static const long ID_STATICTEXT8;
    static const long ID_DESCRIPTION;
    static const long ID_STATICTEXT6;
    static const long ID_CHOICE_COMPORT;
    static const long ID_STATICTEXT7;
    static const long ID_CHOICE_BAUDRATE;
    static const long ID_STATICTEXT5;
    static const long ID_CHOICE_SAMPLING_PERIOD;
    static const long ID_STATICLINE1;
    static const long ID_BUTTON_COM_CHECK;
    static const long ID_BUTTON_CAPTURE;
    static const long ID_STOPBUTTON;
    static const long ID_CONFIRMBUTTON;
    static const long ID_SETTINGPANEL;
    static const long ID_STATICTEXT2;
    static const long ID_STATICTEXT3;
    static const long ID_STATICTEXT4;
    // ID_CHECKBOX_ENABLEn, ID_CHECKBOX_TRIGGERn, ID_CHECKBOX_VALn_1, ID_CHECKBOX_VALn_0,
    // ID_TEXTCTRL_NOTEn, ID_BITnPANEL for n = 1 to 8
    static const std::array<RowIds, kChannels> ID_ROWS;
    static const long ID_CHANNELPANEL;
    static const long ID_LOGMESSAGE;
    static const long ID_COMMGAUGE;
    static const long ID_MESSAGEPANEL;

    wxSizer* CreateSettingRow();
    void CreateSettingPanel();
    void CreateChannelPanel();
    void CreateChannelRow(int i);
    void FitHeadersToColumns();
    void CreateMessagePanel();
    void BindHandlers();
    void FillSettingChoice();
    void ShowBusyButtons();

    void SetChannelControls(int i, wxCheckBox* enableBox, wxCheckBox* triggerBox, wxCheckBox* level1Box,
                            wxCheckBox* level0Box, wxTextCtrl* noteText);
    ScopeCanvas& MainPanel() const;
    ScopeDrawParam& CurrentSetting() const;
    // The current setting's masks and notes from all rows.
    void ReadChannelsIntoSetting();

    void OnSettingChoice(wxCommandEvent& event);
    void OnDescriptionText(wxCommandEvent& event);
    void OnComPortChoice(wxCommandEvent& event);
    void OnBaudRateChoice(wxCommandEvent& event);
    void OnSamplingPeriodChoice(wxCommandEvent& event);
    void StartCommand(const std::function<bool(CommMsg&)>& start);
    void OnComCheck(wxCommandEvent& event);
    void OnCapture(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnConfirm(wxCommandEvent& event);
    void OnEnableCheck(wxCommandEvent& event);
    void OnTriggerCheck(wxCommandEvent& event);
    void OnLevel1Check(wxCommandEvent& event);
    void OnLevel0Check(wxCommandEvent& event);
    void OnNoteText(wxCommandEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnChannelPanelPaint(wxPaintEvent& event);
    void OnCommandReport(CommandReport& report);
    void ApplyCaptureResult(const CommandReport& result);
    void ShowForCommand();

    wxStaticText* settingLabel = nullptr;
    wxChoice* settingChoice = nullptr;
    wxStaticText* descriptionLabel = nullptr;
    wxTextCtrl* descriptionText = nullptr;
    wxPanel* settingPanel = nullptr;
    wxStaticText* comPortLabel = nullptr;
    wxChoice* comPortChoice = nullptr;
    wxStaticText* baudRateLabel = nullptr;
    wxChoice* baudRateChoice = nullptr;
    wxStaticText* periodLabel = nullptr;
    wxChoice* periodChoice = nullptr;
    wxStaticLine* buttonLine = nullptr;
    wxButton* comCheckButton = nullptr;
    wxButton* captureButton = nullptr;
    wxButton* stopButton = nullptr;
    wxButton* confirmButton = nullptr;
    wxPanel* channelPanel = nullptr;
    wxStaticText* channelHeader = nullptr;
    wxStaticText* triggerHeader = nullptr;
    wxStaticText* noteHeader = nullptr;
    wxPanel* rowPanels[kChannels] = {};
    wxPanel* messagePanel = nullptr;
    wxTextCtrl* logMessage = nullptr;
    wxGauge* commGauge = nullptr;

    wxCheckBox* enableBoxes[kChannels] = {};
    wxCheckBox* triggerBoxes[kChannels] = {};
    wxCheckBox* level1Boxes[kChannels] = {};
    wxCheckBox* level0Boxes[kChannels] = {};
    wxTextCtrl* noteTexts[kChannels] = {};

    // The controls hold a loaded setting; edit handlers must not store while false.
    bool ready = false;
    bool logSizeSaved = false;
    int savedLogHeight = 0;
    bool busy = false;

    wxDECLARE_EVENT_TABLE();
};

#endif
