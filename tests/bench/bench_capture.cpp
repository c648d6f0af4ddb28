// A whole capture of 32768 samples through the real program: from a press of
// the capture dialog's "データ取得" to the main panel showing the samples (the
// dialog idle again after the view refresh), against the simulated device
// paced at the line's baud rate. "floor_ms" is the line-rate floor of the bytes
// on the wire (10 bits a byte); "ratio" is the time taken over that floor.
// The goal is a ratio within 1.3 at 230400 and at 19200 baud.
#include "bench/ToolkitBenchmarks.h"
#include "gui/ControlAccess.h"
#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"
#include "core/device/CommMsg.h"
#include "dialogs/CaptureSetting.h"
#include "sim/SimDevice.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <benchmark/benchmark.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kSamples = 32768;
constexpr int kBlocks = kSamples / 1024;
constexpr int kCom = 3;
// Host frames: capture start, condition query, one request per block.
constexpr int kHostBytes = 9 + 4 + kBlocks * 8;
// Device frames: accepted, ended, capture condition, one 1032-byte reply per block.
constexpr int kDeviceBytes = 6 + 4 + 12 + kBlocks * 1032;
constexpr double kBitsPerByte = 10;
constexpr int kGiveUpMs = 60000;

using Clock = std::chrono::steady_clock;

wxButton* DialogButton(const wxString& name)
{
    auto* frame = static_cast<TavrolinFrame*>(wxGetApp().GetTopWindow());
    return FindControl<wxButton>(frame->scopeCanvas->captureDialog, name);
}

bool Busy()
{
    return DialogButton("ID_STOPBUTTON")->IsEnabled();
}

// The program started, its capture dialog open on the simulated device at `baudItem`.
void OpenDialogOnDevice(AppFixture& app, SimDevice& sim, int baudItem)
{
    app.StartProgram();
    const std::string links = app.workDir.File("links");
    sim.LinkAs(links, kCom);
    wxGetApp().commMsg->SetLinkFolder(links);
    auto* frame = static_cast<TavrolinFrame*>(wxGetApp().GetTopWindow());
    Click(FindControl<wxButton>(frame->scopeCanvas, "ID_BUTTON1"));
    CaptureSetting* dialog = frame->scopeCanvas->captureDialog;
    Select(FindControl<wxChoice>(dialog, "ID_CHOICE_COMPORT"), kCom - 1);
    Select(FindControl<wxChoice>(dialog, "ID_CHOICE_BAUDRATE"), baudItem);
    AppFixture::Pump(100);
}

// Presses "データ取得" and runs the event loop until the command has ended.
bool Capture()
{
    Click(DialogButton("ID_BUTTON_CAPTURE"));
    const Clock::time_point start = Clock::now();
    while (Busy()) {
        if (Clock::now() - start > std::chrono::milliseconds(kGiveUpMs))
            return false;
        AppFixture::Pump();
        wxMilliSleep(1);
    }
    const ScopeDrawParam& setting = wxGetApp().scopeBuff->Current();
    return SimDevice::Bytes(setting.GetData(), setting.GetData() + setting.GetDataLength()) ==
           SimDevice::Samples(kSamples, 0, 0);
}

void WholeCapture(benchmark::State& state, int baud, int baudItem)
{
    SimDevice::Behaviour behaviour;
    behaviour.sampleBytes = kSamples;
    behaviour.captureMs = 0;
    SimDevice sim(behaviour);
    AppFixture app;
    OpenDialogOnDevice(app, sim, baudItem);

    std::chrono::duration<double> taken(0);
    for (auto _ : state) {
        wxGetApp().scopeBuff->Current().SetData(nullptr, 0);
        const Clock::time_point start = Clock::now();
        if (!Capture()) {
            state.SkipWithError("the capture did not arrive whole and unchanged");
            return;
        }
        taken += Clock::now() - start;
    }
    const double floorSeconds = (kHostBytes + kDeviceBytes) * kBitsPerByte / baud;
    state.counters["floor_ms"] = floorSeconds * 1000;
    state.counters["ratio"] = taken.count() / static_cast<double>(state.iterations()) / floorSeconds;
}

} // namespace

BENCHMARK_CAPTURE(WholeCapture, baud_230400, 230400, 7)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(WholeCapture, baud_115200, 115200, 6)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// About 17 s on the line for each capture.
BENCHMARK_CAPTURE(WholeCapture, baud_19200, 19200, 3)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    return RunBenchmarksWithToolkit(argc, argv);
}
