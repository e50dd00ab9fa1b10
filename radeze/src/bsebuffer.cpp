#include "radeze/bsebuffer.h"

#include <cstdint>
#include <cstdlib>

namespace ZAZ {

// Sizes beyond the address space fail here rather than in the C heap, which
// some run-time checkers treat as a fatal error instead of returning null.
void* AllocateOrThrow(std::size_t size) {
    void* block = size <= static_cast<std::size_t>(PTRDIFF_MAX) ? std::malloc(size == 0 ? 1 : size) : nullptr;
    if (block == nullptr) ThrowMemoryAllocateError();
    return block;
}

void* ReallocateOrThrow(void* block, std::size_t size) {
    void* moved =
        size <= static_cast<std::size_t>(PTRDIFF_MAX) ? std::realloc(block, size == 0 ? 1 : size) : nullptr;
    if (moved == nullptr) ThrowMemoryAllocateError();
    return moved;
}

}  // namespace ZAZ

namespace ZAZ {

// The instances the library uses, compiled whole here so that every member
// is checked even before a caller uses it.
template class CBufferStorage<false, 4>;
template class CBufferStorage<false, 8>;
template class CBufferStorage<false, 20>;
template class CBufferStorage<false, 256>;
template class CBufferStorage<false, 512>;
template class CBufferStorage<true, 4>;
template class CBufferStorage<true, 8>;
template class CBufferStorage<true, 32>;
template class CBufferStorage<true, 128>;

}  // namespace ZAZ
