/*
 * Keeps receive blocks in a singly linked queue, taken from the head and added at the tail; the
 * destructor deletes what remains.
 */
#include "core/serial/RcvBuffList.h"

RcvBuffList::~RcvBuffList()
{
    while (RcvBuff* block = PopFront())
        delete block;
}

void RcvBuffList::PushBack(RcvBuff* block)
{
    block->next = nullptr;
    if (tail)
        tail->next = block;
    else
        head = block;
    tail = block;
}

RcvBuff* RcvBuffList::PopFront()
{
    RcvBuff* block = head;
    if (!block)
        return nullptr;
    head = block->next;
    // Clearing tail as well lets the next PushBack set head, rather than link to a block already
    // handed out.
    if (!head)
        tail = nullptr;
    block->next = nullptr;
    return block;
}
