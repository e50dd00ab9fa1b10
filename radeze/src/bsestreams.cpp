// Window, compound, interleaver and cached streams.
#include "radeze/bsestreams.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

// Position arithmetic on unchecked counts wraps instead of overflowing.
long long Advance(long long position, unsigned long long count) {
    // The sum is formed in unsigned arithmetic, where running over is defined; in signed
    // arithmetic it would be undefined behaviour. A result past LLONG_MAX comes back negative.
    return static_cast<long long>(static_cast<unsigned long long>(position) + count);
}

// position + count, held at LLONG_MAX.
long long AdvanceSaturated(long long position, unsigned long long count) {
    // Needs a position of 0 or more, as the subtraction could overflow otherwise. With position
    // LLONG_MAX - 5 and count 10, room is 5 and the result is LLONG_MAX.
    const unsigned long long room = static_cast<unsigned long long>(LLONG_MAX - position);
    return count >= room ? LLONG_MAX : position + static_cast<long long>(count);
}

// The bytes of a stream of `length` from `offset` on: -1 when the length is
// not known, 0 (never negative) for an offset past the end.
long long BytesFrom(long long length, long long offset) {
    long long rest;
    if (length < 0) return -1;
    // With length known to be 0 or more, the subtraction can overflow only for a negative offset,
    // hence the answer LLONG_MAX. Length 100 gives 70 for offset 30, and for offset 130 the -30 is
    // raised to 0.
    if (__builtin_sub_overflow(length, offset, &rest)) return LLONG_MAX;
    return std::max(rest, 0LL);
}

}  // namespace

// ---------------------------------------------------------------------------
// CEmbeddedStream

CEmbeddedStream::CEmbeddedStream(IByteStream* stream, long long offset, long long length)
    : CFilter(stream, nullptr), m_offset(offset) {
    if (!HasStream() || !m_stream->IsValid()) return;
    // m_length holds the underlying length here.
    const long long rest = BytesFrom(m_length, offset);
    // A length of 0 asks for everything from offset on. Over 100 bytes with offset 30, length 0
    // gives 70, 50 stays 50 and 90 is cut to 70. If the source length is unknown, rest is -1 and a
    // nonzero length is taken as given.
    if (length == 0)
        m_length = rest;
    else
        m_length = rest >= 0 && rest < length ? rest : length;
}

// Hands length to the base as it is, without measuring it against the source as the other
// constructor does, so the caller must already know that the window fits.
CEmbeddedStream::CEmbeddedStream(IByteStream* stream, long long offset, long long length, CFoundWithin)
    : CFilter(stream, nullptr, length), m_offset(offset) {}

unsigned long CEmbeddedStream::OnGetPreferredBufferSize() const {
    return m_length >= 0 ? CFilter::OnGetPreferredBufferSize() : 1;
}

