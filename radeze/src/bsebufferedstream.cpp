// Buffered input and output streams and the buffered codec bases.
#include "radeze/bsebufferedstream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

// Decoded bytes read and thrown away per call while synchronising.
constexpr unsigned long kDiscardChunk = 4096;

// Whether any of the eight bytes at `bytes` is below `limit` (at most 128).
bool HasByteBelow(const unsigned char* bytes, unsigned char limit) {
    // Subtracting `limit` from every byte sets the high bit of a byte that falls below it, and
    // `~word` drops bytes that already had that bit. With limit 14, LF gives 0x0A - 0x0E = 0xFC
    // and is reported, while 'A' gives 0x41 - 0x0E = 0x33 and is not. A borrow can mark the byte
    // above a true hit as well, but it starts at a true hit, so the yes or no answer stays exact.
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return ((word - kOnes * limit) & ~word & kHighBits) != 0;
}

// The first LF or CR in [from, end), or end. Text bytes lie above CR, so whole
// words without a control byte are passed over at once.
unsigned char* FindLineEnd(unsigned char* from, unsigned char* end) {
    // Bytes below 14 other than LF and CR, such as a tab, also stop the word loop. The next eight
    // bytes are then checked singly and the word loop resumes after them. The same inner loop
    // handles a tail of fewer than eight bytes.
    for (;;) {
        while (end - from >= 8 && !HasByteBelow(from, '\r' + 1)) from += 8;
        unsigned char* const stop = std::min(from + 8, end);
        for (; from != stop; ++from) {
            if (*from == '\n' || *from == '\r') return from;
        }
        if (from == end) return end;
    }
}

// Fields of numbers printed without a width: room for the digits of any
// 32-bit value and the terminator.
constexpr int kDecimalField = 12;
constexpr int kHexField = 9;

}  // namespace

// A negative width means that none was given. Otherwise the result is the width plus the
// terminator, capped at kFieldSize: width 5 gives 6.
int TFormatDirective::FieldSize(int defaultField) const {
    return m_width < 0 ? defaultField : std::min(m_width, kFieldSize - 1) + 1;
}

const char* TFormatDirective::FormatSigned(long long value, TField& field, int defaultField) const {
    return zaz_lltoa(value, field, FieldSize(defaultField), m_flag == '0');
}

const char* TFormatDirective::FormatUnsigned(unsigned long long value, TField& field,
                                             int defaultField) const {
    return zaz_ultoa(value, field, FieldSize(defaultField), m_flag == '0');
}

const char* TFormatDirective::FormatHex(unsigned long long value, TField& field, int defaultField) const {
    return zaz_lltoh(value, field, FieldSize(defaultField), m_flag == '0');
}

// Width and precision go to zaz_ftoa as parsed, without FieldSize; kFieldSize is passed as the
// size of the field.
const char* TFormatDirective::FormatReal(double value, TField& field) const {
    return zaz_ftoa(field, kFieldSize, m_width, m_precision, value);
}

// A source that is missing or invalid leaves the stream without a buffer, which OnIsValid reports.
// `size` counts only when the source answers kNeutralBufferSize, that is, when it has no
// preference of its own.
CBufferedInputStream::CBufferedInputStream(const CObjectPtr<IByteStream>& source, bool bigEndian,
                                           unsigned long size)
    : CFilter(static_cast<IByteStream*>(source), nullptr), m_bigEndian(bigEndian) {
    m_passesBytesThrough = true;
    if (!HasStream() || !m_stream->IsValid()) return;
    const unsigned long preferred = m_stream->GetPreferredBufferSize();
    const unsigned long bufferSize = preferred == kNeutralBufferSize ? size : preferred;
    // A failed allocation leaves an invalid stream rather than throwing from the constructor.
    m_buffer = new (std::nothrow) unsigned char[bufferSize];
    if (m_buffer) m_bufferSize = bufferSize;
    m_ownsBuffer = m_buffer != nullptr;
    m_readPointer = m_buffer;
}

CBufferedInputStream::CBufferedInputStream(IByteStream* source, bool bigEndian)
    : CFilter(source, nullptr), m_bigEndian(bigEndian) {
    m_passesBytesThrough = true;
    // The windows are blocks of memory that the derived class shows: none is
    // placed by the length.
    m_length = -1;
}

CBufferedInputStream::~CBufferedInputStream() {
    // Blocks set by ShowBlock belong to someone else and must not be freed here.
    if (m_ownsBuffer) delete[] m_buffer;
}

