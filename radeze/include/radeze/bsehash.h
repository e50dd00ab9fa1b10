// Hash functions with a begin / continue / end protocol, and one-call
// hashing of a memory block or of a byte stream.
//
// A hash object is not reference-counted and is used by one thread at a time;
// it computes any number of digests in a row, each started by BeginHash. The
// protocol operations return false when the digest cannot be computed (an
// algorithm that the crypto library refuses, a context it could not create);
// the output is then not a digest and must not be used.
#pragma once

#include <cstddef>

#include "radeze/bsestream.h"

namespace ZAZ {

class CHashFunction {
public:
    // A stream length that means "up to the end of the stream".
    static constexpr unsigned long long kWholeStream = ~0ull;

    virtual ~CHashFunction() = default;

    // Bytes that EndHash writes.
    virtual std::size_t GetHashSize() const = 0;
    virtual bool BeginHash() = 0;
    virtual bool ContinueHash(const void* data, std::size_t length) = 0;
    // Writes GetHashSize() bytes to out.
    virtual bool EndHash(unsigned char* out) = 0;

    // The digest of one block; false for a missing block or a failed digest.
    bool Hash(const void* data, std::size_t length, unsigned char* out);
    // Feeds up to maxLength bytes of the stream from its current position.
    // False for a missing or invalid stream and for a failed digest; a read
    // failure ends the input like the end of the stream does.
    bool ContinueHash(IBasicStream<unsigned char>* stream, unsigned long long maxLength);
    // The digest of the whole stream, which is reset to its start first;
    // false when the stream is missing or cannot be reset.
    bool Hash(IBasicStream<unsigned char>* stream, unsigned char* out);
};

}  // namespace ZAZ
