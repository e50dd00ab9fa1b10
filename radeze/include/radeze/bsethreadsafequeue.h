// A queue of pointers shared between threads.
#pragma once

#include "radeze/bsecoll.h"
#include "radeze/bsethread.h"

namespace ZAZ {

// A first-in-first-out queue of pointers with the critical section that its
// users take (with a CMonitor) around each Push and Pop. Destroying it clears
// the queue without touching the elements: an owner of the elements empties
// it first.
template <typename T>
class CThreadSafeQueue : public CQueue<T> {
public:
    using CQueue<T>::CQueue;

    CCriticalSection* GetCriticalSection() { return &m_section; }

private:
    CCriticalSection m_section;
};

}  // namespace ZAZ
