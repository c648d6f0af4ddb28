/*
 * Checks the pixel geometry and time texts of the renderer the fixture supplies as drawing, with p
 * as the setting it draws. SetLayout sizes the plot and summary views and derives the plot
 * rectangle, grid edges, lane bands and summary rectangle. The conversions between x positions and
 * sample indices, and the clamps, depend on that layout and on p's first sample, samples per
 * division and division count. Table-driven cases trace worked numbers through each conversion and
 * formatter. Further tests cover empty captures, layouts without room, zero or negative spans, and
 * values at the ends of the int range.
 */
#include "gui/RendererFixture.h"

#include <climits>

namespace {

using GeometryTest = RendererFixture;

TEST_F(GeometryTest, LayoutTilesTheLanesAndInsetsTheSummary)
{
    // An 800 x 475 plot leaves margins of 40 left, 30 right, 35 above and 40 below: a 730 x 400
    // plot split into eight 50-pixel lanes. The 800 x 52 summary is inset by 10 at the sides and 4
    // at the top and bottom.
    drawing.SetLayout(800, 475, 800, 52);
    EXPECT_EQ(p.plotRect, wxRect(40, 35, 730, 400));
    EXPECT_EQ(p.gridLeft, 40);
    EXPECT_EQ(p.gridRight, 770);
    EXPECT_DOUBLE_EQ(p.gridWidth, 730.0);
    EXPECT_EQ(p.laneCount, 8);
    EXPECT_DOUBLE_EQ(p.laneAreaHeight, 400.0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p.laneTop[i], 35 + 50 * i);
        EXPECT_EQ(p.laneBottom[i], 85 + 50 * i);
    }
    EXPECT_EQ(p.summaryRect, wxRect(10, 4, 780, 44));
    EXPECT_EQ(drawing.plotSize, wxSize(800, 475));

    // The plot panel's size handler passes -1, -1: the summary follows the plot's width.
    drawing.SetLayout(900, 475, -1, -1);
    // The summary's width follows the plot's 900, while its height keeps the 52 given before.
    EXPECT_EQ(drawing.summarySize, wxSize(900, 52));
    EXPECT_EQ(p.summaryRect, wxRect(10, 4, 880, 44));

    // A 405-pixel plot does not split evenly: each top is 35 + i * 405 / 8 truncated, so lane 2
    // starts at 35 + 101.25 = 136. Every lane ends where the next begins, so no row is lost.
    drawing.SetLayout(800, 480, 800, 52);
    const int tops[] = {35, 85, 136, 186, 237, 288, 338, 389};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.laneTop[i], tops[i]) << "lane " << i;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(p.laneBottom[i], p.laneTop[i + 1]);
    EXPECT_EQ(p.laneBottom[7], 440);
}

TEST_F(GeometryTest, LayoutWritesOnlyTheCurrentSetting)
{
    // Setting the current index first shows that SetLayout writes its rectangle into that setting
    // alone, leaving params[0] at its default zero rectangle.
    wxGetApp().scopeBuff->current = 3;
    drawing.SetLayout(800, 475, 800, 52);
    EXPECT_EQ(wxGetApp().scopeBuff->params[3].plotRect, wxRect(40, 35, 730, 400));
    EXPECT_EQ(wxGetApp().scopeBuff->params[0].plotRect, wxRect(0, 0, 0, 0));
}

// One row of the conversion table: the first sample and samples per division to set on p, the call
// to make, and its expected result.
struct ConversionCase {
    const char* what;
    int firstSample;
    int samplesPerDiv;
    int (*convert)(const CanvasDrawing&, const ScopeDrawParam&);
    int expected;
};

