// How long the user waits for the main window, until the display shows the
// result: from start-up until the waveform plot has been painted for the first
// time, and from a scroll or zoom command until the plot and the summary graph
// are on screen, with a full 32768-sample capture, at three window sizes; a
// full redraw on a 2560 x 1600 window; and the memory the program holds after
// start-up and after the window has been enlarged and shrunk again.
// Goals: a full redraw on screen at 2560 x 1600 within one frame at 60 Hz
// (16 ms), start-up to the first paint within 0.4 s, at most 110 MiB resident
// after start-up at the default size and at most 10 MiB more after the resize.
// The start-up and memory figures come from a fresh process, printed before
// the table; the window needs a display at least 2560 x 1600 for the largest
// figure to cover the whole window.
#include "bench/ToolkitBenchmarks.h"
#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <benchmark/benchmark.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCaptureLength = 32768;
constexpr int kNarrowZoomStep = 3; // 400 samples across at 8 divisions
constexpr int kWidestScrollableStep = 8; // 16000 samples across, the widest that still scrolls
constexpr int kWholeCaptureStep = 9;
const wxSize kLargeWindow(1920, 1200);
const wxSize kLargestWindow(2560, 1600);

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

// Starts the program as the user does and waits until its plot is on screen.
double StartUntilFirstPaint()
{
    WriteIcon();
    delete wxGetApp().scopeBuff; // the start-up makes its own
    wxGetApp().scopeBuff = nullptr;
    PaintWatch watch;
    const auto start = Clock::now();
    wxGetApp().TavrolinApp::OnInit();
    while (!watch.plotPainted)
        wxTheApp->Yield(true);
    WaitForScreen();
    return SecondsSince(start);
}

void BM_StartupToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        AppFixture app;
        state.SetIterationTime(StartUntilFirstPaint());
    }
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

TavrolinFrame* MainWindow()
{
    return static_cast<TavrolinFrame*>(wxGetApp().GetTopWindow());
}

// Resizes the main window and waits until it has been laid out and painted.
void ResizeMainWindow(const wxSize& size)
{
    MainWindow()->SetSize(size);
    AppFixture::Pump(200);
    MainWindow()->Update();
    WaitForScreen();
}

// The running program with the busy capture in its current setting, its main
// window at the given size.
class RunningProgram {
public:
    explicit RunningProgram(const wxSize& size)
    {
        app.StartProgram();
        frame = MainWindow();
        const auto bytes = BusyCapture();
        wxGetApp().scopeBuff->Current().SetData(bytes.data(), kCaptureLength);
        frame->scopeCanvas->RefreshSummary(-1);
        ResizeMainWindow(size);
    }

    ScopeDrawParam& Setting() { return wxGetApp().scopeBuff->Current(); }

    // A menu command and the repaint it asks for, until the display shows it.
    double CommandToScreen(long command)
    {
        const auto start = Clock::now();
        frame->ProcessCommand(static_cast<int>(command));
        frame->Update();
        WaitForScreen();
        return SecondsSince(start);
    }

    AppFixture app;
    TavrolinFrame* frame = nullptr;
};

wxSize SizeOf(const benchmark::State& state)
{
    return wxSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void ScrollToAndFro(benchmark::State& state, int zoomStep)
{
    RunningProgram program(SizeOf(state));
    program.Setting().SetZoomIndex(zoomStep);
    program.Setting().firstSample = kCaptureLength / 4;
    bool right = true;
    for (auto _ : state) {
        state.SetIterationTime(program.CommandToScreen(right ? TavrolinFrame::ID_MENU_SCROLLRIGHT
                                                             : TavrolinFrame::ID_MENU_SCROLLLEFT));
        right = !right;
    }
    state.counters["samples_across"] = program.Setting().samplesPerDiv * program.Setting().gridDevide;
}

void BM_ScrollAtANarrowView(benchmark::State& state)
{
    ScrollToAndFro(state, kNarrowZoomStep);
}

void BM_ScrollAtTheWidestScrollableView(benchmark::State& state)
{
    ScrollToAndFro(state, kWidestScrollableStep);
}

// One zoom step at a time from the whole capture down to the narrow view and back up.
void BM_ZoomStep(benchmark::State& state)
{
    RunningProgram program(SizeOf(state));
    program.Setting().SetZoomIndex(kWholeCaptureStep);
    bool in = true;
    for (auto _ : state) {
        state.SetIterationTime(program.CommandToScreen(in ? TavrolinFrame::ID_MENU_ZOOMIN
                                                          : TavrolinFrame::ID_MENU_ZOOMOUT));
        const int step = program.Setting().axisXindex;
        if (step <= kNarrowZoomStep || step >= kWholeCaptureStep)
            in = step >= kWholeCaptureStep;
    }
}

void BM_FullRedrawOnScreen(benchmark::State& state)
{
    RunningProgram program(SizeOf(state));
    ScopeCanvas& canvas = *program.frame->scopeCanvas;
    for (auto _ : state) {
        const auto start = Clock::now();
        canvas.RefreshSummary(-1);
        canvas.Redraw(false);
        program.frame->Update();
        WaitForScreen();
        state.SetIterationTime(SecondsSince(start));
    }
}

void AtEveryWindowSize(benchmark::internal::Benchmark* bench)
{
    bench->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40)->ArgNames({"w", "h"});
    for (const wxSize size : {wxSize(618, 482), wxSize(1280, 800), kLargeWindow})
        bench->Args({size.x, size.y});
}

