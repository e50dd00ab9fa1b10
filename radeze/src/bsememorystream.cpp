// Memory streams: block storage that never moves stored bytes, and a stream
// over one contiguous buffer.
#include "radeze/bsememorystream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ZAZ {

// Blocks come from new[] and the table from realloc, so each needs its own way of being freed.
CMemoryStream::CStorage::~CStorage() {
    for (unsigned long i = 0; i < m_blockCount; ++i) delete[] m_blocks[i];
    std::free(m_blocks);
}

// Makes at least count blocks available and never gives any back. On failure, the blocks obtained
// so far stay counted and usable, and the stored length is untouched.
bool CMemoryStream::CStorage::EnsureBlocks(unsigned long count) {
    if (count <= m_blockCount) return true;
    if (count > m_tableCapacity) {
        // The table doubles, so that a stream written block by block copies
        // it a logarithmic number of times instead of once per block.
        const unsigned long capacity = std::max({count, 2 * m_tableCapacity, kMinTableCapacity});
        // Keeps the byte size passed to realloc from wrapping round.
        if (capacity > SIZE_MAX / sizeof(unsigned char*)) return false;
        // The result goes into a local first: when realloc fails, the old table is still valid and
        // must not be lost. Growing may move the table, but the blocks it points to stay where
        // they are.
        auto* table = static_cast<unsigned char**>(std::realloc(m_blocks, capacity * sizeof(unsigned char*)));
        if (!table) return false;
        m_blocks = table;
        m_tableCapacity = capacity;
    }
    while (m_blockCount < count) {
        unsigned char* block = new (std::nothrow) unsigned char[m_blockSize];
        if (!block) return false;
        // Counted only once stored, so the destructor never meets an entry that was not filled.
        m_blocks[m_blockCount++] = block;
    }
    return true;
}

CMemoryStream::CMemoryStream(unsigned long size, unsigned long blockSize) : m_storage(&m_ownStorage) {
    // The block size is a divisor throughout, so zero is replaced. The block count below is
    // rounded up: 10 bytes in blocks of 4 give (10 + 3) / 4 = 3 blocks. This only reserves room;
    // the length stays 0.
    m_ownStorage.m_blockSize = blockSize ? blockSize : kNeutralBufferSize;
    // A partial allocation leaves a usable stream with fewer blocks.
    m_ownStorage.EnsureBlocks((size + m_ownStorage.m_blockSize - 1) / m_ownStorage.m_blockSize);
}

// Copies the data into a single block of exactly its size, and later growth adds blocks of that
// same size. If the allocation fails, the stream is left empty.
CMemoryStream::CMemoryStream(const void* data, unsigned long size) : m_storage(&m_ownStorage) {
    m_ownStorage.m_blockSize = size ? size : kNeutralBufferSize;
    if (size && m_ownStorage.EnsureBlocks(1)) {
        std::memcpy(m_ownStorage.m_blocks[0], data, size);
        m_ownStorage.m_length = size;
    }
}

// Works on another stream's storage. The stream's own storage stays empty, so its destructor frees
// none of the shared blocks.
CMemoryStream::CMemoryStream(CStorage* storage) : m_storage(storage) {}

bool CMemoryStream::OnIsValid() const {
    return m_storage->m_blocks || m_storage->m_length == 0;
}

long long CMemoryStream::OnGetLength() const {
    return static_cast<long long>(m_storage->m_length);
}

bool CMemoryStream::OnIsSeekable() const {
    return true;
}

bool CMemoryStream::OnReset() {
    m_position = 0;
    return true;
}

long long CMemoryStream::OnTell() const {
    return m_position;
}

bool CMemoryStream::OnSeek(long long position) {
    const auto length = static_cast<long long>(m_storage->m_length);
    // Negative positions count from the end and stop at the start: with length 10, -3 becomes 7
    // and -20 becomes 0.
    if (position < 0) position = std::max(length + position, 0LL);
    if (position > length) {
        CStorage& storage = *m_storage;
        // Allocates up to the block that holds the position itself, ready for a write there:
        // position 8 with blocks of 4 needs 3 blocks. On failure, neither position nor length has
        // changed.
        if (!storage.EnsureBlocks(position / storage.m_blockSize + 1)) return false;
        // The gap reads as zeros: fresh blocks hold whatever the heap held.
        for (unsigned long offset = storage.m_length; offset < static_cast<unsigned long>(position);) {
            // Clears the gap one block at a time. From length 6 to position 10 with blocks of 4,
            // it clears 2 bytes at offset 6, then 2 at offset 8.
            const unsigned long inBlock = offset % storage.m_blockSize;
            const unsigned long piece =
                std::min(storage.m_blockSize - inBlock, static_cast<unsigned long>(position) - offset);
            std::memset(storage.m_blocks[offset / storage.m_blockSize] + inBlock, 0, piece);
            offset += piece;
        }
        // The length follows the position, which keeps the position from ever lying beyond the
        // end; OnRead depends on that.
        storage.m_length = static_cast<unsigned long>(position);
    }
    m_position = position;
    return true;
}

