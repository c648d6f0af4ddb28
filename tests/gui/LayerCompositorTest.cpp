#include "view/LayerCompositor.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

constexpr int kLayerSize = 8;
constexpr int kLineX = 3;

// A layer filled with one colour and, unless the line colour is null, a
// one-pixel column at kLineX.
struct Layer {
    Layer(const wxColour& fill, const wxColour& line) : bitmap(kLayerSize, kLayerSize, -1), dc(bitmap)
    {
        dc.SetBackground(wxBrush(fill));
        dc.Clear();
        if (line.IsOk()) {
            dc.SetPen(wxPen(line));
            dc.DrawLine(kLineX, 0, kLineX, kLayerSize);
        }
    }
    wxBitmap bitmap;
    wxMemoryDC dc;
};

wxColour PixelAt(wxMemoryDC& dc, int x, int y)
{
    wxColour colour;
    dc.GetPixel(x, y, &colour);
    return wxColour(colour.Red(), colour.Green(), colour.Blue());
}

} // namespace

TEST(LayerCompositor, MarkerLinesShowInTheirOwnColoursOverThePicture)
{
    const wxColour paper(255, 255, 225), ink(0, 0, 0), screen(10, 20, 30);
    Layer base(paper, ink); // a dark trace where the marker runs
    Layer mask(*wxWHITE, *wxBLACK);
    Layer image(*wxBLACK, *wxRED);
    wxBitmap targetBitmap(2 * kLayerSize, kLayerSize, -1);
    wxMemoryDC target(targetBitmap);
    target.SetBackground(wxBrush(screen));
    target.Clear();

    LayerCompositor compositor;
    for (int pass = 0; pass < 2; ++pass) { // the second reuses its scratch surface
        compositor.Compose(target, wxRect(0, 0, 2 * kLayerSize, kLayerSize), &base.dc, &mask.dc, &image.dc,
                           OverlayExtent());
        EXPECT_EQ(PixelAt(target, kLineX, 2), *wxRED);
        EXPECT_EQ(PixelAt(target, kLineX + 1, 2), paper);
        EXPECT_EQ(PixelAt(target, 0, 5), paper);
        EXPECT_EQ(PixelAt(target, kLayerSize + 2, 2), screen); // beyond the layers: untouched
    }
}