bool CBufferedInputStream::OnIsValid() const {
    return m_buffer != nullptr;
}

bool CBufferedInputStream::OnIsSeekable() const {
    return HasStream() && m_stream->IsSeekable();
}

// m_position is the offset of the window's first byte, so a window at 4096 read 10 bytes deep
// gives 4106.
long long CBufferedInputStream::OnTell() const {
    return m_position + (m_readPointer - m_buffer);
}

// Puts the stream at the end of the present window and sets the end flag. It returns false so that
// a fill that finds nothing can return its result directly.
bool CBufferedInputStream::EndWindow() {
    m_atEnd = true;
    m_readPointer = GetWindowEnd();
    return false;
}

// Loads the window that follows the present one, whatever the read pointer says; unread bytes of
// the old window are dropped. A caller therefore uses up the window or empties it first.
bool CBufferedInputStream::OnFill() {
    const long long next = m_position + static_cast<long long>(m_filled);
    if (!HasStream() || !m_buffer) return EndWindow();
    // A seekable stream is positioned before every refill, so other readers
    // of it cannot disturb this window.
    if (m_stream->IsSeekable() && !m_stream->Seek(next)) return EndWindow();
    const unsigned long got = m_stream->Read(m_buffer, m_bufferSize);
    // The old window stays in place at the end of input, so a seek back into it needs no read.
    if (got == 0) return EndWindow();
    m_filled = got;
    m_position = next;
    m_readPointer = m_buffer;
    m_atEnd = false;
    return true;
}

// Reads from the source into the caller's memory, starting where the window ends. It must be
// called only with the window used up, or the unread bytes would be skipped. It may return fewer
// bytes than asked for.
unsigned long CBufferedInputStream::ReadPastWindow(unsigned char* buffer, unsigned long count) {
    const long long next = m_position + static_cast<long long>(m_filled);
    const bool placed = HasStream() && (!m_stream->IsSeekable() || m_stream->Seek(next));
    const unsigned long got = placed ? m_stream->Read(buffer, count) : 0;
    if (got == 0) {
        EndWindow();
        return 0;
    }
    // The window stays empty at the position after the bytes handed out.
    m_position = next + static_cast<long long>(got);
    m_filled = 0;
    m_readPointer = m_buffer;
    m_atEnd = false;
    return got;
}

// Returns fewer bytes than asked for only when the input ends or fails. With a 4096-byte window
// holding 100 unread bytes, a request for 10000 copies those 100 and asks the source directly for
// 9900. If 8192 arrive, the last 1708 are less than a window and come through OnFill.
unsigned long CBufferedInputStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count == 0) return 0;
    unsigned long done = 0;
    while (done < count) {
        if (m_readPointer == GetWindowEnd() && m_ownsBuffer && count - done >= m_bufferSize) {
            // A window's worth or more goes straight to the caller: passing it
            // through the window would only copy every byte once more.
            const unsigned long got = ReadPastWindow(buffer + done, count - done);
            if (got == 0) break;
            done += got;
            continue;
        }
        if (m_readPointer == GetWindowEnd() && !OnFill()) break;
        const unsigned long piece =
            std::min(static_cast<unsigned long>(GetWindowEnd() - m_readPointer), count - done);
        std::memcpy(buffer + done, m_readPointer, piece);
        m_readPointer += piece;
        done += piece;
    }
    return done;
}

// Moves forward window by window until `target` lies in the window or exactly at its end. The
// target must not lie before m_position, since nothing here goes back. If the input ends first,
// the stream stays at its end and the result is false.
bool CBufferedInputStream::FillUpTo(long long target) {
    while (target > m_position + static_cast<long long>(m_filled)) {
        if (!OnFill()) return false;
    }
    m_readPointer = m_buffer + (target - m_position);
    m_atEnd = false;
    return true;
}

// Sets how many earlier windows are remembered for seeks back; the oldest are dropped first.
// Windows that are not owned are never kept, because their memory cannot be handed over.
void CBufferedInputStream::KeepWindows(unsigned long count) {
    if (!m_ownsBuffer) return;
    try {
        // The room is reserved here so that the later push_back calls need no allocation.
        m_keptWindows.reserve(count);
    } catch (const std::bad_alloc&) {
        // Without room for the list, windows are read again as before.
        count = 0;
    }
    while (m_keptWindows.size() > count) m_keptWindows.erase(m_keptWindows.begin());
    m_maxKeptWindows = count;
}

