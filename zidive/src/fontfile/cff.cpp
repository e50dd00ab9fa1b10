/*
 * Reads, holds and writes CFF font data. CIndex turns an INDEX into CData blocks that own their
 * bytes, view one shared block, or wait in the stream until first used. CCharStringParser decodes
 * operands onto a stack and passes operators to OnOperation, through which CDictParser fills a
 * CDictionary; CCharStringGenerator works the other way for the two Store methods.
 * CDictionary::Set joins both directions, writing one dictionary and parsing the result into
 * another. Parse errors travel as thrown integers, while writing errors stay in the generator
 * until Finish looks at them.
 */
#include "zidive/fontfile/cff.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "file/pdfgenerator.h"
#include "fontfile/cffvalues.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

// Exponent digits of a real stop adding beyond this: any larger exponent
// already takes every mantissa out of the range of a double, or below it.
constexpr int kMaxRealExponent = 100000;

// The mantissa of a real takes no more digits once it reaches this: one more
// digit could overflow 64 bits.
constexpr long long kFullMantissa = 0x0CCCCCCCCCCCCCCC;

// Bytes DICT data reserve that are skipped as operators no entry has, not
// refused: 25, and 31, which fonts that FreeType reads carry in their
// Private DICT.
constexpr bool IsSkippedDictByte(int b) {
    return b == 25 || b == 31;
}

}  // namespace

// A view's bytes belong to someone else, for an INDEX to its shared block, so only owned bytes are
// freed.
CData::~CData() {
    if (!m_bView) std::free(m_pData);
}

// Resizes to n bytes and keeps the old contents up to the shorter length. One byte more is
// allocated for a closing zero that m_nLength does not count, so even Alloc(0) leaves a non-null
// pointer. Bytes gained by growing are not set. A view becomes an owner here.
bool CData::Alloc(unsigned long n) {
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    auto* data = static_cast<unsigned char*>(m_bView ? std::malloc(size) : std::realloc(m_pData, size));
    if (data == nullptr) ZAZ::ThrowMemoryAllocateError();
    // realloc may not touch memory this block does not own, so a view's bytes are copied into the
    // fresh allocation instead.
    if (m_bView && m_nLength != 0)
        std::memcpy(data, m_pData, static_cast<std::size_t>(std::min<std::uint64_t>(m_nLength, n)));
    m_bView = false;
    m_pData = data;
    m_pData[n] = 0;
    m_nLength = n;
    return true;
}

bool CData::Free() {
    if (!m_bView) std::free(m_pData);
    m_bView = false;
    m_pData = nullptr;
    m_nLength = 0;
    return true;
}

// Takes no ownership: the caller keeps the memory alive as long as the view is used. Unlike after
// Alloc, no zero is put behind the bytes.
void CData::View(unsigned char* data, std::uint64_t length) {
    Free();
    m_pData = data;
    m_nLength = length;
    m_bView = true;
}

void CData::Swap(CData& other) noexcept {
    std::swap(m_pData, other.m_pData);
    std::swap(m_nLength, other.m_nLength);
    std::swap(m_bView, other.m_bView);
}

// Replaces the contents by size bytes from the given stream position. The size is tested before
// Alloc, so a bad one costs no memory. After a short read the block still has the full length, and
// the caller has to act on the false result, as ReadWaitingEntry does by freeing it.
bool CData::Read(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long size) {
    if (size > kMaxBlockSize) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid DICT size {:8d}", size);
        return false;
    }
    if (offset < 0 || stream == nullptr) return false;
    Alloc(size);
    // An empty entry needs no seek: a count of empty entries pointing past
    // the data costs nothing.
    return size == 0 || (stream->Seek(offset) && stream->ReadAll(m_pData, size) == size);
}

bool CData::Write(ZAZ::CBufferedOutputStream* stream) const {
    if (stream == nullptr) return false;
    return m_nLength == 0 || stream->WriteAll(m_pData, static_cast<unsigned long>(m_nLength));
}

// What an INDEX needs to read its entries later. A null slot in m_apData marks an entry still
// waiting, and the place of the same number tells its offset from base and its length. Once a slot
// is filled, its place is no longer used for reading. The stream is held here, so it outlives the
// call that passed it.
struct CIndex::CWaiting {
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> stream;
    long long base = 0;
    std::vector<CPlace> places;
};

CIndex::CIndex() = default;

CIndex::~CIndex() {
    Alloc(0);
}

// Tells entries of the common array from those allocated one by one. std::less orders unrelated
// pointers reliably, which the built-in comparison does not promise.
bool CIndex::InArray(const CData* entry) const {
    const std::less<const CData*> before;
    return m_pEntries != nullptr && !before(entry, m_pEntries.get()) &&
           before(entry, m_pEntries.get() + m_nEntries);
}

// Brings the INDEX to n entries: it drops entries from the end, or adds empty ones. Zero or less
// releases everything, including the shared block and the places of waiting entries. The CData
// objects themselves do not move when the slot array grows, so references to entries stay valid.
bool CIndex::Alloc(int n) {
    while (m_nCount > std::max(n, 0)) {
        CData* entry = m_apData[--m_nCount];
        // An entry of the common array can only be emptied, since the array is released as a
        // whole. The others were made singly and are deleted; for a waiting entry the slot is null
        // and delete does nothing.
        if (InArray(entry))
            entry->Free();
        else
            delete entry;
    }
    // Places past the new end are cut. If the INDEX grows again, the added slots get entries of
    // their own and no place, which SwapEntries takes into account.
    if (m_pWaiting != nullptr && n > 0)
        m_pWaiting->places.resize(static_cast<std::size_t>(std::min(n, m_nCount)));
    if (n <= 0) {
        std::free(m_apData);
        m_apData = nullptr;
        m_nCapacity = 0;
        // Entries that view the block were emptied by the loop above, so nothing refers to it when
        // it is released.
        m_pEntries.reset();
        m_nEntries = 0;
        m_pBlock.reset();
        m_pWaiting.reset();
        return true;
    }
    if (n > m_nCapacity) {
        // Doubling keeps repeated growth by one entry, as PutString does it, from reallocating
        // each time. From INT_MAX / 2 up the capacity goes straight to INT_MAX, because doubling
        // would overflow.
        const int capacity = std::max(n, m_nCapacity <= INT_MAX / 2 ? 2 * m_nCapacity : INT_MAX);
        auto* slots =
            static_cast<CData**>(std::realloc(m_apData, sizeof(CData*) * static_cast<std::size_t>(capacity)));
        if (slots == nullptr) ZAZ::ThrowMemoryAllocateError();
        m_apData = slots;
        m_nCapacity = capacity;
    }
    // The first fill takes all entries in a single array, which saves an allocation for each.
    // Later growth cannot extend that array without moving entries, so it adds them singly.
    if (m_nCount == 0 && m_pEntries == nullptr) {
        m_pEntries.reset(new CData[static_cast<std::size_t>(n)]);
        m_nEntries = n;
        for (; m_nCount < n; ++m_nCount) m_apData[m_nCount] = &m_pEntries[static_cast<std::size_t>(m_nCount)];
    }
    for (; m_nCount < n; ++m_nCount) m_apData[m_nCount] = new CData;
    return true;
}

// The argument is the last offset, one more than the data size because offsets count from 1. So
// 254 bytes of data still take one-byte offsets, but 255 bytes give the last offset 256 and need
// two.
int CIndex::OffsetSize(std::uint64_t last) {
    if (last <= 0xFF) return 1;
    if (last <= 0xFFFF) return 2;
    if (last <= 0xFFFFFF) return 3;
    return 4;
}

// The size in bytes that the INDEX takes when written. Waiting entries are counted by their places
// and are not read for this. Entries of 3 and 5 bytes give 2 for the count, 1 for the offset size,
// 3 one-byte offsets and 8 of data: 14. An empty INDEX is its count alone.
std::uint64_t CIndex::GetSize() const {
    if (m_nCount == 0) return 2;
    std::uint64_t data = 0;
    for (int i = 0; i < m_nCount; ++i)
        data += m_apData[i] != nullptr ? m_apData[i]->m_nLength
                                       : m_pWaiting->places[static_cast<std::size_t>(i)].length;
    return 3 + static_cast<std::uint64_t>(OffsetSize(data + 1)) * (m_nCount + 1) + data;
}

