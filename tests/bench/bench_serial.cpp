// The data transfer of a capture: 32 exchanges of a 1 KiB block with the
// simulated device paced at 230400 baud, through SerialPort and WaitReply as
// the capture does them (purge, request, wait), for both ways the receive
// thread can wait while the line is idle. "ratio" is the time taken over the
// line-rate floor (bytes on the wire x 10 bits / baud); "idle_cpu_ms/s" is the
// CPU time the process spends per second with the port open and silent.
#include "sim/SimDevice.h"
#include "support/PortUnderTest.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <chrono>
#include <sys/resource.h>

namespace {

constexpr int kBaud = 230400;
constexpr int kBlocks = 32;
constexpr int kBlockSize = 1024;
constexpr int kRequestBytes = 8;
constexpr int kReplyBytes = 8 + kBlockSize;
constexpr int kDataReplyPolls = 50;
constexpr unsigned char kDataReply = 0x27;

const double kFloorSeconds = kBlocks * (kRequestBytes + kReplyBytes) * 10.0 / kBaud;

using Clock = std::chrono::steady_clock;

bool OpenOnDevice(PortUnderTest& rig, SimDevice& sim)
{
    return sim.LinkAs(rig.LinkFolder(), 3) && rig.port.Open("COM3:", kBaud);
}

// Starts a capture so that the device holds a whole 32 KiB.
bool FillDevice(PortUnderTest& rig)
{
    std::uint32_t length = 0;
    rig.port.MakeCaptureStartPacket(0, 0, 150);
    rig.port.SendPacket();
    return rig.command.WaitReply(length, 300) == 0x23 && rig.command.WaitReply(length, 300) == 0x23;
}

bool FetchBlock(PortUnderTest& rig, int block)
{
    rig.port.Purge();
    rig.port.MakeDataRequestPacket(block * kBlockSize, kBlockSize);
    rig.port.SendPacket();
    std::uint32_t length = 0;
    return rig.command.WaitReply(length, kDataReplyPolls) == kDataReply && length == kReplyBytes;
}

void Transfer(benchmark::State& state, SerialPort::IdleWait idleWait)
{
    SimDevice::Behaviour behaviour;
    behaviour.sampleBytes = kBlocks * kBlockSize;
    SimDevice sim(behaviour);
    PortUnderTest rig(idleWait);
    if (!OpenOnDevice(rig, sim) || !FillDevice(rig)) {
        state.SkipWithError("the simulated device does not answer");
        return;
    }
    std::chrono::duration<double> taken(0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int block = 0; block < kBlocks; ++block) {
            if (!FetchBlock(rig, block)) {
                state.SkipWithError("a block did not arrive");
                return;
            }
        }
        taken += Clock::now() - start;
    }
    state.counters["floor_ms"] = kFloorSeconds * 1000;
    state.counters["ratio"] = taken.count() / static_cast<double>(state.iterations()) / kFloorSeconds;
}

double ProcessCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void IdleOpenPort(benchmark::State& state, SerialPort::IdleWait idleWait)
{
    SimDevice sim;
    PortUnderTest rig(idleWait);
    if (!OpenOnDevice(rig, sim)) {
        state.SkipWithError("the simulated device does not open");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        wxThread::Sleep(1000);
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["idle_cpu_ms/s"] = cpu * 1000 / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(Transfer, sleep, SerialPort::IdleWait::Sleep)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(Transfer, poll, SerialPort::IdleWait::Poll)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(IdleOpenPort, sleep, SerialPort::IdleWait::Sleep)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(IdleOpenPort, poll, SerialPort::IdleWait::Poll)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