// Swaps the current window with a kept one that holds `target`. An entry with no bytes never
// matches, as its range is empty.
bool CBufferedInputStream::TakeKeptWindow(long long target) {
    for (auto kept = m_keptWindows.begin(); kept != m_keptWindows.end(); ++kept) {
        if (target < kept->position || target - kept->position >= static_cast<long long>(kept->filled))
            continue;
        TKeptWindow taken = std::move(*kept);
        // The entry was moved out first, because erasing it makes `kept` unusable and would free
        // its buffer.
        m_keptWindows.erase(kept);
        // The list keeps its length, so the room reserved for it suffices.
        m_keptWindows.push_back({std::unique_ptr<unsigned char[]>(m_buffer), m_position, m_filled});
        m_buffer = taken.buffer.release();
        m_position = taken.position;
        m_filled = taken.filled;
        m_readPointer = m_buffer + (target - m_position);
        m_atEnd = false;
        return true;
    }
    return false;
}

// Stores the current window in the list and goes on with another buffer. m_position still holds
// the old offset afterwards, so the caller must set the new one, as SeekOutsideWindow does.
void CBufferedInputStream::KeepWindow() {
    if (m_maxKeptWindows == 0 || m_filled == 0) return;
    std::unique_ptr<unsigned char[]> spare;
    if (m_keptWindows.size() >= m_maxKeptWindows) {
        // A full list gives up its oldest entry, whose buffer is used again. It has the right
        // size, since the windows of one stream share m_bufferSize.
        spare = std::move(m_keptWindows.front().buffer);
        m_keptWindows.erase(m_keptWindows.begin());
    } else {
        spare.reset(new (std::nothrow) unsigned char[m_bufferSize]);
        // Without a spare buffer the current window is simply not kept, and the next fill
        // overwrites it.
        if (!spare) return;
    }
    m_keptWindows.push_back({std::unique_ptr<unsigned char[]>(m_buffer), m_position, m_filled});
    m_buffer = spare.release();
    m_filled = 0;
    m_readPointer = m_buffer;
}

// Makes a block of foreign memory the window without copying it, and puts the read pointer at
// stream offset `next`. The offset is clipped to the data: with start 4096, 100 bytes filled and
// next 4196, the pointer stands at the end and the result is false.
bool CBufferedInputStream::ShowBlock(unsigned char* block, unsigned long size, long long start,
                                     unsigned long filled, long long next) {
    m_buffer = block;
    m_bufferSize = size;
    m_filled = filled;
    m_position = start;
    m_readPointer = m_buffer + std::min(next - start, static_cast<long long>(filled));
    m_atEnd = m_readPointer == GetWindowEnd();
    return !m_atEnd;
}

bool CBufferedInputStream::SeekOutsideWindow(long long target) {
    // A stream that is read strictly in order cannot be positioned: go forward
    // by reading, backward by starting over, so the window never shows bytes
    // from another offset than the one it claims.
    if (HasStream() && !m_stream->IsSeekable()) {
        // OnReset sets the window to offset 0, from where FillUpTo reads forward again.
        if (target < m_position && !OnReset()) return false;
        return FillUpTo(target);
    }
    if (TakeKeptWindow(target)) return true;
    KeepWindow();
    // An empty window at the target makes OnFill read from exactly there, since it starts at
    // m_position + m_filled.
    m_position = target;
    m_filled = 0;
    m_readPointer = m_buffer;
    m_atEnd = false;
    // Near the end, place the window so that it ends at the stream's end.
    const auto size = static_cast<long long>(m_bufferSize);
    // With length 10000 and a 4096-byte window, a seek to 9000 places the window at 5904, so it
    // covers the last 4096 bytes and short seeks back stay inside it. The length is asked again
    // first, as the stream may have changed. A negative length means unknown and skips this step.
    if (m_length >= 0 && target > m_length - size) {
        m_length = HasStream() ? m_stream->GetLength() : 0;
        if (m_length >= 0 && m_position > m_length - size) m_position = std::max(m_length - size, 0LL);
    }
    // A window that could be placed but holds nothing after the target still
    // stands at the stream's end.
    if (!OnFill() && m_filled == 0) return false;
    // Windows of a fixed layout (memory blocks) may end before the target;
    // beyond the data the window stays at the end with the end flag set.
    FillUpTo(target);
    return true;
}

