#include "view/CanvasDrawing.h"

#include "core/app/TavrolinApp.h"
#include "core/capture/ScopeBuff.h"
#include "view/LayerSurface.h"
#include "view/TooltipColours.h"

#include <wx/graphics.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr int kChannels = ScopeDrawParam::kChannels;
constexpr int kMarginLeft = 40;
constexpr int kMarginRight = 30;
constexpr int kMarginTop = 35;
constexpr int kMarginBottom = 40;
constexpr int kSummaryInsetX = 10;
constexpr int kSummaryInsetY = 4;
constexpr int kSummaryRowPitch = 5;
constexpr int kSummaryBarHeight = 3;
constexpr int kLabelBandTop = 10;
constexpr int kLowerLabelGap = 6;
constexpr int kUpperLabelRise = 20;
constexpr int kBoxPenWidth = 3;
// How far a marker line's pixels may reach beside the line's own coordinates.
constexpr int kMarkSlack = 1;
constexpr int kMaxSummaryChanges = 3;
constexpr int kBusySummaryChanges = 2;

const wxColour kSummaryLow(208, 208, 208);
const wxColour kSummaryBusy(160, 96, 32);

ScopeDrawParam& CurrentSetting()
{
    return wxGetApp().scopeBuff->Current();
}

int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Samples across the plot; zero or below when the setting has no usable view.
// Held within int so that products with pixel counts stay within 64 bits.
long long ViewSpan(const ScopeDrawParam& p)
{
    return ClampToInt(static_cast<long long>(p.samplesPerDiv) * p.gridDevide);
}

// Samples that `pixels` plot pixels cover; none where the plot or the view has no extent.
long long PlotPixelsToSamples(long long pixels, const ScopeDrawParam& p)
{
    const long long span = ViewSpan(p);
    if (span <= 0 || p.plotRect.width <= 0)
        return 0;
    return pixels * span / p.plotRect.width;
}

unsigned char DisplayedValue(const ScopeDrawParam& p, int sample)
{
    return p.hardMask & p.bitMask & p.GetData()[sample];
}

bool IsDrawn(const ScopeDrawParam& p, int channel)
{
    return (p.bitMask >> channel) & 1;
}

// Every picture is defined pixel by pixel, as an unsmoothed raster device draws
// it: a line leaves out its end point. The toolkit's cairo back end smooths and
// rounds line ends unless told otherwise, so each layer is switched to plain
// pixels and lines get flat ends.
bool BeginDrawing(wxDC* dc)
{
    if (dc == nullptr || !dc->IsOk())
        return false;
    if (wxGraphicsContext* context = dc->GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    return true;
}

wxPen LinePen(const wxColour& colour, int width = 1)
{
    wxPen pen(colour, width);
    pen.SetCap(wxCAP_BUTT);
    return pen;
}

// Areas are filled without an outline: the same pixels as an outline of the
// fill colour, in half the work.
void FillRect(wxDC& dc, const wxColour& colour, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y, width, height);
}

// A plot or summary is thousands of small rectangles; written straight into the
// layer's pixels they cost far less than a drawing call each, which goes
// through the toolkit and cairo's path and clip handling for every one. (Large
// areas are left to cairo, whose fill is faster than a plain loop.)
void FillRects(wxDC& dc, const wxColour& colour, const std::vector<wxRect>& rects)
{
    if (FillPixelRects(dc, colour, rects))
        return;
    for (const wxRect& rect : rects)
        FillRect(dc, colour, rect.x, rect.y, rect.width, rect.height);
}

// The part of a layer that a view of `size` shows.
wxSize ViewExtent(const wxDC& dc, const wxSize& size)
{
    wxSize extent = dc.GetSize();
    extent.DecTo(size);
    extent.IncTo(wxSize(0, 0));
    return extent;
}

void EraseOverlay(wxDC& mask, wxDC& image, const wxRect& area)
{
    FillRect(mask, *wxWHITE, area.x, area.y, area.width, area.height);
    FillRect(image, *wxBLACK, area.x, area.y, area.width, area.height);
}

