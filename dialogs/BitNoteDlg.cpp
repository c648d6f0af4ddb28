#include "dialogs/BitNoteDlg.h"

wxBEGIN_EVENT_TABLE(BitNoteDlg, wxDialog)
wxEND_EVENT_TABLE()

BitNoteDlg::BitNoteDlg(wxWindow* parent, wxWindowID)
{
    Create(parent, wxID_ANY, _(L"チャネル・メモ"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           "wxID_ANY");
}

BitNoteDlg::~BitNoteDlg() = default;

void BitNoteDlg::Load(std::uint8_t, std::uint8_t, const wxString (&)[kChannels]) {}
void BitNoteDlg::Save(std::uint8_t*, wxString (&)[kChannels]) const {}
