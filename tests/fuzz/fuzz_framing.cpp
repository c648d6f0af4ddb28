// Arbitrary byte streams through the receive framing: no crash, no write past
// a block (the sanitizers watch), every queued frame as long as its length
// field says and within a block, and every block back on a list at the end.
//
// Input: a sequence of control bytes, each followed by what it needs. The top
// two bits choose the event, the low six bits n its size:
//   0: n + 1 bytes arrive from the line   1: n % 16 polls find no byte
//   2: the command takes every frame      3: the port closes
#include "core/serial/RcvBuff.h"
#include "support/FramingHarness.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void TakeAndCheckFrames(FramingHarness& harness)
{
    for (const FramingHarness::Bytes& frame : harness.TakeFrames()) {
        Check(frame.size() >= static_cast<size_t>(RcvBuff::kHeaderSize));
        Check(frame.size() <= static_cast<size_t>(RcvBuff::kCapacity));
        Check(frame.size() == static_cast<size_t>(RcvBuff::kHeaderSize + (frame[1] << 8) + frame[2]));
    }
}

void Arrive(FramingHarness& harness, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (harness.Feed(bytes[i]))
            continue;
        // Every block is queued: the waiting command takes them, then the byte is read.
        TakeAndCheckFrames(harness);
        Check(harness.Feed(bytes[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FramingHarness harness;
    size_t at = 0;
    while (at < size) {
        const unsigned event = data[at] >> 6;
        const unsigned n = data[at] & 0x3F;
        ++at;
        if (event == 0) {
            const size_t count = n + 1 < size - at ? n + 1 : size - at;
            Arrive(harness, data + at, count);
            at += count;
        } else if (event == 1) {
            harness.EmptyPolls(static_cast<int>(n % 16));
        } else if (event == 2) {
            TakeAndCheckFrames(harness);
        } else {
            harness.DropPartialFrame();
        }
    }
    TakeAndCheckFrames(harness);
    harness.Stop();
    Check(harness.BlocksOnLists() == FramingHarness::kBlocks);
    return 0;
}
