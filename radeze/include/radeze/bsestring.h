// The string value type of the library, for 8-bit text (`char`) and UTF-16
// code units (`unsigned short`), and the adapter that converts between the two
// widths through the process locale.
//
// Contract: a string is a plain value (copied and moved like a number, no
// reference count, no lock). Its text is always terminated by a zero unit and
// its pointer is never null; an empty string needs no heap memory, and texts
// of up to 7 bytes or 3 UTF-16 units stay inside the object. Positions and
// counts beyond the text are caller errors; edits clamp them to the text and
// searches from beyond it find nothing, so they never touch memory outside
// the string. `npos` as a count means "up to the terminator of the given
// text", as a search result "not found". Memory exhaustion throws the static
// out-of-memory error (`const ZAZ::CError*`) and leaves the string as it was;
// nothing else throws.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>

#include "radeze/bsebuffer.h"
#include "radeze/bsecrtl.h"

namespace ZAZ {

namespace detail {
// The C-string routines of both unit widths under one name, so that the
// templates below stay free of width switches.
inline std::size_t TextLength(const char* text) {
    return std::strlen(text);
}
inline std::size_t TextLength(const unsigned short* text) {
    return zaz_wcslen(text);
}
inline int CompareText(const char* a, const char* b, std::size_t n) {
    return std::strncmp(a, b, n);
}
inline int CompareText(const unsigned short* a, const unsigned short* b, std::size_t n) {
    return zaz_wcsncmp(a, b, n);
}
// The 8-bit search finds the terminator for a zero unit; the 16-bit one never does.
inline const char* FindUnit(const char* text, char unit) {
    return std::strchr(text, unit);
}
inline const unsigned short* FindUnit(const unsigned short* text, unsigned short unit) {
    return zaz_wcschr(text, unit);
}
inline const char* FindText(const char* text, const char* sub) {
    return std::strstr(text, sub);
}
inline const unsigned short* FindText(const unsigned short* text, const unsigned short* sub) {
    return zaz_wcsstr(text, sub);
}
inline void LowerText(char* text) {
    strlwr(text);
}
inline void LowerText(unsigned short* text) {
    zaz_wcslwr(text);
}
}  // namespace detail

template <typename T>
class CBasicString {
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, unsigned short>,
                  "strings hold 8-bit text or UTF-16 code units");

public:
    static constexpr unsigned long npos = ~0UL;

    // The zero unit that out-of-range indexing returns: one per thread, and
    // zeroed again at every hand-out, so a write through it reaches no other
    // string and no other thread. Constant-initialised, so no thread-local
    // initialisation call is made on access (a sanitizer build called a null one).
    static inline constinit thread_local T m_null = 0;

    CBasicString() : m_buffer(1) { Terminate(); }
    // An empty string with room for capacity units before the terminator.
    explicit CBasicString(unsigned long capacity) : m_buffer(AddUnits(capacity, 1)) { Terminate(); }
    // A null text gives an empty string.
    CBasicString(const T* text, unsigned long count = npos) : CBasicString() {
        if (text) Set(text, count);
    }
    CBasicString(const CBasicString& other) : CBasicString() { *this = other; }
    CBasicString(CBasicString&& other) noexcept
        : m_buffer(std::move(other.m_buffer)), m_length(other.m_length) {
        other.ResetMovedFrom();
    }
    ~CBasicString() = default;

    unsigned long size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    operator const T*() const { return m_buffer.data(); }
    // For a direct fill of the reserved units; AdjustLength must follow.
    operator T*() { return m_buffer.data(); }

    const T& operator[](unsigned long i) const { return i < m_length ? m_buffer.data()[i] : (m_null = 0); }
    T& operator[](unsigned long i) { return i < m_length ? m_buffer.data()[i] : (m_null = 0); }
    const T& operator[](int i) const {
        return i >= 0 ? (*this)[static_cast<unsigned long>(i)] : (m_null = 0);
    }
    T& operator[](int i) { return i >= 0 ? (*this)[static_cast<unsigned long>(i)] : (m_null = 0); }

    unsigned long GetCapacity() const { return m_buffer.size() - 1; }
    void EnsureCapacity(unsigned long n) { Reserve(AddUnits(n, 1)); }
    // Sets the length after a direct fill (npos: up to the first zero unit);
    // writes no terminator.
    void AdjustLength(unsigned long n) { m_length = n == npos ? detail::TextLength(m_buffer.data()) : n; }
    // Copies the text with its terminator when dst holds it; returns the
    // units needed (length + 1), or 0 when dst is too small.
    unsigned long CopyTo(T* dst, unsigned long dstUnits) const;

    CBasicString& operator=(const CBasicString& other);
    CBasicString& operator=(CBasicString&& other) noexcept;
    // A null text empties the string and frees its heap block.
    CBasicString& operator=(const T* text);
    void Set(const T* text, unsigned long count = npos) { Splice(0, m_length, text, Count(text, count)); }
    // Empty, and back to the inline storage.
    void Clear();

    CBasicString& operator+=(const CBasicString& s) {
        AppendUnits(s.m_buffer.data(), s.m_length);
        return *this;
    }
    CBasicString& operator+=(const T* text) {
        if (text) Append(text, npos);
        return *this;
    }
    CBasicString& operator+=(T unit) {
        Reserve(m_length + 2);
        T* units = m_buffer.data();
        units[m_length] = unit;
        units[++m_length] = 0;
        return *this;
    }
    void Append(const T* text, unsigned long count = npos) { AppendUnits(text, Count(text, count)); }
    void Insert(unsigned long pos, const T* text, unsigned long count = npos) {
        Splice(pos, 0, text, Count(text, count));
    }
    void Insert(unsigned long pos, T unit) { Splice(pos, 0, &unit, 1); }
    void Prepend(const T* text, unsigned long count = npos) { Insert(0, text, count); }
    void Prepend(T unit) { Insert(0, unit); }
    CBasicString operator+(const CBasicString& s) const { return CBasicString(*this) += s; }
    CBasicString operator+(const T* text) const { return CBasicString(*this) += text; }
    CBasicString operator+(T unit) const { return CBasicString(*this) += unit; }

