#include "dialogs/HexDump.h"
#include "gui/ControlAccess.h"
#include "gui/GuiTestApp.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kMaxShownBytes = 65536;

// Every byte differs from its neighbours in both directions of the table,
// so a cell showing the wrong offset is noticed.
std::vector<std::uint8_t> PatternBytes(int length)
{
    std::vector<std::uint8_t> bytes(length);
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

class HexDumpTest : public testing::Test {
protected:
    HexDumpTest()
    {
        parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(400, 300), wxSize(800, 600));
        parent->Show();
    }

    wxGrid* Create()
    {
        dialog = new HexDump(parent, -1);
        return FindControl<wxGrid>(dialog, "ID_GRID1");
    }

    wxGrid* Open(const std::vector<std::uint8_t>& bytes)
    {
        wxGrid* grid = Create();
        dialog->Fill(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return grid;
    }

    AppFixture app;
    wxFrame* parent;
    HexDump* dialog = nullptr;
};

// What the table must show for `bytes`: one labelled row per started group of
// sixteen (at most 4096), at least the 64 rows the grid starts with, the
// others empty under the toolkit's own row numbers.
void ExpectTableShows(wxGrid& grid, const std::vector<std::uint8_t>& bytes)
{
    const int shown = std::min<int>(static_cast<int>(bytes.size()), kMaxShownBytes);
    const int dataRows = (shown + 15) / 16;
    ASSERT_EQ(grid.GetNumberCols(), 16);
    ASSERT_EQ(grid.GetNumberRows(), std::max(64, dataRows));
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(grid.GetColLabelValue(c), wxString::Format("0x_%X", c));
    for (int r = 0; r < grid.GetNumberRows(); ++r) {
        const wxString label = r < dataRows ? wxString::Format("0x%03X_", r) : wxString::Format("%d", r + 1);
        ASSERT_EQ(grid.GetRowLabelValue(r), label) << "row " << r;
        for (int c = 0; c < 16; ++c) {
            const int index = r * 16 + c;
            const wxString cell = index < shown ? wxString::Format("%02X ", bytes[index]) : wxString();
            ASSERT_EQ(grid.GetCellValue(r, c), cell) << "row " << r << " column " << c;
        }
    }
}

struct LengthCase {
    const char* what;
    int length;
    int rows;
};

const LengthCase kLengths[] = {
    {"empty", 0, 64},
    {"below 1024, partial last row", 100, 64},
    {"exactly the initial rows", 1024, 64},
    {"one byte past the initial rows", 1025, 65},
    {"full capture", 32768, 2048},
    {"exactly the largest table", 65536, 4096},
    {"beyond the largest table", 70000, 4096},
};

} // namespace

TEST_F(HexDumpTest, ShowsEveryLengthRowByRow)
{
    for (const LengthCase& c : kLengths) {
        SCOPED_TRACE(c.what);
        const auto bytes = PatternBytes(c.length);
        wxGrid* grid = Open(bytes);
        EXPECT_EQ(grid->GetNumberRows(), c.rows);
        ExpectTableShows(*grid, bytes);
        dialog->Destroy();
    }
}

TEST_F(HexDumpTest, TestRampEndsInRow0EFWithFF)
{
    std::vector<std::uint8_t> ramp(3840);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint8_t>(i);
    wxGrid* grid = Open(ramp);
    ASSERT_EQ(grid->GetNumberRows(), 240);
    EXPECT_EQ(grid->GetRowLabelValue(239), "0x0EF_");
    EXPECT_EQ(grid->GetCellValue(239, 15), "FF ");
    // Row label and column label spell the offset: row 0x012_, column 0x_5 is byte 0x0125.
    EXPECT_EQ(grid->GetRowLabelValue(0x12) + grid->GetColLabelValue(5), "0x012_0x_5");
    EXPECT_EQ(grid->GetCellValue(0x12, 5), wxString::Format("%02X ", 0x0125 & 0xFF));
}

