/*
 * Runs a whole digest in one call, over memory or a stream, by chaining BeginHash, ContinueHash
 * and EndHash; a failing step ends the chain, so EndHash is not reached after a failed start or
 * update.
 */
#include "radeze/bsehash.h"

#include <algorithm>

#include "radeze/bsebuffer.h"
#include "radeze/bsecommon.h"

namespace ZAZ {

bool CHashFunction::Hash(const void* data, std::size_t length, unsigned char* out) {
    if (!IsValidPointer(data)) return false;
    return BeginHash() && ContinueHash(data, length) && EndHash(out);
}

// maxLength is only an upper bound: a stream that ends sooner still gives true.
bool CHashFunction::ContinueHash(IBasicStream<unsigned char>* stream, unsigned long long maxLength) {
    if (!IsValidPointer(stream) || !stream->IsValid()) return false;
    // A stream that prefers no size at all is still read, byte by byte.
    CBuffer<unsigned char, false, 0> buffer(std::max(stream->GetPreferredBufferSize(), 1ul));
    while (maxLength > 0) {
        // With a 4096 byte buffer and 5000 bytes allowed, full reads ask for 4096, then 904.
        const unsigned long want =
            static_cast<unsigned long>(std::min<unsigned long long>(buffer.size(), maxLength));
        const unsigned long got = stream->Read(buffer.data(), want);
        if (got == 0) break;
        if (!ContinueHash(buffer.data(), got)) return false;
        maxLength -= got;
    }
    return true;
}

bool CHashFunction::Hash(IBasicStream<unsigned char>* stream, unsigned char* out) {
    if (!IsValidPointer(stream) || !stream->Reset()) return false;
    return BeginHash() && ContinueHash(stream, kWholeStream) && EndHash(out);
}

}  // namespace ZAZ
