// Byte streams kept in memory: readable, writable and seekable.
//
// CMemoryStream stores its bytes in fixed-size blocks, so growing never moves
// what is already stored; duplicates (CDupMemoryStream) share the blocks and
// keep the original alive. CBufferStream keeps one contiguous buffer that a
// caller can inspect or hand over.
//
// Seeking beyond the end grows a stream; the bytes between the old and the new
// end read as zero, like a hole in a file. Nothing is reported: allocation
// failures show in the results (see each operation).
#pragma once

#include "radeze/bsebuffer.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ {

class CMemoryInputStream;

class CMemoryStream : public CObject, public IBasicStream<unsigned char> {
public:
    // The bytes of a memory stream and of all its duplicates. Every entry of
    // the block table below the block count points at block-size bytes; blocks
    // may reach beyond the length.
    struct CStorage {
        CStorage() = default;
        CStorage(const CStorage&) = delete;
        CStorage& operator=(const CStorage&) = delete;
        ~CStorage();

        // Grows the table to hold `count` blocks and allocates the missing
        // ones; false when memory ran out (the blocks allocated stay).
        bool EnsureBlocks(unsigned long count);

        static constexpr unsigned long kMinTableCapacity = 8;

        unsigned char** m_blocks = nullptr;
        unsigned long m_length = 0;
        unsigned long m_blockSize = 0;
        unsigned long m_blockCount = 0;
        // Entries the table has room for; at least the block count.
        unsigned long m_tableCapacity = 0;
    };

    // An empty stream with blocks of `blockSize` (8192 for 0) and room for
    // `size` bytes allocated at once.
    explicit CMemoryStream(unsigned long size = 0, unsigned long blockSize = kNeutralBufferSize);
    // Lets a literal 0 name a size rather than a null data pointer.
    CMemoryStream(int size, unsigned long blockSize)
        : CMemoryStream(static_cast<unsigned long>(size), blockSize) {}
    // A copy of `size` bytes in one block of that size (empty for 0).
    CMemoryStream(const void* data, unsigned long size);
    // A stream working on `storage` (not owned) instead of its own.
    explicit CMemoryStream(CStorage* storage);

    using IBasicStream<unsigned char>::IsValid;

    bool OnIsValid() const override;
    long long OnGetLength() const override;
    bool OnIsSeekable() const override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;
    IBasicStream<unsigned char>* OnDuplicate() override;

    // Offset of the first occurrence of the pattern in the whole stream
    // (independent of the position), or -1.
    long OnFind(const unsigned char* pattern, unsigned long size) const;

private:
    friend class CMemoryInputStream;

    bool MatchesAt(unsigned long offset, const unsigned char* pattern, unsigned long size) const;

    long long m_position = 0;
    CStorage m_ownStorage;
    CStorage* m_storage;
};

// A duplicate: its own position on the storage of the first stream, which it
// keeps alive.
class CDupMemoryStream : public CMemoryStream {
public:
    CDupMemoryStream(CStorage* storage, IBasicStream<unsigned char>* original);

    IBasicStream<unsigned char>* OnDuplicate() override;

private:
    CObjectPtr<IBasicStream<unsigned char>> m_original;
};

class CBufferStream : public CObject, public IBasicStream<unsigned char> {
public:
    using TBuffer = CBuffer<unsigned char, false, 8>;

    // Growth throws the out-of-memory error.
    explicit CBufferStream(unsigned long capacity = 0);
    CBufferStream(const void* data, unsigned long size);
    // Takes the caller's bytes over; the caller's buffer is left empty.
    explicit CBufferStream(TBuffer&& buffer);

    using IBasicStream<unsigned char>::IsValid;

    // Its count is the stream's length.
    const TBuffer& GetBuffer() const { return m_buffer; }

    bool OnIsValid() const override;
    long long OnGetLength() const override;
    bool OnIsSeekable() const override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    long long m_position = 0;
    TBuffer m_buffer;
};

}  // namespace ZAZ
