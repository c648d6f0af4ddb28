#ifndef TAVROLIN_TESTS_PLAINDRAWING_H
#define TAVROLIN_TESTS_PLAINDRAWING_H

#include <wx/colour.h>

class ScopeDrawParam;
class wxDC;

// The waveforms and summary rows drawn the plain way, one toolkit call per
// sample and channel, exactly as the pictures are defined. The renderer's
// quicker drawing must give the same pixels; the benchmark times both.

// The views' background: the system's tooltip colour if it is light and
// opaque, else the classic light tooltip yellow.
wxColour ViewBackground();
// Switches the device context to unsmoothed pixels, as the renderer's layers use.
void UsePlainPixels(wxDC& dc);
// One level segment per sample step and channel, an edge wherever a level changes.
void DrawWavesPlain(wxDC& dc, const ScopeDrawParam& p);
// Background and the summary bars of every sample (channel -1) or of one channel.
void DrawSummaryRowsPlain(wxDC& dc, const ScopeDrawParam& p, int channel);

#endif