// Clears the overlay over the view's area. Only the marks need erasing where
// the overlay is clear already, which saves filling two whole views for every
// move of the cursor.
void ClearOverlay(wxDC& mask, wxDC& image, const wxSize& size, OverlayExtent& overlay)
{
    for (const wxRect& mark : overlay.marks)
        EraseOverlay(mask, image, mark);
    overlay.marks.clear();
    const wxRect view(ViewExtent(mask, size));
    if (!overlay.clear.Contains(view)) {
        EraseOverlay(mask, image, view);
        overlay.clear = view;
    }
}

struct MarkerLine {
    int sample;
    wxColour colour;
};

// The cursor, FROM and TO lines in the order they are drawn, each over the ones before.
std::array<MarkerLine, 3> MarkerLines(int cursor, int from, int to)
{
    return {{{cursor, wxRED_PEN->GetColour()}, {from, *wxBLUE}, {to, wxGREEN_PEN->GetColour()}}};
}

void DrawMarkerLine(wxDC& mask, wxDC& image, OverlayExtent& overlay, const wxColour& colour, int x, int height)
{
    mask.SetPen(LinePen(*wxBLACK));
    mask.DrawLine(x, 0, x, height);
    image.SetPen(LinePen(colour));
    image.DrawLine(x, 0, x, height);
    overlay.marks.push_back(wxRect(x, 0, 1, height).Inflate(kMarkSlack));
}

// The views wear the tooltip look, as the input fields do.
wxColour BackgroundColour()
{
    return TooltipColours::FromTheme().background;
}

// Times are written in the unit of the row whose bound the value lies below;
// fine is the form for sampling periods under 1 us, coarse the form for longer ones.
struct TimeFormat {
    const char* format;
    double scale;
};

struct TimeFormatRow {
    double below;
    TimeFormat fine;
    TimeFormat coarse;
};

constexpr double kNoBound = std::numeric_limits<double>::infinity();
constexpr int kFinePeriodBelow = 1000;

const TimeFormatRow kTickFormats[] = {
    {1000, {" %5.0fnS ", 1}, {" %5.0fuS ", 0.001}},
    {1000000, {" %5.2fuS ", 0.001}, {" %5.0fuS ", 0.001}},
    {100000000, {" %5.2fmS ", 0.000001}, {" %5.2fmS ", 0.000001}},
    {1000000000, {" %5.1fmS ", 0.000001}, {" %5.1fmS ", 0.000001}},
    {kNoBound, {" %5.2fS ", 0.000000001}, {" %5.2fS ", 0.000000001}},
};

const TimeFormatRow kScaleFormats[] = {
    {1000, {" %5.0fnS ", 1}, {" %5.1fuS ", 0.001}},
    {1000000, {" %5.1fuS ", 0.001}, {" %5.1fuS ", 0.001}},
    {1000000000, {" %5.1fmS ", 0.000001}, {" %5.1fmS ", 0.000001}},
    {kNoBound, {" %5.1fS ", 0.000000001}, {" %5.1fS ", 0.000000001}},
};

// Durations take their unit from the sampling period, not from the value.
const TimeFormatRow kDurationFormats[] = {
    {200, {"%4.2f uS", 0.001}, {}},
    {1000, {"%4.1f uS", 0.001}, {}},
    {10000, {"%4.0f uS", 0.001}, {}},
    {100000, {"%4.2f mS", 0.000001}, {}},
    {1000000, {"%4.1f mS", 0.000001}, {}},
    {kNoBound, {"%4.0f mS", 0.000001}, {}},
};

const TimeFormat& FindFormat(const TimeFormatRow* rows, size_t count, double key, bool fine)
{
    const TimeFormatRow* row = std::find_if(rows, rows + count - 1, [key](const TimeFormatRow& r) {
        return key < r.below;
    });
    return fine ? row->fine : row->coarse;
}

template <size_t N>
wxString FormatTime(const TimeFormatRow (&rows)[N], double key, bool fine, double t)
{
    const TimeFormat& form = FindFormat(rows, N, key, fine);
    return wxString::Format(form.format, t * form.scale);
}

// x of grid line i of `divisions` over `width` pixels.
int GridLineX(int width, long long i, int divisions, int left)
{
    return static_cast<int>(width * i / divisions) + left;
}

