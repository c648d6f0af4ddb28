/*
 * Each text is measured once per font, and later requests for the same text are answered from the
 * map. The map is emptied whenever the cell attribute's font differs from the one measured.
 */
#include "dialogs/HexCellRenderer.h"

wxSize HexCellRenderer::GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col)
{
    const wxFont font = attr.GetFont();
    if (font != measuredFont) {
        extents.clear();
        measuredFont = font;
    }
    const wxString text = grid.GetCellValue(row, col);
    const auto known = extents.find(text);
    if (known != extents.end())
        return known->second;
    const wxSize extent = DoGetBestSize(attr, dc, text);
    extents.emplace(text, extent);
    return extent;
}

wxGridCellRenderer* HexCellRenderer::Clone() const
{
    return new HexCellRenderer; // starts with no extents of its own
}
