/*
 * Converts between byte streams and streams of 2- or 4-byte units in a chosen byte order, in both
 * directions while being read. Create picks the class for the order; its OnRead lets the shared
 * base fetch whole units and then, for big-endian data, reverses them in place. The decode side
 * keeps the bytes of an incomplete unit in m_pending for the next read, and drops them once the
 * source has been moved elsewhere. Lengths and positions are converted between bytes and units on
 * the way through.
 */
#include "radeze/bsefilterbyteorder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>
#include <type_traits>

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

// Order 1 passes units through untouched, which is right only where the
// machine holds them little-endian.
static_assert(std::endian::native == std::endian::little, "byte order 1 is taken as the machine's");

namespace {

// Any size but 2 maps to 32 bits, so T must be 2 or 4 bytes wide; wchar_t is 2 on Windows and 4 on
// Linux.
template <class T>
using TUnsignedUnit = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>;

inline std::uint16_t ReverseBytes(std::uint16_t value) {
    return __builtin_bswap16(value);
}
inline std::uint32_t ReverseBytes(std::uint32_t value) {
    return __builtin_bswap32(value);
}

// Reverses the bytes of each of `units` units of type T at bytes, whatever
// their alignment.
template <class T>
void ReverseUnits(unsigned char* bytes, unsigned long units) {
    // Copying through a local keeps the access valid at any address. With 2-byte units, 00 41
    // becomes 41 00.
    TUnsignedUnit<T> unit;
    for (unsigned long i = 0; i < units; ++i, bytes += sizeof unit) {
        std::memcpy(&unit, bytes, sizeof unit);
        unit = ReverseBytes(unit);
        std::memcpy(bytes, &unit, sizeof unit);
    }
}

// value * factor, saturated at the largest value of the type.
template <class N>
N SaturatedProduct(N value, unsigned factor) {
    constexpr N kMax = std::numeric_limits<N>::max();
    // The limit is divided rather than the value multiplied, so the test itself cannot overflow.
    // The value must not be negative, which ScaleUp rules out first.
    return value > kMax / factor ? kMax : value * factor;
}

// A source length or position in the units of the reader; -1 stays -1.
long long ScaleDown(long long bytes, unsigned unitSize) {
    return bytes < 0 ? -1 : bytes / unitSize;
}
long long ScaleUp(long long units, unsigned unitSize) {
    return units < 0 ? -1 : SaturatedProduct(units, unitSize);
}

// A new reader of TReader's family for order 1 or 2, else null.
template <template <class, TByteOrder> class TReader, class T, class TResult, class TSource>
CObjectPtr<TResult> CreateForOrder(TByteOrder order, TSource* source, IErrorContext* context) {
    // The order is a template argument of the reader, so the choice is made once here and not for
    // each unit read.
    switch (order) {
        case eLittleEndian:
            return new TReader<T, eLittleEndian>(source, context);
        case eBigEndian:
            return new TReader<T, eBigEndian>(source, context);
        default:
            return nullptr;
    }
}

// Units read through an aligned chunk when the caller's buffer cannot hold a
// unit at its address.
constexpr unsigned long kUnalignedChunkUnits = 256;

}  // namespace

// ---- decode reader --------------------------------------------------------------

template <class T>
CObjectPtr<CByteOrderDecodeReader<T>> CByteOrderDecodeReader<T>::Create(TByteOrder order,
                                                                        IBasicStream<unsigned char>* source,
                                                                        IErrorContext* context) {
    return CreateForOrder<CByteOrderDecodeReaderImpl, T, CByteOrderDecodeReader>(order, source, context);
}