// With more divisions than pixels many grid lines share a column; only the first
// of each column is drawn, so an absurd division count cannot stall the view.
long long NextGridLine(long long i, int width, int divisions)
{
    if (width <= 0)
        return i < divisions ? divisions : i + 1;
    if (divisions <= width)
        return i + 1;
    const long long nextColumn = width * i / divisions + 1;
    return (nextColumn * divisions + width - 1) / width;
}

// Draws a label centred on x unless it would start at or before the end of the
// previous label of its row (rowEnd, below 0 before the row's first label). A
// label that would stick out of the panel, as the right-most ones do in the
// platform's font, is moved in just far enough to be read whole; one wider than
// the panel is left out.
void DrawGridLabel(wxDC& dc, const wxString& label, int x, int y, int panelWidth, int& rowEnd)
{
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(label, &width, &height);
    if (width > panelWidth)
        return;
    const int half = width / 2;
    const int shift = std::clamp(x - half, 0, panelWidth - width) - (x - half);
    if (x - half + shift <= rowEnd)
        return;
    dc.DrawText(label, x - half + shift, y);
    rowEnd = x + half + shift;
}

// The waveform pixels of each plot column, one bit per channel: whether a high
// level, a low level or an edge falls into it. Many samples share a column at
// wide views, so drawing the columns instead of the samples gives the same
// pixels with a fraction of the calls.
struct WaveColumns {
    std::vector<unsigned char> high;
    std::vector<unsigned char> low;
    std::vector<unsigned char> edge;
};

void MarkColumns(std::vector<unsigned char>& column, int from, int to, unsigned char bits)
{
    for (int c = from; c <= to; ++c)
        column[c] |= bits;
}

WaveColumns CollectWaveColumns(const ScopeDrawParam& p, long long span)
{
    const int width = p.plotRect.width;
    WaveColumns columns{std::vector<unsigned char>(width + 1), std::vector<unsigned char>(width + 1),
                        std::vector<unsigned char>(width + 1)};
    const long long count = std::min<long long>(span, p.dataLength - p.firstSample);
    unsigned char prev = DisplayedValue(p, p.firstSample);
    int xb = 0; // each step starts where the one before ended
    for (long long i = 0; i < count; ++i) {
        const unsigned char cur = DisplayedValue(p, static_cast<int>(p.firstSample + i));
        const int xa = xb;
        xb = static_cast<int>(width * (i + 1) / span);
        MarkColumns(columns.high, xa, xb, cur);
        MarkColumns(columns.low, xa, xb, static_cast<unsigned char>(~cur));
        columns.edge[xa] |= prev ^ cur;
        prev = cur;
    }
    return columns;
}

// Calls draw(first, last) for every run of columns 0 to size - 1 that are in it.
template <typename InRun, typename DrawRun>
void ForEachRun(int size, InRun inRun, DrawRun draw)
{
    for (int c = 0; c < size; ++c) {
        if (!inRun(c))
            continue;
        const int first = c;
        while (c + 1 < size && inRun(c + 1))
            ++c;
        draw(first, c);
    }
}

// Runs of the columns whose bit is set, as rectangles `height` pixels high from y.
void AddBitRuns(std::vector<wxRect>& rects, const std::vector<unsigned char>& column, unsigned char bit, int left,
                int y, int height)
{
    ForEachRun(
        static_cast<int>(column.size()), [&](int c) { return column[c] & bit; },
        [&](int first, int last) { rects.emplace_back(left + first, y, last - first + 1, height); });
}

// A level run is the pixels of a horizontal line; an edge column is black from
// the high to the low level, the pixels of one vertical edge line or of several
// overlapping ones.
void AddChannelWave(std::vector<wxRect>& rects, const WaveColumns& columns, int channel, int left, int yHigh,
                    int yLow)
{
    const unsigned char bit = static_cast<unsigned char>(1 << channel);
    AddBitRuns(rects, columns.edge, bit, left, yHigh, yLow - yHigh + 1);
    AddBitRuns(rects, columns.high, bit, left, yHigh, 1);
    AddBitRuns(rects, columns.low, bit, left, yLow, 1);
}