// Reads count, offset size, offsets and data. A count that cannot be read leaves the former
// entries alone; after any later failure the INDEX has the new count, with entries that may be
// empty or incomplete.
bool CIndex::Read(ZAZ::CBufferedInputStream* stream, bool views) {
    const int count = stream != nullptr ? stream->ReadShort() : -1;
    if (count < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid INDEX count {:8d}.", -1);
        return false;
    }
    // No entry of the INDEX read before stays, nor the block it viewed.
    Alloc(0);
    Alloc(count);
    if (count == 0) return true;
    std::vector<std::uint64_t> offsets;
    if (!ReadOffsets(stream, count, offsets)) return false;
    // Offsets count from 1, the byte before the data.
    const long long base = stream->Tell() - 1;
    // With views the data are read in one go. If that is not possible, each entry is read by
    // itself, and as each of those reads seeks from base, the position ReadViews left does not
    // matter.
    if (views && ReadViews(stream, base, offsets)) return true;
    return ReadEach(stream, base, offsets);
}

bool CIndex::ReadEach(ZAZ::CBufferedInputStream* stream, long long base,
                      const std::vector<std::uint64_t>& offsets) {
    const int count = m_nCount;
    for (int j = 0; j < count; ++j) {
        // Cannot be negative: ReadOffsets refuses offsets that descend.
        const std::uint64_t size = offsets[j + 1] - offsets[j];
        if (!m_apData[j]->Read(stream, base + static_cast<long long>(offsets[j]),
                               static_cast<unsigned long>(size)))
            return false;
    }
    return true;
}

// Reads the offset size and the count + 1 big-endian offsets. On success the stream stands on the
// first data byte, from which the callers work out base.
bool CIndex::ReadOffsets(ZAZ::CBufferedInputStream* stream, int count, std::vector<std::uint64_t>& offsets) {
    int offSize = stream->ReadChar();
    // The end of the stream is handled as the size 255 and so refused like any other bad size.
    if (offSize < 0) offSize = 255;
    if (offSize < 1 || offSize > 4) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid offset size {:8d}.", offSize);
        return false;
    }
    offsets.assign(static_cast<std::size_t>(count) + 1, 0);
    // Read at once; bytes past the stream's end read as 0xFF.
    std::vector<unsigned char> bytes(offsets.size() * static_cast<std::size_t>(offSize), 0xFF);
    const unsigned long got = stream->ReadAll(bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Offsets missing at the stream's end become the largest their size can hold. They still pass
    // the ascending test below; it is the reading of the data that has to cope with them.
    if (got < bytes.size()) std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), 0xFF);
    const unsigned char* next = bytes.data();
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // The bytes 01 2C of a two-byte offset give 0x01 << 8 | 0x2C = 300.
        for (int byte = 0; byte < offSize; ++byte) offsets[i] = offsets[i] << 8 | *next++;
        // Equal neighbours are allowed and stand for an empty entry. The first offset is not
        // required to be 1, which is why the block readers measure from the first offset.
        if (i > 0 && offsets[i] < offsets[i - 1]) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid offset at index {:d}.", i);
            return false;
        }
    }
    return true;
}

// Like Read, but where the stream holds all the data only the places are noted, and an entry is
// read when it is first asked for. The stream is then left behind the offsets, not behind the
// data, and later reads move its position.
bool CIndex::ReadOnUse(ZAZ::CBufferedInputStream* stream) {
    const int count = stream != nullptr ? stream->ReadShort() : -1;
    if (count < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid INDEX count {:8d}.", -1);
        return false;
    }
    Alloc(0);
    if (count == 0) return true;
    std::vector<std::uint64_t> offsets;
    if (!ReadOffsets(stream, count, offsets)) {
        // After bad offsets the INDEX has count empty entries, the same state in which Read leaves
        // it.
        Alloc(count);
        return false;
    }
    const long long base = stream->Tell() - 1;
    // The entries wait only where a block read would take them all: none
    // above the largest block and all of them within the stream.
    if (!HoldsBlock(stream, base, offsets)) {
        Alloc(count);
        return ReadEach(stream, base, offsets);
    }
    auto waiting = std::make_unique<CWaiting>();
    waiting->stream = stream;
    waiting->base = base;
    waiting->places.resize(static_cast<std::size_t>(count));
    for (std::size_t j = 0; j < waiting->places.size(); ++j)
        waiting->places[j] = {static_cast<std::uint32_t>(offsets[j]),
                              static_cast<std::uint32_t>(offsets[j + 1] - offsets[j])};
    // Zeroed slots are what marks the entries as waiting. A failed allocation throws before any
    // member is set, so the INDEX stays empty and consistent.
    auto* slots = static_cast<CData**>(std::calloc(static_cast<std::size_t>(count), sizeof(CData*)));
    if (slots == nullptr) ZAZ::ThrowMemoryAllocateError();
    m_apData = slots;
    m_nCapacity = m_nCount = count;
    m_pWaiting = std::move(waiting);
    return true;
}

// Fills the null slot of a waiting entry; m_pWaiting must be set and the slot still empty. The
// slot is filled before the read, so an entry that fails is tried once, stays empty and is not
// asked from the stream again.
CData& CIndex::ReadWaitingEntry(int i) const {
    CData*& slot = m_apData[i];
    slot = new CData;
    const CPlace& place = m_pWaiting->places[static_cast<std::size_t>(i)];
    if (place.length != 0 && !slot->Read(m_pWaiting->stream, m_pWaiting->base + place.offset, place.length)) {
        CVRN_LOG_ERROR(sz_Zidive, "INDEX entry {:d} no longer reads; it is left empty.", i);
        slot->Free();
    }
    return *slot;
}

// Reads the entries still waiting with one seek and one read, and lets them view that block. With
// entries waiting at offset 1 with 4 bytes and at offset 9 with 6, first is 1 and last is 15; the
// block has 14 bytes and the second entry views it from byte 8. Afterwards no entry waits and the
// stream is let go, also when the read failed.
bool CIndex::ReadWaitingEntries() {
    if (m_pWaiting == nullptr) return true;
    const std::vector<CPlace>& places = m_pWaiting->places;
    std::uint64_t first = ~std::uint64_t{0}, last = 0;
    for (std::size_t j = 0; j < places.size(); ++j) {
        // Entries already read keep their own bytes, which may have been changed since, and do not
        // widen the range.
        if (m_apData[j] != nullptr || places[j].length == 0) continue;
        first = std::min<std::uint64_t>(first, places[j].offset);
        last = std::max<std::uint64_t>(last, std::uint64_t{places[j].offset} + places[j].length);
    }
    bool read = true;
    std::shared_ptr<unsigned char[]> block;
    if (last > first) {
        // Without memory for the block each entry takes one of its own.
        block.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(last - first)]);
        if (block == nullptr) {
            for (int i = 0; i < m_nCount; ++i) Entry(i);
            m_pWaiting.reset();
            return true;
        }
        const long long start = m_pWaiting->base + static_cast<long long>(first);
        read = m_pWaiting->stream->Seek(start) &&
               m_pWaiting->stream->ReadAll(block.get(), static_cast<unsigned long>(last - first)) ==
                   last - first;
        if (!read) CVRN_LOG_ERROR(sz_Zidive, "INDEX entries no longer read; they are left empty.");
    }
    for (std::size_t j = 0; j < places.size(); ++j) {
        // Empty entries, and all waiting ones after a failed read, get an empty block of their
        // own, because no slot may stay null once m_pWaiting is gone.
        if (m_apData[j] != nullptr) continue;
        m_apData[j] = new CData;
        if (read && places[j].length != 0)
            m_apData[j]->View(block.get() + (places[j].offset - first), places[j].length);
    }
    if (block != nullptr) m_pBlock = std::move(block);
    m_pWaiting.reset();
    return read;
}

