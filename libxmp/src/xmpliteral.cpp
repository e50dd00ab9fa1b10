/*
 * Turns text, dates, numbers and booleans into the string a literal node holds, and reads that
 * string back as a URI or a date. Text and language go through ToXmlText, which replaces units XML
 * cannot carry, while dates and numbers are formatted in fixed buffers. The value is kept as text
 * alone, so the readers parse m_text at each call.
 */
#include "cvrnxmp/xmpliteral.h"

#include <cstdarg>
#include <cstddef>

#include "cvrnxmp/xmpmeta.h"
#include "radeze/bsecrtl.h"

namespace XMP {

namespace {

// Room for any "%d" or "%g" text.
constexpr unsigned long kNumberUnits = 32;
// Room for the longest XMP date, "-32768-12-31T23:59:59.999+23:59".
constexpr std::size_t kDateUnits = 48;

ZAZ::CBasicString<unsigned short> Format(const char* format, ...) {
    unsigned short wideFormat[8] = {};
    // At most seven characters are copied, which leaves the eighth unit as the terminator; "%d"
    // needs two.
    for (int i = 0; format[i] != 0 && i < 7; ++i) wideFormat[i] = static_cast<unsigned char>(format[i]);
    unsigned short text[kNumberUnits] = {};
    va_list arguments;
    va_start(arguments, format);
    // The size passed is one less than the buffer, so its last unit stays zero.
    zaz_vswprintf(text, kNumberUnits - 1, wideFormat, arguments);
    va_end(arguments);
    return ZAZ::CBasicString<unsigned short>(text);
}

ZAZ::CBasicString<unsigned short> DateText(const ZAZ::CDate* date) {
    unsigned short text[kDateUnits] = {};
    // A missing date, or one that cannot be written, gives an empty text and no error.
    if (date == nullptr || date->ToString<unsigned short>(text, kDateUnits, ZAZ::CDate::eXMP) == 0) return {};
    return ZAZ::CBasicString<unsigned short>(text);
}

constexpr unsigned short kBlank = 0x20;
constexpr unsigned short kReplacement = 0xFFFD;

bool IsHighSurrogate(unsigned short unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned short unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

ZAZ::CBasicString<unsigned short> ToXmlText(const unsigned short* text) {
    ZAZ::CBasicString<unsigned short> result(text);
    // Units are replaced one for one, so the length taken here stays right.
    const unsigned long length = result.size();
    for (unsigned long i = 0; i < length; ++i) {
        unsigned short& unit = result[i];
        if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') {
            unit = kBlank;
        } else if (unit == 0xFFFE || unit == 0xFFFF || IsLowSurrogate(unit)) {
            unit = kReplacement;
        } else if (IsHighSurrogate(unit)) {
            // The low half is skipped because the loop would otherwise take it for a lone one:
            // D83D DE00 stays as it is, while D83D followed by 0041 becomes FFFD 0041.
            if (i + 1 < length && IsLowSurrogate(result[i + 1]))
                ++i;  // a pair stands
            else
                unit = kReplacement;
        }
    }
    return result;
}

CLiteral::CLiteral(CMeta* root, const unsigned short* text, const unsigned short* language)
    : CNode(root, nullptr), m_text(ToXmlText(text)), m_language(ToXmlText(language)) {}

CLiteral::CLiteral(CMeta* root, const ZAZ::CDate* date) : CNode(root, nullptr), m_text(DateText(date)) {}

CLiteral::CLiteral(CMeta* root, int value) : CNode(root, nullptr), m_text(Format("%d", value)) {}

CLiteral::CLiteral(CMeta* root, double value) : CNode(root, nullptr), m_text(Format("%g", value)) {}

CLiteral::CLiteral(CMeta* root, bool value) : CNode(root, nullptr) {
    static const unsigned short kTrue[] = {'T', 'r', 'u', 'e', 0};
    static const unsigned short kFalse[] = {'F', 'a', 'l', 's', 'e', 0};
    m_text = value ? kTrue : kFalse;
}

XML::CUri* CLiteral::_GetUriContent() const {
    CMeta* root = GetMetaObject();
    return root != nullptr ? root->GetUriPool()->UriFromString(m_text) : nullptr;
}

bool CLiteral::_GetDateContent(ZAZ::CDate* date) const {
    return date != nullptr && date->Set<unsigned short>(m_text, ZAZ::CDate::eXMP);
}

}  // namespace XMP