template <class T>
unsigned long CByteOrderDecodeReader<T>::ReadUnits(T* buffer, unsigned long count) {
    // Without room for one unit the pending bytes could not even be put back.
    if (count == 0) return 0;
    count = std::min(count, ULONG_MAX / kUnitSize);
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    // The source bytes land right behind the pending ones in the caller's buffer, so a split unit
    // comes together in place. Fewer bytes than one unit are pending and count is at least 1, so
    // they fit.
    std::memcpy(bytes, m_pending, m_pendingCount);
    const unsigned long got =
        this->HasSource() ? this->m_source->Read(bytes + m_pendingCount, count * kUnitSize - m_pendingCount)
                          : 0;
    if (got == 0) {
        if (m_pendingCount > 0)
            IErrorContext::ReportError(this->m_context, new CError(kErrorUnexpectedEndOfStream));
        return 0;
    }
    const std::uint64_t total = m_pendingCount + got;
    const unsigned long units = static_cast<unsigned long>(total / kUnitSize);
    // The tail is saved for the next call. With 4-byte units, 2 bytes pending and 7 read, the
    // total of 9 gives 2 units and leaves 1 byte, taken from offset 8.
    m_pendingCount = total % kUnitSize;
    std::memcpy(m_pending, bytes + units * kUnitSize, m_pendingCount);
    return units;
}

template <class T>
long long CByteOrderDecodeReader<T>::OnGetLength() const {
    return this->HasSource() ? ScaleDown(this->m_source->GetLength(), kUnitSize) : 0;
}

template <class T>
bool CByteOrderDecodeReader<T>::OnIsSeekable() const {
    return this->HasSource() && this->m_source->IsSeekable();
}

template <class T>
bool CByteOrderDecodeReader<T>::OnReset() {
    if (!this->HasSource() || !this->m_source->Reset()) return false;
    m_pendingCount = 0;
    return true;
}

template <class T>
bool CByteOrderDecodeReader<T>::OnSkip(unsigned long count) {
    if (!this->HasSource()) return false;
    // Skipping no unit keeps a pending part of the next one.
    if (count == 0) return true;
    // The pending bytes were already taken from the source and belong to the first unit skipped: 3
    // units of 4 bytes with 1 pending skip 11 bytes. kSkipToEnd is a marker and must not be
    // scaled.
    const unsigned long bytes =
        count == kSkipToEnd ? kSkipToEnd
                            : SaturatedProduct(count, kUnitSize) - static_cast<unsigned long>(m_pendingCount);
    if (!this->m_source->Skip(bytes)) return false;
    m_pendingCount = 0;
    return true;
}

template <class T>
long long CByteOrderDecodeReader<T>::OnTell() const {
    // The source stands ahead by the pending bytes, always less than a unit, and rounding down
    // removes them: at byte 9 with 1 pending, 4-byte units give 2.
    return this->HasSource() ? ScaleDown(this->m_source->Tell(), kUnitSize) : 0;
}

template <class T>
bool CByteOrderDecodeReader<T>::OnSeek(long long position) {
    if (!this->HasSource() || !this->m_source->Seek(ScaleUp(position, kUnitSize))) return false;
    m_pendingCount = 0;
    return true;
}

template <class T>
unsigned long CByteOrderDecodeReader<T>::OnGetPreferredBufferSize() const {
    return this->HasSource() ? this->m_source->GetPreferredBufferSize() / kUnitSize : 0;
}

template <class T, TByteOrder order>
unsigned long CByteOrderDecodeReaderImpl<T, order>::OnRead(T* buffer, unsigned long count) {
    const unsigned long units = this->ReadUnits(buffer, count);
    // Only whole units are reversed. The tail was saved before this in source order, so it is
    // reversed once, together with the rest of its unit.
    if constexpr (order == eBigEndian) ReverseUnits<T>(reinterpret_cast<unsigned char*>(buffer), units);
    return units;
}

// ---- encode reader --------------------------------------------------------------

template <class T>
CObjectPtr<CByteOrderEncodeReader<T>> CByteOrderEncodeReader<T>::Create(TByteOrder order,
                                                                        IBasicStream<T>* source,
                                                                        IErrorContext* context) {
    return CreateForOrder<CByteOrderEncodeReaderImpl, T, CByteOrderEncodeReader>(order, source, context);
}