// Exchanges two entries without reading them where possible. Slots and places have to move
// together, or a waiting entry would later read the bytes of the other one.
void CIndex::SwapEntries(int a, int b) {
    if (m_pWaiting != nullptr) {
        std::vector<CPlace>& places = m_pWaiting->places;
        const auto held = static_cast<std::size_t>(std::max(a, b)) < places.size();
        // A slot beyond the places holds an entry of its own: an entry
        // waiting to move there is read first.
        if (held) {
            std::swap(places[static_cast<std::size_t>(a)], places[static_cast<std::size_t>(b)]);
        } else {
            Entry(a);
            Entry(b);
        }
    }
    std::swap(m_apData[a], m_apData[b]);
}

// Empties an entry. One that waits is not read for it: with its length set to zero, GetSize counts
// nothing and a later use finds it empty.
void CIndex::FreeEntry(int i) {
    if (m_apData[i] != nullptr)
        m_apData[i]->Free();
    else
        m_pWaiting->places[static_cast<std::size_t>(i)].length = 0;
}

// Whether the stream holds the whole data range and no single entry exceeds kMaxBlockSize; the
// total may be larger than that. With base 100, offsets from 1 to 21 and a stream of 121 bytes,
// start is 101 and the 20 bytes just fit.
bool CIndex::HoldsBlock(ZAZ::CBufferedInputStream* stream, long long base,
                        const std::vector<std::uint64_t>& offsets) {
    for (std::size_t j = 1; j < offsets.size(); ++j)
        if (offsets[j] - offsets[j - 1] > CData::kMaxBlockSize) return false;
    // Offsets take 32 bits at most and base is a position in the stream.
    const std::uint64_t size = offsets.back() - offsets.front();
    const long long start = base + static_cast<long long>(offsets.front());
    const long long length = stream->GetLength();
    // The size is compared with what is left after start, since a sum of start and size is harder
    // to keep from overflowing.
    return start >= 0 && length >= start && size <= static_cast<std::uint64_t>(length - start);
}

// Reads all data into one block and makes each entry a view of its part. The entries are touched
// only after the read succeeded, so that after a false result ReadEach finds them as they were.
bool CIndex::ReadViews(ZAZ::CBufferedInputStream* stream, long long base,
                       const std::vector<std::uint64_t>& offsets) {
    // The block is allocated only when the stream holds all of it.
    if (!HoldsBlock(stream, base, offsets)) return false;
    const std::uint64_t size = offsets.back() - offsets.front();
    const long long start = base + static_cast<long long>(offsets.front());
    std::shared_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[std::max<std::size_t>(size, 1)]);
    unsigned char* first = block.get();
    if (block == nullptr || !stream->Seek(start) ||
        stream->ReadAll(first, static_cast<unsigned long>(size)) != size)
        return false;
    // Neighbouring entries lie directly behind one another in the block, so writing past the end
    // of one would change the next.
    for (int j = 0; j < m_nCount; ++j)
        m_apData[j]->View(first + (offsets[j] - offsets.front()), offsets[j + 1] - offsets[j]);
    // The INDEX holds the block from here on; without this the views would dangle once the
    // function returns.
    m_pBlock = std::move(block);
    return true;
}

// Gives each entry its own bytes, so that none depends on the stream or on the shared block.
// Waiting entries come first, because reading them creates such a block, and the block is dropped
// only after the last entry has let go of it.
void CIndex::OwnEntries() {
    ReadWaitingEntries();
    if (m_pBlock == nullptr) return;
    for (int i = 0; i < m_nCount; ++i)
        if (m_apData[i] != nullptr) m_apData[i]->Own();
    m_pBlock.reset();
}

// Writes count, offset size, offsets and data. Entries that wait are read on the way. Further
// writes are still attempted after one has failed; the result only collects whether all of them
// succeeded.
bool CIndex::Write(ZAZ::CBufferedOutputStream* stream) const {
    if (stream == nullptr) return false;
    if (m_nCount > kMaxCount) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid INDEX count {:8d}.", m_nCount);
        return false;
    }
    bool written = stream->WriteShort(static_cast<unsigned short>(m_nCount));
    if (m_nCount == 0) return stream->Flush() && written;
    std::uint64_t last = 1;
    // The lengths are taken through Entry and not from the places: an entry that no longer reads
    // becomes empty, and the offsets have to agree with the data written below.
    for (int i = 0; i < m_nCount; ++i) last += Entry(i).m_nLength;
    const int offSize = OffsetSize(last);
    written = stream->WriteChar(offSize) && written;
    std::uint64_t offset = 1;
    for (int i = 0; i <= m_nCount; ++i) {
        // Entries of 3 and 5 bytes give the offsets 1, 4 and 9, high byte first; the last one
        // marks the end of the data.
        for (int shift = 8 * (offSize - 1); shift >= 0; shift -= 8)
            written = stream->WriteChar(static_cast<int>(offset >> shift & 0xFF)) && written;
        if (i < m_nCount) offset += Entry(i).m_nLength;
    }
    for (int i = 0; i < m_nCount; ++i) written = Entry(i).Write(stream) && written;
    // Bytes still buffered reach the target now, so that the result tells
    // whether it took them.
    return stream->Flush() && written;
}

// The error is kept in m_nError and also thrown as an int, so a caller that stops the parse has to
// catch int, as CDictionary::Set does.
void CCharStringParser::Fail(TError error) {
    m_nError = error;
    throw static_cast<int>(error);
}

void CCharStringParser::EndOfData() {
    m_nPos = m_nCodeLength;
    CVRN_LOG_ERROR(sz_Zidive, "Parser error");
    Fail(eEndOfData);
}

// Collects the bytes in an unsigned value, where the shifts cannot overflow. Only four bytes fill
// the sign bit; a shorter number comes out positive and the caller has to narrow it.
std::int32_t CCharStringParser::GetBigEndian(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<std::uint32_t>(Get());
    return static_cast<std::int32_t>(value);
}

// Runs through one block and returns the number of operands left. The reading position of an outer
// call is saved and restored, so an OnOperation may call this for another block, while the operand
// stack is shared by both on purpose of carrying operands across.
int CCharStringParser::Parse(CData& block, bool dict) {
    const unsigned char* const savedCode = m_pCode;
    const std::uint64_t savedLength = m_nCodeLength, savedPos = m_nPos;
    m_pCode = block.m_pData;
    m_nCodeLength = block.m_pData != nullptr ? block.m_nLength : 0;
    m_nPos = 0;
    while (m_nPos < m_nCodeLength) Step(Get(), dict);
    // OnOperation may change m_nCodeLength while the loop runs; the block takes over the length
    // that is valid at the end.
    if (block.m_pData != nullptr) block.m_nLength = m_nCodeLength;
    m_pCode = savedCode;
    m_nCodeLength = savedLength;
    m_nPos = savedPos;
    return m_nStack;
}

void CCharStringParser::Step(int b, bool dict) {
    // One byte holds -107 to 107: 32 gives -107, 139 gives 0 and 246 gives 107.
    if (b >= 32 && b <= 246) return PushOperand(b - 139, b - 139);
    if (b >= 247 && b <= 250) {
        // The pairs 247 0 and 250 255 give the ends of this range, 108 and 1131.
        const int value = (b - 247) * 256 + Get() + 108;
        return PushOperand(value, value);
    }
    if (b >= 251 && b <= 254) {
        // The negative twin of the range before: 251 0 gives -108 and 254 255 gives -1131.
        const int value = -(b - 251) * 256 - Get() - 108;
        return PushOperand(value, value);
    }
    if (b == 28) {
        // The narrowing restores the sign: FF FE is read as 65534 and becomes -2.
        const auto value = static_cast<std::int16_t>(GetBigEndian(2));
        return PushOperand(value, value);
    }
    if (b == 255) {
        // 16.16 fixed point; its integer reading rounds toward minus infinity.
        const std::int32_t value = GetBigEndian(4);
        // FF FF 80 00 is -0.5 as a real and -1 as an integer.
        return PushOperand(value >> 16, value / 65536.0);
    }
    // 29 and 30 are numbers in DICT data only. In a charstring the same bytes are operators and go
    // on to OnOperation.
    if (dict && b == 29) {
        const std::int32_t value = GetBigEndian(4);
        return PushOperand(value, value);
    }
    if (dict && b == 30) return PushReal();
    // Has to come before the test of 22 to 27, which contains 25 and would refuse it.
    if (dict && IsSkippedDictByte(b)) {
        // As FreeType reads it: an operator no entry has, which drops the
        // operands before it.
        CVRN_LOG_INFO(sz_Zidive, "Dictionary operator not supported: {:8d}", b);
        m_nStack = 0;
        return;
    }
    if (dict && b >= 22 && b <= 27) {
        CVRN_LOG_INFO(sz_Zidive, "Operand not supported: {:8d}", b);
        Fail(eUnsupportedOperand);
    }
    const int escOp = b == 12 ? Get() : 0;
    // The handler sees the whole stack from its bottom and returns how many operands it used up.
    // These are taken off the top, a negative answer takes none, and more than there are is an
    // error.
    const int consumed =
        OnOperation(static_cast<unsigned char>(b), static_cast<unsigned char>(escOp), m_nStack, m_aStack);
    if (consumed > m_nStack) {
        m_nStack = 0;
        CVRN_LOG_ERROR(sz_Zidive, "Stack underflow");
        Fail(eStackUnderflow);
    }
    m_nStack -= std::max(consumed, 0);
}