// Summary bar colour of one channel in one layer column: what was painted there last.
enum SummaryColour : unsigned char { kUnpainted, kLowColour, kHighColour, kBusyColour };

using SummaryRow = std::vector<unsigned char>;

void PaintSummaryColumns(SummaryRow& row, long long xa, long long xb, SummaryColour colour)
{
    const long long last = xa == xb ? xa : xb - 1;
    const long long size = static_cast<long long>(row.size());
    for (long long c = std::max(xa, 0LL); c <= last && c < size; ++c)
        row[c] = colour;
}

SummaryColour SummaryColourOf(int changes, bool high)
{
    if (changes >= kBusySummaryChanges)
        return kBusyColour;
    return high ? kHighColour : kLowColour;
}

// Runs the summary's column rules over all samples: a column shows the level of
// its last sample, or brown once a channel changed at least twice in it, and
// nothing more is painted there after the third change.
std::vector<SummaryRow> PaintSummaryRows(const ScopeDrawParam& p, unsigned char channels, int layerWidth)
{
    std::vector<SummaryRow> rows(kChannels, SummaryRow(layerWidth, kUnpainted));
    const long long length = p.dataLength;
    const long long barWidth = p.summaryRect.width - 1;
    const int left = p.summaryRect.x;
    unsigned char prev = 0;
    long long prevColumn = -1;
    int changes[kChannels] = {};
    long long xb = left; // each sample starts where the one before ended
    for (long long s = 0; s < length; ++s) {
        const unsigned char cur = DisplayedValue(p, static_cast<int>(s));
        const long long xa = xb;
        xb = barWidth * (s + 1) / length + left;
        if (xa != prevColumn)
            std::fill(std::begin(changes), std::end(changes), 0);
        for (int j = 0; j < kChannels; ++j) {
            if (!((channels >> j) & 1))
                continue;
            if (((prev ^ cur) >> j) & 1)
                ++changes[j];
            if (changes[j] < kMaxSummaryChanges)
                PaintSummaryColumns(rows[j], xa, xb, SummaryColourOf(changes[j], (cur >> j) & 1));
        }
        prev = cur;
        prevColumn = xa;
    }
    return rows;
}

const wxColour& SummaryColourValue(unsigned char colour)
{
    switch (colour) {
    case kHighColour:
        return *wxBLACK;
    case kBusyColour:
        return kSummaryBusy;
    default:
        return kSummaryLow;
    }
}

// Bars of one colour never overlap bars of another, so each colour is set once.
void DrawSummaryBars(wxDC& dc, const std::vector<SummaryRow>& rows, unsigned char channels, int top)
{
    std::vector<wxRect> bars;
    for (SummaryColour colour : {kLowColour, kHighColour, kBusyColour}) {
        bars.clear();
        for (int j = 0; j < kChannels; ++j) {
            if (!((channels >> j) & 1))
                continue;
            const SummaryRow& row = rows[j];
            ForEachRun(
                static_cast<int>(row.size()), [&](int c) { return row[c] == colour; },
                [&](int first, int last) {
                    bars.emplace_back(first, top + kSummaryRowPitch * j, last - first + 1, kSummaryBarHeight);
                });
        }
        FillRects(dc, SummaryColourValue(colour), bars);
    }
}

// The allocator may hand a new layer memory that earlier use has written; it
// is given back at once, so that only what the views draw ever becomes resident.
wxBitmap* CreateLayer(wxMemoryDC& dc)
{
    auto* bitmap = new wxBitmap(CanvasDrawing::kLayerWidth, CanvasDrawing::kLayerHeight, -1);
    if (bitmap->IsOk()) {
        dc.SelectObject(*bitmap);
        ReleasePagesOutside(dc, wxSize(0, 0), bitmap->GetSize());
    }
    return bitmap;
}

} // namespace

// The device contexts are constructed after the bitmap pointers, so the layers
// are made in the body.
CanvasDrawing::CanvasDrawing()
    : cursorSample(-1), fromSample(-1), toSample(-1), plotSize(0, 0), summarySize(0, 0)
{
    waveBitmap = CreateLayer(waveDC);
    cursorMaskBitmap = CreateLayer(cursorMaskDC);
    cursorBitmap = CreateLayer(cursorDC);
    summaryBitmap = CreateLayer(summaryDC);
    summaryMaskBitmap = CreateLayer(summaryMaskDC);
    summaryMarkBitmap = CreateLayer(summaryMarkDC);
}

