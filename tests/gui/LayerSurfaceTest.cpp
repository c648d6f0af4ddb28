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

namespace {

// Rows of 4000 bytes: page boundaries fall anywhere within a row.
const wxSize kReleaseLayer(1000, 300);
const wxColour kInk(160, 96, 32);

struct ReleaseCase {
    const char* name;
    wxSize keep;
    wxSize drawn;
};

// Drawn areas that end at two heights, so that a page lies across the end of
// the drawn area whatever the layer's place in memory.
const ReleaseCase kReleases[] = {
    {"lower", {1000, 100}, {1000, 201}},
    {"lower, drawn to another row", {1000, 100}, {1000, 202}},
    {"narrower", {500, 300}, {1000, 300}},
    {"narrower and lower", {500, 100}, {1000, 201}},
    {"nothing kept", {0, 0}, {1000, 202}},
};

wxImage Plain(const wxSize& size, const wxColour& colour)
{
    wxImage image(size);
    image.SetRGB(wxRect(size), colour.Red(), colour.Green(), colour.Blue());
    return image;
}

} // namespace

// Every page wholly outside the kept area goes back, also those that reach
// past the drawn area or into the next row; the kept pixels stay as drawn.
TEST(LayerSurface, ReleaseGivesBackEveryPageOutsideTheKeptArea)
{
    for (const ReleaseCase& release : kReleases) {
        wxBitmap bitmap(kReleaseLayer.x, kReleaseLayer.y, -1);
        wxMemoryDC dc(bitmap);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kInk));
        dc.DrawRectangle(wxRect(release.drawn));
        ReleasePagesOutside(dc, release.keep, release.drawn);
        EXPECT_FALSE(AnyPageHeldOutside(&dc, release.keep)) << release.name;
        if (release.keep.x > 0 && release.keep.y > 0) {
            EXPECT_EQ(FirstDifference(LayerImage(&dc, release.keep), Plain(release.keep, kInk)), wxPoint(-1, -1))
                << release.name;
        }
    }
}