// Each operand keeps an integer and a real reading, and the operator that takes it chooses between
// them.
void CCharStringParser::PushOperand(std::int32_t iValue, double dValue) {
    if (m_nStack == kMaxOperands) {
        m_nStack = 0;
        CVRN_LOG_ERROR(sz_Zidive, "Stack overflow");
        Fail(eStackOverflow);
    }
    m_aStack[m_nStack++] = {iValue, dValue};
}

// A real in nibbles, high nibble first, up to the nibble 0xF: digits, 0xA
// the point, 0xB and 0xC a positive and a negative exponent, 0xE the minus
// sign; 0xD is ignored.
void CCharStringParser::PushReal() {
    // The digits are gathered as one integer and power counts where the point belongs, so rounding
    // happens only once at the end. The bytes E2 A2 5F hold minus, 2, point, 2, 5 and the end:
    // mantissa 225 and power -2 make -2.25.
    long long mantissa = 0;
    int power = 0, exponent = 0;
    bool afterPoint = false, inExponent = false, negativeExponent = false, negative = false;
    for (bool end = false; !end;) {
        const int byte = Get();
        for (const int nibble : {byte >> 4, byte & 0xF}) {
            if (end) break;
            if (nibble <= 9 && inExponent) {
                // The cap is applied at each digit, so a long run of exponent digits cannot
                // overflow the int.
                exponent = std::min(exponent * 10 + nibble, kMaxRealExponent);
            } else if (nibble <= 9 && mantissa < kFullMantissa) {
                mantissa = mantissa * 10 + nibble;
                // A digit behind the point makes the mantissa ten times larger than its value,
                // which one step of power takes back.
                power -= afterPoint;
            } else if (nibble <= 9) {
                // The mantissa is full and the digit is dropped. Before the point it still makes
                // the number ten times larger; behind it, it changes nothing.
                power += !afterPoint;
            } else if (nibble == 0xA) {
                afterPoint = true;
            } else if (nibble == 0xB || nibble == 0xC) {
                inExponent = true;
                negativeExponent = nibble == 0xC;
            } else if (nibble == 0xE) {
                negative = true;
            } else if (nibble == 0xF) {
                end = true;
            }
        }
    }
    if (negative) mantissa = -mantissa;
    const long long total = static_cast<long long>(power) + (negativeExponent ? -exponent : exponent);
    // A number without a decimal shift skips pow and its rounding.
    if (total == 0) return PushOperand(static_cast<std::int32_t>(mantissa), static_cast<double>(mantissa));
    // Beyond a double the value saturates; its integer reading saturates to
    // the 32-bit range.
    double value = static_cast<double>(mantissa) * std::pow(10.0, static_cast<double>(total));
    // A zero mantissa with a huge exponent gives 0 times infinity, which is not a number; the
    // value meant is 0.
    value = std::isnan(value) ? 0 : std::clamp(value, -DBL_MAX, DBL_MAX);
    PushOperand(CFF::TruncateToInt32(value + 0.5), value);
}

// While writing, the length of the target is only the capacity and m_nPosition counts the bytes
// written. The block is therefore not usable until it has been cut to that position, which Finish
// does for DICT data.
CCharStringGenerator::CCharStringGenerator(CData& target, bool dict, bool type2)
    : m_target(target), m_bDict(dict), m_bType2(type2) {
    m_target.Alloc(kInitialCapacity);
}

// Appends the low eight bits of b, so callers may pass wider or negative values unmasked. A full
// block doubles, and at least one byte is asked for, since doubling zero would not grow it.
void CCharStringGenerator::PutOp(int b) {
    if (m_nPosition == m_target.m_nLength)
        m_target.Alloc(static_cast<unsigned long>(std::max<std::uint64_t>(2 * m_target.m_nLength, 1)));
    m_target.m_pData[m_nPosition++] = static_cast<unsigned char>(b);
}

void CCharStringGenerator::PutBigEndian(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) PutOp(static_cast<int>(value >> shift));
}

// Nothing is thrown and bytes may still follow; the flag makes the caller discard the whole block
// at the end.
void CCharStringGenerator::Fail() {
    CVRN_LOG_ERROR(sz_Zidive, "PutOpnd() failed.");
    m_bFailed = true;
}

// Chooses the shortest form the format has for v, mirroring the ranges in Step. For 1000 the rest
// is 892 = 3 * 256 + 124, which gives the bytes 250 and 124.
void CCharStringGenerator::PutOpnd(int v) {
    if (v >= -107 && v <= 107) return PutOp(v + 139);
    if (v >= 108 && v <= 1131) {
        PutOp((v - 108) / 256 + 247);
        return PutOp((v - 108) % 256);
    }
    if (v >= -1131 && v <= -108) {
        PutOp((-v - 108) / 256 + 251);
        return PutOp((-v - 108) % 256);
    }
    // In Type 1 charstrings 255 starts a whole 32-bit integer. Type 2 reads the same bytes as
    // 16.16 fixed point, so this form must not be used there.
    if (!m_bDict && !m_bType2) {
        PutOp(255);
        return PutBigEndian(static_cast<std::uint32_t>(v));
    }
    if (v >= -32768 && v <= 32767) {
        PutOp(28);
        PutOp(v >> 8);
        return PutOp(v);
    }
    // Type 2 has no integer form beyond 16 bits, while DICT data continue with the 32-bit one.
    if (m_bType2) return Fail();
    PutOp(29);
    PutBigEndian(static_cast<std::uint32_t>(v));
}

// Writes v as an integer if it is one within 1e-7, otherwise in the fraction form of the format: a
// real in a DICT, fixed point in Type 2, a division in Type 1. Infinity and NaN have no form and
// fail.
void CCharStringGenerator::PutOpnd(double v) {
    if (!std::isfinite(v)) return Fail();
    const double rounded = std::floor(v + 0.5);
    // The range is tested before the cast, because converting a double outside int is undefined.
    if (std::fabs(v - rounded) < 1e-7 && rounded >= INT32_MIN && rounded <= INT32_MAX)
        return PutOpnd(static_cast<int>(rounded));
    if (m_bDict) return PutReal(v);
    if (m_bType2) {
        // 16.16 fixed point holds -32768 up to below 32768.
        if (!(v >= -32768 && v < 32768)) return Fail();
        PutOp(255);
        // 0.5 becomes 32768 and is written as 255 0 0 128 0.
        return PutBigEndian(static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536)));
    }
    // Type 1 has no reals: the interpreter divides two integers.
    const double divisor = std::trunc(32000 / std::fabs(v));
    // Above 16000 in size no divisor greater than 1 keeps the dividend within 32000, so the value
    // is rounded to an integer and its fraction is lost.
    if (!(divisor > 1))
        return PutOpnd(static_cast<int>(std::clamp(rounded, double{INT32_MIN}, double{INT32_MAX})));
    // 2.5 gives the divisor 12800 and the dividend 32000. Small values would ask for larger
    // divisors and are held at 32000: 0.25 is written as 8000 divided by 32000.
    const double e = std::min(divisor, 32000.0);
    PutOpnd(static_cast<int>(std::trunc(e * v)));
    PutOpnd(static_cast<int>(e));
    // The escape 12 with 12 is the div operator of Type 1.
    PutOp(12);
    PutOp(12);
}