CanvasDrawing::~CanvasDrawing()
{
    for (wxMemoryDC* dc : {&waveDC, &cursorMaskDC, &cursorDC, &summaryDC, &summaryMaskDC, &summaryMarkDC})
        dc->SelectObject(wxNullBitmap);
    for (wxBitmap* bitmap :
         {waveBitmap, cursorMaskBitmap, cursorBitmap, summaryBitmap, summaryMaskBitmap, summaryMarkBitmap})
        delete bitmap;
}

void CanvasDrawing::SetLayout(int plotWidth, int plotHeight, int summaryWidth, int summaryHeight)
{
    plotSize = wxSize(plotWidth, plotHeight);
    if (summaryWidth == -1)
        summarySize.x = plotWidth;
    else
        summarySize = wxSize(summaryWidth, summaryHeight);
    FitView(plotDrawn, plotOverlay, plotSize, {&waveDC, &cursorMaskDC, &cursorDC});
    FitView(summaryDrawn, summaryOverlay, summarySize, {&summaryDC, &summaryMaskDC, &summaryMarkDC});

    ScopeDrawParam& p = CurrentSetting();
    p.marginLeft = kMarginLeft;
    p.marginRight = kMarginRight;
    p.marginTop = kMarginTop;
    p.marginBottom = kMarginBottom;
    p.plotRect = wxRect(kMarginLeft, kMarginTop, plotWidth - kMarginRight - kMarginLeft,
                        plotHeight - kMarginTop - kMarginBottom);
    p.gridLeft = kMarginLeft;
    p.gridRight = plotWidth - kMarginRight;
    p.gridWidth = p.gridRight - p.gridLeft;
    p.laneCount = kChannels;
    p.laneAreaHeight = plotHeight - kMarginTop - kMarginBottom;
    for (int i = 0; i < p.laneCount; ++i) {
        p.laneTop[i] = static_cast<int>(p.laneAreaHeight * i / p.laneCount + kMarginTop);
        p.laneBottom[i] = static_cast<int>(p.laneAreaHeight * (i + 1) / p.laneCount + kMarginTop);
    }
    p.summaryRect = wxRect(kSummaryInsetX, kSummaryInsetY, summarySize.x - 2 * kSummaryInsetX,
                           summarySize.y - 2 * kSummaryInsetY);
}

// A view that has shrunk gives back the memory behind the part of its layers
// that it no longer shows; what is left of its overlay's marks is kept.
void CanvasDrawing::FitView(wxSize& drawn, OverlayExtent& overlay, const wxSize& size,
                            std::initializer_list<wxMemoryDC*> layers)
{
    if (drawn.x > size.x || drawn.y > size.y) {
        for (wxMemoryDC* layer : layers)
            ReleasePagesOutside(*layer, size, drawn);
        const wxRect kept(size);
        overlay.clear.Intersect(kept);
        for (wxRect& mark : overlay.marks)
            mark.Intersect(kept);
        drawn.DecTo(size);
    }
    drawn.IncTo(size);
}

void CanvasDrawing::SetCursor(int sample)
{
    cursorSample = sample;
}

int CanvasDrawing::GetCursor() const
{
    return cursorSample;
}

// A plot without width or a view without span covers no samples: positions then
// map onto the left edge, and samples have no position (-1).
int CanvasDrawing::PixelsToSamples(int dx, const ScopeDrawParam& p) const
{
    return ClampToInt(PlotPixelsToSamples(dx, p));
}

int CanvasDrawing::XToSample(int x, bool addFirst, const ScopeDrawParam& p) const
{
    if (x < 0)
        return -1;
    const long long offset = std::max<long long>(static_cast<long long>(x) - p.plotRect.x, 0);
    long long sample = PlotPixelsToSamples(offset, p);
    if (addFirst)
        sample += p.firstSample;
    return ClampToInt(sample < p.dataLength ? sample : p.dataLength - 1);
}