TEST_F(HexDumpTest, KeepsItsOwnCopyAndEditsStayInTheGrid)
{
    const auto original = PatternBytes(40);
    wxGrid* grid = nullptr;
    {
        auto capture = original;
        grid = Open(capture);
        std::fill(capture.begin(), capture.end(), 0xEE); // a new capture replaces the samples
    } // and their buffer is freed while the dialog is open
    EXPECT_EQ(grid->GetCellValue(0, 0), wxString::Format("%02X ", original[0]));
    EXPECT_EQ(grid->GetCellValue(2, 7), wxString::Format("%02X ", original[39]));
    grid->SetCellValue(0, 1, "zz");
    grid->SetCellValue(10, 3, "beyond");
    EXPECT_EQ(grid->GetCellValue(0, 1), "zz");
    EXPECT_EQ(grid->GetCellValue(10, 3), "beyond");
    EXPECT_EQ(grid->GetCellValue(0, 2), wxString::Format("%02X ", original[2]));
}

TEST_F(HexDumpTest, ColumnsFitTheirContentsLikeAPlainGrid)
{
    const auto bytes = PatternBytes(3840);
    // Cells wider than the column labels, so that the cells decide the widths.
    const wxFont largeFont(wxFontInfo(24));
    wxGrid* grid = Create();
    grid->SetDefaultCellFont(largeFont);
    dialog->Fill(bytes.data(), static_cast<std::int32_t>(bytes.size()));

    // The same table built cell by cell in a toolkit grid of the same window.
    wxGrid* plain = new wxGrid(dialog, wxID_ANY);
    plain->CreateGrid(240, 16);
    plain->SetDefaultCellFont(largeFont);
    for (int c = 0; c < 16; ++c)
        plain->SetColLabelValue(c, grid->GetColLabelValue(c));
    for (int i = 0; i < 3840; ++i)
        plain->SetCellValue(i / 16, i % 16, wxString::Format("%02.2X ", bytes[i]));
    plain->AutoSizeColumns(true);

    int horizontal = 0, vertical = 0;
    grid->GetDefaultCellAlignment(&horizontal, &vertical);
    EXPECT_EQ(horizontal, wxALIGN_CENTRE);
    EXPECT_EQ(vertical, wxALIGN_CENTRE);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(grid->GetColSize(c), plain->GetColSize(c)) << "column " << c;
}

// The widest table has the longest row labels and the widest bytes.
TEST_F(HexDumpTest, OpensCentredOverItsParentShowingTheRowLabelsAndEveryColumn)
{
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } tables[] = {{"test ramp", PatternBytes(3840)}, {"widest", std::vector<std::uint8_t>(kMaxShownBytes, 0xDD)}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.what);
        wxGrid* grid = Open(table.bytes);
        EXPECT_TRUE(dialog->GetTitle().empty());
        EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
        EXPECT_EQ(dialog->GetClientSize().y, 640);
        EXPECT_GE(dialog->GetClientSize().x, 760);
        EXPECT_EQ(dialog->GetMinClientSize(), wxSize(760, 640));
        const wxPoint dialogCentre = dialog->GetRect().GetPosition() + dialog->GetSize() / 2;
        const wxPoint parentCentre = parent->GetRect().GetPosition() + parent->GetSize() / 2;
        EXPECT_LE(std::abs(dialogCentre.x - parentCentre.x), 1);
        EXPECT_LE(std::abs(dialogCentre.y - parentCentre.y), 1);

        bool shownModally = false;
        dialog->CallAfter([&] {
            AppFixture::Pump(100);
            shownModally = dialog->IsModal() && dialog->IsShown();
            EXPECT_GT(grid->GetRowLabelSize(), 0);
            EXPECT_LE(grid->GetPosition().x + grid->GetSize().x, dialog->GetClientSize().x);
            for (int c = 0; c < 16; ++c)
                EXPECT_TRUE(grid->IsVisible(0, c, true)) << "column " << c;
            dialog->Close(); // the title bar's close box: the dialog has no button
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(shownModally);
        dialog->Destroy();
    }
}