// A DICT real in nibbles from its plain decimal text: digits as themselves,
// the point 0xA, the minus 0xE, leading zeros left out, and 0xF at the end.
void CCharStringGenerator::PutReal(double v) {
    // Plain decimal text of a double holds at most 309 digits before the point.
    char text[400];
    PDF::CGenerator::sprintf(text, "%f", v);
    PutOp(30);
    // The zeros before the point are left out, also after a minus sign.
    std::string digits(text);
    const std::size_t sign = digits[0] == '-' ? 1 : 0;
    // The text -0.500000 becomes -.500000 and is written as the bytes EA 50 00 00 FF.
    digits.erase(sign, digits.find_first_not_of('0', sign) - sign);
    const char* p = digits.c_str();
    int pending = -1;
    for (;; ++p) {
        if (*p != '\0' && *p != '.' && *p != '-' && (*p < '0' || *p > '9')) continue;
        const int nibble = *p == '.' ? 0xA : *p == '-' ? 0xE : *p == '\0' ? 0xF : *p - '0';
        // Nibbles are paired here: the first waits in pending until the second completes the byte.
        if (pending < 0) {
            pending = nibble;
        } else {
            PutOp(pending << 4 | nibble);
            pending = -1;
        }
        if (*p == '\0') break;
    }
    // The closing 0xF fell on a high nibble, and another 0xF fills the byte. The parser ignores
    // it, as it stops at the first.
    if (pending >= 0) PutOp(pending << 4 | 0xF);
}

namespace {

// DICT operators go by one key: the byte, or the escape 12 with the second
// byte in the low bits of kEscaped.
constexpr int kEscaped = 0x100;
constexpr int Escaped(int op2) {
    return kEscaped | op2;
}

// The operators this model keeps or knowingly ignores.
bool IsSupported(int key) {
    // 12 is left out because it only introduces the second byte and is no operator by itself.
    if (key < kEscaped) return key <= 21 && key != 12;
    const int op2 = key & 0xFF;
    return op2 <= 23 || (op2 >= 30 && op2 <= 38);
}

// The operands the scalar operators take from the top of the stack.
int Arity(int key) {
    // Only for operators that take a fixed number of operands; OnOperation handles the arrays
    // before it asks here.
    switch (key) {
        case 5:
            return 4;  // FontBBox
        case Escaped(7):
            return 6;  // FontMatrix
        case 18:
            return 2;  // Private: size and offset
        case Escaped(30):
            return 3;  // ROS
        default:
            return 1;
    }
}

// The reading of an operand a field of type T takes: string IDs the low 16
// bits of the integer.
template <class T>
T ValueOf(const CCharStringParser::Operand& operand) {
    if constexpr (std::is_same_v<T, double>)
        return operand.dValue;
    else if constexpr (std::is_same_v<T, bool>)
        return operand.iValue != 0;
    else
        return static_cast<T>(operand.iValue);
}

// Ties an operator to the field it fills. The field's type decides through ValueOf which reading
// of the operand is stored, so a new entry has to go into the table of its field's type.
template <class T>
struct TScalarEntry {
    int key;
    T CDictionary::*field;
};

// The entries of one operand, by the type of their field.
constexpr TScalarEntry<unsigned short> kSidEntries[] = {
    {0, &CDictionary::m_nVersion},
    {1, &CDictionary::m_nNotice},
    {2, &CDictionary::m_nFullName},
    {3, &CDictionary::m_nFamilyName},
    {4, &CDictionary::m_nWeight},
    {Escaped(0), &CDictionary::m_nCopyright},
    {Escaped(21), &CDictionary::m_nPostScript},
    {Escaped(22), &CDictionary::m_nBaseFontName},
    {Escaped(38), &CDictionary::m_nFontName},
};
constexpr TScalarEntry<int> kIntEntries[] = {
    {13, &CDictionary::m_nUniqueID},
    {Escaped(5), &CDictionary::m_nPaintType},
    {Escaped(6), &CDictionary::m_nCharstringType},
    {Escaped(10), &CDictionary::m_nBlueShift},
    {Escaped(11), &CDictionary::m_nBlueFuzz},
    {Escaped(17), &CDictionary::m_nLanguageGroup},
    {Escaped(19), &CDictionary::m_nInitialRandomSeed},
    {Escaped(20), &CDictionary::m_nSyntheticBase},
    {Escaped(31), &CDictionary::m_nCIDFontVersion},
    {Escaped(32), &CDictionary::m_nCIDFontRevision},
    {Escaped(33), &CDictionary::m_nCIDFontType},
    {Escaped(34), &CDictionary::m_nCIDCount},
    {Escaped(35), &CDictionary::m_nUIDBase},
};
constexpr TScalarEntry<double> kRealEntries[] = {
    {10, &CDictionary::m_dStdHW},
    {11, &CDictionary::m_dStdVW},
    {20, &CDictionary::m_dDefaultWidthX},
    {21, &CDictionary::m_dNominalWidthX},
    {Escaped(2), &CDictionary::m_dItalicAngle},
    {Escaped(3), &CDictionary::m_dUnderlinePosition},
    {Escaped(4), &CDictionary::m_dUnderlineThickness},
    {Escaped(8), &CDictionary::m_dStrokeWidth},
    {Escaped(9), &CDictionary::m_dBlueScale},
    {Escaped(18), &CDictionary::m_dExpansionFactor},
};
constexpr TScalarEntry<long long> kOffsetEntries[] = {
    {15, &CDictionary::m_nCharsetOffset},          {16, &CDictionary::m_nEncodingOffset},
    {17, &CDictionary::m_nCharStringsOffset},      {19, &CDictionary::m_nSubrsOffset},
    {Escaped(36), &CDictionary::m_nFDArrayOffset}, {Escaped(37), &CDictionary::m_nFDSelectOffset},
};
constexpr TScalarEntry<bool> kFlagEntries[] = {
    {Escaped(1), &CDictionary::m_bIsFixedPitch},
    {Escaped(14), &CDictionary::m_bForceBold},
};

// Returns false when the key is not in this table, which lets Apply try one table after the other.
template <class T, std::size_t N>
bool StoreScalar(const TScalarEntry<T> (&entries)[N], int key, const CCharStringParser::Operand& operand,
                 CDictionary& dictionary) {
    for (const TScalarEntry<T>& entry : entries) {
        if (entry.key != key) continue;
        dictionary.*entry.field = ValueOf<T>(operand);
        return true;
    }
    return false;
}

// The Top DICT writer leaves out a real within this of its default.
constexpr double kTopDictTolerance = 1e-7;

// Not finite counts as different, so that writing it fails visibly.
bool Differs(double value, double byDefault) {
    // A NaN makes the comparison false and the negation true, so the value reaches PutOpnd and
    // fails there.
    return !(std::fabs(value - byDefault) <= kTopDictTolerance);
}

// Escaped(7) is 0x107 and is written as 12 and 7. The operands must already be written, since a
// DICT operator follows its operands.
void PutOperator(CCharStringGenerator& generator, int key) {
    if (key >= kEscaped) generator.PutOp(12);
    generator.PutOp(key & 0xFF);
}

void PutInts(CCharStringGenerator& generator, int key, std::initializer_list<int> values) {
    for (const int value : values) generator.PutOpnd(value);
    PutOperator(generator, key);
}

void PutReals(CCharStringGenerator& generator, int key, const double* values, int count) {
    for (int i = 0; i < count; ++i) generator.PutOpnd(values[i]);
    PutOperator(generator, key);
}

// The entry is left out when it has its default, so byDefault must be the value Init gives the
// field.
void PutIntIfSet(CCharStringGenerator& generator, int key, long long value, long long byDefault = 0) {
    // Offsets and sizes take 32 bits in DICT data.
    if (value != byDefault) PutInts(generator, key, {static_cast<int>(value)});
}

// An array entry as DICT data gives it: its first value, then the
// differences of each to the one before.
void PutDeltas(CCharStringGenerator& generator, int key, const double* values, int count, int capacity) {
    // The count is limited to the array, so a wrong one cannot lead the loop past its end. An
    // empty array is written as no entry at all. The values -12, 0, 480, 492 are written as -12,
    // 12, 480, 12.
    count = std::clamp(count, 0, capacity);
    if (count == 0) return;
    generator.PutOpnd(values[0]);
    for (int i = 1; i < count; ++i) generator.PutOpnd(values[i] - values[i - 1]);
    PutOperator(generator, key);
}

// Cuts the block to what the generator wrote; empties it when a value had no
// DICT form.
bool Finish(const CCharStringGenerator& generator, CData& block) {
    // The generator allocates ahead, so without the cut the block would end in unset bytes.
    if (generator.HasFailed()) {
        block.Free();
        return false;
    }
    block.Alloc(static_cast<unsigned long>(generator.m_nPosition));
    return true;
}

// The same entries in another INDEX, through their written form.
bool CopyIndex(const CIndex& source, CIndex& target) {
    // Gives the target a copy that shares no entry with the source; entries of the source that
    // still wait are read on the way. The output stream lives in an inner scope and is gone before
    // the memory is rewound and read.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream(0, 8192);
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        if (!source.Write(output)) return false;
    }
    memory->Reset();
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), true, 8192);
    return target.Read(input);
}

}  // namespace