int CanvasDrawing::SampleToX(int sample, const ScopeDrawParam& p) const
{
    const long long span = ViewSpan(p);
    if (span <= 0 || p.plotRect.width <= 0)
        return -1;
    const long long q = (static_cast<long long>(sample) - p.firstSample) * p.plotRect.width / span;
    return ClampToInt(q < 0 ? q : q + p.plotRect.x);
}

int CanvasDrawing::ClampToPlotX(int x) const
{
    const wxRect& plot = CurrentSetting().plotRect;
    return std::clamp(x, plot.x, std::max(plot.x, plot.x + plot.width - 1));
}

int CanvasDrawing::SummaryXToSample(int x, const ScopeDrawParam& p) const
{
    if (x < 0)
        return -1;
    const long long offset = std::max<long long>(static_cast<long long>(x) - p.summaryRect.x, 0);
    const long long sample = p.summaryRect.width > 0 ? p.dataLength * offset / p.summaryRect.width : 0;
    return ClampToInt(sample < p.dataLength ? sample : p.dataLength - 1);
}

int CanvasDrawing::ClampToSummaryX(int x) const
{
    const wxRect& summary = CurrentSetting().summaryRect;
    return std::clamp(x, summary.x, std::max(summary.x, summary.x + summary.width - 1));
}

wxString CanvasDrawing::FormatDuration(int count, const ScopeDrawParam& p) const
{
    const double t = count < 0 ? 0.0 : static_cast<double>(count) * static_cast<double>(p.samplePeriodNs);
    return FormatTime(kDurationFormats, p.samplePeriodNs, true, t);
}

wxString CanvasDrawing::FormatTickTime(double t) const
{
    return FormatTime(kTickFormats, t, CurrentSetting().samplePeriodNs < kFinePeriodBelow, t);
}

wxString CanvasDrawing::FormatScaleTime(double t) const
{
    return FormatTime(kScaleFormats, t, CurrentSetting().samplePeriodNs < kFinePeriodBelow, t);
}

wxMemoryDC* CanvasDrawing::GetWaveDC()
{
    return &waveDC;
}

wxMemoryDC* CanvasDrawing::GetCursorMaskDC()
{
    return &cursorMaskDC;
}

wxMemoryDC* CanvasDrawing::GetCursorDC()
{
    return &cursorDC;
}

wxMemoryDC* CanvasDrawing::GetSummaryDC()
{
    return &summaryDC;
}

wxMemoryDC* CanvasDrawing::GetSummaryMaskDC()
{
    return &summaryMaskDC;
}

wxMemoryDC* CanvasDrawing::GetSummaryMarkDC()
{
    return &summaryMarkDC;
}

const OverlayExtent& CanvasDrawing::GetPlotOverlay() const
{
    return plotOverlay;
}

const OverlayExtent& CanvasDrawing::GetSummaryOverlay() const
{
    return summaryOverlay;
}

void CanvasDrawing::DrawWaveArea(bool fast)
{
    DrawWaveAreaOn(&waveDC, fast);
}

void CanvasDrawing::DrawWaveAreaOn(wxMemoryDC* dc, bool fast)
{
    if (!BeginDrawing(dc))
        return;
    const ScopeDrawParam& p = CurrentSetting();
    const wxSize size = ViewExtent(*dc, plotSize);
    if (size.x <= 0 || size.y <= 0)
        return;
    // Labels and lines beyond the panel's edge would only make memory resident.
    const wxDCClipper clip(*dc, wxRect(size));
    if (fast)
        FillRect(*dc, BackgroundColour(), 0, kLabelBandTop, size.x, p.plotRect.y - kLabelBandTop);
    else
        FillRect(*dc, BackgroundColour(), 0, 0, size.x, size.y);
    DrawTimeGrid(dc, p);
    if (!fast)
        DrawWaves(dc, p);
}