// Folds a failure into 0; a caller that must tell an error from the end of the window needs
// OnRead2.
unsigned long CEmbeddedStream::OnRead(unsigned char* buffer, unsigned long count) {
    const long got = OnRead2(buffer, count);
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

long CEmbeddedStream::OnRead2(unsigned char* buffer, unsigned long count) {
    if (buffer == nullptr || count == 0) return 0;
    if (m_length >= 0) {
        // Also keeps the difference below positive, so that its cast to unsigned cannot turn into
        // a huge count.
        if (m_position >= m_length) return 0;
        count = std::min(count, static_cast<unsigned long>(m_length - m_position));
    }
    // m_position is relative to the window, so offset 30 and position 10 seek the source to 40.
    // Seeking before each read keeps the window right even if another user has moved the shared
    // source. A failed seek leaves m_position as it was.
    if (!HasStream() || !m_stream->Seek(Advance(m_offset, m_position))) return -1;
    const long got = m_stream->Read2(buffer, count);
    if (got > 0) m_position += got;
    return got;
}

unsigned long CEmbeddedStream::OnWrite(const unsigned char* data, unsigned long count) {
    if (data == nullptr || count == 0 || !HasStream()) return 0;
    // A target that cannot seek is written wherever it stands; reading, by contrast, insists on
    // the seek.
    if (m_stream->IsSeekable() && !m_stream->Seek(Advance(m_offset, m_position))) return 0;
    const unsigned long written = m_stream->Write(data, count);
    m_position = Advance(m_position, written);
    // Writes are not cut at the end of the window but extend it: 10 bytes at position 45 of a
    // 50-byte window make it 55 long.
    if (m_position > m_length) m_length = m_position;
    return written;
}

// ---------------------------------------------------------------------------
// CCompoundStream

CCompoundStream::CCompoundStream(const char* separator) {
    // Whether m_separator is set decides the layout of m_elements: with it, streams sit at even
    // places and the separator at the odd ones between them.
    if (separator != nullptr) m_separator = new CMemoryStream(separator, std::strlen(separator));
}

bool CCompoundStream::OnAddStream(IByteStream* stream, int index) {
    if (!IsValidPointer(stream) || !stream->IsValid()) return false;
    size_t element = m_elements.size();
    // -1 appends. Other indexes count streams, not separators: with A, separator, B stored, index
    // 1 means element 2. An index equal to the number of streams is refused, so appending needs
    // the -1.
    if (index != -1) {
        if (index < 0) return false;
        element = m_separator ? 2 * static_cast<size_t>(index) : static_cast<size_t>(index);
        if (element >= m_elements.size()) return false;
    }
    InsertElements(element, stream);
    GrowLength(stream);
    // Has to follow the insertion, because OnReset picks its current element out of m_elements.
    if (!m_current) OnReset();
    return true;
}

void CCompoundStream::InsertElements(size_t element, IByteStream* stream) {
    // Appended: [separator,] stream. Inserted: stream, separator, old part.
    CObjectPtr<IByteStream> added[2];
    size_t count = 0;
    const bool appending = element == m_elements.size();
    if (appending && m_separator && !m_elements.empty()) added[count++] = m_separator.Get();
    added[count++] = stream;
    // Putting X before B in A, separator, B gives A, separator, X, separator, B. Each separator
    // entry is the same stream object.
    if (!appending && m_separator) added[count++] = m_separator.Get();
    m_elements.insert(m_elements.begin() + static_cast<std::ptrdiff_t>(element), added, added + count);

    // Elements inserted before the one being read move it back: reading goes
    // on where it stood, and the position counts the bytes put before it.
    if (m_current && element < m_nextIndex) {
        // m_nextIndex is one past the element being read, so an insertion right at that element
        // counts as before it. Reading element 2 with m_nextIndex 3, an insertion of two entries
        // at 0 makes it 5, and the element now sits at 4. Appending does not get here.
        m_nextIndex += count;
        // A stream of unknown length counts as 0 bytes here.
        long long inserted = std::max(stream->GetLength(), 0LL);
        if (count == 2) inserted += m_separator->GetLength();
        // Both move by the same amount, so their difference, the offset within the current
        // element, stays as it was.
        m_partStart += inserted;
        m_position += inserted;
    }
}

void CCompoundStream::GrowLength(IByteStream* stream) {
    // Once one stream of unknown length has been added, the total stays unknown.
    if (m_length < 0) return;
    const long long length = stream->GetLength();
    if (length < 0) {
        m_length = -1;
        return;
    }
    m_length += length;
    // Relies on the stream being in m_elements already: a size of 1 means it was the first and
    // brought no separator. Two 10-byte streams with a 2-byte separator count 10, then 12 more.
    if (m_separator && m_elements.size() > 1) m_length += m_separator->GetLength();
}

// The caller must have checked that m_nextIndex is inside m_elements, and passes the compound
// position at which the element begins.
void CCompoundStream::EnterNextElement(long long partStart) {
    m_partStart = partStart;
    m_current = m_elements[m_nextIndex++];
    // Needed above all for the separator, a single object met again between each pair of streams
    // and left at its end by the previous pass.
    m_current->Reset();
}

long long CCompoundStream::CurrentLeft() const {
    const long long length = m_current->GetLength();
    // A 10-byte element starting at 22 has 7 bytes left at position 25.
    return length < 0 ? -1 : length - (m_position - m_partStart);
}

bool CCompoundStream::OnIsValid() const {
    return m_current && m_current->IsValid();
}

long long CCompoundStream::OnGetLength() const {
    return m_length;
}

bool CCompoundStream::OnIsSeekable() const {
    // Holds even over elements that cannot seek, since OnSeek then resets the element and skips
    // forward.
    return true;
}

bool CCompoundStream::OnReset() {
    m_partStart = 0;
    m_position = 0;
    m_current = nullptr;
    m_nextIndex = 0;
    // An empty compound resets successfully but has no current element, so OnIsValid still says
    // false.
    if (m_elements.empty()) return true;
    m_current = m_elements[0];
    m_nextIndex = 1;
    return m_current->Reset();
}

bool CCompoundStream::OnSkip(unsigned long count) {
    if (count == 0) return true;
    if (!m_current) return false;
    if (count == kSkipToEnd) return SkipToEnd();
    unsigned long long rest = count;
    for (;;) {
        const long long left = CurrentLeft();
        // An element of unknown length cannot be stepped over, so it is given all of the remaining
        // skip. Over elements of 10, 2 and 10 bytes, skipping 10 from position 4 uses up 6, then
        // 2, and ends 2 bytes into the third, at 14.
        if (left < 0 || rest < static_cast<unsigned long long>(left)) break;
        if (m_nextIndex >= m_elements.size()) {
            // The end of the last part is still a place to stand.
            if (rest == static_cast<unsigned long long>(left)) break;
            return false;
        }
        // The position goes to the end of the old element first, because that is where the next
        // one starts.
        m_position += left;
        EnterNextElement(m_position);
        rest -= static_cast<unsigned long long>(left);
    }
    if (!m_current->Skip(rest)) return false;
    m_position = Advance(m_position, rest);
    return true;
}

bool CCompoundStream::SkipToEnd() {
    if (m_length < 0) return false;
    return OnSeek(m_length);
}

long long CCompoundStream::OnTell() const {
    return m_position;
}

bool CCompoundStream::OnSeek(long long position) {
    if (m_elements.empty() || position < 0) return false;
    if (position == 0) return OnReset();
    if (position >= m_position) return OnSkip(static_cast<unsigned long>(position - m_position));
    // Elements are entered front to back, so a target before the current one means starting over
    // from the first and skipping the whole way.
    if (position < m_partStart) {
        OnReset();
        return OnSkip(static_cast<unsigned long>(position));
    }
    m_position = position;
    const long long within = position - m_partStart;
    if (m_current->IsSeekable()) return m_current->Seek(within);
    return m_current->Reset() && m_current->Skip(static_cast<unsigned long>(within));
}

unsigned long CCompoundStream::OnGetPreferredBufferSize() const {
    return kNeutralBufferSize;
}

unsigned long CCompoundStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (!m_current || buffer == nullptr) return 0;
    unsigned long total = 0;
    while (total < count) {
        const unsigned long got = m_current->Read(buffer + total, count - total);
        // Short reads are repeated; a read of 0 is what marks the end of an element.
        if (got != 0) {
            total += got;
            continue;
        }
        if (m_nextIndex >= m_elements.size()) break;
        // m_position is brought up to date after the loop, so the bytes read so far are added
        // here: from position 4, after 6 bytes, the next element starts at 10.
        EnterNextElement(Advance(m_position, total));
    }
    m_position = Advance(m_position, total);
    return total;
}

