#include "gui/LayerPixels.h"
#include "gui/RendererFixture.h"

#include "support/PlainDrawing.h"
#include "support/TestCaptures.h"

#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>

namespace {

const wxColour kBlack(0, 0, 0);
const wxColour kWhite(255, 255, 255);
const wxColour kRed(255, 0, 0);
const wxColour kGreen(0, 255, 0);
const wxColour kBlue(0, 0, 255);
const wxColour kCyan(0, 255, 255);
const wxColour kGridGrey(192, 192, 192);
const wxColour kSummaryLow(208, 208, 208);
const wxColour kSummaryBusy(160, 96, 32);
const wxSize kPlot(800, 475);
const wxSize kGraph(800, 52);

wxColour Background()
{
    return ViewBackground();
}

// Checks every pixel of the area against the colour the rule expects there.
void ExpectPixels(const wxImage& image, const wxRect& area, const std::function<wxColour(int, int)>& expected)
{
    int faults = 0;
    for (int y = area.GetTop(); y <= area.GetBottom() && faults < 5; ++y) {
        for (int x = area.GetLeft(); x <= area.GetRight() && faults < 5; ++x) {
            const wxColour want = expected(x, y);
            if (PixelOf(image, x, y) != want) {
                ++faults;
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << PixelOf(image, x, y).GetAsString(wxC2S_CSS_SYNTAX)
                              << ", expected " << want.GetAsString(wxC2S_CSS_SYNTAX);
            }
        }
    }
}

void ExpectUniform(const wxImage& image, const wxRect& area, const wxColour& colour)
{
    ExpectPixels(image, area, [&](int, int) { return colour; });
}

// The plot 800 x 475 (lanes 50 pixels high from y = 35, 730 pixels wide from
// x = 40), the summary 800 x 52 (bars from x = 10, 779 columns, rows from y = 4).
class PictureTest : public RendererFixture {
protected:
    void SetUp() override { drawing.SetLayout(800, 475, 800, 52); }

