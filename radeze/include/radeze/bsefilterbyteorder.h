// Streams of 16-bit and 32-bit text units over byte streams, in a stated byte
// order: a decode reader turns the bytes of its source into whole units, an
// encode reader turns the units of its source into bytes.
//
// Both are pull filters that do their work as they are read; neither can be
// written to (Write gives 0). They hold a reference to their source, which may
// be missing (they then deliver nothing), and keep the error context without
// one. A decode reader whose source ends inside a unit reports 0x80300040 to
// its context on every read that finds the source exhausted with bytes of the
// unit pending. Used by one thread at a time.
#pragma once

#include <cstdint>

#include "radeze/bsecommon.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ {

class IErrorContext;

// "Unexpected end of stream or invalid number of bytes in stream."
inline constexpr TPDFErrorCode kErrorUnexpectedEndOfStream = 0x80300040;

// The byte order of a unit; the high byte of a CByteEncoding.
enum TByteOrder : unsigned char {
    eByteOrderNotStated = 0,
    eLittleEndian = 1,  // the order in which the supported processors hold units
    eBigEndian = 2,
};

// Base of the filters that deliver units of type Out while reading a stream of
// units of type In.
template <class Out, class In>
class CBasicFilter : public CObject, public IBasicStream<Out> {
public:
    // Takes a reference to source (may be null); context is not owned.
    CBasicFilter(IBasicStream<In>* source, IErrorContext* context) : m_source(source), m_context(context) {}

    using IBasicStream<Out>::IsValid;

    // The source is present and valid.
    bool OnIsValid() const override { return HasSource() && m_source->IsValid(); }

protected:
    bool HasSource() const { return IsValidPointer(m_source.Get()); }

    CObjectPtr<IBasicStream<In>> m_source;
    IErrorContext* m_context;
};

template <class T, TByteOrder order>
class CByteOrderDecodeReaderImpl;
template <class T, TByteOrder order>
class CByteOrderEncodeReaderImpl;

// Units of type T (unsigned short or wchar_t) from the bytes of a byte stream.
// Lengths and positions are the source's divided by the unit size.
template <class T>
class CByteOrderDecodeReader : public CBasicFilter<T, unsigned char> {
public:
    // A new reader for little-endian (1) or big-endian (2) units; empty for
    // any other order, nothing reported.
    static CObjectPtr<CByteOrderDecodeReader> Create(TByteOrder order, IBasicStream<unsigned char>* source,
                                                     IErrorContext* context);

    CByteOrderDecodeReader(IBasicStream<unsigned char>* source, IErrorContext* context)
        : CBasicFilter<T, unsigned char>(source, context) {}

    long long OnGetLength() const override;
    bool OnIsSeekable() const override;
    bool OnReset() override;
    // Skips the bytes of count units, counting those of a pending unit as
    // already taken.
    bool OnSkip(unsigned long count) override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;

protected:
    static constexpr unsigned kUnitSize = sizeof(T);

    // Up to count whole units in the source's byte order, from one read of
    // the source; the bytes of an incomplete unit wait for the next call.
    unsigned long ReadUnits(T* buffer, unsigned long count);

private:
    unsigned char m_pending[kUnitSize] = {};
    std::uint64_t m_pendingCount = 0;
};

// Bytes of the units of type T (unsigned short or wchar_t) of a unit stream.
// Lengths and positions are the source's times the unit size; it cannot skip
// or seek.
template <class T>
class CByteOrderEncodeReader : public CBasicFilter<unsigned char, T> {
public:
    // A new reader for little-endian (1) or big-endian (2) units; empty for
    // any other order, nothing reported.
    static CObjectPtr<CByteOrderEncodeReader> Create(TByteOrder order, IBasicStream<T>* source,
                                                     IErrorContext* context);

    CByteOrderEncodeReader(IBasicStream<T>* source, IErrorContext* context)
        : CBasicFilter<unsigned char, T>(source, context) {}

    long long OnGetLength() const override;
    bool OnIsSeekable() const override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;

protected:
    static constexpr unsigned kUnitSize = sizeof(T);

    // The bytes of up to count / unit-size whole units, as the machine holds
    // them; a count below one unit reads nothing.
    unsigned long ReadUnitBytes(unsigned char* buffer, unsigned long count);
};

// The readers of one byte order. Order 1 is the machine's: its units pass as
// they are; order 2 has the bytes of every unit reversed.
template <class T, TByteOrder order>
class CByteOrderDecodeReaderImpl final : public CByteOrderDecodeReader<T> {
    static_assert(order == eLittleEndian || order == eBigEndian);

public:
    using CByteOrderDecodeReader<T>::CByteOrderDecodeReader;

    unsigned long OnRead(T* buffer, unsigned long count) override;
};

template <class T, TByteOrder order>
class CByteOrderEncodeReaderImpl final : public CByteOrderEncodeReader<T> {
    static_assert(order == eLittleEndian || order == eBigEndian);

public:
    using CByteOrderEncodeReader<T>::CByteOrderEncodeReader;

    // Stores unit at out (any alignment) in this reader's byte order.
    static void WriteElement(T unit, unsigned char* out);

    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
};

template <class T>
using CByteOrderDecodeReaderNative = CByteOrderDecodeReaderImpl<T, eLittleEndian>;
template <class T>
using CByteOrderEncodeReaderNative = CByteOrderEncodeReaderImpl<T, eLittleEndian>;

extern template class CByteOrderDecodeReader<unsigned short>;
extern template class CByteOrderDecodeReader<wchar_t>;
extern template class CByteOrderEncodeReader<unsigned short>;
extern template class CByteOrderEncodeReader<wchar_t>;
extern template class CByteOrderDecodeReaderImpl<unsigned short, eLittleEndian>;
extern template class CByteOrderDecodeReaderImpl<unsigned short, eBigEndian>;
extern template class CByteOrderDecodeReaderImpl<wchar_t, eLittleEndian>;
extern template class CByteOrderDecodeReaderImpl<wchar_t, eBigEndian>;
extern template class CByteOrderEncodeReaderImpl<unsigned short, eLittleEndian>;
extern template class CByteOrderEncodeReaderImpl<unsigned short, eBigEndian>;
extern template class CByteOrderEncodeReaderImpl<wchar_t, eLittleEndian>;
extern template class CByteOrderEncodeReaderImpl<wchar_t, eBigEndian>;

}  // namespace ZAZ
