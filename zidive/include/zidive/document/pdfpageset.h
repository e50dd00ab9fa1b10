// A set of page numbers given by a short text such as "1-3,7,last" or
// "odd,not_first", for operations on selected pages of a document.
#pragma once

#include "radeze/bsebuffer.h"

namespace PDF {

class CDocument;

class CPageSet {
public:
    enum TFlags : unsigned {
        eFirst = 0x01,
        eLast = 0x02,
        eEven = 0x04,
        eOdd = 0x08,
        eNotFirst = 0x10,
        eNotLast = 0x20,
    };

    // Pages are numbered from 1; first <= last.
    struct TRange {
        int first;
        int last;
    };

    CPageSet() = default;

    // Adds the ranges and keywords of a comma-separated text (8-bit or
    // UTF-16). False for a null or invalid text; what came before the invalid
    // token stays added.
    template <typename T>
    bool ParseSet(const T* text);
    // Appends the range unchecked.
    void AddRange(int first, int last) { m_ranges.push_back(TRange{first, last}); }

    // The document's page count is asked only for last and not_last; a null
    // document counts as having no pages.
    bool IsInSet(int page, CDocument* document) const;
    bool IsInSet(int page, int pageCount) const;

    const ZAZ::CBuffer<TRange, false, 4>& GetRanges() const { return m_ranges; }
    unsigned GetFlags() const { return m_flags; }

private:
    template <typename T>
    bool ParseToken(const T* token);
    template <typename T>
    void AddKeywords(const T* text);

    ZAZ::CBuffer<TRange, false, 4> m_ranges;
    unsigned m_flags = 0;
};

extern template bool CPageSet::ParseSet<char>(const char*);
extern template bool CPageSet::ParseSet<unsigned short>(const unsigned short*);

}  // namespace PDF