// Position -1 means the end of the stream; other negative positions are refused.
bool CBufferedInputStream::OnSeek(long long position) {
    if (position == OnTell()) return true;
    if (position == -1) {
        m_length = HasStream() ? m_stream->GetLength() : 0;
        if (m_length < 0) {
            // With no known length the end is found by reading window after window until nothing
            // comes.
            while (OnFill()) {
            }
            return true;
        }
        if (!OnSeek(m_length)) return false;
        // The target is already reached; this further fill finds nothing and thereby sets the end
        // flag.
        OnFill();
        return true;
    }
    if (position < 0) return false;
    if (position == 0) return OnReset();
    // The window's end itself does not count as inside, so a seek there takes the longer way and
    // loads data.
    if (position >= m_position && position < m_position + static_cast<long long>(m_filled)) {
        m_readPointer = m_buffer + (position - m_position);
        m_atEnd = false;
        return true;
    }
    return SeekOutsideWindow(position);
}

bool CBufferedInputStream::OnSkip(unsigned long count) {
    if (count == 0) return true;
    const long long tell = OnTell();
    // A sum beyond LLONG_MAX would overflow, so such a count is treated as a skip to the end.
    if (count == kSkipToEnd || count > static_cast<unsigned long>(LLONG_MAX - tell)) return OnSeek(-1);
    const long long target = tell + static_cast<long long>(count);
    // Here the window's end does count: the pointer may rest there, and the next read fills.
    if (target <= m_position + static_cast<long long>(m_filled)) {
        m_readPointer += count;
        return true;
    }
    if (OnIsSeekable()) return OnSeek(target);
    return FillUpTo(target);
}

// A source that cannot seek is restarted only if the window has left offset 0. Otherwise it still
// stands right behind the window, and later fills go on from there. A seekable source needs no
// call here, because OnFill positions it.
bool CBufferedInputStream::OnReset() {
    m_atEnd = false;
    m_readPointer = m_buffer;
    bool restarted = true;
    // A window that starts at 0 is kept, so re-reading the start costs no input.
    if (m_position != 0) {
        m_filled = 0;
        if (HasStream() && !m_stream->IsSeekable()) restarted = m_stream->Reset();
    }
    m_position = 0;
    return restarted;
}

// Tells the stream that the source's bytes from offset `from` on have changed. Windows that end at
// or before `from` remain valid: one covering 0 to 4095 survives a change at 4096.
void CBufferedInputStream::SourceChanged(long long from) {
    m_atEnd = false;
    m_length = HasStream() ? m_stream->GetLength() : 0;
    std::erase_if(m_keptWindows, [from](const TKeptWindow& kept) {
        return from < kept.position + static_cast<long long>(kept.filled);
    });
    if (from >= m_position + static_cast<long long>(m_filled)) return;
    // The next read fills a new window from the current position.
    m_position = OnTell();
    m_filled = 0;
    m_readPointer = m_buffer;
}

unsigned long CBufferedInputStream::OnWrite(const unsigned char*, unsigned long) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Writing to input stream.");
    return 0;
}

// Reads one line, ended by LF, CR or CR LF, and stores it without its end. What does not fit is
// read and dropped: "abcdef" with size 4 stores "abc", returns 3, and the next call starts on the
// following line. An empty line and the end of input both return 0.
int CBufferedInputStream::OnReadLine(char* buffer, int size) {
    const int limit = size > 0 ? size - 1 : 0;
    int stored = 0;
    for (;;) {
        if (m_readPointer == GetWindowEnd() && !OnFill()) break;
        unsigned char* end = GetWindowEnd();
        unsigned char* scan = FindLineEnd(m_readPointer, end);
        const int keep = static_cast<int>(std::min<long>(scan - m_readPointer, limit - stored));
        if (keep > 0) {
            std::memcpy(buffer + stored, m_readPointer, static_cast<size_t>(keep));
            stored += keep;
        }
        m_readPointer = scan;
        // The line goes on in the next window, which the top of the loop loads.
        if (scan == end) continue;
        const unsigned char lineEnd = *m_readPointer++;
        // A CR may be the window's last byte, so the next window is loaded to see whether an LF
        // belongs to it. If nothing follows, the CR alone ends the line.
        if (lineEnd == '\r' && (m_readPointer != GetWindowEnd() || OnFill()) && *m_readPointer == '\n')
            ++m_readPointer;
        break;
    }
    if (size > 0) buffer[stored] = '\0';
    return stored;
}