    // One view's layers as its paint handler composes them.
    static wxImage Compose(wxMemoryDC* base, wxMemoryDC* mask, wxMemoryDC* image, const wxSize& size)
    {
        return ComposeLayers(LayerImage(base, size), LayerImage(mask, size), LayerImage(image, size));
    }
};

TEST_F(PictureTest, WaveformsSitAThirdIntoTheirLanes)
{
    // 40 samples across 730 pixels. Channel 1 rises at sample 2 (x = 76) and
    // falls at sample 5 (x = 131); channel 2 is collected but not present;
    // channel 3 is not collected.
    std::vector<unsigned char> samples(40, 0x06);
    for (int i = 2; i < 5; ++i)
        samples[i] |= 0x01;
    UseSamples(samples);
    p.samplesPerDiv = 5;
    p.hardMask = 0xFD;
    p.bitMask = 0xFB;
    drawing.DrawWaveArea(false);
    const wxImage wave = LayerImage(drawing.GetWaveDC(), kPlot);

    EXPECT_EQ(PixelOf(wave, 50, 69), kBlack) << "channel 1 low";
    EXPECT_NE(PixelOf(wave, 50, 51), kBlack);
    EXPECT_EQ(PixelOf(wave, 100, 51), kBlack) << "channel 1 high";
    EXPECT_NE(PixelOf(wave, 100, 69), kBlack);
    EXPECT_EQ(PixelOf(wave, 100, 60), Background());
    for (int x : {76, 131}) {
        ExpectUniform(wave, wxRect(x, 51, 1, 19), kBlack);
        EXPECT_NE(PixelOf(wave, x, 50), kBlack);
        EXPECT_NE(PixelOf(wave, x, 70), kBlack);
    }
    EXPECT_FALSE(AnyPixelIs(wave, wxRect(75, 52, 1, 17), kBlack)) << "no edge but at the change";

    EXPECT_FALSE(AnyPixelIs(wave, wxRect(40, 101, 731, 1), kBlack)) << "absent channel is never high";
    ExpectUniform(wave, wxRect(40, 119, 731, 1), kBlack);
    EXPECT_FALSE(AnyPixelIs(wave, wxRect(40, 136, 731, 49), kBlack)) << "uncollected channel is not drawn";
    EXPECT_EQ(PixelOf(wave, 405, 160), kGridGrey) << "grid line through the lanes";
}

TEST_F(PictureTest, FastRedrawRenewsTheUpperLabelsAndLeavesTheWaveforms)
{
    UseSamples(VariedCapture(3840, 1));
    drawing.DrawWaveArea(false);
    const wxImage before = LayerImage(drawing.GetWaveDC(), kPlot);
    p.firstSample = 1234;
    drawing.DrawWaveArea(true);
    const wxImage after = LayerImage(drawing.GetWaveDC(), kPlot);

    EXPECT_NE(FirstDifference(before.GetSubImage(wxRect(0, 10, 800, 25)), after.GetSubImage(wxRect(0, 10, 800, 25))),
              wxPoint(-1, -1))
        << "the upper labels show the new absolute times";
    // Below the band only the grid is drawn once more, over the old waveforms.
    auto isGridColumn = [](int x) {
        for (int i = 0; i <= 8; ++i) {
            if (x == 730 * i / 8 + 40)
                return true;
        }
        return false;
    };
    ExpectPixels(after, wxRect(0, 35, 800, 400),
                 [&](int x, int y) { return isGridColumn(x) ? kGridGrey : PixelOf(before, x, y); });
}

TEST_F(PictureTest, GridLabelsThatWouldOverlapAreSkipped)
{
    p.samplesPerDiv = 5;
    p.gridDevide = 20;
    p.firstSample = 1000;
    drawing.DrawWaveArea(false);
    const wxImage wave = LayerImage(drawing.GetWaveDC(), kPlot);

    // What the two label rows should hold, each row keeping a label only when it
    // starts right of the end of the last one kept; a label that would stick out
    // of the plot's right edge is moved in to end at it.
    wxBitmap expectedBitmap(800, 475, -1);
    wxMemoryDC expected(expectedBitmap);
    expected.SetBackground(wxBrush(Background()));
    expected.Clear();
    UsePlainPixels(expected);
    expected.SetFont(drawing.GetWaveDC()->GetFont());
    int kept[2] = {0, 0};
    int rowEnd[2] = {0, 0};
    for (int i = 0; i <= 20; ++i) {
        const int x = 730 * i / 20 + 40;
        const double times[2] = {750.0 * i, 150.0 * 1000 + 750.0 * i};
        const int rowY[2] = {435 + 6, 35 - 20};
        for (int row = 0; row < 2; ++row) {
            const wxString label = drawing.FormatTickTime(times[row]);
            const int width = expected.GetTextExtent(label).x;
            const int half = width / 2;
            const int shift = std::min(kPlot.x - width - (x - half), 0);
            if (x - half + shift > rowEnd[row]) {
                expected.DrawText(label, x - half + shift, rowY[row]);
                rowEnd[row] = x + half + shift;
                ++kept[row];
            }
        }
    }
    expected.SelectObject(wxNullBitmap);
    const wxImage want = expectedBitmap.ConvertToImage();
    for (int row = 0; row < 2; ++row) {
        EXPECT_GT(kept[row], 1);
        EXPECT_LT(kept[row], 21) << "labels this close must be thinned out";
    }
    for (const wxRect band : {wxRect(0, 10, 800, 25), wxRect(0, 436, 800, 39)})
        EXPECT_EQ(FirstDifference(wave.GetSubImage(band), want.GetSubImage(band)), wxPoint(-1, -1));
}

// Channel 1 over 3116 samples: four samples to each of the 779 summary columns,
// column k (x = 10 + k) holding samples 4k to 4k + 3.
std::vector<unsigned char> SummaryCapture()
{
    std::vector<unsigned char> samples(3116, 0x04); // channel 3 high throughout
    auto set = [&](int first, std::initializer_list<int> levels) {
        for (int level : levels)
            samples[first++] |= level ? 0x01 : 0x00;
    };
    set(20, {0, 1, 0, 0});       // x = 15: two changes, brown
    set(40, {0, 0, 1, 1});       // x = 20: one rise, black
    set(76, {1, 1, 1, 1});       // x = 29: black
    set(80, {1, 1, 0, 0});       // x = 30: one fall, grey
    set(120, {0, 1, 0, 1});      // x = 40: three changes, brown; the last is not drawn
    samples[0] |= 0x02;          // channel 2: high at sample 0, low after: two changes in x = 10
    return samples;
}

TEST_F(PictureTest, SummaryColumnsShowLevelsAndBusyColumns)
{
    UseSamples(SummaryCapture());
    p.hardMask = 0xFB; // channel 3 collected but not present
    p.bitMask = 0xF7;  // channel 4 not collected
    drawing.DrawSummary(-1);
    const wxImage summary = LayerImage(drawing.GetSummaryDC(), kGraph);

    const std::pair<int, wxColour> channel1[] = {
        {11, kSummaryLow}, {15, kSummaryBusy}, {20, kBlack}, {29, kBlack}, {30, kSummaryLow},
        {40, kSummaryBusy}, {41, kSummaryLow}};
    for (const auto& [x, colour] : channel1)
        ExpectUniform(summary, wxRect(x, 4, 1, 3), colour);
    ExpectUniform(summary, wxRect(10, 7, 780, 2), Background()); // below the bar
    ExpectUniform(summary, wxRect(10, 9, 1, 3), kSummaryBusy);   // channel 2, x = 10
    ExpectUniform(summary, wxRect(11, 9, 778, 3), kSummaryLow);
    ExpectUniform(summary, wxRect(10, 14, 779, 3), kSummaryLow); // channel 3, drawn low
    ExpectUniform(summary, wxRect(0, 19, 800, 5), Background()); // channel 4, no bar
    ExpectUniform(summary, wxRect(789, 0, 11, 52), Background());

    // Redrawing one row clears and redraws only that row.
    p.bitMask = 0xF6;
    drawing.DrawSummary(0);
    const wxImage redrawn = LayerImage(drawing.GetSummaryDC(), kGraph);
    ExpectUniform(redrawn, wxRect(0, 4, 800, 5), Background());
    EXPECT_EQ(FirstDifference(summary.GetSubImage(wxRect(0, 9, 800, 43)), redrawn.GetSubImage(wxRect(0, 9, 800, 43))),
              wxPoint(-1, -1));
}

TEST_F(PictureTest, EmptyCaptureShowsGridAndMarkersOnly)
{
    p.SetData(nullptr, 0);
    drawing.SetCursor(5);
    drawing.DrawWaveArea(false);
    drawing.DrawCursors(p);
    drawing.DrawSummary(-1);
    drawing.DrawSummaryMarkers();

    const wxImage wave = LayerImage(drawing.GetWaveDC(), kPlot);
    EXPECT_FALSE(AnyPixelIs(wave, wxRect(40, 35, 731, 401), kBlack)) << "no waveform";
    EXPECT_EQ(PixelOf(wave, 40, 100), kGridGrey);
    EXPECT_TRUE(AnyPixelIs(wave, wxRect(0, 441, 800, 30), kBlack)) << "grid labels";
    ExpectUniform(LayerImage(drawing.GetSummaryDC(), kGraph), wxRect(0, 0, 800, 52), Background());
    ExpectUniform(LayerImage(drawing.GetSummaryMaskDC(), kGraph), wxRect(0, 0, 800, 52), kWhite);
    ExpectUniform(LayerImage(drawing.GetSummaryMarkDC(), kGraph), wxRect(0, 0, 800, 52), kBlack);
    // The cursor still has its place: 5 samples of 400 across 730 pixels.
    EXPECT_EQ(PixelOf(LayerImage(drawing.GetCursorDC(), kPlot), 49, 200), kRed);
    EXPECT_EQ(PixelOf(LayerImage(drawing.GetCursorMaskDC(), kPlot), 49, 200), kBlack);
}

TEST_F(PictureTest, MarkersLeftOfTheWindowAreDrawnOnlyWhileTheyTruncateOntoIt)
{
    p.firstSample = 100;
    p.samplesPerDiv = 500; // 4000 samples across 730 pixels
    auto overlayColumn = [&](int x) {
        drawing.DrawCursors(p);
        return PixelOf(LayerImage(drawing.GetCursorDC(), kPlot), x, 300);
    };
    drawing.SetCursor(100);
    EXPECT_EQ(overlayColumn(40), kRed);
    drawing.fromSample = 95;
    EXPECT_EQ(overlayColumn(40), kBlue) << "FROM is drawn over the cursor";
    drawing.toSample = 94;
    drawing.DrawCursors(p);
    EXPECT_FALSE(AnyPixelIs(LayerImage(drawing.GetCursorDC(), kPlot), wxRect(0, 0, 800, 475), kGreen));

    drawing.DrawCursorLayer(false, p);
    ExpectUniform(LayerImage(drawing.GetCursorMaskDC(), kPlot), wxRect(0, 0, 800, 475), kWhite);
    ExpectUniform(LayerImage(drawing.GetCursorDC(), kPlot), wxRect(0, 0, 800, 475), kBlack);
}

TEST_F(PictureTest, ComposedViewsShowMarkersInPureColoursOverThePicture)
{
    UseSamples(VariedCapture(3840, 7));
    drawing.SetCursor(200); // plot x 405, summary x 49
    drawing.fromSample = 100; // plot x 222, summary x 29
    drawing.toSample = 300;   // plot x 587, summary x 69
    drawing.DrawWaveArea(false);
    drawing.DrawCursors(p);
    drawing.DrawSummary(-1);
    drawing.DrawSummaryMarkers();

    const wxImage wave = LayerImage(drawing.GetWaveDC(), kPlot);
    const wxImage plot = Compose(drawing.GetWaveDC(), drawing.GetCursorMaskDC(), drawing.GetCursorDC(), wxSize(800, 475));
    ExpectPixels(plot, wxRect(0, 0, 800, 475), [&](int x, int y) {
        switch (x) {
        case 405:
            return kRed;
        case 222:
            return kBlue;
        case 587:
            return kGreen;
        default:
            return PixelOf(wave, x, y);
        }
    });

    // The visible window, samples 0 to 399, is boxed from x = 9 over 83 pixels.
    const wxImage summary = LayerImage(drawing.GetSummaryDC(), kGraph);
    const wxImage graph =
        Compose(drawing.GetSummaryDC(), drawing.GetSummaryMaskDC(), drawing.GetSummaryMarkDC(), wxSize(800, 52));
    for (int y = 0; y < 52; ++y) {
        EXPECT_EQ(PixelOf(graph, 49, y), kRed);
        EXPECT_EQ(PixelOf(graph, 29, y), kBlue);
        EXPECT_EQ(PixelOf(graph, 69, y), kGreen);
    }
    EXPECT_EQ(PixelOf(graph, 9, 25), kCyan);
    EXPECT_EQ(PixelOf(graph, 91, 25), kCyan);
    EXPECT_EQ(PixelOf(graph, 50, 1), kCyan);
    EXPECT_EQ(PixelOf(graph, 50, 50), kCyan);
    ExpectPixels(graph, wxRect(12, 4, 77, 44), [&](int x, int y) {
        return x == 29 || x == 49 || x == 69 ? PixelOf(graph, x, y) : PixelOf(summary, x, y);
    });
    ExpectPixels(graph, wxRect(94, 0, 706, 52), [&](int x, int y) { return PixelOf(summary, x, y); });
}

TEST_F(PictureTest, SpanTextsShowTheMarkersTimes)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "span");
    auto* from = new wxStaticText(frame, wxID_ANY, "from");
    auto* to = new wxStaticText(frame, wxID_ANY, "to");
    auto* span = new wxStaticText(frame, wxID_ANY, "span");
    auto texts = [&] { return from->GetLabel() + "|" + to->GetLabel() + "|" + span->GetLabel(); };

    drawing.fromSample = 100;
    drawing.toSample = 40;
    drawing.ShowSpanValues(true, p, from, to, span);
    EXPECT_EQ(texts(), "15.00 uS|6.00 uS|9.00 uS");
    drawing.toSample = -1;
    drawing.ShowSpanValues(true, p, from, to, span);
    EXPECT_EQ(texts(), "15.00 uS|-----|-----");
    drawing.toSample = 40;
    drawing.ShowSpanValues(false, p, from, to, span);
    EXPECT_EQ(texts(), "-----|-----|-----");
}

} // namespace