CDictionary::CDictionary(CCFF* owner) : m_pFont(owner) {
    Init();
}

CDictionary::~CDictionary() {
    FreeOwned();
}

// Sets the fields to their defaults, which the Store methods leave out and a parsed DICT may not
// mention; the values must agree in all these places. The owned pointers are overwritten and not
// freed, so on a dictionary in use FreeOwned has to run first, as Clear does.
void CDictionary::Init() {
    std::fill(std::begin(m_aEncoding), std::end(m_aEncoding), 0);
    m_pCharset = nullptr;
    m_nPaintType = 0;
    m_nFontType = 1;
    m_nCharstringType = 2;
    const double identity[6] = {0.001, 0, 0, 0.001, 0, 0};
    std::copy(std::begin(identity), std::end(identity), m_aFontMatrix);
    // Notes whether a DICT gave the matrix. StoreTopDict goes by this flag and not by the values,
    // so a default matrix that was given explicitly is written again.
    m_bFontMatrix = false;
    std::fill(std::begin(m_aFontBBox), std::end(m_aFontBBox), 0.0);
    m_nUniqueID = 0;
    m_dStrokeWidth = 0;
    std::fill(std::begin(m_aXUID), std::end(m_aXUID), 0);
    m_nXUID = 0;
    m_nFID = 0;
    m_nVersion = m_nNotice = m_nCopyright = m_nFullName = m_nFamilyName = m_nWeight = 0;
    m_dItalicAngle = 0;
    m_bIsFixedPitch = false;
    m_dUnderlinePosition = -100;
    m_dUnderlineThickness = 50;
    m_nPostScript = 0;
    m_nInitialRandomSeed = 0;
    for (double* values : {m_aBlueValues, m_aFamilyBlues}) std::fill(values, values + kMaxBlueValues, 0.0);
    for (double* values : {m_aOtherBlues, m_aFamilyOtherBlues})
        std::fill(values, values + kMaxOtherBlues, 0.0);
    for (double* values : {m_aStemSnapH, m_aStemSnapV}) std::fill(values, values + kMaxStemSnap, 0.0);
    m_nBlueValues = m_nOtherBlues = m_nFamilyBlues = m_nFamilyOtherBlues = m_nStemSnapH = m_nStemSnapV = 0;
    m_dBlueScale = 0.039625;
    m_nBlueShift = 7;
    m_nBlueFuzz = 1;
    m_dStdHW = m_dStdVW = 0;
    m_bForceBold = false;
    m_nLanguageGroup = 0;
    m_nLenIV = 4;
    m_dExpansionFactor = 0.06;
    m_dDefaultWidthX = m_dNominalWidthX = 0;
    m_nRegistry = m_nOrdering = 0;
    m_nSupplement = 0;
    m_nCIDFontVersion = m_nCIDFontRevision = m_nCIDFontType = 0;
    m_nCIDCount = kDefaultCIDCount;
    m_nUIDBase = 0;
    m_nFDArray = 0;
    m_apFDArray = nullptr;
    m_pFDSelect = nullptr;
    m_nFontName = 0;
    m_nSyntheticBase = 0;
    m_nBaseFontName = 0;
    std::fill(std::begin(m_aBaseFontBlend), std::end(m_aBaseFontBlend), 0);
    m_nBaseFontBlend = 0;
    m_nPrivateOffset = m_nPrivateSize = m_nSubrsOffset = 0;
    m_nCharsetOffset = m_nEncodingOffset = m_nCharStringsOffset = 0;
    m_nFDArrayOffset = m_nFDSelectOffset = 0;
    m_charStrings.Alloc(0);
    m_subrs.Alloc(0);
}

// The dictionary owns the Font DICT objects, made with new, and three arrays that must come from
// malloc. The pointers are left as they are, so only destruction or Init may follow.
void CDictionary::FreeOwned() {
    m_charStrings.Alloc(0);
    m_subrs.Alloc(0);
    for (int i = 0; m_apFDArray != nullptr && i < m_nFDArray; ++i) delete m_apFDArray[i];
    std::free(m_apFDArray);
    std::free(m_pFDSelect);
    std::free(m_pCharset);
}

void CDictionary::Clear() {
    FreeOwned();
    Init();
}

// Writes the fields as a Top DICT or Font DICT and replaces the block. Offsets are written with
// the values they have at the time, and the length depends on them: 1000 takes two bytes, 2000
// three and 40000 five. A layout made before the offsets are known may therefore shift.
bool CDictionary::StoreTopDict(CData& block) const {
    CCharStringGenerator generator(block, true, false);
    // CFF wants ROS, or else SyntheticBase, to be the first entry of the Top DICT.
    if (IsCIDKeyed())
        PutInts(generator, Escaped(30), {m_nRegistry, m_nOrdering, m_nSupplement});
    else
        PutIntIfSet(generator, Escaped(20), m_nSyntheticBase);
    // The string ID 0 stands for a name that is not set, so such names are left out.
    const std::pair<int, unsigned short> names[] = {
        {0, m_nVersion},  {1, m_nNotice},     {Escaped(0), m_nCopyright},
        {2, m_nFullName}, {3, m_nFamilyName}, {4, m_nWeight}};
    for (const auto& [key, sid] : names) PutIntIfSet(generator, key, sid);
    if (m_bIsFixedPitch) PutInts(generator, Escaped(1), {1});
    if (Differs(m_dItalicAngle, 0)) PutReals(generator, Escaped(2), &m_dItalicAngle, 1);
    if (Differs(m_dUnderlinePosition, -100)) PutReals(generator, Escaped(3), &m_dUnderlinePosition, 1);
    if (Differs(m_dUnderlineThickness, 50)) PutReals(generator, Escaped(4), &m_dUnderlineThickness, 1);
    PutIntIfSet(generator, Escaped(5), m_nPaintType);
    PutIntIfSet(generator, Escaped(6), m_nCharstringType, 2);
    if (m_bFontMatrix) PutReals(generator, Escaped(7), m_aFontMatrix, 6);
    PutIntIfSet(generator, 13, m_nUniqueID);
    if (std::any_of(std::begin(m_aFontBBox), std::end(m_aFontBBox), [](double v) { return Differs(v, 0); }))
        PutReals(generator, 5, m_aFontBBox, 4);
    if (Differs(m_dStrokeWidth, 0)) PutReals(generator, Escaped(8), &m_dStrokeWidth, 1);
    PutIntIfSet(generator, 15, m_nCharsetOffset);
    PutIntIfSet(generator, 16, m_nEncodingOffset);
    PutIntIfSet(generator, 17, m_nCharStringsOffset);
    if (!IsCIDKeyed()) {
        // A Font DICT is written this way too, so that it gets its Private
        // and FontName entries.
        PutInts(generator, 18, {static_cast<int>(m_nPrivateSize), static_cast<int>(m_nPrivateOffset)});
        PutIntIfSet(generator, Escaped(21), m_nPostScript);
        PutInts(generator, Escaped(38), {m_nFontName});
        return Finish(generator, block);
    }
    PutIntIfSet(generator, Escaped(21), m_nPostScript);
    PutIntIfSet(generator, Escaped(31), m_nCIDFontVersion);
    PutIntIfSet(generator, Escaped(32), m_nCIDFontRevision);
    PutIntIfSet(generator, Escaped(33), m_nCIDFontType);
    PutIntIfSet(generator, Escaped(34), m_nCIDCount, kDefaultCIDCount);
    PutIntIfSet(generator, Escaped(35), m_nUIDBase);
    // These two are written even when zero, unlike the offsets above, so their entries are present
    // in any CID-keyed Top DICT.
    PutInts(generator, Escaped(36), {static_cast<int>(m_nFDArrayOffset)});
    PutInts(generator, Escaped(37), {static_cast<int>(m_nFDSelectOffset)});
    return Finish(generator, block);
}