// The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 otherwise. Data gives 0 to
// 65535, so -1 stands only for failure. If the second byte is missing, the first has already been
// consumed.
int CBufferedInputStream::ReadShort() {
    if (!IsValidPointer(this)) return -1;
    const int a = ReadChar();
    if (a < 0) return -1;
    const int b = ReadChar();
    if (b < 0) return -1;
    return m_bigEndian ? a << 8 | b : b << 8 | a;
}

// Four FF bytes also give -1, so the result alone does not tell the end of input from data. The
// value is built unsigned so that shifting into the top bit is well defined.
int CBufferedInputStream::ReadLong() {
    if (!IsValidPointer(this)) return -1;
    unsigned int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = ReadChar();
        if (c < 0) return -1;
        const auto byte = static_cast<unsigned int>(c);
        value = m_bigEndian ? value << 8 | byte : value | byte << (8 * i);
    }
    return static_cast<int>(value);
}

// The typed pointer is kept beside the base's stream because OnFill looks into the memory stream's
// blocks instead of calling Read.
CMemoryInputStream::CMemoryInputStream(CMemoryStream* stream, bool bigEndian)
    : CBufferedInputStream(stream, bigEndian), m_memoryStream(stream) {}

// The base's test for a buffer would not do here: no block is shown until the first OnFill.
bool CMemoryInputStream::OnIsValid() const {
    return IsValidPointer(m_memoryStream) && m_memoryStream->IsValid();
}

// Shows the block that holds the next offset. With 1024-byte blocks and 2500 bytes of data there
// are (2500 + 1023) / 1024 = 3 data blocks, and the third starts at 2048 with 452 bytes filled.
// After a seek to 1500 the window is the whole second block, with the read pointer 476 bytes in.
// The storage is consulted on each call, so bytes appended to a partly filled block are found by
// the next fill.
bool CMemoryInputStream::OnFill() {
    if (!IsValidPointer(m_memoryStream)) return EndWindow();
    const CMemoryStream::CStorage& storage = *m_memoryStream->m_storage;
    const unsigned long blockSize = storage.m_blockSize;
    const auto next = static_cast<unsigned long>(m_position) + m_filled;
    const unsigned long index = next / blockSize;
    // Blocks allocated ahead of the data hold nothing to read.
    const unsigned long dataBlocks =
        std::min(storage.m_blockCount, (storage.m_length + blockSize - 1) / blockSize);
    if (index >= dataBlocks) return EndWindow();
    const unsigned long blockStart = index * blockSize;
    return ShowBlock(storage.m_blocks[index], blockSize, static_cast<long long>(blockStart),
                     std::min(blockSize, storage.m_length - blockStart), static_cast<long long>(next));
}

CBufferedOutputStream::CBufferedOutputStream(IByteStream* target, bool bigEndian, unsigned long bufferSize)
    : CFilter(target, nullptr), m_bigEndian(bigEndian) {
    m_passesBytesThrough = true;
    if (!HasStream() || !m_stream->IsValid()) return;
    // -1 means that the target's position has not been taken over yet; the first flush with bytes
    // to write does so.
    m_position = -1;
    // Size 0 asks for the target's preferred size.
    if (bufferSize == 0) bufferSize = m_stream->GetPreferredBufferSize();
    m_buffer = new (std::nothrow) unsigned char[bufferSize];
    if (m_buffer) m_bufferSize = bufferSize;
    m_writePointer = m_buffer;
}

CBufferedOutputStream::~CBufferedOutputStream() {
    // During destruction this calls this class's OnFlush, not an override in a derived class. Its
    // result is lost, so callers who need to know must flush beforehand.
    if (m_highWater != 0 || WrittenInBuffer() != 0) OnFlush();
    delete[] m_buffer;
}

bool CBufferedOutputStream::OnIsValid() const {
    return m_buffer != nullptr;
}

bool CBufferedOutputStream::OnIsSeekable() const {
    return HasStream() && m_stream->IsSeekable();
}

// The target offset at which the first byte of the buffer belongs. While m_position is -1 the
// target's own position is used, and a negative answer counts as 0.
long long CBufferedOutputStream::BaseOffset() const {
    long long base = m_position;
    if (base == -1) base = HasStream() ? m_stream->Tell() : 0;
    return std::max(base, 0LL);
}

long long CBufferedOutputStream::OnTell() const {
    return BaseOffset() + static_cast<long long>(WrittenInBuffer());
}