template <class T>
unsigned long CByteOrderEncodeReader<T>::ReadUnitBytes(unsigned char* buffer, unsigned long count) {
    // A count below one unit gives 0, as no part of a unit is kept between calls.
    const unsigned long units = count / kUnitSize;
    if (!this->HasSource() || units == 0) return 0;
    // A T must not be written through a misaligned pointer, so such a buffer is filled by way of
    // chunk. That path gives at most 256 units a call, so the result may be short before the
    // source ends.
    if (reinterpret_cast<std::uintptr_t>(buffer) % alignof(T) == 0)
        return this->m_source->Read(reinterpret_cast<T*>(buffer), units) * kUnitSize;
    T chunk[kUnalignedChunkUnits];
    const unsigned long bytes =
        this->m_source->Read(chunk, std::min(units, kUnalignedChunkUnits)) * kUnitSize;
    std::memcpy(buffer, chunk, bytes);
    return bytes;
}

template <class T>
long long CByteOrderEncodeReader<T>::OnGetLength() const {
    return this->HasSource() ? ScaleUp(this->m_source->GetLength(), kUnitSize) : 0;
}

template <class T>
bool CByteOrderEncodeReader<T>::OnIsSeekable() const {
    return false;
}

template <class T>
bool CByteOrderEncodeReader<T>::OnReset() {
    return this->HasSource() && this->m_source->Reset();
}

template <class T>
long long CByteOrderEncodeReader<T>::OnTell() const {
    return this->HasSource() ? ScaleUp(this->m_source->Tell(), kUnitSize) : 0;
}

template <class T>
bool CByteOrderEncodeReader<T>::OnSeek(long long) {
    return false;
}

template <class T>
unsigned long CByteOrderEncodeReader<T>::OnGetPreferredBufferSize() const {
    return this->HasSource() ? SaturatedProduct(this->m_source->GetPreferredBufferSize(), kUnitSize)
                             : kUnitSize;
}

template <class T, TByteOrder order>
void CByteOrderEncodeReaderImpl<T, order>::WriteElement(T unit, unsigned char* out) {
    // The cast to an unsigned type of the same size selects the ReverseBytes overload; memcpy then
    // accepts any address for out.
    auto value = std::bit_cast<TUnsignedUnit<T>>(unit);
    if constexpr (order == eBigEndian) value = ReverseBytes(value);
    std::memcpy(out, &value, sizeof value);
}

template <class T, TByteOrder order>
unsigned long CByteOrderEncodeReaderImpl<T, order>::OnRead(unsigned char* buffer, unsigned long count) {
    const unsigned long bytes = this->ReadUnitBytes(buffer, count);
    if constexpr (order == eBigEndian) ReverseUnits<T>(buffer, bytes / sizeof(T));
    return bytes;
}

// The member templates are defined in this source file, so the linker finds them only for the
// types and orders listed here; a further unit type needs its own lines for the bases and for both
// orders.
template class CByteOrderDecodeReader<unsigned short>;
template class CByteOrderDecodeReader<wchar_t>;
template class CByteOrderEncodeReader<unsigned short>;
template class CByteOrderEncodeReader<wchar_t>;
template class CByteOrderDecodeReaderImpl<unsigned short, eLittleEndian>;
template class CByteOrderDecodeReaderImpl<unsigned short, eBigEndian>;
template class CByteOrderDecodeReaderImpl<wchar_t, eLittleEndian>;
template class CByteOrderDecodeReaderImpl<wchar_t, eBigEndian>;
template class CByteOrderEncodeReaderImpl<unsigned short, eLittleEndian>;
template class CByteOrderEncodeReaderImpl<unsigned short, eBigEndian>;
template class CByteOrderEncodeReaderImpl<wchar_t, eLittleEndian>;
template class CByteOrderEncodeReaderImpl<wchar_t, eBigEndian>;

}  // namespace ZAZ
