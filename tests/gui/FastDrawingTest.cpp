#include "gui/LayerPixels.h"
#include "gui/RendererFixture.h"

#include "core/capture/CaptureTables.h"
#include "support/PlainDrawing.h"
#include "support/TestCaptures.h"

#include <wx/dcmemory.h>

namespace {

struct CaptureCase {
    const char* name;
    std::vector<unsigned char> samples;
    unsigned char hardMask;
    unsigned char bitMask;
};

std::vector<CaptureCase> Captures()
{
    return {
        {"varied, full memory", VariedCapture(32768, 11), 0xFF, 0xFF},
        {"varied, absent and uncollected channels", VariedCapture(3840, 5), 0xEF, 0xDF},
        {"steady levels", std::vector<unsigned char>(1000, 0x5A), 0xFF, 0xFF},
        {"a few samples", VariedCapture(50, 2), 0xFF, 0x7F},
    };
}

struct ViewCase {
    wxSize plot;
    int divisions;
    int firstPercent; // of the samples that lie beyond one view
};

// Plot sizes with lanes of 50, odd and tiny heights and widths that do not
// divide evenly by the samples of a view.
const ViewCase kViews[] = {
    {{800, 475}, 8, 0},
    {{1917, 1003}, 13, 40},
    {{300, 180}, 20, 100},
};

wxImage Drawn(const wxSize& size, const std::function<void(wxMemoryDC&)>& draw)
{
    wxBitmap bitmap(size.x, size.y, -1);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    draw(dc);
    return LayerImage(&dc);
}

using FastDrawingTest = RendererFixture;

// The renderer draws each pixel column's levels and edges once instead of one
// segment per sample; it must give exactly the pixels of the plain drawing.
TEST_F(FastDrawingTest, WaveformsMatchThePlainDrawingAtEveryZoomStep)
{
    for (const CaptureCase& capture : Captures()) {
        UseSamples(capture.samples);
        p.hardMask = capture.hardMask;
        p.bitMask = capture.bitMask;
        for (int step = 0; step < kZoomStepMax; ++step) {
            const ViewCase& view = kViews[step % std::size(kViews)];
            drawing.SetLayout(view.plot.x, view.plot.y, view.plot.x, 52);
            p.SetZoomIndex(step);
            p.gridDevide = view.divisions;
            const int span = p.samplesPerDiv * p.gridDevide;
            p.firstSample = p.ClampStart(std::max(p.dataLength - span, 0) * view.firstPercent / 100, span);

            const wxSize area(view.plot.x + 10, view.plot.y);
            const wxImage fast = Drawn(area, [&](wxMemoryDC& dc) { drawing.DrawWaves(&dc, p); });
            const wxImage plain = Drawn(area, [&](wxMemoryDC& dc) { DrawWavesPlain(dc, p); });
            EXPECT_EQ(FirstDifference(fast, plain), wxPoint(-1, -1))
                << capture.name << ", " << p.samplesPerDiv << " samples per division, plot " << view.plot.x << " x "
                << view.plot.y << ", first sample " << p.firstSample;
        }
    }
}

// The summary paints each column's final colour once instead of every sample's bar.
TEST_F(FastDrawingTest, SummaryRowsMatchThePlainDrawing)
{
    for (const CaptureCase& capture : Captures()) {
        UseSamples(capture.samples);
        p.hardMask = capture.hardMask;
        p.bitMask = capture.bitMask;
        for (int width : {800, 2560, 321, 21}) {
            drawing.SetLayout(800, 475, width, 52);
            for (int channel : {-1, 3}) {
                const wxSize area(width, 52);
                const wxImage fast = Drawn(area, [&](wxMemoryDC& dc) { drawing.DrawSummaryRows(&dc, p, channel); });
                const wxImage plain = Drawn(area, [&](wxMemoryDC& dc) { DrawSummaryRowsPlain(dc, p, channel); });
                EXPECT_EQ(FirstDifference(fast, plain), wxPoint(-1, -1))
                    << capture.name << ", summary width " << width << ", channel " << channel;
            }
        }
    }
}

} // namespace
