/*
 * Feeds bytes and empty polls into the receive framing through FramingHarness and checks which
 * frames come out. A frame is cut by its three-byte header alone: the code, then a big-endian
 * payload length. A frame too large for a block is skipped whole, and the twelfth empty poll in a
 * row drops a partial frame. After each run the harness is stopped and every block must be back on
 * a list.
 */
#include "core/serial/RcvBuff.h"
#include "support/FramingHarness.h"

#include <gtest/gtest.h>

namespace {

using Bytes = FramingHarness::Bytes;

// A frame announcing `payload` bytes, filled with a recognisable pattern.
Bytes FrameOf(unsigned char code, int payload)
{
    // The length is written big-endian; the casts keep only the low byte of each half.
    Bytes frame{code, static_cast<unsigned char>(payload >> 8), static_cast<unsigned char>(payload)};
    for (int i = 0; i < payload; ++i)
        frame.push_back(static_cast<unsigned char>(i * 3 + 1));
    return frame;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(FrameAssembler, CutsBackToBackFramesByLengthAlone)
{
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    };
    const Bytes check{0x21, 0x00, 0x01, 0x21};
    const Bytes empty{0x23, 0x00, 0x00};
    const Bytes longest = FrameOf(0x27, RcvBuff::kMaxPayload);
    // A frame of kMaxPayload bytes must fit one block exactly and leave the following check
    // intact. A length of kMaxPayload + 1 makes the whole frame be skipped, and even 0xFFFF
    // payload bytes are skipped before the empty frame is cut.
    const Case cases[] = {
        {"one frame", check, {check}},
        {"back to back", Concat({check, empty, check}), {check, empty, check}},
        {"zero length is complete after its third byte", empty, {empty}},
        {"the longest frame fills a block exactly", Concat({longest, check}), {longest, check}},
        {"a partial frame waits", {0x21, 0x00}, {}},
        {"an oversized frame is skipped whole", Concat({FrameOf(0x27, RcvBuff::kMaxPayload + 1), check}), {check}},
        {"the largest length field", Concat({FrameOf(0x00, 0xFFFF), empty}), {empty}},
    };
    for (const Case& c : cases) {
        FramingHarness harness;
        harness.Feed(c.stream);
        EXPECT_EQ(harness.TakeFrames(), c.frames) << c.name;
        harness.Stop();
        // Every block must be back on a list after Stop, whatever was cut, partial or skipped.
        EXPECT_EQ(harness.BlocksOnLists(), FramingHarness::kBlocks) << c.name;
    }
}

TEST(FrameAssembler, TwelfthEmptyPollInARowDropsAPartialFrame)
{
    const Bytes check{0x21, 0x00, 0x01, 0x21};
    // Eleven empty polls keep the partial 0x21 0x00, so 0x01 0x21 completes it; the twelfth drops
    // it.
    for (int polls : {11, 12}) {
        FramingHarness harness;
        harness.Feed({0x21, 0x00});
        harness.EmptyPolls(polls);
        harness.Feed({0x01, 0x21});
        const std::vector<Bytes> kept{check};
        EXPECT_EQ(harness.TakeFrames(), polls == 11 ? kept : std::vector<Bytes>{}) << polls;
        // After the drop the next bytes start a new frame.
        harness.EmptyPolls(12);
        harness.Feed(check);
        EXPECT_EQ(harness.TakeFrames(), std::vector<Bytes>{check}) << polls;
    }
}

TEST(FrameAssembler, ByteBetweenEmptyPollsRestartsTheCount)
{
    FramingHarness harness;
    harness.Feed(0x21);
    // Each byte fed resets the count of empty polls, so two runs of eleven with a byte between
    // them never reach twelve.
    harness.EmptyPolls(11);
    harness.Feed(0x00);
    harness.EmptyPolls(11);
    harness.Feed({0x01, 0x21});
    EXPECT_EQ(harness.TakeFrames().size(), 1u);
}

TEST(FrameAssembler, OversizedHeaderOutOfStepIsAbandonedAtTheNextSilence)
{
    const Bytes check{0x21, 0x00, 0x01, 0x21};
    FramingHarness harness;
    // The length 0xFFF0 is 65520 bytes, and the 2000 bytes that follow leave the assembler still
    // inside that frame until the silence abandons it.
    harness.Feed({0x55, 0xFF, 0xF0}); // garbage announcing 65520 bytes
    harness.Feed(Bytes(2000, 0xAA));
    harness.EmptyPolls(12);
    harness.Feed(check);
    EXPECT_EQ(harness.TakeFrames(), std::vector<Bytes>{check});
}

TEST(FrameAssembler, WithEveryBlockQueuedNothingIsReadUntilOneIsFree)
{
    const Bytes empty{0x23, 0x00, 0x00};
    FramingHarness harness;
    // Each empty frame takes one block, so kBlocks of them fill every block.
    for (int i = 0; i < FramingHarness::kBlocks; ++i)
        harness.Feed(empty);
    // With no free block the byte is not read; it is accepted again once TakeFrames has returned
    // the blocks.
    EXPECT_FALSE(harness.Feed(0x23));
    EXPECT_EQ(harness.TakeFrames().size(), static_cast<size_t>(FramingHarness::kBlocks));
    EXPECT_TRUE(harness.Feed(0x23));
}
