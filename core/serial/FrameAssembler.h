#ifndef TAVROLIN_CORE_SERIAL_FRAMEASSEMBLER_H
#define TAVROLIN_CORE_SERIAL_FRAMEASSEMBLER_H

#include "core/serial/RcvBuff.h"

// Cuts the bytes coming from the device into link frames (code byte, 16-bit
// big-endian payload length, payload) by their length field alone, each into
// a receive block handed in by its owner. The receive thread feeds it one byte
// at a time; it needs no port, so the framing can be exercised on any stream.
//
// The only way back into step after a lost or extra byte is the idle rule: a
// partial frame is dropped at the twelfth poll in a row that finds no byte
// (about 110 ms of silence). A frame announcing more payload than a block
// holds is never stored past the block: its bytes are counted off and the
// whole frame is dropped, so a genuine oversized frame is skipped exactly and
// a length field read out of step is abandoned at the next silence.
class FrameAssembler {
public:
    static constexpr int kEmptyPollsBeforeDrop = 12;

    bool HasBlock() const { return block != nullptr; }
    // Gives the assembler a block to fill; null leaves it without one.
    void GiveBlock(RcvBuff* empty) { block = empty; }
    // Takes back the block being filled (or null), dropping its partial frame.
    RcvBuff* TakeBlock();

    // Adds one byte (a block must be held). Returns the block when the byte
    // completes a frame; the assembler then holds no block until given one.
    RcvBuff* AddByte(unsigned char byte);
    // A poll found no byte waiting.
    void NoteEmptyPoll();
    void DropPartialFrame();

private:
    RcvBuff* block = nullptr;
    int count = 0;
    int expected = RcvBuff::kHeaderSize;
    int emptyPolls = 0;
};

#endif