void CanvasDrawing::DrawTimeGrid(wxMemoryDC* dc, const ScopeDrawParam& p)
{
    if (!BeginDrawing(dc))
        return;
    const int lastLane = kChannels - 1;
    dc->SetPen(LinePen(wxLIGHT_GREY_PEN->GetColour()));
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int gridWidth = static_cast<int>(p.gridWidth);
    const int divisions = p.gridDevide;
    int lowEnd = -1;
    int highEnd = -1;
    for (long long i = 0; i <= divisions; i = NextGridLine(i, gridWidth, divisions)) {
        const int x = divisions > 0 ? GridLineX(gridWidth, i, divisions, p.gridLeft) : p.gridLeft;
        dc->DrawLine(x, p.laneTop[0], x, p.laneBottom[lastLane]);
        const double relative = static_cast<double>(p.samplePeriodNs) * p.samplesPerDiv * i;
        DrawGridLabel(*dc, FormatTickTime(relative), x, p.laneBottom[lastLane] + kLowerLabelGap, plotSize.x, lowEnd);
        const double absolute = static_cast<double>(p.samplePeriodNs) * p.firstSample + relative;
        DrawGridLabel(*dc, FormatTickTime(absolute), x, p.laneTop[0] - kUpperLabelRise, plotSize.x, highEnd);
    }
    for (int lane = 0; lane < kChannels; ++lane)
        dc->DrawLine(p.gridLeft, p.laneBottom[lane], p.gridRight, p.laneBottom[lane]);
    dc->DrawLine(p.gridLeft, p.laneTop[0], p.gridRight, p.laneTop[0]);
}

// Nothing is drawn where the plot has no room (before the first layout, or a
// panel narrower or lower than its margins) or the view shows no samples.
void CanvasDrawing::DrawWaves(wxMemoryDC* dc, const ScopeDrawParam& p)
{
    const long long span = ViewSpan(p);
    if (!BeginDrawing(dc) || span <= 0 || p.plotRect.width <= 0 || p.laneCount <= 0 || p.laneAreaHeight <= 0 ||
        p.firstSample < 0 || p.firstSample >= p.dataLength)
        return;
    const WaveColumns columns = CollectWaveColumns(p, span);
    const int inset = static_cast<int>(p.laneAreaHeight / p.laneCount / 3);
    std::vector<wxRect> rects;
    for (int j = 0; j < kChannels; ++j) {
        if (IsDrawn(p, j))
            AddChannelWave(rects, columns, j, p.plotRect.x, p.laneTop[j] + inset, p.laneBottom[j] - inset);
    }
    FillRects(*dc, *wxBLACK, rects);
}

void CanvasDrawing::DrawSummary(int channel)
{
    DrawSummaryRows(&summaryDC, CurrentSetting(), channel);
}

void CanvasDrawing::DrawSummaryRows(wxMemoryDC* dc, const ScopeDrawParam& p, int channel)
{
    if (!BeginDrawing(dc) || channel < -1 || channel >= kChannels)
        return;
    const wxSize size = ViewExtent(*dc, summarySize);
    const bool allRows = channel == -1;
    if (allRows)
        FillRect(*dc, BackgroundColour(), 0, 0, size.x, size.y);
    else
        FillRect(*dc, BackgroundColour(), 0, p.summaryRect.y + kSummaryRowPitch * channel, size.x, kSummaryRowPitch);
    if (p.summaryRect.width <= 0)
        return;
    const unsigned char rowsToDraw = p.bitMask & (allRows ? 0xFF : 1 << channel);
    DrawSummaryBars(*dc, PaintSummaryRows(p, rowsToDraw, size.x), rowsToDraw, p.summaryRect.y);
}

void CanvasDrawing::DrawSummaryMarkers()
{
    DrawSummaryMarkersFor(CurrentSetting());
}