// ---------------------------------------------------------------------------
// CInterleaverStream

bool CInterleaverStream::OnAddStream(IByteStream* stream, unsigned long size) {
    // One size is accepted, 8; OnRead accordingly takes one byte from each stream in turn.
    if (!IsValidPointer(stream) || size != 8 || !stream->IsValid()) return false;
    m_streams.emplace_back(stream);
    if (m_length >= 0) {
        const long long length = stream->GetLength();
        m_length = length < 0 ? -1 : m_length + length;
    }
    return true;
}

bool CInterleaverStream::OnIsValid() const {
    // The check for emptiness is needed because all_of is true for an empty range.
    return !m_streams.empty() && std::all_of(m_streams.begin(), m_streams.end(),
                                             [](const auto& stream) { return stream->IsValid(); });
}

long long CInterleaverStream::OnGetLength() const {
    return m_length;
}

bool CInterleaverStream::OnIsSeekable() const {
    return false;
}

bool CInterleaverStream::OnReset() {
    m_position = 0;
    // Stops at the first sub-stream that fails to reset; those after it keep their places.
    return std::all_of(m_streams.begin(), m_streams.end(),
                       [](const auto& stream) { return stream->Reset(); });
}

long long CInterleaverStream::OnTell() const {
    return m_position;
}