// 800 x 475 plot (730 pixels wide from x = 40), 780-pixel summary from x = 10, 3840 samples.
const ConversionCase kConversions[] = {
    {"73 pixels at 400 samples per plot", 0, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.PixelsToSamples(73, p); }, 40},
    {"a negative distance", 0, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.PixelsToSamples(-73, p); }, -40},
    {"x below 0", 100, 50, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.XToSample(-1, true, p); },
     -1},
    {"x at the panel's edge", 100, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.XToSample(0, true, p); }, 100},
    {"x at the plot's edge", 100, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.XToSample(40, true, p); }, 100},
    {"mid plot from the window", 100, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.XToSample(405, false, p); }, 200},
    {"mid plot from the capture", 100, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.XToSample(405, true, p); }, 300},
    {"beyond the last sample", 3700, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.XToSample(600, true, p); }, 3839},
    {"the first visible sample", 100, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SampleToX(100, p); }, 40},
    {"a sample mid window", 100, 50, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SampleToX(300, p); },
     405},
    {"a sample right of the window", 100, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SampleToX(600, p); }, 952},
    {"just left of the window, truncated onto its edge", 100, 500,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SampleToX(95, p); }, 40},
    {"further left of the window", 100, 500,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SampleToX(94, p); }, -1},
    {"plot clamp below", 0, 50, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.ClampToPlotX(3); }, 40},
    {"plot clamp above", 0, 50, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.ClampToPlotX(900); },
     769},
    {"summary x below 0", 0, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SummaryXToSample(-1, p); }, -1},
    {"summary left of its bar", 0, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SummaryXToSample(4, p); }, 0},
    {"summary middle", 0, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SummaryXToSample(400, p); }, 1920},
    {"summary right end", 0, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam& p) { return d.SummaryXToSample(790, p); }, 3839},
    {"summary clamp below", 0, 50, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.ClampToSummaryX(0); },
     10},
    {"summary clamp above", 0, 50,
     [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.ClampToSummaryX(5000); }, 789},
};

// Eight divisions of 50 samples span 400 samples over 730 pixels, so 73 pixels are 40 samples. x =
// 405 is (405 - 40) * 400 / 730 = 200 samples into the window, or 300 counting the first sample
// 100. SampleToX(600) is 40 + 500 * 730 / 400 = 952.5, truncated to 952.
TEST_F(GeometryTest, ConversionsBetweenPixelsAndSamples)
{
    drawing.SetLayout(800, 475, 800, 52);
    // At 500 per division the window spans 4000 samples. Sample 95 lies 0.91 pixels left of the
    // edge and truncates onto x = 40, while 94 lies 1.1 pixels left and yields -1. Positions
    // beyond the capture clamp to its last sample, 3839.
    for (const ConversionCase& c : kConversions) {
        p.firstSample = c.firstSample;
        p.samplesPerDiv = c.samplesPerDiv;
        // Summary cases map x from 10 across 780 pixels onto the whole capture, so x = 400 gives
        // (400 - 10) * 3840 / 780 = 1920.
        EXPECT_EQ(c.convert(drawing, p), c.expected) << c.what;
    }
}

TEST_F(GeometryTest, WithoutSamplesNoPositionHasASample)
{
    drawing.SetLayout(800, 475, 800, 52);
    // With an empty capture, every x inside or outside either view maps to -1.
    p.SetData(nullptr, 0);
    for (int x : {-5, 0, 40, 400, 5000}) {
        EXPECT_EQ(drawing.XToSample(x, true, p), -1) << x;
        EXPECT_EQ(drawing.XToSample(x, false, p), -1) << x;
        EXPECT_EQ(drawing.SummaryXToSample(x, p), -1) << x;
    }
}

// A plot or summary without room and a view without span must not divide by
// zero; they map every position onto the left edge.
TEST_F(GeometryTest, DegenerateGeometryMapsOntoTheLeftEdge)
{
    p.firstSample = 100;
    // Plot widths 70 and 50 leave 0 and -20 pixels after the 70 pixels of side margins, and a
    // 20-wide summary leaves nothing after its 20. Positions then map onto firstSample or onto the
    // left edges 40 and 10.
    for (int width : {70, 50}) {
        drawing.SetLayout(width, 475, 20, 52);
        EXPECT_EQ(drawing.PixelsToSamples(30, p), 0);
        EXPECT_EQ(drawing.XToSample(60, true, p), 100);
        EXPECT_EQ(drawing.SampleToX(100, p), -1) << "no room places no sample";
        EXPECT_EQ(drawing.ClampToPlotX(0), 40);
        EXPECT_EQ(drawing.ClampToPlotX(500), 40);
        EXPECT_EQ(drawing.SummaryXToSample(15, p), 0);
        EXPECT_EQ(drawing.ClampToSummaryX(500), 10);
    }
    drawing.SetLayout(800, 475, 800, 52);
    // Zero samples per division, zero divisions and negative divisions all leave no view span.
    for (auto [spd, div] : {std::pair{0, 8}, std::pair{50, 0}, std::pair{50, -3}}) {
        p.samplesPerDiv = spd;
        p.gridDevide = div;
        EXPECT_EQ(drawing.PixelsToSamples(73, p), 0);
        EXPECT_EQ(drawing.XToSample(405, true, p), 100);
        EXPECT_EQ(drawing.SampleToX(300, p), -1) << "no view span places no sample";
    }
}

