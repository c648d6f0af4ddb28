#ifndef TAVROLIN_CORE_SERIAL_RCVBUFF_H
#define TAVROLIN_CORE_SERIAL_RCVBUFF_H

// One receive block: room for the longest frame the device sends (a data
// block reply: 3 header bytes, 5 parameter bytes and 1024 samples).
struct RcvBuff {
    static constexpr int kCapacity = 1032;
    static constexpr int kHeaderSize = 3;
    static constexpr int kMaxPayload = kCapacity - kHeaderSize;

    RcvBuff* next = nullptr;
    int length = 0;
    unsigned char data[kCapacity];
};

#endif
