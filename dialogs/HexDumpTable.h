#ifndef TAVROLIN_DIALOGS_HEXDUMPTABLE_H
#define TAVROLIN_DIALOGS_HEXDUMPTABLE_H

#include <wx/grid.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

// Table behind the hex dump's grid. It keeps the shown bytes as bytes and
// spells a cell only when the grid asks for it, so that tens of thousands of
// cells cost no more than the rows on screen. Labels and edits are kept like
// in the toolkit's string table; an edit never reaches the bytes.
class HexDumpTable : public wxGridTableBase {
public:
    HexDumpTable(int rows, int cols);

    // The cell at row r, column c shows byte r * columns + c.
    void ShowBytes(const std::uint8_t* data, int length);

    int GetNumberRows() override;
    int GetNumberCols() override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    bool AppendRows(size_t numRows) override;
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int col) override;
    void SetRowLabelValue(int row, const wxString& label) override;
    void SetColLabelValue(int col, const wxString& label) override;
    bool CanMeasureColUsingSameAttr(int col) const override;

private:
    long CellIndex(int row, int col) const;

    int rows;
    int cols;
    std::vector<std::uint8_t> bytes;
    std::vector<wxString> byteTexts; // the 256 spellings, made once
    std::unordered_map<long, wxString> edits;
    std::vector<wxString> rowLabels;
    std::vector<wxString> colLabels;
};

#endif
