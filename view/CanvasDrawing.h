#ifndef TAVROLIN_VIEW_CANVASDRAWING_H
#define TAVROLIN_VIEW_CANVASDRAWING_H

#include "view/OverlayExtent.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <array>
#include <initializer_list>
#include <optional>

class ScopeDrawParam;
class wxWindow;

// Off-screen renderer of the waveform view. The plot and the summary graph each
// have a base layer and two overlay layers (a mask combined with AND, an image
// combined with OR), so moving the cursor or a marker redraws only the overlays.
// The layers are as large as the largest view, but only the part that the
// panel shows (its size as last laid out) is ever filled or cleared, so the
// memory behind the rest is never touched; when a view shrinks, the pages
// outside it are given back.
// Geometry and conversions always work on the current setting of the capture
// model; operations taking a setting are given the current one by their callers.
// GUI thread only.
class CanvasDrawing {
public:
    static constexpr int kLayerWidth = 2560;
    static constexpr int kLayerHeight = 1600;

    CanvasDrawing();
    ~CanvasDrawing();
    CanvasDrawing(const CanvasDrawing&) = delete;
    CanvasDrawing& operator=(const CanvasDrawing&) = delete;

    // Stores the panel sizes and writes the plot geometry into the current
    // setting. A summaryWidth of -1 gives the summary the plot's width and keeps
    // its height.
    void SetLayout(int plotWidth, int plotHeight, int summaryWidth, int summaryHeight);

    void SetCursor(int sample);
    int GetCursor() const;

    // Pixel/sample conversions of the plot and the summary graph.
    int PixelsToSamples(int dx, const ScopeDrawParam& p) const;
    int XToSample(int x, bool addFirst, const ScopeDrawParam& p) const;
    int SampleToX(int sample, const ScopeDrawParam& p) const;
    int ClampToPlotX(int x) const;
    int SummaryXToSample(int x, const ScopeDrawParam& p) const;
    int ClampToSummaryX(int x) const;

    // Read-out texts: the time of `count` samples, a grid label, a scale value.
    wxString FormatDuration(int count, const ScopeDrawParam& p) const;
    wxString FormatTickTime(double t) const;
    wxString FormatScaleTime(double t) const;

    wxMemoryDC* GetWaveDC();
    wxMemoryDC* GetCursorMaskDC();
    wxMemoryDC* GetCursorDC();
    wxMemoryDC* GetSummaryDC();
    wxMemoryDC* GetSummaryMaskDC();
    wxMemoryDC* GetSummaryMarkDC();
    // Where each view's overlay shows nothing, for putting the view on screen.
    const OverlayExtent& GetPlotOverlay() const;
    const OverlayExtent& GetSummaryOverlay() const;

    // Plot: background, grid and labels, and unless fast the waveforms too.
    void DrawWaveArea(bool fast);
    void DrawWaveAreaOn(wxMemoryDC* dc, bool fast);
    void DrawTimeGrid(wxMemoryDC* dc, const ScopeDrawParam& p);
    void DrawWaves(wxMemoryDC* dc, const ScopeDrawParam& p);

    // Summary graph: one row per channel over the whole capture (-1: all rows).
    void DrawSummary(int channel);
    void DrawSummaryRows(wxMemoryDC* dc, const ScopeDrawParam& p, int channel);
    // Summary overlay: the visible-window box and the cursor, FROM and TO lines.
    void DrawSummaryMarkers();
    void DrawSummaryMarkersFor(const ScopeDrawParam& p);

    // Plot overlay: the cursor, FROM and TO lines; drawLines false only clears it.
    void DrawCursors(const ScopeDrawParam& p);
    void DrawCursorLayer(bool drawLines, const ScopeDrawParam& p);

    // Fills the FROM, TO and span texts ("-----" when hidden or unset).
    void ShowSpanValues(bool show, const ScopeDrawParam& p, wxWindow* fromText, wxWindow* toText,
                        wxWindow* spanText) const;

    // Sample indexes of the cursor line and the measurement markers; -1 = not set.
    int cursorSample;
    int fromSample;
    int toSample;
    // Panel sizes as last given to SetLayout.
    wxSize plotSize;
    wxSize summarySize;

private:
    // What an overlay shows: the visible-window box (empty for none) and the x
    // of the cursor, FROM and TO lines where drawn, the lines running from the
    // top down to `height`.
    struct OverlayPicture {
        wxRect box;
        std::array<std::optional<int>, 3> lineX;
        int height = 0;
        bool operator==(const OverlayPicture& other) const;
    };

    void DrawOverlay(wxMemoryDC& mask, wxMemoryDC& image, const wxSize& size, OverlayExtent& overlay,
                     const OverlayPicture& picture, OverlayPicture& shown);
    void FitView(wxSize& drawn, OverlayExtent& overlay, const wxSize& size,
                 std::initializer_list<wxMemoryDC*> layers);

    wxBitmap* waveBitmap;
    wxBitmap* cursorMaskBitmap;
    wxBitmap* cursorBitmap;
    wxBitmap* summaryBitmap;
    wxBitmap* summaryMaskBitmap;
    wxBitmap* summaryMarkBitmap;
    wxMemoryDC waveDC;
    wxMemoryDC cursorMaskDC;
    wxMemoryDC cursorDC;
    wxMemoryDC summaryDC;
    wxMemoryDC summaryMaskDC;
    wxMemoryDC summaryMarkDC;
    // Per view: the area its layers may have been drawn in since they last gave
    // back the pages outside the view, and what its overlay holds.
    wxSize plotDrawn;
    wxSize summaryDrawn;
    OverlayExtent plotOverlay;
    OverlayExtent summaryOverlay;
    OverlayPicture plotShown;
    OverlayPicture summaryShown;
};

#endif