unsigned long CMemoryStream::OnGetPreferredBufferSize() const {
    return kNeutralBufferSize;
}

unsigned long CMemoryStream::OnRead(unsigned char* buffer, unsigned long count) {
    const CStorage& storage = *m_storage;
    if (!storage.m_blocks || count == 0 || !buffer) return 0;
    const auto start = static_cast<unsigned long>(m_position);
    // Cannot wrap, because the position never exceeds the length and the length never shrinks,
    // even when another stream shares the storage. At the end, count becomes 0 and nothing is
    // copied.
    count = std::min(count, storage.m_length - start);
    for (unsigned long done = 0; done < count;) {
        const unsigned long offset = start + done;
        const unsigned long inBlock = offset % storage.m_blockSize;
        const unsigned long piece = std::min(storage.m_blockSize - inBlock, count - done);
        std::memcpy(buffer + done, storage.m_blocks[offset / storage.m_blockSize] + inBlock, piece);
        done += piece;
    }
    m_position += static_cast<long long>(count);
    return count;
}

unsigned long CMemoryStream::OnWrite(const unsigned char* data, unsigned long count) {
    CStorage& storage = *m_storage;
    if (!data || count == 0) return 0;
    const auto start = static_cast<unsigned long>(m_position);
    unsigned long done = 0;
    while (done < count) {
        const unsigned long offset = start + done;
        const unsigned long index = offset / storage.m_blockSize;
        // Blocks are obtained as the write reaches them, so running out of memory gives a short
        // write: the bytes already stored count, and the return value tells how many.
        if (!storage.EnsureBlocks(index + 1)) break;
        const unsigned long inBlock = offset % storage.m_blockSize;
        const unsigned long piece = std::min(storage.m_blockSize - inBlock, count - done);
        std::memcpy(storage.m_blocks[index] + inBlock, data + done, piece);
        done += piece;
    }
    m_position += static_cast<long long>(done);
    // Overwriting in the middle must not shorten the stream: 3 bytes written at position 2 of 10
    // move the position to 5 and leave the length at 10.
    storage.m_length = std::max(storage.m_length, static_cast<unsigned long>(m_position));
    return done;
}

IBasicStream<unsigned char>* CMemoryStream::OnDuplicate() {
    // The duplicate shares the storage but has its own position, so what either stream writes is
    // visible to both.
    return new CDupMemoryStream(m_storage, this);
}

// Compares across block borders. The caller must ensure that offset + size does not exceed the
// length, as OnFind does through lastStart.
bool CMemoryStream::MatchesAt(unsigned long offset, const unsigned char* pattern, unsigned long size) const {
    const CStorage& storage = *m_storage;
    for (unsigned long done = 0; done < size;) {
        const unsigned long at = offset + done;
        const unsigned long inBlock = at % storage.m_blockSize;
        const unsigned long piece = std::min(storage.m_blockSize - inBlock, size - done);
        if (std::memcmp(storage.m_blocks[at / storage.m_blockSize] + inBlock, pattern + done, piece) != 0)
            return false;
        done += piece;
    }
    return true;
}

