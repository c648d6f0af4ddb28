// Time from creating the hex dump with a capture's worth of samples until its
// table has been painted for the first time, as the user waits for it after F9.
#include "bench/ToolkitBenchmarks.h"
#include "core/app/TavrolinApp.h"
#include "dialogs/HexDump.h"
#include "gui/GuiTestApp.h"

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/init.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> CaptureBytes(int length)
{
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// Runs the dialog's modal loop until its table has been painted once and
// returns the moment that first paint was finished.
Clock::time_point ShowUntilPainted(HexDump& dialog)
{
    wxWindow* cells = static_cast<wxGrid*>(dialog.FindWindow("ID_GRID1"))->GetGridWindow();
    Clock::time_point painted;
    bool inFirstPaint = false;
    cells->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        event.Skip();
        if (inFirstPaint || painted != Clock::time_point())
            return;
        inFirstPaint = true; // the nested call below lets the grid paint itself
        cells->ProcessWindowEventLocally(event);
        event.Skip(false);
        painted = Clock::now();
        dialog.CallAfter([&dialog] { dialog.EndModal(0); });
    });
    dialog.ShowModal();
    return painted;
}

void BM_HexDumpOpen(benchmark::State& state)
{
    const auto bytes = CaptureBytes(static_cast<int>(state.range(0)));
    wxFrame parent(nullptr, wxID_ANY, "parent");
    parent.Show();
    double filledSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        HexDump dialog(&parent, -1);
        dialog.Fill(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        filledSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        const auto painted = ShowUntilPainted(dialog);
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    }
    state.counters["fill_ms"] = benchmark::Counter(filledSeconds * 1000 / state.iterations());
}
BENCHMARK(BM_HexDumpOpen)->Arg(3840)->Arg(32768)->Arg(65536)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithToolkit(argc, argv);
}
