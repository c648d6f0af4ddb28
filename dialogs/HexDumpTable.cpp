/*
 * Serves the hex dump's grid from a copy of the bytes. GetValue first looks for an edit that
 * SetValue stored under the cell's flat index, then spells the byte through the prebuilt texts,
 * and gives an empty string past the data. Labels live in two vectors that grow on demand, and an
 * empty slot falls back to the toolkit's numbering. AppendRows only raises the row count and tells
 * an attached grid.
 */
#include "dialogs/HexDumpTable.h"

#include <algorithm>

namespace {

// Unset labels fall back to the toolkit's own numbering, as in its string table.
void StoreLabel(std::vector<wxString>& labels, int index, const wxString& label)
{
    if (index < 0)
        return;
    // Growing to index + 1 leaves the earlier slots empty, which FindLabel treats as unset:
    // setting label 5 on an empty vector gives six slots.
    if (static_cast<size_t>(index) >= labels.size())
        labels.resize(index + 1);
    labels[index] = label;
}

const wxString* FindLabel(const std::vector<wxString>& labels, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= labels.size() || labels[index].empty())
        return nullptr;
    return &labels[index];
}

} // namespace

HexDumpTable::HexDumpTable(int rows, int cols) : rows(rows), cols(cols), byteTexts(256)
{
    for (int value = 0; value < 256; ++value)
        byteTexts[value] = wxString::Format("%02.2X ", value);
}

void HexDumpTable::ShowBytes(const std::uint8_t* data, int length)
{
    bytes.assign(data, data + std::max(length, 0));
}

int HexDumpTable::GetNumberRows()
{
    return rows;
}

int HexDumpTable::GetNumberCols()
{
    return cols;
}

long HexDumpTable::CellIndex(int row, int col) const
{
    // Row-major order: with 16 columns, row 2 column 3 is index 35, the same index that SetValue
    // stores an edit under.
    return static_cast<long>(row) * cols + col;
}

wxString HexDumpTable::GetValue(int row, int col)
{
    const long index = CellIndex(row, col);
    const auto edit = edits.find(index);
    if (edit != edits.end())
        return edit->second;
    if (index < static_cast<long>(bytes.size()))
        return byteTexts[bytes[index]];
    return wxString();
}

void HexDumpTable::SetValue(int row, int col, const wxString& value)
{
    edits[CellIndex(row, col)] = value;
}

bool HexDumpTable::AppendRows(size_t numRows)
{
    rows += static_cast<int>(numRows);
    if (wxGrid* view = GetView()) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(numRows));
        view->ProcessTableMessage(message);
    }
    return true;
}

wxString HexDumpTable::GetRowLabelValue(int row)
{
    const wxString* label = FindLabel(rowLabels, row);
    return label ? *label : wxGridTableBase::GetRowLabelValue(row);
}

wxString HexDumpTable::GetColLabelValue(int col)
{
    const wxString* label = FindLabel(colLabels, col);
    return label ? *label : wxGridTableBase::GetColLabelValue(col);
}

void HexDumpTable::SetRowLabelValue(int row, const wxString& label)
{
    StoreLabel(rowLabels, row, label);
}

void HexDumpTable::SetColLabelValue(int col, const wxString& label)
{
    StoreLabel(colLabels, col, label);
}

bool HexDumpTable::CanMeasureColUsingSameAttr(int) const
{
    return true; // no cell has an attribute of its own
}
