#include "view/LayerCompositor.h"
#include "view/LayerSurface.h"

#include "gui/LayerPixels.h"
#include "gui/RendererFixture.h"
#include "support/TestCaptures.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <string>

namespace {

constexpr int kLayerSize = 8;
constexpr int kLineX = 3;

// A square layer filled with one colour and, unless the line colour is null,
// a one-pixel column at kLineX.
struct Layer {
    Layer(const wxColour& fill, const wxColour& line, int size = kLayerSize) : bitmap(size, size, -1), dc(bitmap)
    {
        dc.SetBackground(wxBrush(fill));
        dc.Clear();
        if (line.IsOk()) {
            dc.SetPen(wxPen(line));
            dc.DrawLine(kLineX, 0, kLineX, size);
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
    for (int pass = 0; pass < 2; ++pass) { // the second over the first's result
        compositor.Compose(target, wxRect(0, 0, 2 * kLayerSize, kLayerSize), &base.dc, &mask.dc, &image.dc,
                           OverlayExtent());
        EXPECT_EQ(PixelAt(target, kLineX, 2), *wxRED);
        EXPECT_EQ(PixelAt(target, kLineX + 1, 2), paper);
        EXPECT_EQ(PixelAt(target, 0, 5), paper);
        EXPECT_EQ(PixelAt(target, kLayerSize + 2, 2), screen); // beyond the layers: untouched
    }
}

namespace {

const wxSize kPlot(800, 475);

// A plot with waveforms and the three marker lines.
class DamageTest : public RendererFixture {
protected:
    void SetUp() override
    {
        UseSamples(VariedCapture(3840, 9));
        drawing.SetLayout(kPlot.x, kPlot.y, kPlot.x, 52);
        drawing.SetCursor(200);
        drawing.fromSample = 100;
        drawing.toSample = 300;
        drawing.DrawWaveArea(false);
        drawing.DrawCursors(p);
    }

    // The plot composed onto a screen-sized picture, one damaged rectangle at a time.
    wxImage ComposedPieceByPiece(const std::vector<wxRect>& damage, const OverlayExtent& overlay)
    {
        wxBitmap screenBitmap(kPlot.x, kPlot.y, -1);
        wxMemoryDC screen(screenBitmap);
        screen.SetBackground(*wxGREY_BRUSH);
        screen.Clear();
        LayerCompositor compositor;
        for (const wxRect& area : damage)
            compositor.Compose(screen, area, drawing.GetWaveDC(), drawing.GetCursorMaskDC(), drawing.GetCursorDC(),
                               overlay);
        return LayerImage(&screen);
    }
};

std::vector<wxRect> Tiles(const wxSize& size, const wxSize& tile)
{
    std::vector<wxRect> tiles;
    for (int y = 0; y < size.y; y += tile.y) {
        for (int x = 0; x < size.x; x += tile.x)
            tiles.push_back(wxRect(wxPoint(x, y), tile));
    }
    return tiles;
}

// Whatever the damage and whatever is known of the overlay, every pixel is
// (base AND mask) OR image, the same as when the whole view is painted.
TEST_F(DamageTest, DamagedPiecesShowTheSamePixelsAsAWholePaint)
{
    const wxImage whole = ComposeLayers(LayerImage(drawing.GetWaveDC(), kPlot),
                                        LayerImage(drawing.GetCursorMaskDC(), kPlot),
                                        LayerImage(drawing.GetCursorDC(), kPlot));
    OverlayExtent partlyKnown = drawing.GetPlotOverlay();
    partlyKnown.clear = wxRect(100, 50, 500, 300);
    const struct {
        const char* what;
        std::vector<wxRect> damage;
        OverlayExtent overlay;
    } cases[] = {
        {"one rectangle", {wxRect(kPlot)}, drawing.GetPlotOverlay()},
        {"tiles crossing the lines", Tiles(kPlot, wxSize(97, 61)), drawing.GetPlotOverlay()},
        {"one-pixel columns", Tiles(kPlot, wxSize(1, kPlot.y)), drawing.GetPlotOverlay()},
        {"nothing known of the overlay", Tiles(kPlot, wxSize(130, 200)), OverlayExtent()},
        {"part of the overlay known", Tiles(kPlot, wxSize(333, 100)), partlyKnown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstDifference(ComposedPieceByPiece(c.damage, c.overlay), whole), wxPoint(-1, -1)) << c.what;
}

// Only the damaged rectangle is painted: the rest keeps what was there.
TEST_F(DamageTest, PixelsOutsideTheDamageAreLeftAlone)
{
    const wxRect damage(220, 100, 200, 150); // across the FROM and cursor lines
    const wxImage painted = ComposedPieceByPiece({damage}, drawing.GetPlotOverlay());
    const wxImage whole = ComposedPieceByPiece({wxRect(kPlot)}, drawing.GetPlotOverlay());
    const wxColour grey = wxGREY_BRUSH->GetColour();
    for (int y = 0; y < kPlot.y; ++y) {
        for (int x = 0; x < kPlot.x; ++x) {
            const wxColour want = damage.Contains(x, y) ? PixelOf(whole, x, y) : grey;
            if (PixelOf(painted, x, y) != want) {
                ADD_FAILURE() << "pixel " << x << ", " << y;
                return;
            }
        }
    }
}

} // namespace

namespace {

constexpr int kShownSize = 48;
constexpr int kPaintMs = 30; // lets the display server take the painted pixels
const wxRect kWritten(8, 12, 20, 16);
const wxColour kPaper(255, 255, 225);
const wxColour kInk(160, 96, 32);

// A window whose paint handler puts three layers on screen as a view does,
// the overlay known to show nothing, so that the base layer goes to the
// display as cairo's source.
class ShownLayers {
public:
    ShownLayers()
        : frame(new wxFrame(nullptr, wxID_ANY, "layers", wxPoint(60, 60))), view(new wxWindow(frame, wxID_ANY)),
          base(kPaper, wxColour(), kShownSize), mask(*wxWHITE, wxColour(), kShownSize),
          image(*wxBLACK, wxColour(), kShownSize)
    {
        frame->SetClientSize(kShownSize, kShownSize);
        view->SetSize(kShownSize, kShownSize);
        view->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(view);
            compositor.Compose(dc, wxRect(0, 0, kShownSize, kShownSize), &base.dc, &mask.dc, &image.dc,
                               OverlayExtent{wxRect(0, 0, kShownSize, kShownSize), {}});
        });
        frame->Show();
    }
    ShownLayers(const ShownLayers&) = delete;
    ShownLayers& operator=(const ShownLayers&) = delete;

    // At once: the paint handler must not outlive the layers it paints.
    ~ShownLayers() { delete frame; }

    // What the display shows of the view once it has painted again.
    wxImage Shown()
    {
        view->Refresh();
        view->Update();
        AppFixture::Pump(kPaintMs);
        return ClientScreenImage(view);
    }

    wxFrame* frame;
    wxWindow* view;
    LayerCompositor compositor;
    Layer base;
    Layer mask;
    Layer image;
};

std::string Html(const wxColour& colour)
{
    return std::string(colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_str());
}

} // namespace

// Cairo keeps what it knows of a surface, such as that it is still clear, and
// acts on it when the surface is a source: a layer written straight into its
// pixels must show them on screen, in either pixel format a layer may have.
TEST(LayerCompositor, PixelsWrittenStraightIntoALayerReachTheScreen)
{
    AppFixture app;
    ShownLayers window;
    for (int depth : {24, 32}) {
        wxBitmap fresh(kShownSize, kShownSize, depth);
        window.base.dc.SelectObject(fresh);
        window.Shown(); // cairo has had the layer as a source before it is written
        ASSERT_TRUE(FillPixelRects(window.base.dc, kPaper, {wxRect(0, 0, kShownSize, kShownSize)}));
        ASSERT_TRUE(FillPixelRects(window.base.dc, kInk, {kWritten}));
        const wxImage screen = window.Shown();
        EXPECT_EQ(Html(PixelOf(screen, kWritten.x + 1, kWritten.y + 1)), Html(kInk)) << "depth " << depth;
        EXPECT_EQ(Html(PixelOf(screen, kWritten.GetRight() + 2, kWritten.y + 1)), Html(kPaper)) << "depth " << depth;
    }
}