// After a seek back the buffered data ends at m_highWater, beyond the write pointer, so the larger
// of the two counts.
long long CBufferedOutputStream::OnGetLength() const {
    const long long underlying = HasStream() ? m_stream->GetLength() : 0;
    const long long buffered =
        BaseOffset() + static_cast<long long>(std::max(m_highWater, WrittenInBuffer()));
    return std::max(underlying, buffered);
}

unsigned long CBufferedOutputStream::OnWrite(const unsigned char* data, unsigned long count) {
    if (!data || count == 0) return 0;
    unsigned long done = 0;
    while (done < count) {
        // A full buffer is written out only when more bytes arrive. If that flush fails, the count
        // returned tells how many bytes were taken.
        if (m_writePointer == m_buffer + m_bufferSize && !OnFlush()) break;
        const unsigned long room = static_cast<unsigned long>(m_buffer + m_bufferSize - m_writePointer);
        const unsigned long piece = std::min(room, count - done);
        std::memcpy(m_writePointer, data + done, piece);
        m_writePointer += piece;
        done += piece;
    }
    return done;
}

// Reads from the source straight into the free part of the buffer, without an intermediate copy.
// If the source ends early, the copy still succeeds: with `pad` zeros make up the count, so 6 of
// 10 bytes are followed by 4 zeros, and without it the copy just stops.
bool CBufferedOutputStream::OnCopy(IByteStream* source, long long count, bool pad) {
    if (!IsValidPointer(source) || !source->IsValid() || !m_buffer) return false;
    while (count > 0) {
        if (m_writePointer == m_buffer + m_bufferSize && !OnFlush()) return false;
        const unsigned long room = static_cast<unsigned long>(m_buffer + m_bufferSize - m_writePointer);
        const auto want = static_cast<unsigned long>(std::min<long long>(room, count));
        long got = source->Read2(m_writePointer, want);
        if (got < 0) return false;
        if (got == 0) {
            if (!pad) return true;
            std::memset(m_writePointer, 0, want);
            got = static_cast<long>(want);
        }
        m_writePointer += got;
        count -= got;
    }
    return true;
}

bool CBufferedOutputStream::OnFlush() {
    if (!m_buffer) return false;
    // After a seek back the bytes beyond the write pointer are still unwritten, so the flush
    // covers everything up to the high-water mark.
    m_highWater = std::max(m_highWater, WrittenInBuffer());
    if (m_highWater == 0) return true;
    if (!HasStream()) {
        if (m_position == -1) m_position = 0;
        return false;
    }
    if (m_position == -1) m_position = std::max(m_stream->Tell(), 0LL);
    // The target is positioned before each write, so others who move it between flushes do no
    // harm.
    if (m_stream->IsSeekable() && !m_stream->Seek(m_position)) return false;
    // On failure the bytes stay buffered for a later flush.
    if (!m_stream->WriteAll(m_buffer, m_highWater)) return false;
    m_position += static_cast<long long>(m_highWater);
    m_highWater = 0;
    m_writePointer = m_buffer;
    return true;
}

bool CBufferedOutputStream::OnSeek(long long position) {
    if (position < 0) return false;
    // The mark must be raised before the pointer moves back. With 100 bytes buffered and a seek to
    // offset 20 in them, a flush would otherwise send only 20.
    m_highWater = std::max(m_highWater, WrittenInBuffer());
    const long long offset = position - BaseOffset();
    // Inside the bytes already buffered: nothing is written yet.
    if (offset >= 0 && offset <= static_cast<long long>(m_highWater) &&
        offset < static_cast<long long>(m_bufferSize)) {
        m_writePointer = m_buffer + offset;
        return true;
    }
    // The buffered bytes belong at the old position, so they must leave before m_position changes.
    if (m_highWater != 0 && !OnFlush()) return false;
    if (!HasStream() || !m_stream->IsSeekable()) return false;
    // Only the field changes; OnFlush seeks the target when there is something to write.
    m_position = position;
    return true;
}

bool CBufferedOutputStream::OnSkip(unsigned long count) {
    if (count == kSkipToEnd) {
        const long long length = OnGetLength();
        if (OnTell() == length) return true;
        // The buffer must be empty before the position jumps to the end, or its bytes would land
        // there.
        if (!OnFlush()) return false;
        m_position = length;
        return true;
    }
    const long long tell = OnTell();
    // A position beyond LLONG_MAX is refused here, whereas the input stream goes to its end.
    if (count > static_cast<unsigned long>(LLONG_MAX - tell)) return false;
    return OnSeek(tell + static_cast<long long>(count));
}

