#include "radeze/bsecharset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "radeze/bsecrtl.h"

static_assert(sizeof(wchar_t) == 4, "UTF-32 text is passed as the platform's wchar_t");

namespace {

constexpr int kInvalid = -1;
constexpr int kLastCodePoint = 0x10FFFF;
constexpr int kFirstSupplementary = 0x10000;
constexpr unsigned kHighSurrogate = 0xD800;
constexpr unsigned kLowSurrogate = 0xDC00;
constexpr unsigned kSurrogateEnd = 0xE000;

bool IsHighSurrogate(unsigned unit) {
    return unit >= kHighSurrogate && unit < kLowSurrogate;
}

bool IsLowSurrogate(unsigned unit) {
    return unit >= kLowSurrogate && unit < kSurrogateEnd;
}

// ---- Decoders: one code point from at most `available` units -----------------
// Each stores the code point, or kInvalid, and returns the units used.

std::size_t DecodeUtf8(const unsigned char* p, std::size_t available, int* out) {
    unsigned lead = p[0];
    if (lead < 0x80) {
        *out = static_cast<int>(lead);
        return 1;
    }
    *out = kInvalid;
    if (lead < 0xC0 || lead >= 0xF8) return 1;
    std::size_t extra = lead < 0xE0 ? 1 : (lead < 0xF0 ? 2 : 3);
    if (available <= extra) return available;
    int value = static_cast<int>(lead & (0x3F >> extra));
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return i;
        value = (value << 6) | (p[i] & 0x3F);
    }
    *out = value;
    return extra + 1;
}

std::size_t DecodeUtf16(const unsigned short* p, std::size_t available, int* out) {
    unsigned unit = p[0];
    if (unit < kHighSurrogate || unit >= kSurrogateEnd) {
        *out = static_cast<int>(unit);
        return 1;
    }
    if (IsHighSurrogate(unit) && available > 1 && IsLowSurrogate(p[1])) {
        *out =
            static_cast<int>(((unit - kHighSurrogate) << 10) + (p[1] - kLowSurrogate)) + kFirstSupplementary;
        return 2;
    }
    *out = kInvalid;
    return 1;
}

std::size_t DecodeUtf32(const wchar_t* p, std::size_t, int* out) {
    *out = static_cast<int>(p[0]);
    return 1;
}

// The whole-text form of a decoder: 0 units used for an invalid sequence.
// (UTF-32 has none: every value, -1 included, passes on to the encoder.)
template <auto Decode, typename TSrc>
std::size_t DecodeStrict(const TSrc* p, std::size_t available, int* out) {
    std::size_t used = Decode(p, available, out);
    return *out == kInvalid ? 0 : used;
}

// ---- Encoders: the units of one code point ------------------------------------
// Each writes the units of c into units[] and returns their count (0: the code
// point is dropped).

int EncodeUtf16(int c, unsigned short* units) {
    if (c > kLastCodePoint) return 0;
    if (c < kFirstSupplementary) {
        units[0] = static_cast<unsigned short>(c);
        return 1;
    }
    units[0] = static_cast<unsigned short>(kHighSurrogate + ((c - kFirstSupplementary) >> 10));
    units[1] = static_cast<unsigned short>(kLowSurrogate + (c & 0x3FF));
    return 2;
}

int EncodeUtf8(int c, unsigned char* units) {
    if (c > kLastCodePoint) return 0;
    if (c < 0x80) {
        units[0] = static_cast<unsigned char>(c);
        return 1;
    }
    int count = c < 0x800 ? 2 : (c < kFirstSupplementary ? 3 : 4);
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = count - 1; i > 0; --i, c >>= 6) units[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    units[0] = static_cast<unsigned char>(kLeadMarks[count] | c);
    return count;
}

int EncodeUtf32(int c, wchar_t* units) {
    units[0] = static_cast<wchar_t>(c);
    return 1;
}

