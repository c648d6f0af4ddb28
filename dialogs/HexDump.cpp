#include "dialogs/HexDump.h"

#include "dialogs/HexCellRenderer.h"
#include "dialogs/HexDumpTable.h"

#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {
constexpr int kBytesPerRow = 16;
constexpr int kInitialRows = 64;
constexpr int kMaxRows = 4096; // as far as a three-digit row label reaches
} // namespace

const long HexDump::ID_GRID1 = wxNewId();

wxBEGIN_EVENT_TABLE(HexDump, wxDialog)
wxEND_EVENT_TABLE()

HexDump::HexDump(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    grid = new wxGrid;
    grid->Create(this, ID_GRID1, wxDefaultPosition, wxSize(760, 640), wxHSCROLL | wxVSCROLL, "ID_GRID1");
    table = new HexDumpTable(kInitialRows, kBytesPerRow);
    grid->SetTable(table, true, wxGrid::wxGridSelectCells);
    grid->SetDefaultRenderer(new HexCellRenderer);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // wxEXPAND already fills the cross direction; the toolkit rejects a centring flag beside it.
    sizer->Add(grid, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);
    Centre(wxBOTH);
}

HexDump::~HexDump() = default;

void HexDump::Fill(const std::uint8_t* data, std::int32_t length)
{
    wxGridUpdateLocker noRedrawUntilFilled(grid);
    for (int c = 0; c < kBytesPerRow; ++c)
        grid->SetColLabelValue(c, wxString::Format("0x_%01X", c));
    const int shownLength = std::min<std::int32_t>(length, kMaxRows * kBytesPerRow);
    for (int r = 0; r * kBytesPerRow < shownLength; ++r) {
        if (r >= grid->GetNumberRows())
            grid->AppendRows(1);
        grid->SetRowLabelValue(r, wxString::Format("0x%03X_", r));
    }
    // The cells are spelt from the bytes when shown: setting tens of thousands
    // of them one by one would keep the user waiting.
    table->ShowBytes(data, shownLength);
    grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid->AutoSizeColumns(true);
    ShowAllColumns();
}

void HexDump::ShowAllColumns()
{
    int tableWidth = grid->GetRowLabelSize();
    for (int c = 0; c < kBytesPerRow; ++c)
        tableWidth += grid->GetColSize(c);
    // Room for the grid's frame and its vertical scroll bar, which the rows always need.
    const int gridWidth =
        tableWidth + grid->GetWindowBorderSize().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid);
    const int extra = gridWidth - grid->GetSize().x;
    if (extra <= 0)
        return;
    SetClientSize(GetClientSize().x + extra, GetClientSize().y);
    Centre(wxBOTH);
}