bool CInterleaverStream::OnSeek(long long) {
    return false;
}

unsigned long CInterleaverStream::OnGetPreferredBufferSize() const {
    const unsigned long group = 8 * m_streams.size();
    // Rounds the neutral size down to a multiple of the group, 24 for three streams, so that such
    // a request divides evenly among them. Without streams the modulo would divide by zero.
    return group == 0 ? 0 : kNeutralBufferSize - kNeutralBufferSize % group;
}

unsigned long CInterleaverStream::OnRead(unsigned char* buffer, unsigned long count) {
    const unsigned long streams = m_streams.size();
    if (streams == 0 || buffer == nullptr) return 0;
    // The remainder is dropped: a count of 10 over three streams gives each a share of 3 and
    // delivers at most 9 bytes. A count smaller than the number of streams delivers 0.
    const unsigned long share = count / streams;
    m_scratch.SetMinimalSize(share);
    m_delivered.SetSize(streams);
    unsigned long* delivered = m_delivered.data();
    unsigned long largest = 0;
    for (unsigned long i = 0; i < streams; ++i) {
        const unsigned long got = std::min(m_streams[i]->Read(m_scratch.data(), share), share);
        // Byte j of stream i lands at streams * j + i: with three streams, byte 2 of stream 1 goes
        // to 7. Holding got at share keeps this inside the caller's buffer.
        for (unsigned long j = 0; j < got; ++j) buffer[streams * j + i] = m_scratch[j];
        if (i > 0 && got != largest) CVRN_LOG_ERROR(Logging::sz_Radeze, "Inconsistent sub-stream lengths.");
        delivered[i] = got;
        largest = std::max(largest, got);
    }
    // A sub-stream that delivered less leaves its places empty, never stale.
    for (unsigned long i = 0; i < streams; ++i) {
        for (unsigned long j = delivered[i]; j < largest; ++j) buffer[streams * j + i] = 0;
    }
    // The zeros filled in for shorter sub-streams count as delivered, both here and in the result.
    m_position = Advance(m_position, streams * largest);
    return streams * largest;
}

// ---------------------------------------------------------------------------
// CCachedInputStream

namespace {

// Block pointers in a cache's first table; it doubles from there.
constexpr unsigned long long kFirstTableCapacity = 8;

}  // namespace

CCachedInputStream::CCachedInputStream(const CObjectPtr<IByteStream>& source) : m_source(source) {
    if (!IsValidPointer(m_source.Get())) {
        // Keeps CacheBlocks from ever touching the missing source.
        m_sourceEnded = true;
        return;
    }
    // A block size of 0 would make every block empty and every offset
    // undefined; such a source is read a byte at a time.
    m_blockSize = std::max(m_source->GetPreferredBufferSize(), 1ul);
    m_length = m_source->GetLength();
    // A source known to be shorter fits one block of its own length: small
    // sources kept by the thousand would otherwise each hold a whole block.
    if (m_length > 0) m_blockSize = std::min(m_blockSize, static_cast<unsigned long long>(m_length));
}

CCachedInputStream::~CCachedInputStream() {
    // Table entries from m_blockCount on are not set, so the loop must stop there.
    for (unsigned long long i = 0; i < m_blockCount; ++i) std::free(m_blocks[i]);
    std::free(m_blocks);
}