// Encodes one code point at p before end (a null end only measures). A
// sequence that does not fit writes nothing, except that a two-unit one with
// one unit of room writes its first unit; the result is then end.
template <auto Encode, typename TUnit>
TUnit* EncodeChar(TUnit* p, TUnit* end, int c) {
    TUnit units[4];
    int count = Encode(c, units);
    if (end == nullptr || count == 0) return p + count;
    if (end - p < count) {
        if (count == 2 && end - p == 1) *p = units[0];
        return end;
    }
    std::memcpy(p, units, count * sizeof(TUnit));
    return p + count;
}

// Destination of a whole-text conversion: counts, and writes when it has a
// buffer, failing once that is full.
template <typename TDst>
class CUnitSink {
public:
    CUnitSink(TDst* dst, unsigned long capacity) : m_dst(dst), m_capacity(capacity) {}

    bool Put(const TDst* units, int count) {
        if (m_dst != nullptr) {
            if (m_capacity - m_count < static_cast<unsigned long>(count)) return false;
            for (int i = 0; i < count; ++i) m_dst[m_count + i] = units[i];
        }
        m_count += count;
        return true;
    }
    unsigned long Count() const { return m_count; }

private:
    TDst* m_dst;
    unsigned long m_capacity;
    unsigned long m_count = 0;
};

// Converts a whole text code point by code point (see the header's rules).
template <typename TSrc, typename TDst, typename TDecode, typename TEncode>
unsigned long ConvertText(const TSrc* src, unsigned long srcLength, TDst* dst, unsigned long dstLength,
                          TDecode decode, TEncode encode) {
    if (srcLength == 0 || (dst != nullptr && dstLength == 0)) return 0;
    CUnitSink<TDst> sink(dst, dstLength);
    for (unsigned long i = 0; i < srcLength;) {
        if (src[i] == 0) {
            const TDst terminator = 0;
            return sink.Put(&terminator, 1) ? sink.Count() : 0;
        }
        int c = 0;
        std::size_t used = decode(src + i, srcLength - i, &c);
        if (used == 0) return 0;
        i += used;
        TDst units[4];
        if (!sink.Put(units, encode(c, units))) return 0;
    }
    return sink.Count();
}

// Scratch space of a locale conversion: on the stack when small, else from the
// C heap; Data() is null when the heap is exhausted.
class CWideScratch {
public:
    explicit CWideScratch(std::size_t count) {
        if (count > kInline) {
            m_heap = static_cast<wchar_t*>(std::malloc(count * sizeof(wchar_t)));
            m_data = m_heap;
        }
    }
    ~CWideScratch() { std::free(m_heap); }
    CWideScratch(const CWideScratch&) = delete;
    CWideScratch& operator=(const CWideScratch&) = delete;

    wchar_t* Data() const { return m_data; }

private:
    static constexpr std::size_t kInline = 256;
    wchar_t m_inline[kInline];
    wchar_t* m_heap = nullptr;
    wchar_t* m_data = m_inline;
};

// Ends out as an empty text when it can hold one.
void WriteEmpty(char* out, unsigned long outSize) {
    if (out != nullptr && outSize > 0) *out = 0;
}

}  // namespace

