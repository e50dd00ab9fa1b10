// Text copies and texts of any length, shared by the RDF classes.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "cvrnxml/xmluri.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"

namespace RDF {

// A malloc copy, none for none; the out-of-memory error when there is no room.
inline unsigned short* CopyText(const unsigned short* text) {
    if (text == nullptr) return nullptr;
    unsigned short* copy = XML::wcsndup(text, zaz_wcslen(text));
    if (copy == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    return copy;
}

inline const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Text of any length from a getter that fills a caller's buffer: its units
// with the terminator, nothing when the getter answers none.
class CText {
public:
    template <class TGetter>
    explicit CText(TGetter getter) {
        const std::size_t units = getter(nullptr, 0);
        if (units == 0) return;
        m_units.resize(units);
        if (getter(m_units.data(), units) == 0) m_units.clear();
    }
    explicit CText(const char16_t* text) : m_units(Units(text), Units(text) + zaz_wcslen(Units(text)) + 1) {}

    const unsigned short* c_str() const { return m_units.empty() ? nullptr : m_units.data(); }
    bool empty() const { return m_units.size() <= 1; }
    bool Is(const char16_t* text) const { return !m_units.empty() && zaz_wcscmp(c_str(), Units(text)) == 0; }
    bool IsAny(std::initializer_list<const char16_t*> texts) const {
        for (const char16_t* text : texts)
            if (Is(text)) return true;
        return false;
    }
    unsigned short operator[](std::size_t i) const { return i < m_units.size() ? m_units[i] : 0; }

private:
    std::vector<unsigned short> m_units;
};

// The text, or the empty text for none.
inline const unsigned short* OrEmpty(const CText& text) {
    return text.c_str() != nullptr ? text.c_str() : Units(u"");
}

// head followed by tail.
inline CText Concat(const char16_t* head, const CText& tail) {
    std::u16string text = head;
    text += reinterpret_cast<const char16_t*>(OrEmpty(tail));
    return CText(text.c_str());
}

}  // namespace RDF