unsigned long long CCachedInputStream::BlocksFor(unsigned long long end) const {
    // One block more than needed for an end on a block boundary: that fill
    // finds out whether the source ends there.
    return end / m_blockSize + (m_blockSize >= 2 ? 1 : 0);
}

void CCachedInputStream::CacheBlocks(unsigned long long blocks) {
    // The table grows with the data, not with what was asked for, so a huge
    // request over a short source costs nothing.
    while (m_blockCount < blocks && !m_sourceEnded) {
        AppendBlock();
        // A fill that got nothing has also set m_sourceEnded, which ends the loop. Its block is
        // taken back at once, so each block kept holds data.
        if (!FillBlock(m_blockCount - 1)) std::free(m_blocks[--m_blockCount]);
    }
}

void CCachedInputStream::AppendBlock() {
    if (m_blockCount == m_tableCapacity) {
        // A short source of known length gets a table of just the blocks its
        // reading needs: object streams of a few objects are kept by the
        // ten thousand.
        const unsigned long long first =
            m_length > 0 ? std::min(BlocksFor(static_cast<unsigned long long>(m_length)), kFirstTableCapacity)
                         : kFirstTableCapacity;
        const unsigned long long capacity = m_tableCapacity == 0 ? first : 2 * m_tableCapacity;
        m_blocks = static_cast<unsigned char**>(ReallocateOrThrow(m_blocks, capacity * sizeof *m_blocks));
        // Set after the reallocation has succeeded, so that a throw leaves table and capacity in
        // agreement; m_blockCount below likewise waits for its block.
        m_tableCapacity = capacity;
    }
    m_blocks[m_blockCount] = static_cast<unsigned char*>(AllocateOrThrow(m_blockSize));
    ++m_blockCount;
}

bool CCachedInputStream::FillBlock(unsigned long long index) {
    // Blocks are filled strictly in order: a forward-only source stands where
    // the previous block ended.
    bool positioned = true;
    // A failed seek skips the read loop and is handled like a source that has ended.
    if (m_source->IsSeekable())
        positioned = m_source->Seek(static_cast<long long>(index * m_blockSize));
    else if (index == 0)
        m_source->Reset();
    unsigned char* block = m_blocks[index];
    unsigned long long filled = 0;
    while (positioned && filled < m_blockSize) {
        // Short reads are gathered until the block is full or the source gives 0. So only the last
        // block can be partly filled, and offset / m_blockSize finds the right block for each
        // cached byte.
        const unsigned long got = m_source->Read(block + filled, m_blockSize - filled);
        if (got == 0) break;
        filled += got;
        m_cached += got;
    }
    if (filled < m_blockSize) {
        m_sourceEnded = true;
        // The count of bytes really read replaces the length the source had announced.
        m_length = static_cast<long long>(m_cached);
        // Nothing is read from it again; a failed source stays, so that
        // the cache reports it invalid as before.
        if (m_source->IsValid()) {
            m_source = nullptr;
            m_sourceReleased = true;
        }
    }
    return filled != 0;
}

bool CCachedInputStream::OnIsValid() const {
    if (m_blocks == nullptr && m_cached != 0) return false;
    // m_sourceReleased tells a source dropped after complete reading from one that was never
    // there; both leave m_source null.
    return m_sourceReleased || (IsValidPointer(m_source.Get()) && m_source->IsValid());
}

long long CCachedInputStream::OnGetLength() const {
    return m_length;
}

bool CCachedInputStream::OnIsSeekable() const {
    return true;
}

bool CCachedInputStream::OnReset() {
    m_position = 0;
    return true;
}

bool CCachedInputStream::OnSkip(unsigned long count) {
    if (count == kSkipToEnd) {
        if (m_length < 0) return false;
        m_position = m_length;
        return true;
    }
    // Saturation matters because OnSeek takes a negative position as counted from the end; a
    // wrapped sum would jump backwards.
    return OnSeek(AdvanceSaturated(m_position, count));
}

