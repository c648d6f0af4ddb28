#ifndef TAVROLIN_TESTS_FRAMINGHARNESS_H
#define TAVROLIN_TESTS_FRAMINGHARNESS_H

#include "core/serial/FrameAssembler.h"
#include "core/serial/RcvBuffList.h"

#include <vector>

// The receive thread's framing without a port: bytes and empty polls go in,
// complete frames come out, with blocks circulating between a free list and a
// received list as in SerialPort.
class FramingHarness {
public:
    using Bytes = std::vector<unsigned char>;
    static constexpr int kBlocks = 16;

    FramingHarness();
    ~FramingHarness() { Stop(); }

    // Feeds one byte as the receive loop would; false when no block was free
    // (the byte then stays unread, as in the driver's queue).
    bool Feed(unsigned char byte);
    void Feed(const Bytes& bytes);
    void EmptyPolls(int count);
    // The port closed: a partial frame is dropped, the block kept.
    void DropPartialFrame() { assembler.DropPartialFrame(); }
    // Takes every queued frame, oldest first, and frees its block.
    std::vector<Bytes> TakeFrames();
    // Ends the loop: the block being filled goes back to the free list.
    void Stop();
    // Blocks on the two lists (all of them once stopped).
    int BlocksOnLists();

private:
    static int MoveAll(RcvBuffList& from, RcvBuffList& to);

    RcvBuffList freeList;
    RcvBuffList rcvList;
    FrameAssembler assembler;
};

#endif