BENCHMARK(BM_ScrollAtANarrowView)->Apply(AtEveryWindowSize);
BENCHMARK(BM_ScrollAtTheWidestScrollableView)->Apply(AtEveryWindowSize);
BENCHMARK(BM_ZoomStep)->Apply(AtEveryWindowSize);
BENCHMARK(BM_FullRedrawOnScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->ArgNames({"w", "h"})
    ->Args({kLargestWindow.x, kLargestWindow.y});

// A field of /proc/self/status in MiB.
double StatusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line[length] == ':')
            return std::stod(line.substr(length + 1)) / 1024.0;
    }
    return 0;
}

// What a process that has done nothing else measures; sizes in MiB.
struct FreshProcessFigures {
    double startupMs = 0;
    double peakAfterStartup = 0;
    double enlarged = 0;
    double afterShrinking = 0;
    wxSize defaultSize;
};

FreshProcessFigures MeasureFreshProcess(char* program)
{
    FreshProcessFigures figures;
    int argc = 1; // the benchmark's own options are not the toolkit's
    char* argv[] = {program, nullptr};
    if (!StartToolkit(argc, argv))
        return figures;
    {
        AppFixture app;
        figures.startupMs = StartUntilFirstPaint() * 1000;
        AppFixture::Pump(500);
        figures.defaultSize = MainWindow()->GetSize();
        figures.peakAfterStartup = StatusMiB("VmHWM");
        ResizeMainWindow(kLargeWindow);
        figures.enlarged = StatusMiB("VmRSS");
        ResizeMainWindow(figures.defaultSize);
        AppFixture::Pump(500);
        figures.afterShrinking = StatusMiB("VmRSS");
    }
    StopToolkit();
    return figures;
}

// Runs the measurement in a child process, which hands its figures back through a pipe.
FreshProcessFigures InFreshProcess(char* program)
{
    FreshProcessFigures figures;
    int ends[2];
    if (pipe(ends) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        figures = MeasureFreshProcess(program);
        const ssize_t written = write(ends[1], &figures, sizeof figures);
        _exit(written == sizeof figures ? 0 : 1);
    }
    close(ends[1]);
    if (child > 0 && read(ends[0], &figures, sizeof figures) != sizeof figures)
        figures = FreshProcessFigures();
    close(ends[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return figures;
}

template <typename Field>
double Median(std::vector<FreshProcessFigures> runs, Field field)
{
    std::sort(runs.begin(), runs.end(),
              [&](const FreshProcessFigures& a, const FreshProcessFigures& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
}

void PrintFreshProcessFigures(char* program)
{
    constexpr int kRuns = 5;
    std::vector<FreshProcessFigures> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(InFreshProcess(program));
    const wxSize size = runs.front().defaultSize;
    std::printf("Medians of %d fresh processes:\n", kRuns);
    std::printf("  start-up to first paint:                  %6.0f ms\n", Median(runs, &FreshProcessFigures::startupMs));
    std::printf("  peak RSS after start-up at %dx%d:     %6.1f MiB\n", size.x, size.y,
                Median(runs, &FreshProcessFigures::peakAfterStartup));
    std::printf("  RSS at %dx%d:                       %6.1f MiB\n", kLargeWindow.x, kLargeWindow.y,
                Median(runs, &FreshProcessFigures::enlarged));
    std::printf("  RSS after %dx%d and back:           %6.1f MiB\n", kLargeWindow.x, kLargeWindow.y,
                Median(runs, &FreshProcessFigures::afterShrinking));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    PrintFreshProcessFigures(argv[0]);
    return RunBenchmarksWithToolkit(argc, argv);
}
