#ifndef TAVROLIN_CORE_SERIAL_RCVBUFFLIST_H
#define TAVROLIN_CORE_SERIAL_RCVBUFFLIST_H

#include "core/serial/RcvBuff.h"

// First-in first-out list of receive blocks. Not locked: SerialPort guards
// every use but the destructor's.
class RcvBuffList {
public:
    RcvBuffList() = default;
    ~RcvBuffList(); // deletes the blocks still in the list
    RcvBuffList(const RcvBuffList&) = delete;
    RcvBuffList& operator=(const RcvBuffList&) = delete;

    bool IsEmpty() const { return head == nullptr; }
    void PushBack(RcvBuff* block);
    // The oldest block, or null when the list is empty.
    RcvBuff* PopFront();

private:
    RcvBuff* head = nullptr;
    RcvBuff* tail = nullptr;
};

#endif
