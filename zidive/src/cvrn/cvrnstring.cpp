// Text conversions of the helper layer.
#include "zidive/cvrn/cvrnstring.h"

#include <cctype>
#include <cstring>

#include "radeze/bsecharset.h"

namespace cvrn::string {

namespace {

// The source length the base runtime's whole-text conversions read as "up
// to and including the terminator".
constexpr unsigned long kWholeText = ~0UL;
constexpr int kReplacement = 0xFFFD;

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// The range the byte after a lead byte must lie in, and how many
// continuation bytes the lead calls for; none for a byte that cannot lead.
struct TLead {
    int continuations;
    unsigned char low, high;
};

TLead LeadOf(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};  // no overlong forms
    if (byte == 0xED) return {2, 0x80, 0x9F};  // no surrogates
    if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
    if (byte == 0xF4) return {3, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

// Well-formed UTF-8 as Unicode defines it: the base runtime's decoder also
// takes overlong forms and encoded surrogates, which must not reach a
// document.
bool IsWellFormedUtf8(const unsigned char* p) {
    while (*p != 0) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const TLead lead = LeadOf(*p++);
        if (lead.continuations == 0 || *p < lead.low || *p > lead.high) return false;
        ++p;
        for (int i = 1; i < lead.continuations; ++i, ++p)
            if ((*p & 0xC0) != 0x80) return false;
    }
    return true;
}

}  // namespace

std::u16string ansiToWide(const std::string& text) {
    const unsigned long room = zaz_a2w(nullptr, 0, text.c_str());
    std::u16string wide(room, u'\0');
    const unsigned long written = zaz_a2w(reinterpret_cast<unsigned short*>(wide.data()), room, text.c_str());
    wide.resize(written == 0 ? 0 : written - 1);
    return wide;
}

std::u16string utf8ToWide(const std::string& text) {
    if (!IsWellFormedUtf8(reinterpret_cast<const unsigned char*>(text.c_str()))) return {};
    const unsigned long room = UTF8_to_UTF16(text.c_str(), kWholeText, nullptr, 0);
    if (room == 0) return {};
    std::u16string wide(room, u'\0');
    const unsigned long written =
        UTF8_to_UTF16(text.c_str(), kWholeText, reinterpret_cast<unsigned short*>(wide.data()), room);
    wide.resize(written == 0 ? 0 : written - 1);
    return wide;
}

std::string wideToAnsi(const std::u16string& text) {
    const unsigned long room = zaz_w2a(nullptr, 0, Units(text.c_str()));
    if (room == 0) return {};
    std::string ansi(room, '\0');
    const unsigned long written = zaz_w2a(ansi.data(), room, Units(text.c_str()));
    ansi.resize(written == 0 ? 0 : written - 1);
    return ansi;
}

std::string wideToUtf8(const std::u16string& text) {
    const unsigned short* p = Units(text.c_str());
    const unsigned short* const end = p + std::char_traits<char16_t>::length(text.c_str());
    std::string utf8;
    utf8.reserve(static_cast<std::size_t>(end - p));
    while (p < end) {
        int code = 0;
        p = UTF16_to_UTF32_char(&code, p, end);
        unsigned char bytes[4];
        const unsigned char* last =
            UTF32_to_UTF8_char(bytes, bytes + sizeof bytes, code < 0 ? kReplacement : code);
        utf8.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(last - bytes));
    }
    return utf8;
}

std::string ansiToTchar(const std::string& text) {
    return text;
}

std::string tcharToAnsi(const std::string& text) {
    return text;
}

std::string utf8ToTchar(const std::string& text) {
    return wideToAnsi(utf8ToWide(text));
}

std::string_view trimmed(std::string_view text) {
    auto space = [](char byte) { return std::isspace(static_cast<unsigned char>(byte)) != 0; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin])) ++begin;
    while (end > begin && space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace cvrn::string
