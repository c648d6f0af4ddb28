#ifndef TAVROLIN_DIALOGS_HEXDUMP_H
#define TAVROLIN_DIALOGS_HEXDUMP_H

#include <wx/dialog.h>

#include <cstdint>

class HexDumpTable;
class wxGrid;

// Modal table of a block of bytes, sixteen to a row; a row label and a column
// label together spell a byte's offset. It shows a copy: nothing done in it
// reaches the caller's data.
class HexDump : public wxDialog {
public:
    static const long ID_GRID1;

    // The position and size are not used: the dialog sizes itself to its table.
    HexDump(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    ~HexDump() override;

    // Called once, before ShowModal. Shows at most the first 65536 bytes.
    void Fill(const std::uint8_t* data, std::int32_t length);

private:
    // Widens the dialog, centred over its parent again, until the row labels
    // and all sixteen columns are in view; it never gets narrower.
    void ShowAllColumns();

    wxGrid* grid;
    HexDumpTable* table; // owned by the grid

    wxDECLARE_EVENT_TABLE();
};

#endif