// Reals of the Private DICT are left out only when they equal their
// defaults exactly.
bool CDictionary::StorePrivateDict(CData& block) const {
    CCharStringGenerator generator(block, true, false);
    PutDeltas(generator, 6, m_aBlueValues, m_nBlueValues, kMaxBlueValues);
    PutDeltas(generator, 7, m_aOtherBlues, m_nOtherBlues, kMaxOtherBlues);
    PutDeltas(generator, 8, m_aFamilyBlues, m_nFamilyBlues, kMaxBlueValues);
    PutDeltas(generator, 9, m_aFamilyOtherBlues, m_nFamilyOtherBlues, kMaxOtherBlues);
    if (m_dBlueScale != 0.039625) PutReals(generator, Escaped(9), &m_dBlueScale, 1);
    PutIntIfSet(generator, Escaped(10), m_nBlueShift, 7);
    PutIntIfSet(generator, Escaped(11), m_nBlueFuzz, 1);
    if (m_dStdHW != 0) PutReals(generator, 10, &m_dStdHW, 1);
    if (m_dStdVW != 0) PutReals(generator, 11, &m_dStdVW, 1);
    PutDeltas(generator, Escaped(12), m_aStemSnapH, m_nStemSnapH, kMaxStemSnap);
    PutDeltas(generator, Escaped(13), m_aStemSnapV, m_nStemSnapV, kMaxStemSnap);
    if (m_bForceBold) PutInts(generator, Escaped(14), {1});
    PutIntIfSet(generator, Escaped(17), m_nLanguageGroup);
    if (m_dExpansionFactor != 0.06) PutReals(generator, Escaped(18), &m_dExpansionFactor, 1);
    PutIntIfSet(generator, Escaped(19), m_nInitialRandomSeed);
    // CFF counts this offset from the start of the Private DICT, not from the start of the font
    // data.
    PutIntIfSet(generator, 19, m_nSubrsOffset);
    if (m_dDefaultWidthX != 0) PutReals(generator, 20, &m_dDefaultWidthX, 1);
    if (m_dNominalWidthX != 0) PutReals(generator, 21, &m_dNominalWidthX, 1);
    return Finish(generator, block);
}

// Copies what the two DICTs can express and the local subroutines. Charstrings, charset and Font
// DICTs are not copied, only their offsets, and Clear removes those this dictionary had.
bool CDictionary::Set(const CDictionary& source) {
    if (&source == this) return true;
    CData topDict, privateDict;
    // Both blocks are made before Clear, so a source that cannot be written leaves this dictionary
    // unchanged. After a later failure it is cleared or partly filled.
    if (!source.StoreTopDict(topDict) || !source.StorePrivateDict(privateDict)) return false;
    Clear();
    CDictParser parser(this);
    try {
        // One parser serves both blocks because no operator has a different meaning in the Top and
        // the Private DICT.
        parser.Parse(topDict, true);
        parser.Parse(privateDict, true);
    } catch (int) {
        return false;
    }
    return CopyIndex(source.m_subrs, m_subrs);
}

// Turns the differences in a DICT array back into values by a running sum, the inverse of
// PutDeltas: 10, 20, 5 become 10, 30, 35. Operands beyond the capacity are left out, and with none
// the count becomes 0.
void CDictParser::StoreDoubleArray(const char* name, double* values, int& count, int capacity, int n,
                                   Operand* operands) {
    if (n > capacity) CVRN_LOG_INFO(sz_Zidive, "{}: Array overflow.", name);
    if (n == 0) CVRN_LOG_INFO(sz_Zidive, "{}: Empty array.", name);
    count = std::clamp(n, 0, capacity);
    // A sum beyond a double saturates, as the operands themselves do.
    double sum = 0;
    for (int i = 0; i < count; ++i) values[i] = sum = std::clamp(sum + operands[i].dValue, -DBL_MAX, DBL_MAX);
}

// With delta the values are running sums, as BaseFontBlend needs them; without it they are stored
// as given, as for XUID. The 64-bit sum leaves room to clamp before it is narrowed.
void CDictParser::StoreIntArray(const char* name, int* values, int& count, int capacity, bool delta, int n,
                                Operand* operands) {
    if (n > capacity) CVRN_LOG_INFO(sz_Zidive, "{}: Array overflow.", name);
    if (n == 0) CVRN_LOG_INFO(sz_Zidive, "{}: Empty array.", name);
    count = std::clamp(n, 0, capacity);
    // A sum beyond 32 bits saturates.
    long long sum = 0;
    for (int i = 0; i < count; ++i) {
        sum = delta ? std::clamp<long long>(sum + operands[i].iValue, INT32_MIN, INT32_MAX)
                    : operands[i].iValue;
        values[i] = static_cast<int>(sum);
    }
}

// Blue zones come in pairs of lower and upper edge, so a last value without a partner is dropped:
// of five operands four are stored, yet all five count as used. Without operands the former array
// stays.
int CDictParser::StoreBlues(const char* name, double* values, int& count, int capacity, int n,
                            Operand* operands) {
    if (n == 0) return 0;
    StoreDoubleArray(name, values, count, capacity, n, operands);
    if (count % 2 != 0) {
        --count;
        CVRN_LOG_INFO(sz_Zidive, "Odd number of {}.", name);
    }
    return n;
}

// Files one DICT operator and its operands and returns how many Step shall remove. Array operators
// and unknown ones use up the whole stack. A scalar operator takes just what it needs from the
// top, and anything below stays for the next operator.
int CDictParser::OnOperation(unsigned char op, unsigned char op2, int count, Operand* operands) {
    const int key = op == 12 ? Escaped(op2) : op;
    if (!IsSupported(key)) {
        if (key >= kEscaped)
            CVRN_LOG_INFO(sz_Zidive, "Dictionary operator not supported: 12 {:8d}", op2);
        else
            CVRN_LOG_INFO(sz_Zidive, "Dictionary operator not supported: {:8d}", op);
        return count;
    }
    CDictionary& d = *m_pDictionary;
    switch (key) {
        case 6:
            return StoreBlues("BlueValues", d.m_aBlueValues, d.m_nBlueValues, CDictionary::kMaxBlueValues,
                              count, operands);
        case 7:
            return StoreBlues("OtherBlues", d.m_aOtherBlues, d.m_nOtherBlues, CDictionary::kMaxOtherBlues,
                              count, operands);
        case 8:
            return StoreBlues("FamilyBlues", d.m_aFamilyBlues, d.m_nFamilyBlues, CDictionary::kMaxBlueValues,
                              count, operands);
        case 9:
            return StoreBlues("FamilyOtherBlues", d.m_aFamilyOtherBlues, d.m_nFamilyOtherBlues,
                              CDictionary::kMaxOtherBlues, count, operands);
        case 14:
            StoreIntArray("XUID", d.m_aXUID, d.m_nXUID, CDictionary::kMaxXUID, false, count, operands);
            return count;
        case Escaped(12):
            StoreDoubleArray("StemSnapH", d.m_aStemSnapH, d.m_nStemSnapH, CDictionary::kMaxStemSnap, count,
                             operands);
            return count;
        case Escaped(13):
            StoreDoubleArray("StemSnapV", d.m_aStemSnapV, d.m_nStemSnapV, CDictionary::kMaxStemSnap, count,
                             operands);
            return count;
        case Escaped(23):
            StoreIntArray("BaseFontBlend", d.m_aBaseFontBlend, d.m_nBaseFontBlend,
                          CDictionary::kMaxBaseFontBlend, true, count, operands);
            return count;
        default:
            break;
    }
    // Too few operands: the entry stays and the operands are dropped; the
    // peers read such DICTs, and an entry they lack keeps its default.
    const int arity = Arity(key);
    if (count >= arity) {
        // Points at the last operand; Apply reaches the earlier ones by negative indexes, which
        // the test of arity keeps within the stack.
        Apply(key, operands + count - 1);
        return arity;
    }
    if (key >= kEscaped)
        CVRN_LOG_INFO(sz_Zidive, "Dictionary operator 12 {:d} lacks operands.", op2);
    else
        CVRN_LOG_INFO(sz_Zidive, "Dictionary operator {:d} lacks operands.", op);
    return count;
}