// Searches from the beginning whatever the current position, and leaves that position alone.
long CMemoryStream::OnFind(const unsigned char* pattern, unsigned long size) const {
    const CStorage& storage = *m_storage;
    // Rejecting patterns longer than the contents also keeps the subtraction below from wrapping.
    if (!pattern || size == 0 || size > storage.m_length) return -1;
    const unsigned long lastStart = storage.m_length - size;
    // Candidates are found block by block with memchr on the first byte.
    for (unsigned long offset = 0; offset <= lastStart;) {
        const unsigned long inBlock = offset % storage.m_blockSize;
        const unsigned char* block = storage.m_blocks[offset / storage.m_blockSize];
        // Limited to the current block and to starts that leave room for the whole pattern. With
        // length 10, pattern size 4 and blocks of 4, the last start is 6, so at offset 4 only 3
        // bytes are scanned.
        const unsigned long span = std::min(storage.m_blockSize - inBlock, lastStart - offset + 1);
        const void* hit = std::memchr(block + inBlock, pattern[0], span);
        if (!hit) {
            offset += span;
            continue;
        }
        offset += static_cast<unsigned long>(static_cast<const unsigned char*>(hit) - (block + inBlock));
        if (MatchesAt(offset, pattern, size)) return static_cast<long>(offset);
        // Moves on by one byte only, since a match may overlap the failed candidate: "aab" in
        // "aaab" fails at 0 and is found at 1.
        ++offset;
    }
    return -1;
}

CDupMemoryStream::CDupMemoryStream(CStorage* storage, IBasicStream<unsigned char>* original)
    : CMemoryStream(storage), m_original(original) {}

IBasicStream<unsigned char>* CDupMemoryStream::OnDuplicate() {
    // Asks the original stream, so a duplicate of a duplicate refers to the original too instead
    // of forming a chain.
    return IsValidPointer(m_original) ? m_original->Duplicate() : nullptr;
}

CBufferStream::CBufferStream(unsigned long capacity) : m_buffer(0, capacity) {}

CBufferStream::CBufferStream(const void* data, unsigned long size)
    : m_buffer(CSlice<const unsigned char>(static_cast<const unsigned char*>(data), size)) {}

CBufferStream::CBufferStream(TBuffer&& buffer) : m_buffer(std::move(buffer)) {}

bool CBufferStream::OnIsValid() const {
    return true;
}

long long CBufferStream::OnGetLength() const {
    return static_cast<long long>(m_buffer.size());
}

bool CBufferStream::OnIsSeekable() const {
    return true;
}

bool CBufferStream::OnReset() {
    m_position = 0;
    return true;
}

long long CBufferStream::OnTell() const {
    return m_position;
}

// Follows the same rules as the block stream: negative positions count from the end, and a
// position past the end extends the contents. From length 4, seeking to 10 zeroes bytes 4 to 9.
bool CBufferStream::OnSeek(long long position) {
    const long long length = OnGetLength();
    if (position < 0) position = std::max(length + position, 0LL);
    if (position > length) {
        m_buffer.SetSize(static_cast<unsigned long>(position), false);
        // Fresh capacity holds old heap contents; the gap must read as zeros.
        std::memset(m_buffer.data() + length, 0, static_cast<unsigned long>(position - length));
    }
    m_position = position;
    return true;
}

unsigned long CBufferStream::OnGetPreferredBufferSize() const {
    return kNeutralBufferSize;
}

unsigned long CBufferStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count == 0) return 0;
    const auto start = static_cast<unsigned long>(m_position);
    // Relies on the position not exceeding the buffer's size, which OnSeek and OnWrite keep by
    // growing the buffer before they move the position.
    count = std::min(count, m_buffer.size() - start);
    std::memcpy(buffer, m_buffer.data() + start, count);
    m_position += static_cast<long long>(count);
    return count;
}

unsigned long CBufferStream::OnWrite(const unsigned char* data, unsigned long count) {
    if (!data || count == 0) return 0;
    const auto start = static_cast<unsigned long>(m_position);
    if (start + count > m_buffer.size()) {
        // The data may lie inside our own buffer, which growing can move.
        const unsigned char* oldBase = m_buffer.data();
        // Must be determined before the buffer grows, while the old addresses still mean
        // something; the offset then finds the same bytes in the new buffer.
        const bool inside = data >= oldBase && data < oldBase + m_buffer.size();
        const unsigned long dataOffset = inside ? static_cast<unsigned long>(data - oldBase) : 0;
        m_buffer.SetSize(start + count, false);
        if (inside) data = m_buffer.data() + dataOffset;
    }
    // Source and target may overlap when the data comes from this buffer: writing the first 3
    // bytes of "abcd" at position 1 must give "aabc", which memcpy does not guarantee.
    std::memmove(m_buffer.data() + start, data, count);
    m_position += static_cast<long long>(count);
    return count;
}

}  // namespace ZAZ
