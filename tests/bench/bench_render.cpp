// Redraw times of the waveform view's renderer for a full 32768-sample capture
// at its widest view (20 divisions of 5000 samples), on a plot the width of a
// 1920-pixel display. Goals: a full plot or summary redraw within one frame at
// 60 Hz (16 ms), an overlay redraw within 2 ms. The "Plain" figures draw the
// waveforms and summary bars one toolkit call per sample, for comparison.
#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"
#include "support/PlainDrawing.h"
#include "support/TestCaptures.h"
#include "view/CanvasDrawing.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdio>

namespace {

constexpr int kCaptureLength = 32768;
constexpr int kWidestZoomStep = 9;
constexpr int kDivisions = 20;
// More samples than one pixel holds in the plot (about 54) and in the summary
// graph (about 17), so that each step moves a marker line in both.
constexpr int kMarkerStep = 97;

// The renderer over the current setting, laid out and drawn once.
struct Scene {
    Scene()
    {
        const std::vector<unsigned char> samples = VariedCapture(kCaptureLength, 2024);
        p.SetData(samples.data(), kCaptureLength);
        p.SetZoomIndex(kWidestZoomStep);
        p.gridDevide = kDivisions;
        drawing.SetLayout(1880, 800, 1880, 52);
        drawing.SetCursor(12000);
        drawing.fromSample = 4000;
        drawing.toSample = 20000;
        drawing.DrawWaveArea(false);
        drawing.DrawSummary(-1);
    }

    ScopeDrawParam& p = wxGetApp().scopeBuff->Current();
    CanvasDrawing drawing;
};

Scene* theScene = nullptr; // lives while the benchmarks run

Scene& TheScene()
{
    return *theScene;
}

void FillBackground(wxDC& dc)
{
    dc.SetPen(wxPen(ViewBackground()));
    dc.SetBrush(wxBrush(ViewBackground()));
    dc.DrawRectangle(wxPoint(0, 0), dc.GetSize());
}

void BM_FullPlotRedraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.drawing.DrawWaveArea(false);
        scene.drawing.DrawCursors(scene.p);
    }
}

void BM_FullPlotRedrawPlain(benchmark::State& state)
{
    Scene& scene = TheScene();
    wxMemoryDC* dc = scene.drawing.GetWaveDC();
    for (auto _ : state) {
        UsePlainPixels(*dc);
        FillBackground(*dc);
        scene.drawing.DrawTimeGrid(dc, scene.p);
        DrawWavesPlain(*dc, scene.p);
        scene.drawing.DrawCursors(scene.p);
    }
}

void BM_FastPlotRedraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.drawing.DrawWaveArea(true);
        scene.drawing.DrawCursors(scene.p);
    }
}

void BM_SummaryRedraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.drawing.DrawSummary(-1);
        scene.drawing.DrawSummaryMarkers();
    }
}

void BM_SummaryRedrawPlain(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        DrawSummaryRowsPlain(*scene.drawing.GetSummaryDC(), scene.p, -1);
        scene.drawing.DrawSummaryMarkers();
    }
}

// The cursor and the FROM marker move on every iteration, as under a moving
// pointer: an overlay that would show what it shows already is not redrawn.
void BM_OverlayRedraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    int cursor = scene.drawing.GetCursor();
    for (auto _ : state) {
        cursor = (cursor + kMarkerStep) % kCaptureLength;
        scene.drawing.SetCursor(cursor);
        scene.drawing.fromSample = (cursor + kCaptureLength / 2) % kCaptureLength;
        scene.drawing.DrawCursors(scene.p);
        scene.drawing.DrawSummaryMarkers();
    }
}

BENCHMARK(BM_FullPlotRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlotRedrawPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastPlotRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryRedrawPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayRedraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!StartToolkit(argc, argv))
        return 2;
    {
        AppFixture fixture; // a fresh capture model in a scratch directory
        Scene scene;
        theScene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        theScene = nullptr;
    }
    benchmark::Shutdown();
    StopToolkit();
    return 0;
}
