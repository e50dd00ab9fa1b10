// Sole ownership of one object on the heap, for values that a holder
// builds over several calls and gives up at a point of its choosing.
#pragma once

#include <memory>

namespace ZAZ {

// A std::unique_ptr whose Dispose destroys and frees the object and leaves
// the pointer null; disposing of nothing does nothing.
template <class T>
class CAutoDisposePtr : public std::unique_ptr<T> {
public:
    using std::unique_ptr<T>::unique_ptr;

    void Dispose() { this->reset(); }
};

}  // namespace ZAZ