namespace {

struct DegenerateCase {
    const char* what;
    wxSize plot; // 0 x 0: no layout yet
    wxSize summary;
    void (*adjust)(ScopeDrawParam&);
    bool drawsWaves;
};

void Unchanged(ScopeDrawParam&) {}

// Settings that leave a divisor of zero or below, or nothing to draw.
const DegenerateCase kDegenerate[] = {
    {"no layout yet", {0, 0}, {0, 0}, Unchanged, false},
    {"plot 70 wide", {70, 475}, {800, 52}, Unchanged, false},
    {"plot narrower and lower than its margins", {30, 60}, {800, 52}, Unchanged, false},
    {"summary 20 wide", {800, 475}, {20, 5}, Unchanged, true},
    {"no divisions", {800, 475}, {800, 52}, [](ScopeDrawParam& p) { p.gridDevide = 0; }, false},
    {"negative divisions", {800, 475}, {800, 52}, [](ScopeDrawParam& p) { p.gridDevide = -4; }, false},
    {"absurd divisions", {800, 475}, {800, 52}, [](ScopeDrawParam& p) { p.gridDevide = 2147483647; }, true},
    {"no samples per division", {800, 475}, {800, 52}, [](ScopeDrawParam& p) { p.samplesPerDiv = 0; }, false},
    {"empty capture", {800, 475}, {800, 52}, [](ScopeDrawParam& p) { p.SetData(nullptr, 0); }, false},
    {"first sample past the end", {800, 475}, {800, 52}, [](ScopeDrawParam& p) { p.firstSample = 5000; }, false},
};

using DegenerateTest = RendererFixture;

TEST_F(DegenerateTest, EveryOperationCopesWithSettingsWithoutRoom)
{
    for (const DegenerateCase& c : kDegenerate) {
        CanvasDrawing renderer; // sizes 0 x 0 until a layout
        p = ScopeDrawParam();
        if (c.plot != wxSize(0, 0))
            renderer.SetLayout(c.plot.x, c.plot.y, c.summary.x, c.summary.y);
        c.adjust(p);
        renderer.SetCursor(10);
        renderer.fromSample = 0;
        renderer.toSample = 4000;
        renderer.DrawWaveArea(false);
        const wxImage wave = LayerImage(renderer.GetWaveDC(), wxSize(800, 475));
        // Only the plot's own area is drawn: the rest of the layer is never shown.
        const wxRect lanes = wxRect(40, 100, 731, 335).Intersect(wxRect(c.plot));
        EXPECT_EQ(AnyPixelIs(wave, lanes, kBlack), c.drawsWaves) << c.what;
        renderer.DrawWaveArea(true);
        renderer.DrawCursors(p);
        renderer.DrawSummary(-1);
        renderer.DrawSummary(2);
        renderer.DrawSummaryMarkers();
    }
}

} // namespace
