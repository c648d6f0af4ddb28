/*
 * Reference drawing of the scope views. Each sample's shown bits are its data masked by both
 * hardMask and bitMask. The waves cover the visible span, from firstSample across the grid. The
 * summary rows squeeze the whole capture into the summary width and colour each column by its
 * number of level changes.
 */
#include "support/PlainDrawing.h"

#include "core/capture/ScopeDrawParam.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/settings.h>

namespace {

wxPen FlatPen(const wxColour& colour)
{
    wxPen pen(colour, 1);
    pen.SetCap(wxCAP_BUTT);
    return pen;
}

unsigned char Displayed(const ScopeDrawParam& p, int sample)
{
    // A channel shows high only when its bit is set in both masks, so a masked-out channel always
    // reads low.
    return p.hardMask & p.bitMask & p.GetData()[sample];
}

void UseColour(wxDC& dc, const wxColour& colour)
{
    dc.SetPen(FlatPen(colour));
    dc.SetBrush(wxBrush(colour));
}

const wxColour& SummaryColour(int changes, bool high)
{
    static const wxColour busy(160, 96, 32);
    static const wxColour low(208, 208, 208);
    if (changes >= 2)
        return busy;
    // A column with fewer than two changes shows black for high and light grey for low; two or
    // more changes show the brown busy colour.
    return high ? *wxBLACK : low;
}

} // namespace

wxColour ViewBackground()
{
    const wxColour system = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
    // Falls back to the fixed yellow when the system colour is translucent or dark, that is, when
    // its luminance is below 0.5.
    if (system.Alpha() == wxALPHA_OPAQUE && system.GetLuminance() >= 0.5)
        return system;
    return wxColour(255, 255, 225);
}

void UsePlainPixels(wxDC& dc)
{
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
}

void DrawWavesPlain(wxDC& dc, const ScopeDrawParam& p)
{
    UsePlainPixels(dc);
    dc.SetPen(FlatPen(*wxBLACK));
    dc.SetBrush(*wxWHITE_BRUSH);
    // The margin kept above and below each trace is a third of one lane's height. For example, 240
    // px over 8 lanes gives 30 px per lane and m = 10.
    const int m = static_cast<int>(p.laneAreaHeight / p.laneCount / 3);
    const int span = p.samplesPerDiv * p.gridDevide;
    const int X = p.plotRect.x;
    const int W = p.plotRect.width;
    if (p.firstSample >= p.dataLength)
        return;
    // prev starts as the first shown sample, so no edge is drawn at the left border.
    unsigned char prev = Displayed(p, p.firstSample);
    for (int i = 0; i < span && p.firstSample + i < p.dataLength; ++i) {
        const unsigned char cur = Displayed(p, p.firstSample + i);
        // Sample i covers W*i/span up to W*(i+1)/span. With W = 800 and span = 100 that is 8 px
        // per sample. The level lines run to xb+1 so that neighbouring segments meet.
        const int xa = W * i / span;
        const int xb = W * (i + 1) / span;
        for (int j = 0; j < ScopeDrawParam::kChannels; ++j) {
            if (!((p.bitMask >> j) & 1))
                continue;
            const int yHigh = p.laneTop[j] + m;
            const int yLow = p.laneBottom[j] - m;
            if (((prev ^ cur) >> j) & 1)
                dc.DrawLine(X + xa, yHigh, X + xa, yLow + 1);
            if ((cur >> j) & 1)
                dc.DrawLine(X + xa, yHigh, X + xb + 1, yHigh);
            else
                dc.DrawLine(X + xa, yLow, X + xb + 1, yLow);
        }
        prev = cur;
    }
}

void DrawSummaryRowsPlain(wxDC& dc, const ScopeDrawParam& p, int channel)
{
    UsePlainPixels(dc);
    const wxSize size = dc.GetSize();
    UseColour(dc, ViewBackground());
    // Channel -1 clears the whole context; otherwise only that channel's 5 px row is cleared.
    if (channel == -1)
        dc.DrawRectangle(0, 0, size.x, size.y);
    else
        dc.DrawRectangle(0, p.summaryRect.y + 5 * channel, size.x, 5);
    const int L = p.dataLength;
    const int SW = p.summaryRect.width - 1;
    // prev starts at 0, so a sample that is high at the start counts as one change.
    unsigned char prev = 0;
    int prevColumn = -1;
    int counter[ScopeDrawParam::kChannels] = {};
    for (int s = 0; s < L; ++s) {
        const unsigned char cur = Displayed(p, s);
        // Samples are mapped onto SW pixels offset by 10. With SW = 99 and L = 1000, samples 0 to
        // 10 all land in column 10, and xa == xb draws a one-pixel line.
        const int xa = SW * s / L + 10;
        const int xb = SW * (s + 1) / L + 10;
        // Counters reset whenever a new column starts, so the changes are counted per column.
        if (xa != prevColumn) {
            for (int& c : counter)
                c = 0;
        }
        for (int j = 0; j < ScopeDrawParam::kChannels; ++j) {
            if ((channel != -1 && j != channel) || !((p.bitMask >> j) & 1))
                continue;
            const int yTop = p.summaryRect.y + 5 * j;
            if (((prev ^ cur) >> j) & 1)
                ++counter[j];
            UseColour(dc, SummaryColour(counter[j], (cur >> j) & 1));
            // From a column's third change on nothing more is drawn there; the busy bar from its
            // second change remains.
            if (counter[j] < 3) {
                if (xa == xb)
                    dc.DrawLine(xa, yTop, xa, yTop + 3);
                else
                    dc.DrawRectangle(xa, yTop, xb - xa, 3);
            }
        }
        prev = cur;
        prevColumn = xa;
    }
}
