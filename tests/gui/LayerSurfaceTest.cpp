#include "view/LayerSurface.h"

#include "gui/LayerPixels.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kLayerSize = 24;
const wxColour kPaper(255, 255, 225);

struct FillCase {
    const char* name;
    std::optional<wxRect> clip;
    wxPoint origin;
    bool direct; // whether the pixels can be written directly
};

const FillCase kCases[] = {
    {"whole layer", std::nullopt, wxPoint(0, 0), true},
    {"clipped", wxRect(2, 1, 9, 12), wxPoint(0, 0), true},
    {"moved origin", std::nullopt, wxPoint(3, -2), false},
};

// Rectangles inside, across the edges of and beyond the layer, an empty one,
// and ones that overlap.
const std::vector<wxRect> kRects = {
    {0, 0, 5, 1}, {3, 2, 1, 9}, {-4, 6, 10, 3}, {14, 14, 18, 18}, {7, 7, 0, 3}, {2, 10, 12, 2}, {20, -3, 2, 30},
};

wxImage Filled(const FillCase& fill, const std::function<void(wxMemoryDC&)>& draw)
{
    wxBitmap bitmap(kLayerSize, kLayerSize, -1);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(kPaper));
    dc.Clear();
    dc.SetDeviceOrigin(fill.origin.x, fill.origin.y);
    if (fill.clip)
        dc.SetClippingRegion(*fill.clip);
    draw(dc);
    dc.DestroyClippingRegion();
    return LayerImage(&dc);
}

} // namespace

// Written straight into the pixels, rectangles give exactly the pixels of the
// toolkit's fill; where that cannot be done nothing is written.
TEST(LayerSurface, RectanglesWrittenIntoThePixelsMatchTheToolkitsFill)
{
    for (const wxColour& colour : {*wxBLACK, wxColour(160, 96, 32), wxColour(208, 208, 208)}) {
        for (const FillCase& fill : kCases) {
            const wxImage drawn = Filled(fill, [&](wxMemoryDC& dc) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(colour));
                for (const wxRect& rect : kRects)
                    dc.DrawRectangle(rect);
            });
            bool written = false;
            const wxImage direct =
                Filled(fill, [&](wxMemoryDC& dc) { written = FillPixelRects(dc, colour, kRects); });
            EXPECT_EQ(written, fill.direct) << fill.name;
            const wxImage expected = written ? drawn : Filled(fill, [](wxMemoryDC&) {});
            EXPECT_EQ(FirstDifference(direct, expected), wxPoint(-1, -1))
                << fill.name << ", colour " << colour.GetAsString(wxC2S_HTML_SYNTAX);
        }
    }
}
