#ifndef TAVROLIN_DIALOGS_HEXCELLRENDERER_H
#define TAVROLIN_DIALOGS_HEXCELLRENDERER_H

#include <wx/font.h>
#include <wx/grid.h>

#include <unordered_map>

// The toolkit's text renderer, remembering the extent of every text it has
// measured. Sizing a column to its contents measures each cell, and a hex
// dump has tens of thousands of cells but only 256 different texts.
class HexCellRenderer : public wxGridCellStringRenderer {
public:
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

private:
    wxFont measuredFont; // the extents below hold for this font only
    std::unordered_map<wxString, wxSize> extents;
};

#endif
