// How long the user waits for the main window: from start-up until the
// waveform plot has been painted for the first time, and from a zoom or scroll
// command until the plot and the summary graph have been repainted, with a
// full 32768-sample capture at the widest views.
#include "bench/ToolkitBenchmarks.h"
#include "gui/GuiTestApp.h"

#include "core/ScopeBuff.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <benchmark/benchmark.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCaptureLength = 32768;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sees every event before it is handled and notes the plot's first paint.
class PaintWatch : public wxEventFilter {
public:
    PaintWatch() { wxEvtHandler::AddFilter(this); }
    ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT) {
            auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
            plotPainted |= window && window->GetName() == "ID_SCOPE_PANEL";
        }
        return Event_Skip;
    }

    bool plotPainted = false;
};

void WriteIcon()
{
    wxImage picture(48, 48);
    picture.SetRGB(wxRect(0, 0, 48, 48), 30, 42, 58);
    picture.SaveFile("Tavlin.ico", wxBITMAP_TYPE_ICO);
}

// Busy bytes: every channel changes often, the most lines to draw.
std::vector<unsigned char> BusyCapture()
{
    std::vector<unsigned char> bytes(kCaptureLength);
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

void BM_StartupToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        AppFixture app;
        WriteIcon();
        delete wxGetApp().scopeBuff; // the start-up makes its own
        wxGetApp().scopeBuff = nullptr;
        PaintWatch watch;
        const auto start = Clock::now();
        wxGetApp().TavrolinApp::OnInit();
        while (!watch.plotPainted)
            wxTheApp->Yield(true);
        state.SetIterationTime(SecondsSince(start));
    }
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The running program with the busy capture in its current setting.
class RunningProgram {
public:
    RunningProgram()
    {
        app.StartProgram();
        frame = static_cast<TavrolinFrame*>(wxGetApp().GetTopWindow());
        const auto bytes = BusyCapture();
        wxGetApp().scopeBuff->Current().SetData(bytes.data(), kCaptureLength);
        frame->scopeCanvas->RefreshSummary(-1);
        AppFixture::Pump(100);
    }

    ScopeDrawParam& Setting() { return wxGetApp().scopeBuff->Current(); }

    // A menu command and the repaint it asks for, as the user sees it.
    double CommandToRepaint(long command)
    {
        const auto start = Clock::now();
        frame->ProcessCommand(static_cast<int>(command));
        frame->Update();
        return SecondsSince(start);
    }

    AppFixture app;
    TavrolinFrame* frame = nullptr;
};

void BM_ZoomAtTheWidestView(benchmark::State& state)
{
    RunningProgram program;
    program.Setting().SetZoomIndex(8);
    bool out = true;
    for (auto _ : state) {
        state.SetIterationTime(program.CommandToRepaint(out ? TavrolinFrame::ID_MENU_ZOOMOUT
                                                            : TavrolinFrame::ID_MENU_ZOOMIN));
        out = !out;
    }
    state.counters["samples_across"] = program.Setting().samplesPerDiv * program.Setting().gridDevide;
}
BENCHMARK(BM_ZoomAtTheWidestView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ScrollAtTheWidestScrollableView(benchmark::State& state)
{
    RunningProgram program;
    program.Setting().SetZoomIndex(8); // 16000 samples across, the widest that still scrolls
    program.Setting().firstSample = 8000;
    bool right = true;
    for (auto _ : state) {
        state.SetIterationTime(program.CommandToRepaint(right ? TavrolinFrame::ID_MENU_SCROLLRIGHT
                                                              : TavrolinFrame::ID_MENU_SCROLLLEFT));
        right = !right;
    }
}
BENCHMARK(BM_ScrollAtTheWidestScrollableView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithToolkit(argc, argv);
}