void CanvasDrawing::DrawSummaryMarkersFor(const ScopeDrawParam& p)
{
    OverlayPicture picture{wxRect(), {}, summarySize.y};
    if (p.dataLength > 0) {
        const long long length = p.dataLength;
        const long long barWidth = p.summaryRect.width - 1;
        const long long right = p.summaryRect.x + p.summaryRect.width - 1;
        const auto summaryX = [&](long long sample) { return barWidth * sample / length + p.summaryRect.x - 1; };
        const long long boxX = summaryX(p.firstSample);
        long long boxWidth = barWidth * std::max(ViewSpan(p), 0LL) / length + 2;
        if (boxX + boxWidth > right)
            boxWidth = right - boxX + 2;
        if (boxWidth > 0 && picture.height - 2 > 0)
            picture.box = wxRect(ClampToInt(boxX), 1, ClampToInt(boxWidth), picture.height - 2);
        const auto lines = MarkerLines(cursorSample, fromSample, toSample);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].sample >= 0)
                picture.lineX[i] = ClampToInt(summaryX(lines[i].sample));
        }
    }
    DrawOverlay(summaryMaskDC, summaryMarkDC, summarySize, summaryOverlay, picture, summaryShown);
}

void CanvasDrawing::DrawCursors(const ScopeDrawParam& p)
{
    DrawCursorLayer(true, p);
}

void CanvasDrawing::DrawCursorLayer(bool drawLines, const ScopeDrawParam& p)
{
    OverlayPicture picture{wxRect(), {}, plotSize.y};
    const auto lines = MarkerLines(cursorSample, fromSample, toSample);
    for (size_t i = 0; drawLines && i < lines.size(); ++i) {
        const int x = lines[i].sample >= 0 ? SampleToX(lines[i].sample, p) : -1;
        if (lines[i].sample >= 0 && x >= p.plotRect.x)
            picture.lineX[i] = x;
    }
    DrawOverlay(cursorMaskDC, cursorDC, plotSize, plotOverlay, picture, plotShown);
}

bool CanvasDrawing::OverlayPicture::operator==(const OverlayPicture& other) const
{
    return box == other.box && lineX == other.lineX && height == other.height;
}

// The box's inside is clear already: only its outline is drawn. The lines
// follow in the order cursor, FROM, TO, each over the ones before. An
// overlay that shows the picture already is left alone: every view
// operation redraws the overlays, most of them without a change.
void CanvasDrawing::DrawOverlay(wxMemoryDC& mask, wxMemoryDC& image, const wxSize& size, OverlayExtent& overlay,
                                const OverlayPicture& picture, OverlayPicture& shown)
{
    const wxRect view(ViewExtent(mask, size));
    if (!BeginDrawing(&mask) || !BeginDrawing(&image) || view.IsEmpty())
        return;
    if (picture == shown && overlay.clear.Contains(view))
        return;
    // Markers beyond the panel's edge are not shown; drawn, they would only make memory resident.
    const wxDCClipper maskClip(mask, view);
    const wxDCClipper imageClip(image, view);
    ClearOverlay(mask, image, size, overlay);
    if (!picture.box.IsEmpty()) {
        mask.SetPen(LinePen(*wxBLACK, kBoxPenWidth));
        mask.SetBrush(*wxTRANSPARENT_BRUSH);
        mask.DrawRectangle(picture.box);
        image.SetPen(LinePen(*wxCYAN, kBoxPenWidth));
        image.SetBrush(*wxTRANSPARENT_BRUSH);
        image.DrawRectangle(picture.box);
        overlay.marks.push_back(wxRect(picture.box).Inflate(kBoxPenWidth / 2 + kMarkSlack));
    }
    const auto lines = MarkerLines(cursorSample, fromSample, toSample);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (picture.lineX[i])
            DrawMarkerLine(mask, image, overlay, lines[i].colour, *picture.lineX[i], picture.height);
    }
    shown = picture;
}

void CanvasDrawing::ShowSpanValues(bool show, const ScopeDrawParam& p, wxWindow* fromText, wxWindow* toText,
                                   wxWindow* spanText) const
{
    // A marker's time from the capture start is defined whether or not the
    // samples shown reach it, so the texts agree with the lines drawn there.
    const wxString unset = "-----";
    const bool fromSet = show && fromSample >= 0;
    const bool toSet = show && toSample >= 0;
    fromText->SetLabel(fromSet ? FormatDuration(fromSample, p) : unset);
    toText->SetLabel(toSet ? FormatDuration(toSample, p) : unset);
    const long long span = std::llabs(static_cast<long long>(fromSample) - toSample);
    spanText->SetLabel(fromSet && toSet ? FormatDuration(ClampToInt(span), p) : unset);
}
