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
    void* moved = size <= static_cast<std::size_t>(PTRDIFF_MAX) ? std::realloc(block, size == 0 ? 1 : size) : nullptr;
    if (moved == nullptr) ThrowMemoryAllocateError();
    return moved;
}

}  // namespace ZAZ
