#include "dialogs/CaptureSetting.h"

wxBEGIN_EVENT_TABLE(CaptureSetting, wxDialog)
wxEND_EVENT_TABLE()

CaptureSetting::CaptureSetting(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    Create(parent, wxID_ANY, _(L"データ取得の設定と実行"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "wxID_ANY");
}

CaptureSetting::~CaptureSetting() = default;

void CaptureSetting::SetIdle(bool) {}
void CaptureSetting::ShowLog(bool) {}
void CaptureSetting::AppendLog(const wxString&) {}
void CaptureSetting::SetProgress(int, int) {}
void CaptureSetting::LoadFromSetting(const ScopeDrawParam&) {}
void CaptureSetting::LoadChannelRow(const ScopeDrawParam&, int) {}
void CaptureSetting::UpdateEnableRow(bool, int, bool) {}
void CaptureSetting::UpdateTriggerRow(bool, int, bool) {}
void CaptureSetting::SetLevel0Box(bool, int) {}
void CaptureSetting::SetLevel1Box(bool, int) {}
void CaptureSetting::ReadChannels(std::uint8_t&, std::uint8_t&, std::uint8_t&, wxString (&)[kChannels]) const {}
void CaptureSetting::ReadChannel(int, std::uint8_t&, std::uint8_t&, std::uint8_t&, wxString (&)[kChannels]) const {}
void CaptureSetting::SelectComPort(const wxString&) {}
wxString CaptureSetting::GetComPort() const { return wxString(); }
void CaptureSetting::SelectBaudRate(int) {}
int CaptureSetting::GetBaudRate() const { return 57600; }
void CaptureSetting::SelectSamplingPeriod(int) {}
int CaptureSetting::GetSamplingPeriod() const { return 150; }