extern "C" {

// ---- Single code points --------------------------------------------------------

const unsigned short* UTF16_to_UTF32_char(int* out, const unsigned short* p, const unsigned short* end) {
    *out = kInvalid;
    if (p >= end) return p;
    return p + DecodeUtf16(p, static_cast<std::size_t>(end - p), out);
}

const unsigned char* UTF8_to_UTF32_char(int* out, const unsigned char* p, const unsigned char* end) {
    *out = kInvalid;
    if (p >= end) return p;
    return p + DecodeUtf8(p, static_cast<std::size_t>(end - p), out);
}

unsigned short* UTF32_to_UTF16_char(unsigned short* p, unsigned short* end, int c) {
    return EncodeChar<EncodeUtf16>(p, end, c);
}

unsigned char* UTF32_to_UTF8_char(unsigned char* p, unsigned char* end, int c) {
    return EncodeChar<EncodeUtf8>(p, end, c);
}

// ---- Whole texts -----------------------------------------------------------------

unsigned long UTF8_to_UTF16(const char* src, unsigned long srcLength, unsigned short* dst,
                            unsigned long dstLength) {
    return ConvertText(reinterpret_cast<const unsigned char*>(src), srcLength, dst, dstLength,
                       DecodeStrict<DecodeUtf8, unsigned char>, EncodeUtf16);
}

unsigned long UTF16_to_UTF8(const unsigned short* src, unsigned long srcLength, char* dst,
                            unsigned long dstLength) {
    return ConvertText(src, srcLength, reinterpret_cast<unsigned char*>(dst), dstLength,
                       DecodeStrict<DecodeUtf16, unsigned short>, EncodeUtf8);
}

unsigned long UTF32_to_UTF16(const wchar_t* src, unsigned long srcLength, unsigned short* dst,
                             unsigned long dstLength) {
    return ConvertText(src, srcLength, dst, dstLength, DecodeUtf32, EncodeUtf16);
}

unsigned long UTF16_to_UTF32(const unsigned short* src, unsigned long srcLength, wchar_t* dst,
                             unsigned long dstLength) {
    return ConvertText(src, srcLength, dst, dstLength, DecodeStrict<DecodeUtf16, unsigned short>,
                       EncodeUtf32);
}

unsigned long UTF32_to_UTF8(const wchar_t* src, unsigned long srcLength, char* dst, unsigned long dstLength) {
    return ConvertText(src, srcLength, reinterpret_cast<unsigned char*>(dst), dstLength, DecodeUtf32,
                       EncodeUtf8);
}

unsigned long UTF8_to_UTF32(const char* src, unsigned long srcLength, wchar_t* dst, unsigned long dstLength) {
    return ConvertText(reinterpret_cast<const unsigned char*>(src), srcLength, dst, dstLength,
                       DecodeStrict<DecodeUtf8, unsigned char>, EncodeUtf32);
}

// ---- Process locale ----------------------------------------------------------------

unsigned long zaz_a2w(unsigned short* out, unsigned long outUnits, const char* text) {
    if (text == nullptr) {
        if (out != nullptr && outUnits > 0) *out = 0;
        return 0;
    }
    std::size_t length = std::strlen(text);
    if (out == nullptr || outUnits == 0) return length + 1;
    // A text has no more characters than bytes: a larger scratch would stay unused.
    std::size_t capacity = std::min<std::size_t>(outUnits, length + 1);
    CWideScratch wide(capacity);
    if (wide.Data() == nullptr) return 0;
    std::size_t converted = std::mbstowcs(wide.Data(), text, capacity);
    if (converted == static_cast<std::size_t>(-1)) return 0;
    if (converted < capacity) ++converted;  // the terminator fitted
    return UTF32_to_UTF16(wide.Data(), converted, out, outUnits);
}

unsigned long zaz_w2a(char* out, unsigned long outSize, const unsigned short* text) {
    if (text == nullptr) {
        WriteEmpty(out, outSize);
        return 0;
    }
    std::size_t units = zaz_wcslen(text) + 1;
    CWideScratch wide(units);
    if (wide.Data() == nullptr || UTF16_to_UTF32(text, units, wide.Data(), units) == 0) {
        WriteEmpty(out, outSize);
        return 0;
    }
    std::size_t bytes = std::wcstombs(out, wide.Data(), outSize);
    if (bytes == static_cast<std::size_t>(-1)) {
        WriteEmpty(out, outSize);
        return 0;
    }
    if (out == nullptr) return bytes + 1;
    if (bytes == outSize) return bytes;
    // wcstombs leaves the terminator out when it stops before a character
    // that does not fit; the count below promises one.
    out[bytes] = 0;
    return bytes + 1;
}

}  // extern "C"