TEST_F(GeometryTest, ExtremeValuesSaturateInsteadOfOverflowing)
{
    drawing.SetLayout(800, 475, 800, 52);
    // INT_MAX divisions of 5000 samples overflow an int. The conversions saturate at INT_MAX or
    // INT_MIN, and XToSample still clamps to the last sample.
    p.gridDevide = INT_MAX;
    p.samplesPerDiv = 5000;
    EXPECT_EQ(drawing.PixelsToSamples(INT_MAX, p), INT_MAX);
    EXPECT_EQ(drawing.PixelsToSamples(INT_MIN, p), INT_MIN);
    EXPECT_EQ(drawing.XToSample(INT_MAX, true, p), 3839);
    p.gridDevide = 8;
    p.samplesPerDiv = 50;
    // -1 - INT_MAX is INT_MIN, so a sample this far left saturates rather than becoming -1.
    EXPECT_EQ(drawing.SampleToX(INT_MIN, p), -1 - INT_MAX);
}

// One formatter case: the sampling period to set on p, the call, and the exact text including its
// padding.
struct FormatCase {
    int periodNs;
    wxString (*format)(const CanvasDrawing&, const ScopeDrawParam&);
    const char* expected;
};

// This wrapper lets table entries fix the sample count passed to FormatDuration.
wxString Duration(const CanvasDrawing& d, const ScopeDrawParam& p, int count)
{
    return d.FormatDuration(count, p);
}

// 150 ns times 10 samples is 1500 ns, shown as 1.50 uS. 188 ns times 100000 stays in uS as
// 18800.00, since the period picks the unit. A 250 ns period gives one decimal, 5000 ns gives
// none, and a negative count shows as zero.
const FormatCase kFormats[] = {
    // Durations: the unit and precision follow the sampling period, not the value.
    {150, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 10); }, "1.50 uS"},
    {188, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 100000); }, "18800.00 uS"},
    {250, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 10); }, " 2.5 uS"},
    {5000, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 3); }, "  15 uS"},
    {20000, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 7); }, "0.14 mS"},
    {200000, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 12); }, " 2.4 mS"},
    {1000000, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 3); }, "   3 mS"},
    {150, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, -4); }, "0.00 uS"},
    {1000000, [](const CanvasDrawing& d, const ScopeDrawParam& p) { return Duration(d, p, 32767); }, "32767 mS"},
    // Scale read-outs.
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatScaleTime(150); }, "   150nS "},
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatScaleTime(7500); }, "   7.5uS "},
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatScaleTime(2.5e6); }, "   2.5mS "},
    {1000, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatScaleTime(500); }, "   0.5uS "},
    {1000000, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatScaleTime(5e9); }, "   5.0S "},
    // Grid labels; the thresholds compare the time itself, not the scaled value.
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatTickTime(7500); }, "  7.50uS "},
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatTickTime(999.9); }, "  1000nS "},
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatTickTime(2e6); }, "  2.00mS "},
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatTickTime(2.5e8); }, " 250.0mS "},
    {150, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatTickTime(1.5e9); }, "  1.50S "},
    {1000, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatTickTime(0); }, "     0uS "},
    {1000, [](const CanvasDrawing& d, const ScopeDrawParam&) { return d.FormatTickTime(12000); }, "    12uS "},
};

TEST_F(GeometryTest, TimeFormatsFollowThePeriodAndTheValue)
{
    for (const FormatCase& c : kFormats) {
        // Only the period changes between cases. At 1000 ns, a 500 ns scale reads 0.5uS, and a
        // 12000 ns tick shows whole microseconds as 12uS, where 7500 ns at 150 ns shows 7.50uS.
        p.samplePeriodNs = c.periodNs;
        EXPECT_EQ(c.format(drawing, p), c.expected) << "period " << c.periodNs;
    }
}

} // namespace