// Moving the position field alone would send the bytes still buffered to
// offset 0 at the next flush; going back is a seek like any other.
bool CBufferedOutputStream::OnReset() {
    return OnSeek(0);
}

unsigned long CBufferedOutputStream::OnRead(unsigned char*, unsigned long) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Reading from output stream.");
    return 0;
}

// Writes the low `bytes` bytes of the value in the stream's order. For 0x1234 and two bytes the
// shifts are 8 and 0 in big-endian order, giving 12 34, and 0 and 8 otherwise, giving 34 12. After
// a failure the bytes already taken stay in the buffer.
bool CBufferedOutputStream::WriteOrdered(unsigned long long value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (m_bigEndian ? bytes - 1 - i : i);
        if (!WriteChar(static_cast<int>(value >> shift))) return false;
    }
    return true;
}

bool CBufferedOutputStream::WriteShort(unsigned short value) {
    return WriteOrdered(value, 2);
}

bool CBufferedOutputStream::WriteLong(unsigned int value) {
    return WriteOrdered(value, 4);
}

bool CBufferedOutputStream::WriteInt64(long long value) {
    return WriteOrdered(static_cast<unsigned long long>(value), 8);
}

bool CBufferedOutputStream::OnWriteString(const char* text) {
    if (!text || !*text) return true;
    if (!IsValidPointer(this)) return false;
    const unsigned long length = std::strlen(text);
    // Qualified: the bytes go into this buffer even where a derived class
    // gives OnWrite another meaning.
    return CBufferedOutputStream::OnWrite(reinterpret_cast<const unsigned char*>(text), length) == length;
}

bool CBufferedOutputStream::OnWriteLine(const char* text) {
    return IsValidPointer(this) && OnWriteString(text) && WriteChar('\n');
}

bool CBufferedOutputStream::FormatString(const char* format, ...) {
    if (!IsValidPointer(this)) return false;
    va_list arguments;
    va_start(arguments, format);
    const bool written = OnFormatString(format, arguments);
    va_end(arguments);
    return written;
}

// Handles backslash escapes at run time as well as "%" directives. The result is true whatever the
// single writes return.
bool CBufferedOutputStream::OnFormatString(const char* format, va_list arguments) {
    if (!format) return true;
    va_list rest;
    // WriteConversion takes the list by reference so that each directive moves it on. A parameter
    // of type va_list may have decayed to a pointer and could not be bound that way, so a local
    // copy is used.
    va_copy(rest, arguments);
    const char* p = format;
    while (*p) {
        const char c = *p++;
        if (c == '\\') {
            p = WriteEscape(p);
        } else if (c != '%') {
            WriteChar(c);
        } else if (*p == '%') {
            WriteChar(*p++);
        } else {
            TFormatDirective directive;
            p = directive.Parse(p);
            // A format cut off after its "%" ends at its terminator.
            if (*p) WriteConversion(*p++, directive, rest);
        }
    }
    va_end(rest);
    return true;
}

// p follows the backslash; returns the position after the escape.
const char* CBufferedOutputStream::WriteEscape(const char* p) {
    switch (*p) {
        case '\0':
            // A backslash at the end of the format is dropped. Not advancing lets the caller's
            // loop see the terminator.
            return p;
        case 'b':
            WriteChar('\b');
            break;
        case 'f':
            WriteChar('\f');
            break;
        case 'n':
            WriteChar('\n');
            break;
        case 'r':
            WriteChar('\r');
            break;
        case 't':
            WriteChar('\t');
            break;
        default:
            if (*p >= '0' && *p <= '9') {
                // Octal, though 8 and 9 are taken as digits too.
                unsigned int value = 0;
                // "\101" gives 1 * 64 + 0 * 8 + 1 = 65, the letter A. The run of digits has no
                // length limit, so a digit meant as text right after an escape is taken into it.
                for (; *p >= '0' && *p <= '9'; ++p) value = value * 8 + static_cast<unsigned int>(*p - '0');
                WriteChar(static_cast<int>(value));
                return p;
            }
            WriteChar(*p);
    }
    return p + 1;
}