// Stores the operands of a scalar operator, top the last of them.
void CDictParser::Apply(int key, const Operand* top) {
    CDictionary& d = *m_pDictionary;
    switch (key) {
        case 5:
            // The operands are in file order, so the first of the four is three places below the
            // top.
            for (int i = 0; i < 4; ++i) d.m_aFontBBox[i] = top[i - 3].dValue;
            return;
        case 18:
            // Private gives its size first and its offset last.
            d.m_nPrivateSize = top[-1].iValue;
            d.m_nPrivateOffset = top->iValue;
            return;
        case Escaped(7):
            for (int i = 0; i < 6; ++i) d.m_aFontMatrix[i] = top[i - 5].dValue;
            d.m_bFontMatrix = true;
            return;
        case Escaped(30):
            d.m_nRegistry = ValueOf<unsigned short>(top[-2]);
            d.m_nOrdering = ValueOf<unsigned short>(top[-1]);
            d.m_nSupplement = top->iValue;
            return;
        // Each key is in one table at most, and the chain stops at the table that has it.
        default:
            // 12 15 and 12 16 are in no table: their operand goes unused.
            StoreScalar(kSidEntries, key, *top, d) || StoreScalar(kIntEntries, key, *top, d) ||
                StoreScalar(kRealEntries, key, *top, d) || StoreScalar(kOffsetEntries, key, *top, d) ||
                StoreScalar(kFlagEntries, key, *top, d);
    }
}

CCFF::CCFF() {
    Init();
}

CCFF::~CCFF() {
    for (CDictionary* font : m_apFonts) delete font;
}

// Puts the members into the state of a new font set. The dictionary pointers are only set to null,
// so Clear deletes the dictionaries first. The String INDEX itself is not emptied here.
void CCFF::Init() {
    // Major version 1, minor version 0, a header of 4 bytes and offsets of 1 byte.
    const unsigned char header[4] = {1, 0, 4, 1};
    std::copy(std::begin(header), std::end(header), m_header);
    std::fill(std::begin(m_apFonts), std::end(m_apFonts), nullptr);
    // The String INDEX may be replaced after this; the lookup starts again.
    m_customStrings.clear();
    m_nIndexedStrings = 0;
    m_bStringsRefused = false;
    m_aUnrepaired = {};
    m_nRepairOperators = 0;
    m_bRepairRefused = false;
    m_bRepairEmpties = false;
}

void CCFF::Clear() {
    for (CDictionary* font : m_apFonts) delete font;
    Init();
}

// Null stands both for a number out of range and for a font that is not there.
CDictionary* CCFF::GetDictionary(int i) {
    return i >= 0 && i < kMaxFonts ? m_apFonts[i] : nullptr;
}

// IDs below nStandardStrings name the fixed table, those from there on the entries of the String
// INDEX. Null means no string, for ID 0 as for an undefined one, while an entry without data gives
// an empty text. The pointer belongs to the table or the entry and must not be freed.
const char* CCFF::GetString(unsigned short sid) const {
    if (sid == 0) return nullptr;
    if (sid < nStandardStrings) return StandardStrings[sid];
    if (sid - nStandardStrings < m_stringIndex.m_nCount) {
        const CData& entry = m_stringIndex.Entry(sid - nStandardStrings);
        return entry.m_pData != nullptr ? reinterpret_cast<const char*>(entry.m_pData) : "";
    }
    if (sid > kMaxSID)
        CVRN_LOG_ERROR(sz_Zidive, "Invalid SID: {:8d}", sid);
    else
        CVRN_LOG_ERROR(sz_Zidive, "String not defined: {:8d}", sid);
    return nullptr;
}

// Returns the ID of s, looking among the standard strings, then among the custom ones, and adding
// it only if both lack it, so equal strings share an ID. Null, an empty string and a full table
// give 0, which GetString turns back into null.
int CCFF::PutString(const char* s) {
    if (s == nullptr || *s == '\0') return 0;
    // StandardSIDs lists the IDs in the strcmp order of their strings, which the binary search
    // depends on.
    const unsigned short* const standard = std::lower_bound(
        std::begin(StandardSIDs), std::end(StandardSIDs), s,
        [](unsigned short sid, const char* text) { return std::strcmp(StandardStrings[sid], text) < 0; });
    if (standard != std::end(StandardSIDs) && std::strcmp(StandardStrings[*standard], s) == 0)
        return *standard;
    const std::string text(s);
    const int found = FindCustomString(text);
    if (found >= 0) return nStandardStrings + found;
    const int position = m_stringIndex.m_nCount;
    // A SID is 16 bits and the valid ones end at kMaxSID: a string past them
    // would wrap onto another. It is refused, and so is writing the set.
    if (position > kMaxSID - nStandardStrings) {
        // The flag also limits the message to the first string refused.
        if (!m_bStringsRefused) CVRN_LOG_ERROR(sz_Zidive, "String table full: {:8d} strings", position);
        m_bStringsRefused = true;
        return 0;
    }
    // The new entry is not put into the lookup here; the next FindCustomString indexes it along
    // with any others added since.
    m_stringIndex.Alloc(position + 1);
    CData& entry = m_stringIndex.Entry(position);
    // Alloc puts a zero behind the text, which makes the entry readable as a C string through
    // GetString.
    entry.Alloc(static_cast<unsigned long>(text.size()));
    std::memcpy(entry.m_pData, text.data(), text.size());
    return nStandardStrings + position;
}

namespace {

// An empty entry may have a null pointer, so it gets an empty view without looking at m_pData.
std::string_view Bytes(const CData& entry) {
    return entry.m_nLength == 0
               ? std::string_view()
               : std::string_view(reinterpret_cast<const char*>(entry.m_pData), entry.m_nLength);
}

}  // namespace

// Adds only the entries that came since the last call, so a series of PutString calls does not
// index the whole table each time. A table that became shorter is indexed anew, because old
// positions may no longer exist. Of equal entries the first keeps its place, since emplace does
// not replace.
void CCFF::IndexCustomStrings() {
    if (m_stringIndex.m_nCount < m_nIndexedStrings) {
        m_customStrings.clear();
        m_nIndexedStrings = 0;
    }
    for (; m_nIndexedStrings < m_stringIndex.m_nCount; ++m_nIndexedStrings)
        m_customStrings.emplace(Bytes(m_stringIndex.Entry(m_nIndexedStrings)), m_nIndexedStrings);
}

// The position of the first entry that holds s, or -1.
int CCFF::FindCustomString(const std::string& s) {
    IndexCustomStrings();
    auto found = m_customStrings.find(s);
    if (found == m_customStrings.end()) return -1;
    // The lookup may be older than the entry, so a hit counts only if the entry still holds the
    // text.
    if (Bytes(m_stringIndex.Entry(found->second)) == s) return found->second;
    // An entry was changed in place since it was indexed: index them all again.
    m_customStrings.clear();
    m_nIndexedStrings = 0;
    // After this one rebuild the lookup matches the entries, and its answer is taken without
    // another check.
    IndexCustomStrings();
    found = m_customStrings.find(s);
    return found != m_customStrings.end() ? found->second : -1;
}

}  // namespace CFF
