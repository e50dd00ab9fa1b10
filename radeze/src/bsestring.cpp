/*
 * Holds text of one unit type as m_length units followed by a zero unit, and converts between
 * 8-bit and 16-bit text. Copy assignment, Trim and CutOut change the text through Splice, the one
 * place that shifts the tail and works out the new length. The length is kept apart from the
 * terminator, so zero units inside the text survive copying and count in comparisons.
 * CStringAdapter fills such a string in two passes, first asking for the size and then converting
 * into the reserved units.
 */
#include "radeze/bsestring.h"

#include <algorithm>
#include <cstdint>

#include "radeze/bsecharset.h"
#include "radeze/bsestringutils.h"

namespace ZAZ {

template <typename T>
unsigned long CBasicString<T>::CopyTo(T* dst, unsigned long dstUnits) const {
    // Sizes here include the terminator: "abc" needs 4 units. A null dst only asks for that size,
    // and a buffer that is too small gets nothing written and the result 0.
    unsigned long needed = m_length + 1;
    if (!dst) return needed;
    if (dstUnits < needed) return 0;
    std::memcpy(dst, m_buffer.data(), needed * sizeof(T));
    return needed;
}

template <typename T>
CBasicString<T>& CBasicString<T>::operator=(const CBasicString& other) {
    if (this != &other) Splice(0, m_length, other.m_buffer.data(), other.m_length);
    return *this;
}

template <typename T>
CBasicString<T>& CBasicString<T>::operator=(CBasicString&& other) noexcept {
    if (this != &other) {
        m_buffer = std::move(other.m_buffer);
        m_length = other.m_length;
        other.ResetMovedFrom();
    }
    return *this;
}

template <typename T>
CBasicString<T>& CBasicString<T>::operator=(const T* text) {
    if (text)
        Set(text, npos);
    else
        Clear();
    return *this;
}

template <typename T>
void CBasicString<T>::Clear() {
    m_buffer.SetSize(1, true);
    Terminate();
}

// Replaces removeCount units at pos by insertCount units of text. With "abcdef", pos 1,
// removeCount 2 and insertCount 3, the new length is 7 and the 4 tail units "def" plus terminator
// move from index 3 to index 4 before the new units go in.
template <typename T>
void CBasicString<T>::Splice(unsigned long pos, unsigned long removeCount, const T* text,
                             unsigned long insertCount) {
    if (insertCount != 0 && Holds(text)) {
        // Growing may move the block and shifting the tail may move the text:
        // work from a copy.
        CBasicString copy(text, insertCount);
        // The copy has its own storage, so this second call takes the direct path.
        Splice(pos, removeCount, copy.m_buffer.data(), insertCount);
        return;
    }
    // Positions beyond the text are caller errors; clamping them keeps such an
    // error from writing outside the storage.
    pos = std::min(pos, m_length);
    removeCount = std::min(removeCount, m_length - pos);
    unsigned long newLength = AddUnits(m_length - removeCount, insertCount);
    Reserve(AddUnits(newLength, 1));
    T* units = m_buffer.data();
    if (removeCount != insertCount) {
        unsigned long tailWithTerminator = m_length - pos - removeCount + 1;
        // Source and target overlap, hence memmove. The terminator travels with the tail, so no
        // separate write is needed.
        std::memmove(units + pos + insertCount, units + pos + removeCount, tailWithTerminator * sizeof(T));
    }
    if (insertCount != 0) std::memcpy(units + pos, text, insertCount * sizeof(T));
    m_length = newLength;
}

template <typename T>
void CBasicString<T>::Trim(unsigned long start, unsigned long maxLength) {
    // Removing the front first means that maxLength counts from the new start of the text.
    Splice(0, start, nullptr, 0);
    if (maxLength != npos && maxLength < m_length) {
        m_length = maxLength;
        m_buffer.data()[m_length] = 0;
    }
}

template <typename T>
void CBasicString<T>::CutOut(unsigned long pos, unsigned long count) {
    // A pos beyond the text makes the difference wrap to a large number; Splice then clamps both
    // values and removes nothing.
    Splice(pos, std::min(count, m_length - pos), nullptr, 0);
}

template <typename T>
void CBasicString<T>::TrimWhitespace() {
    const T* units = m_buffer.data();
    unsigned long first = 0;
    while (first < m_length && CStringTraits<T>::IsWhitespace(units[first])) ++first;
    unsigned long last = m_length;
    while (last > first && CStringTraits<T>::IsWhitespace(units[last - 1])) --last;
    // For two blanks, "ab c" and two more blanks, first is 2 and last is 6, so 4 units are kept
    // from index 2. Text of blanks only gives first equal to last and ends up empty.
    Trim(first, last - first);
}

template <typename T>
void CBasicString<T>::RemoveAllWhitespaceChars() {
    // One compacting pass: the same result as cutting the units out one by
    // one, without the quadratic cost on long texts.
    T* units = m_buffer.data();
    T* kept = std::remove_if(units, units + m_length, CStringTraits<T>::IsWhitespace);
    m_length = static_cast<unsigned long>(kept - units);
    // The pass stops short of the old terminator, so a new one has to follow the kept units.
    units[m_length] = 0;
}

template <typename T>
unsigned long CBasicString<T>::Find(const T* text, unsigned long start) const {
    // A start equal to the length is allowed: it points at the terminator, which is still inside
    // the storage.
    if (start > m_length) return npos;
    const T* units = m_buffer.data();
    const T* found = detail::FindText(units + start, text);
    return found ? static_cast<unsigned long>(found - units) : npos;
}

template <typename T>
unsigned long CBasicString<T>::Find(T unit, unsigned long start) const {
    if (start > m_length) return npos;
    const T* units = m_buffer.data();
    const T* found = detail::FindUnit(units + start, unit);
    return found ? static_cast<unsigned long>(found - units) : npos;
}

template <typename T>
bool CBasicString<T>::EndsWith(const T* text) const {
    unsigned long count = detail::TextLength(text);
    if (count > m_length) return false;
    // Comparing count + 1 units takes in both terminators. For "report.pdf" and ".pdf", 5 units
    // are compared from index 6.
    return detail::CompareText(m_buffer.data() + m_length - count, text, count + 1) == 0;
}

template <typename T>
int CBasicString<T>::CompareWith(const CBasicString& s) const {
    const T* a = m_buffer.data();
    const T* b = s.m_buffer.data();
    unsigned long common = std::min(m_length, s.m_length);
    // Every unit counts here, zero units included; units compare unsigned.
    int order;
    if constexpr (sizeof(T) == 1) {
        order = common ? std::memcmp(a, b, common) : 0;
    } else {
        auto mismatch = std::mismatch(a, a + common, b);
        order = mismatch.first == a + common ? 0 : (*mismatch.first < *mismatch.second ? -1 : 1);
    }
    // memcmp may return any non-zero number, so only the sign has a meaning. If the common part is
    // equal, the shorter text sorts first: "ab" comes before "abc".
    if (order != 0) return order;
    return m_length < s.m_length ? -1 : (m_length > s.m_length ? 1 : 0);
}

namespace {
unsigned long ConvertLocale(unsigned short* out, unsigned long outUnits, const char* text) {
    return zaz_a2w(out, outUnits, text);
}
unsigned long ConvertLocale(char* out, unsigned long outUnits, const unsigned short* text) {
    return zaz_w2a(out, outUnits, text);
}
}  // namespace

template <typename From, typename To>
CStringAdapter<From, To>::CStringAdapter(const From* text) {
    if (!text) return;
    unsigned long needed = ConvertLocale(nullptr, 0, text);
    if (needed == 0) return;
    // needed counts the terminator, while the capacity is given in text units without it.
    this->EnsureCapacity(needed - 1);
    To* units = *this;
    unsigned long written = ConvertLocale(units, needed, text);
    if (written != 0) {
        this->AdjustLength(written - 1);
        return;
    }
    // A failed conversion may leave a partial text behind: keep what is
    // terminated within the reserved units.
    units[needed - 1] = 0;
    this->AdjustLength(CBasicString<To>::npos);
}

// The template bodies are in this source file, so other files can link only against the unit types
// instantiated here.
template class CBasicString<char>;
template class CBasicString<unsigned short>;
template class CStringAdapter<char, unsigned short>;
template class CStringAdapter<unsigned short, char>;

}  // namespace ZAZ