// Takes one argument from the list and writes it. The types read must match what variadic calls
// pass: a char arrives as int and a float as double.
void CBufferedOutputStream::WriteConversion(char letter, const TFormatDirective& directive,
                                            va_list& arguments) {
    TFormatDirective::TField field;
    switch (letter) {
        case 'c':
        case 'C':
            WriteChar(va_arg(arguments, int));
            break;
        case 'd':
        case 'i':
            OnWriteString(directive.FormatSigned(va_arg(arguments, int), field, kDecimalField));
            break;
        case 'x':
        case 'X':
            OnWriteString(directive.FormatHex(va_arg(arguments, unsigned int), field, kHexField));
            break;
        case 'e':
        case 'f':
        case 'g':
        case 'E':
        case 'G':
            OnWriteString(directive.FormatReal(va_arg(arguments, double), field));
            break;
        case 's': {
            const char* text = va_arg(arguments, const char*);
            OnWriteString(text ? text : "(null)");
            break;
        }
        default:
            // An unknown letter is assumed to have an int argument, which is taken so that later
            // directives find theirs. The directive is then printed as "%" and the letter, without
            // flag or width.
            va_arg(arguments, int);
            WriteChar('%');
            WriteChar(letter);
    }
}

// The base gets no stream at first, and both m_input and m_stream are set only for a valid source.
// With any other source the filter stays invalid.
CBufferedDecodeFilter::CBufferedDecodeFilter(IByteStream* source, IErrorContext* context)
    : CDecodeFilter(nullptr, context) {
    if (!IsValidPointer(source) || !source->IsValid()) return;
    m_input = new CBufferedInputStream(CObjectPtr<IByteStream>(source), false, kNeutralBufferSize);
    m_stream = source;
}

bool CBufferedDecodeFilter::OnIsValid() const {
    return IsValidPointer(m_input) && m_input->IsValid();
}

unsigned long CBufferedDecodeFilter::OnGetPreferredBufferSize() const {
    return IsValidPointer(m_input) ? m_input->GetPreferredBufferSize() : 1;
}

bool CBufferedDecodeFilter::OnReset() {
    m_endOfData = false;
    m_position = 0;
    return IsValidPointer(m_input) && m_input->Reset();
}

// Decodes and discards the rest of the data until m_endOfData is set. A read that returns nothing
// before that means the data broke off, and the result is false.
bool CBufferedDecodeFilter::OnSynchronize() {
    unsigned char scratch[kDiscardChunk];
    while (!m_endOfData) {
        if (Read(scratch, sizeof scratch) == 0) return false;
    }
    return true;
}

// The output stream of a buffered encoder: a flush that fails fails the
// encoder, and every write after it fails too.
class CBufferedEncodeFilter::COutput : public CBufferedOutputStream {
public:
    COutput(IByteStream* target, CBufferedEncodeFilter& owner)
        : CBufferedOutputStream(target, false), m_owner(owner) {}
    ~COutput() override {
        // The base's last flush must not send the bytes held back.
        if (m_dropping) {
            // With no high-water mark and the pointer at the start, the base destructor finds
            // nothing to flush.
            m_highWater = 0;
            m_writePointer = m_buffer;
        }
    }

    bool OnFlush() override {
        // Once a flush has failed, the base is not asked again.
        if (!m_dropping && CBufferedOutputStream::OnFlush()) return true;
        // Part of the bytes may have reached the target already: sending them
        // again would repeat them there. A full buffer brings every later
        // write here.
        m_dropping = true;
        m_highWater = 0;
        // With the pointer at the buffer's end, OnWrite has no room and must call OnFlush, which
        // fails again.
        m_writePointer = m_buffer + m_bufferSize;
        m_owner.FailTarget();
        return false;
    }

private:
    CBufferedEncodeFilter& m_owner;
    // Follows the owner's failed state, for the destructor.
    bool m_dropping = false;
};

CBufferedEncodeFilter::CBufferedEncodeFilter(IByteStream* target, IErrorContext* context)
    : CEncodeFilter(target, context) {
    // The output stores the reference to this filter but does not use it during construction.
    if (IsValidPointer(target) && target->IsValid()) m_output = new COutput(target, *this);
}

CBufferedEncodeFilter::~CBufferedEncodeFilter() {
    // The output's own last flush could no longer fail this filter.
    if (IsValidPointer(m_output)) m_output->Flush();
}

bool CBufferedEncodeFilter::OnIsValid() const {
    return IsValidPointer(m_output) && m_output->IsValid() && CEncodeFilter::OnIsValid();
}

unsigned long CBufferedEncodeFilter::OnGetPreferredBufferSize() const {
    return IsValidPointer(m_output) ? m_output->GetPreferredBufferSize() : 1;
}

}  // namespace ZAZ