long long CCachedInputStream::OnTell() const {
    return m_position;
}

bool CCachedInputStream::OnSeek(long long position) {
    // With a known length of 300, -20 means 280, -500 is held at 0 and 400 at 300. With an unknown
    // length there is no end to count from, so negative positions are refused.
    if (m_length >= 0)
        position = position < 0 ? std::max(m_length + position, 0LL) : std::min(position, m_length);
    else if (position < 0)
        return false;
    const unsigned long long target = static_cast<unsigned long long>(position);
    CacheBlocks(target / m_blockSize + 1);
    // Equality is allowed, since the end of the data is a valid position.
    if (target <= m_cached) {
        m_position = position;
        return true;
    }
    // A failed seek still moves: the position ends up behind the last byte cached.
    m_position = static_cast<long long>(m_cached);
    return false;
}

unsigned long CCachedInputStream::OnGetPreferredBufferSize() const {
    return m_blockSize;
}

// Returns the cache's own memory, which stays owned by it and in place until the cache is
// destroyed, even when the table is reallocated. m_position is not touched, so readers can share
// one cache. With blocks of 100 and 250 bytes cached, position 230 gives start 200 and length 50.
const unsigned char* CCachedInputStream::GetBlock(unsigned long long position, unsigned long long& start,
                                                  unsigned long& length) {
    const unsigned long long index = position / m_blockSize;
    CacheBlocks(index + 1);
    if (position >= m_cached) return nullptr;
    start = index * m_blockSize;
    length = static_cast<unsigned long>(std::min(m_blockSize, m_cached - start));
    return m_blocks[index];
}

unsigned long CCachedInputStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (buffer == nullptr || count == 0) return 0;
    unsigned long long wanted = count;
    if (m_length >= 0) {
        if (m_position >= m_length) return 0;
        wanted = std::min(wanted, static_cast<unsigned long long>(m_length - m_position));
    }
    const unsigned long long start = static_cast<unsigned long long>(m_position);
    CacheBlocks(BlocksFor(static_cast<unsigned long long>(AdvanceSaturated(m_position, wanted))));
    // The fill may have found the source shorter than announced; without this check the unsigned
    // subtraction below would wrap.
    if (m_cached <= start) return 0;
    const unsigned long long total = std::min(wanted, m_cached - start);
    for (unsigned long long copied = 0; copied < total;) {
        const unsigned long long offset = start + copied;
        const unsigned long long inBlock = offset % m_blockSize;
        // Cuts the copy at block borders: with blocks of 100, 120 bytes from offset 150 are copied
        // as 50 and then 70.
        const unsigned long long piece = std::min(m_blockSize - inBlock, total - copied);
        std::memcpy(buffer + copied, m_blocks[offset / m_blockSize] + inBlock, piece);
        copied += piece;
    }
    m_position += static_cast<long long>(total);
    return total;
}

// ------------------------------------------------------------ CCachedInputReader

CCachedInputReader::CCachedInputReader(const CObjectPtr<CCachedInputStream>& cache, bool bigEndian)
    : CBufferedInputStream(cache.Get(), bigEndian), m_cache(cache.Get()) {}

bool CCachedInputReader::OnIsValid() const {
    return IsValidPointer(m_cache) && m_cache->IsValid();
}

bool CCachedInputReader::OnFill() {
    if (!IsValidPointer(m_cache)) return EndWindow();
    // The block returned may begin before next, so ShowBlock gets both its start and next itself.
    const auto next = static_cast<unsigned long long>(m_position) + m_filled;
    unsigned long long start = 0;
    unsigned long length = 0;
    const unsigned char* block = m_cache->GetBlock(next, start, length);
    if (block == nullptr) return EndWindow();
    // The window shows the cached block without copying it. The const_cast is there for the
    // parameter type; a write through it would change the bytes for all users of the cache.
    return ShowBlock(const_cast<unsigned char*>(block), length, static_cast<long long>(start), length,
                     static_cast<long long>(next));
}

}  // namespace ZAZ
