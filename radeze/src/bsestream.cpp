// The composite stream operations, written once on top of the primitives so
// that every stream class gets them for free.
#include "radeze/bsestream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace ZAZ {

namespace {

// Bulk transfers between two streams use their common block size; the neutral
// size gives way to a real preference, and two real ones to the smaller.
unsigned long ChooseChunkSize(unsigned long source, unsigned long target) {
    if (source == target || target == kNeutralBufferSize) return source;
    if (source == kNeutralBufferSize) return target;
    return std::min(source, target);
}

template <class T>
std::unique_ptr<T[]> AllocateUnits(unsigned long count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

template <class T>
std::unique_ptr<T[]> AllocateUnitsOrThrow(unsigned long count) {
    auto units = AllocateUnits<T>(count);
    if (!units) ThrowMemoryAllocateError();
    return units;
}

}  // namespace

template <class T>
bool IStreamBase<T>::OnSkip(unsigned long count) {
    const long long from = count == kSkipToEnd ? OnGetLength() : OnTell();
    if (from < 0) return false;
    if (count == kSkipToEnd) return OnSeek(from);
    if (count > static_cast<unsigned long>(LLONG_MAX - from)) return false;
    return OnSeek(from + static_cast<long long>(count));
}

template <class T>
bool IStreamBase<T>::OnWriteAll(const T* data, unsigned long count) {
    while (count > 0) {
        const unsigned long written = OnWrite(data, count);
        if (written == 0) return false;
        data += written;
        count -= written;
    }
    return true;
}

template <class T>
long IStreamBase<T>::OnReadAll2(T* buffer, unsigned long count) {
    unsigned long total = 0;
    while (total < count) {
        const long got = OnRead2(buffer + total, count - total);
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<unsigned long>(got);
    }
    return static_cast<long>(total);
}

template <class T>
unsigned long IStreamBase<T>::OnReadAll(T* buffer, unsigned long count) {
    const long got = OnReadAll2(buffer, count);
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

template <class T>
bool IStreamBase<T>::OnCopy(TStream* source, long long count, bool pad) {
    if (!IsValidPointer(source) || !source->IsValid()) return false;
    const unsigned long chunk = ChooseChunkSize(source->GetPreferredBufferSize(), OnGetPreferredBufferSize());
    if (chunk == 0) return false;
    const auto buffer = AllocateUnits<T>(chunk);
    if (!buffer) return false;
    while (count > 0) {
        const unsigned long want = std::min<unsigned long long>(chunk, count);
        long got = source->Read2(buffer.get(), want);
        if (got < 0) return false;
        if (got == 0) {
            if (!pad) return true;
            std::memset(buffer.get(), 0, want * sizeof(T));
            got = static_cast<long>(want);
        }
        if (!this->WriteAll(buffer.get(), static_cast<unsigned long>(got))) return false;
        count -= got;
    }
    return true;
}

template <class T>
int IStreamBase<T>::OnCompare(TStream* other) {
    if (!IsValidPointer(other) || !other->IsValid()) return this->OnIsValid() ? 1 : 0;
    const unsigned long sizeA = OnGetPreferredBufferSize();
    const unsigned long sizeB = other->GetPreferredBufferSize();
    const auto bufferA = AllocateUnitsOrThrow<T>(sizeA);
    const auto bufferB = AllocateUnitsOrThrow<T>(sizeB);
    // Pending units of each buffer start at offsetA / offsetB; a buffer is read
    // again only once it is used up.
    unsigned long a = 0, b = 0, offsetA = 0, offsetB = 0;
    int result = 0;
    for (;;) {
        if (a == 0) {
            a = OnRead(bufferA.get(), sizeA);
            offsetA = 0;
            if (b != 0 && a == 0) break;
        }
        if (b == 0) {
            b = other->Read(bufferB.get(), sizeB);
            offsetB = 0;
            if (a == 0 || b == 0) break;
        }
        const unsigned long m = std::min(a, b);
        if (result == 0)
            result = std::memcmp(bufferA.get() + offsetA, bufferB.get() + offsetB, m * sizeof(T));
        offsetA += m;
        offsetB += m;
        a -= m;
        b -= m;
    }
    if (result == 0) result = a > b ? 1 : (a < b ? -1 : 0);
    return result;
}

template <class T>
bool IStreamBase<T>::OnReadToEnd(TBuffer& buffer) {
    const long long length = OnGetLength();
    const long long position = OnTell();
    if (length >= 0 && position >= 0) {
        const unsigned long count = length > position ? length - position : 0;
        buffer.SetSize(count, true);
        const long got = this->ReadAll2(buffer.data(), count);
        if (got == static_cast<long>(count)) return true;
        // A short read keeps the full count; the missing tail must not hand
        // out whatever the heap held.
        const unsigned long filled = got > 0 ? static_cast<unsigned long>(got) : 0;
        std::memset(buffer.data() + filled, 0, (count - filled) * sizeof(T));
        return false;
    }
    // Length unknown: read chunk by chunk until one comes back short. A stream
    // that prefers no units at all still has to make progress.
    unsigned long chunk = OnGetPreferredBufferSize();
    if (chunk == 0) chunk = kNeutralBufferSize;
    unsigned long total = 0;
    buffer.SetSize(0, false);
    for (;;) {
        buffer.SetSize(total + chunk, false);
        const long got = this->ReadAll2(buffer.data() + total, chunk);
        if (got < 0) return false;
        total += static_cast<unsigned long>(got);
        if (static_cast<unsigned long>(got) < chunk) {
            buffer.SetSize(total, true);
            return true;
        }
    }
}

template class IStreamBase<unsigned char>;
template class IStreamBase<unsigned short>;
template class IStreamBase<wchar_t>;

}  // namespace ZAZ
