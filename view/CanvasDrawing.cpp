#include "view/CanvasDrawing.h"

#include "core/ScopeBuff.h"
#include "core/TavrolinApp.h"

#include <wx/window.h>

namespace {

wxBitmap* CreateLayer(wxMemoryDC& dc)
{
    auto* bitmap = new wxBitmap(CanvasDrawing::kLayerWidth, CanvasDrawing::kLayerHeight, -1);
    dc.SelectObject(*bitmap);
    return bitmap;
}

} // namespace

CanvasDrawing::CanvasDrawing()
    : cursorSample(-1), fromSample(-1), toSample(-1), plotSize(0, 0), summarySize(0, 0),
      waveBitmap(CreateLayer(waveDC)), cursorMaskBitmap(CreateLayer(cursorMaskDC)),
      cursorBitmap(CreateLayer(cursorDC)), summaryBitmap(CreateLayer(summaryDC)),
      summaryMaskBitmap(CreateLayer(summaryMaskDC)), summaryMarkBitmap(CreateLayer(summaryMarkDC))
{
}

CanvasDrawing::~CanvasDrawing()
{
    for (wxMemoryDC* dc : {&waveDC, &cursorMaskDC, &cursorDC, &summaryDC, &summaryMaskDC, &summaryMarkDC})
        dc->SelectObject(wxNullBitmap);
    for (wxBitmap* bitmap : {waveBitmap, cursorMaskBitmap, cursorBitmap, summaryBitmap, summaryMaskBitmap,
                             summaryMarkBitmap})
        delete bitmap;
}

void CanvasDrawing::SetLayout(int, int, int, int) {}
void CanvasDrawing::SetCursor(int sample) { cursorSample = sample; }
int CanvasDrawing::GetCursor() const { return cursorSample; }
int CanvasDrawing::PixelsToSamples(int, const ScopeDrawParam&) const { return 0; }
int CanvasDrawing::XToSample(int, bool, const ScopeDrawParam&) const { return -1; }
int CanvasDrawing::SampleToX(int, const ScopeDrawParam&) const { return 0; }
int CanvasDrawing::ClampToPlotX(int x) const { return x; }
int CanvasDrawing::SummaryXToSample(int, const ScopeDrawParam&) const { return -1; }
int CanvasDrawing::ClampToSummaryX(int x) const { return x; }
wxString CanvasDrawing::FormatDuration(int, const ScopeDrawParam&) const { return wxString(); }
wxString CanvasDrawing::FormatTickTime(double) const { return wxString(); }
wxString CanvasDrawing::FormatScaleTime(double) const { return wxString(); }
wxMemoryDC* CanvasDrawing::GetWaveDC() { return &waveDC; }
wxMemoryDC* CanvasDrawing::GetCursorMaskDC() { return &cursorMaskDC; }
wxMemoryDC* CanvasDrawing::GetCursorDC() { return &cursorDC; }
wxMemoryDC* CanvasDrawing::GetSummaryDC() { return &summaryDC; }
wxMemoryDC* CanvasDrawing::GetSummaryMaskDC() { return &summaryMaskDC; }
wxMemoryDC* CanvasDrawing::GetSummaryMarkDC() { return &summaryMarkDC; }
void CanvasDrawing::DrawWaveArea(bool) {}
void CanvasDrawing::DrawWaveAreaOn(wxMemoryDC*, bool) {}
void CanvasDrawing::DrawTimeGrid(wxMemoryDC*, const ScopeDrawParam&) {}
void CanvasDrawing::DrawWaves(wxMemoryDC*, const ScopeDrawParam&) {}
void CanvasDrawing::DrawSummary(int) {}
void CanvasDrawing::DrawSummaryRows(wxMemoryDC*, const ScopeDrawParam&, int) {}
void CanvasDrawing::DrawSummaryMarkers() {}
void CanvasDrawing::DrawSummaryMarkersFor(const ScopeDrawParam&) {}
void CanvasDrawing::DrawCursors(const ScopeDrawParam&) {}
void CanvasDrawing::DrawCursorLayer(bool, const ScopeDrawParam&) {}
void CanvasDrawing::ShowSpanValues(bool, const ScopeDrawParam&, wxWindow*, wxWindow*, wxWindow*) const {}
