#include "zidive/document/pdfpageset.h"

#include <climits>

#include "object/pdfvalueaccess.h"
#include "radeze/bsestringutils.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

// Whether keyword (ASCII) occurs anywhere in text.
template <typename T>
bool Contains(const T* text, const char* keyword) {
    for (; *text != 0; ++text) {
        std::size_t i = 0;
        while (keyword[i] != 0 && text[i] == static_cast<T>(keyword[i])) ++i;
        if (keyword[i] == 0) return true;
    }
    return false;
}

}  // namespace

template <typename T>
void CPageSet::AddKeywords(const T* text) {
    if (Contains(text, "not_first")) {
        m_flags |= eNotFirst;
    } else if (Contains(text, "first")) {
        m_flags |= eFirst;
    }
    if (Contains(text, "not_last")) {
        m_flags |= eNotLast;
    } else if (Contains(text, "last")) {
        m_flags |= eLast;
    }
    if (Contains(text, "even")) m_flags |= eEven;
    if (Contains(text, "odd")) m_flags |= eOdd;
    if (Contains(text, "all")) m_flags |= eEven | eOdd;
}

template <typename T>
bool CPageSet::ParseToken(const T* token) {
    long long start = -1;  // -1: no number read yet
    long long end = -1;
    bool dash = false;
    const T* p = token;
    for (; *p != 0; ++p) {
        const T c = *p;
        if (c >= 1 && c <= 32) continue;
        if (IsDigit(c)) {
            // A second number needs a '-' right before it, and only one may follow.
            if (start >= 0 && (!dash || end >= 0)) return false;
            long long value = 0;
            for (; IsDigit(*p); ++p) {
                value = value * 10 + (*p - '0');
                if (value > INT_MAX) return false;
            }
            --p;
            (start < 0 ? start : end) = value;
        } else if (c == '-') {
            if (start <= 0 || dash) return false;
            dash = true;
        } else {
            break;
        }
    }
    if (start <= 0) {
        AddKeywords(p);
        return true;
    }
    if (dash && end < 0) return false;
    if (!dash) end = start;
    if (end < start) return false;
    AddRange(static_cast<int>(start), static_cast<int>(end));
    return true;
}

template <typename T>
bool CPageSet::ParseSet(const T* text) {
    if (text == nullptr) return false;
    ZAZ::CTokenizer<T> tokens(text, static_cast<T>(','), 0, false, true);
    for (; tokens.WasFound(); tokens.FindNextToken()) {
        if (!ParseToken(static_cast<const T*>(tokens.GetToken()))) return false;
    }
    return true;
}

template bool CPageSet::ParseSet<char>(const char*);
template bool CPageSet::ParseSet<unsigned short>(const unsigned short*);

bool CPageSet::IsInSet(int page, CDocument* document) const {
    const bool needsCount = (m_flags & (eLast | eNotLast)) != 0;
    return IsInSet(page, needsCount && document != nullptr ? document->GetPageCount() : 0);
}

bool CPageSet::IsInSet(int page, int pageCount) const {
    if (page == 1) {
        if ((m_flags & eFirst) != 0) return true;
        if ((m_flags & eNotFirst) != 0) return false;
    }
    if (pageCount > 0 && page == pageCount) {
        if ((m_flags & eLast) != 0) return true;
        if ((m_flags & eNotLast) != 0) return false;
    }
    if ((m_flags & (page % 2 == 0 ? eEven : eOdd)) != 0) return true;
    for (const TRange& range : m_ranges) {
        if (range.first <= page && page <= range.last) return true;
    }
    return false;
}

}  // namespace PDF
