// The stream interface that every file, memory stream, filter and codec of the
// library implements and hands to the others.
//
// Callers use the public non-virtual wrappers (Read, Write, Seek, ...); each
// forwards to the On-hook of the same stem. A wrapper called through a pointer
// below 4096 touches nothing and returns a fixed value (false, 0, -1 for Read2
// and ReadAll2, 1 for GetPreferredBufferSize, null), so that a missing stream is
// never dereferenced.
//
// Units: every count, position and length is in units of T (bytes for the byte
// stream). Positions and lengths are signed 64-bit, -1 meaning "not known";
// counts are unsigned, a skip count with all bits set means "to the end".
// Read returns 0 both at the end and on failure; Read2 tells them apart (0 end,
// -1 failure). The interface reports no errors; implementations report theirs
// to the error context they were given.
#pragma once

#include <climits>
#include <cstddef>

#include "radeze/bsebuffer.h"
#include "radeze/bsecommon.h"
#include "radeze/bseobject.h"

namespace ZAZ {

template <class T>
class IBasicStream;

// The buffer that ReadToEnd fills: 8 inline bytes whatever the unit width.
template <class T>
using TStreamBuffer = CBuffer<T, false, 8 / sizeof(T)>;

// A skip count with all bits set moves to the end of the stream.
inline constexpr unsigned long kSkipToEnd = ~0ul;
// The preferred buffer size of a stream without a block size of its own; code
// matching two streams' sizes treats it as no preference.
inline constexpr unsigned long kNeutralBufferSize = 8192;
// Copy count meaning "the rest of the source".
inline constexpr long long kCopyAll = LLONG_MAX;

template <class T>
class IStreamBase : public virtual IObject {
public:
    using TStream = IBasicStream<T>;
    using TBuffer = TStreamBuffer<T>;

    bool IsValid() const { return IsValidPointer(this) && this->OnIsValid(); }
    long long GetLength() const { return IsValidPointer(this) ? OnGetLength() : 0; }
    bool IsSeekable() const { return IsValidPointer(this) && OnIsSeekable(); }
    bool Reset() { return IsValidPointer(this) && OnReset(); }
    bool Skip(unsigned long count) { return IsValidPointer(this) && OnSkip(count); }
    long long Tell() const { return IsValidPointer(this) ? OnTell() : 0; }
    bool Seek(long long position) { return IsValidPointer(this) && OnSeek(position); }
    unsigned long GetPreferredBufferSize() const {
        return IsValidPointer(this) ? OnGetPreferredBufferSize() : 1;
    }
    unsigned long Read(T* buffer, unsigned long count) {
        return IsValidPointer(this) ? OnRead(buffer, count) : 0;
    }
    long Read2(T* buffer, unsigned long count) { return IsValidPointer(this) ? OnRead2(buffer, count) : -1; }
    unsigned long Write(const T* data, unsigned long count) {
        return IsValidPointer(this) ? OnWrite(data, count) : 0;
    }
    bool IsFile() const { return IsValidPointer(this) && OnIsFile(); }
    const char* GetFileName() const { return IsValidPointer(this) ? OnGetFileName() : nullptr; }
    // A new stream (reference count 0) over the same data, or null.
    TStream* Duplicate() { return IsValidPointer(this) ? OnDuplicate() : nullptr; }
    bool Copy(TStream* source, long long count = kCopyAll, bool pad = false) {
        return IsValidPointer(this) && OnCopy(source, count, pad);
    }
    // Only the sign is meaningful; a missing stream orders before a valid one.
    int Compare(TStream* other) {
        if (!IsValidPointer(this)) return IsValidPointer(other) ? -1 : 0;
        return OnCompare(other);
    }
    bool WriteAll(const T* data, unsigned long count) {
        return IsValidPointer(this) && OnWriteAll(data, count);
    }
    unsigned long ReadAll(T* buffer, unsigned long count) {
        return IsValidPointer(this) ? OnReadAll(buffer, count) : 0;
    }
    long ReadAll2(T* buffer, unsigned long count) {
        return IsValidPointer(this) ? OnReadAll2(buffer, count) : -1;
    }
    bool ReadToEnd(TBuffer& buffer) { return IsValidPointer(this) && OnReadToEnd(buffer); }

    // Primitive hooks; OnIsValid comes from IObject.
    virtual ~IStreamBase() {}
    virtual long long OnGetLength() const = 0;
    virtual bool OnIsSeekable() const = 0;
    virtual bool OnReset() = 0;
    // By default a Seek from the current position; a skip to the end seeks to
    // the length.
    virtual bool OnSkip(unsigned long count);
    virtual long long OnTell() const = 0;
    virtual bool OnSeek(long long position) = 0;
    virtual unsigned long OnGetPreferredBufferSize() const = 0;
    virtual unsigned long OnRead(T* buffer, unsigned long count) = 0;
    virtual long OnRead2(T* buffer, unsigned long count) { return static_cast<long>(OnRead(buffer, count)); }
    // Streams that take no data write nothing; streams not backed by a named
    // file say so.
    virtual unsigned long OnWrite(const T*, unsigned long) { return 0; }
    virtual bool OnIsFile() const { return false; }
    virtual const char* OnGetFileName() const { return nullptr; }
    virtual TStream* OnDuplicate() { return nullptr; }

    // Composite operations built on the primitives above.
    virtual bool OnCopy(TStream* source, long long count, bool pad);
    virtual int OnCompare(TStream* other);
    virtual bool OnWriteAll(const T* data, unsigned long count);
    virtual unsigned long OnReadAll(T* buffer, unsigned long count);
    virtual long OnReadAll2(T* buffer, unsigned long count);
    // Throws the out-of-memory error when the buffer cannot grow.
    virtual bool OnReadToEnd(TBuffer& buffer);
};

// The name under which streams are passed; it adds nothing to the base.
template <class T>
class IBasicStream : public IStreamBase<T> {};

extern template class IStreamBase<unsigned char>;
extern template class IStreamBase<unsigned short>;
extern template class IStreamBase<wchar_t>;

}  // namespace ZAZ