    // Replaces count units at pos by the terminated text.
    void Replace(unsigned long pos, unsigned long count, const T* text) {
        Splice(pos, count, text, detail::TextLength(text));
    }
    // Keeps the text from start on, cut to maxLength units unless npos.
    void Trim(unsigned long start, unsigned long maxLength = npos);
    // Removes up to count units at pos.
    void CutOut(unsigned long pos, unsigned long count);
    // White space: space, tab, line feed and carriage return.
    void TrimWhitespace();
    void RemoveAllWhitespaceChars();
    // Lower-cases up to the first zero unit with the library's fixed,
    // locale-independent mapping.
    void ToLower() { detail::LowerText(m_buffer.data()); }

    // Index of the first occurrence at or after start, or npos. Searches see
    // the text up to its first zero unit.
    unsigned long Find(const T* text, unsigned long start = 0) const;
    unsigned long Find(T unit, unsigned long start = 0) const;
    bool Contains(const T* text) const { return Find(text, 0) != npos; }
    bool StartsWith(const CBasicString& s) const { return StartsWith(s.m_buffer.data(), s.m_length); }
    bool StartsWith(const T* text) const { return StartsWith(text, detail::TextLength(text)); }
    bool EndsWith(const CBasicString& s) const { return EndsWith(s.m_buffer.data()); }
    bool EndsWith(const T* text) const;

    bool operator==(const CBasicString& s) const {
        return m_length == s.m_length &&
               detail::CompareText(m_buffer.data(), s.m_buffer.data(), m_length) == 0;
    }
    bool operator!=(const CBasicString& s) const { return !(*this == s); }
    bool operator==(const T* text) const { return CompareWith(text) == 0; }
    bool operator!=(const T* text) const { return CompareWith(text) != 0; }
    bool operator<(const CBasicString& s) const { return CompareWith(s) < 0; }
    bool operator>(const CBasicString& s) const { return CompareWith(s) > 0; }
    bool operator<=(const CBasicString& s) const { return CompareWith(s) <= 0; }
    bool operator>=(const CBasicString& s) const { return CompareWith(s) >= 0; }
    bool operator<(const T* text) const { return CompareWith(text) < 0; }
    bool operator>(const T* text) const { return CompareWith(text) > 0; }
    bool operator<=(const T* text) const { return CompareWith(text) <= 0; }
    bool operator>=(const T* text) const { return CompareWith(text) >= 0; }

private:
    // a + b, saturated so that an absurd request fails as an allocation
    // instead of wrapping round to a small one.
    static unsigned long AddUnits(unsigned long a, unsigned long b) { return a > npos - b ? npos : a + b; }
    static unsigned long Count(const T* text, unsigned long count) {
        return count == npos ? detail::TextLength(text) : count;
    }

    // Reserves at least `units` units, terminator included; the storage grows
    // by powers of two, so a run of appends reallocates only now and then.
    void Reserve(unsigned long units) {
        if (m_buffer.size() < units) m_buffer.SetSize(units);
    }
    void Terminate() {
        m_length = 0;
        m_buffer.data()[0] = 0;
    }
    void ResetMovedFrom() noexcept {
        m_buffer.SetSize(1);  // the inline area always holds one unit: no allocation
        Terminate();
    }
    bool Holds(const T* text) const {
        // Pointers into different objects are ordered only through std::less.
        const T* begin = m_buffer.data();
        std::less<const T*> before;
        return !before(text, begin) && before(text, begin + m_buffer.capacity());
    }
    // The hot path of every append, kept inline.
    void AppendUnits(const T* text, unsigned long count) {
        if (count == 0 || Holds(text)) {
            Splice(m_length, 0, text, count);
            return;
        }
        Reserve(AddUnits(AddUnits(m_length, count), 1));
        T* units = m_buffer.data();
        std::memcpy(units + m_length, text, count * sizeof(T));
        m_length += count;
        units[m_length] = 0;
    }
    // Replaces removeCount units at pos by insertCount units of text; every
    // edit of the text goes through here. text may lie in this string.
    void Splice(unsigned long pos, unsigned long removeCount, const T* text, unsigned long insertCount);
    bool StartsWith(const T* text, unsigned long count) const {
        return detail::CompareText(m_buffer.data(), text, count) == 0;
    }
    int CompareWith(const CBasicString& s) const;
    int CompareWith(const T* text) const {
        return detail::CompareText(m_buffer.data(), text, AddUnits(m_length, 1));
    }

    // Element count = units reserved, terminator included (never below 1).
    CBuffer<T, false, 8 / sizeof(T)> m_buffer;
    unsigned long m_length = 0;
};

// A string of the other width holding text converted through the process
// locale (`zaz_a2w` / `zaz_w2a`); a null text or a text that cannot be
// converted gives an empty string.
template <typename From, typename To>
class CStringAdapter : public CBasicString<To> {
public:
    explicit CStringAdapter(const From* text);
};

extern template class CBasicString<char>;
extern template class CBasicString<unsigned short>;
extern template class CStringAdapter<char, unsigned short>;
extern template class CStringAdapter<unsigned short, char>;

}  // namespace ZAZ
