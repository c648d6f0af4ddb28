/*
 * Runs the receive framing without a port. The constructor puts kBlocks blocks on the free list.
 * Feed gives the assembler a free block whenever it holds none, and queues each finished frame on
 * rcvList. TakeFrames copies the frames out and returns their blocks to the free list, and Stop
 * returns the block still being filled.
 */
#include "support/FramingHarness.h"

FramingHarness::FramingHarness()
{
    for (int i = 0; i < kBlocks; ++i)
        freeList.PushBack(new RcvBuff);
}

bool FramingHarness::Feed(unsigned char byte)
{
    if (!assembler.HasBlock())
        assembler.GiveBlock(freeList.PopFront());
    // If the free list gave nothing, the assembler still has no block and the byte is refused.
    if (!assembler.HasBlock())
        return false;
    if (RcvBuff* frame = assembler.AddByte(byte))
        rcvList.PushBack(frame);
    return true;
}

void FramingHarness::Feed(const Bytes& bytes)
{
    for (unsigned char byte : bytes)
        Feed(byte);
}

void FramingHarness::EmptyPolls(int count)
{
    for (int i = 0; i < count; ++i)
        assembler.NoteEmptyPoll();
}

std::vector<FramingHarness::Bytes> FramingHarness::TakeFrames()
{
    std::vector<Bytes> frames;
    while (RcvBuff* frame = rcvList.PopFront()) {
        frames.emplace_back(frame->data, frame->data + frame->length);
        freeList.PushBack(frame);
    }
    return frames;
}

void FramingHarness::Stop()
{
    if (RcvBuff* held = assembler.TakeBlock())
        freeList.PushBack(held);
}

// Counts by moving every block through a scratch list and back, so each list keeps its order.
int FramingHarness::BlocksOnLists()
{
    RcvBuffList counted;
    const int free = MoveAll(freeList, counted);
    const int queued = MoveAll(rcvList, counted);
    // Put them back in their order: the free ones first, then the queued ones.
    for (int i = 0; i < free; ++i)
        freeList.PushBack(counted.PopFront());
    for (int i = 0; i < queued; ++i)
        rcvList.PushBack(counted.PopFront());
    return free + queued;
}

int FramingHarness::MoveAll(RcvBuffList& from, RcvBuffList& to)
{
    int count = 0;
    while (RcvBuff* block = from.PopFront()) {
        to.PushBack(block);
        ++count;
    }
    return count;
}
