/*
 * Feeds bytes into the held block until a frame's announced length is reached, then hands the
 * block out; idle polls and every completed or taken frame reset the counters through
 * DropPartialFrame.
 */
#include "core/serial/FrameAssembler.h"

RcvBuff* FrameAssembler::TakeBlock()
{
    DropPartialFrame();
    RcvBuff* taken = block;
    block = nullptr;
    return taken;
}

RcvBuff* FrameAssembler::AddByte(unsigned char byte)
{
    emptyPolls = 0;
    if (count < RcvBuff::kCapacity)
        block->data[count] = byte;
    ++count;
    if (count == RcvBuff::kHeaderSize)
        expected = RcvBuff::kHeaderSize + (block->data[1] << 8) + block->data[2];
    if (count < expected)
        return nullptr;

    // An oversized frame is still counted to its end, then dropped rather than returned.
    const bool fits = count <= RcvBuff::kCapacity;
    const int length = count;
    DropPartialFrame();
    if (!fits)
        return nullptr;
    RcvBuff* done = block;
    done->length = length;
    block = nullptr;
    return done;
}

void FrameAssembler::NoteEmptyPoll()
{
    if (emptyPolls + 1 >= kEmptyPollsBeforeDrop)
        DropPartialFrame();
    else
        ++emptyPolls;
}

void FrameAssembler::DropPartialFrame()
{
    count = 0;
    expected = RcvBuff::kHeaderSize;
}
