/*
 * Decodes the octets of ASN.1 strings into UTF-16 and converts dates from and to the two ASN.1
 * time forms. Each decoder turns its octets into code points and hands them to Append, which alone
 * writes UTF-16 and decides whether a zero character ends the text. Malformed input does not fail
 * a decoding but shows up as U+FFFD. Times are stricter: ParseTime refuses a field that is missing
 * or out of range and sets the date only after all checks.
 */
#include "sigtext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "radeze/bsecharset.h"

namespace SIG {

namespace {

constexpr int kReplacement = 0xFFFD;

bool IsScalar(long c) {
    // 0xD800 to 0xDFFF are the surrogates, which stand for no character of their own.
    return c >= 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Appends one code point; false at a zero character that ends the text.
bool Append(TText& text, long c, bool wholeText) {
    // Tested before the replacement below, so only a real zero ends the text, never a malformed
    // character.
    if (c == 0 && !wholeText) return false;
    if (!IsScalar(c)) c = kReplacement;
    if (c < 0x10000) {
        text.push_back(static_cast<unsigned short>(c));
    } else {
        // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
        // give 0xDE00.
        c -= 0x10000;
        text.push_back(static_cast<unsigned short>(0xD800 + (c >> 10)));
        text.push_back(static_cast<unsigned short>(0xDC00 + (c & 0x3FF)));
    }
    return true;
}

void DecodeUtf16BE(const unsigned char* data, std::size_t size, bool whole, TText& text) {
    const std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i) {
        long c = data[2 * i] << 8 | data[2 * i + 1];
        // The next unit is consumed only if it completes the pair. A lone surrogate goes to Append
        // as it is and becomes U+FFFD, and the unit after it is decoded on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const long low = data[2 * i + 2] << 8 | data[2 * i + 3];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (!Append(text, c, whole)) return;
    }
    // A single octet left over counts as one malformed character. A text that ended at a zero has
    // returned before this.
    if (size % 2 != 0) Append(text, kReplacement, whole);
}

void DecodeUtf32BE(const unsigned char* data, std::size_t size, bool whole, TText& text) {
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        // Held unsigned and compared before the cast, since a long of 32 bits could not hold
        // values from 0x80000000 up.
        const unsigned long c =
            static_cast<unsigned long>(data[i]) << 24 | data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3];
        if (!Append(text, c > 0x10FFFF ? kReplacement : static_cast<long>(c), whole)) return;
    }
    if (size % 4 != 0) Append(text, kReplacement, whole);
}

void DecodeLatin1(const unsigned char* data, std::size_t size, bool whole, TText& text) {
    for (std::size_t i = 0; i < size; ++i)
        if (!Append(text, data[i], whole)) return;
}

// The octets of the shortest UTF-8 form of c.
std::size_t Utf8Length(int c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void DecodeUtf8(const unsigned char* data, std::size_t size, bool whole, TText& text) {
    const unsigned char* end = data + size;
    for (const unsigned char* p = data; p < end;) {
        int c = 0;
        // A negative c marks a malformed sequence. The loop relies on next lying beyond p in that
        // case too.
        const unsigned char* next = UTF8_to_UTF32_char(&c, p, end);
        // Overlong forms are no valid UTF-8 either.
        if (c >= 0 && Utf8Length(c) != static_cast<std::size_t>(next - p)) c = kReplacement;
        if (!Append(text, c < 0 ? kReplacement : c, whole)) return;
        p = next;
    }
}

// Exactly `count` decimal digits at text[at]; -1 when they are not there.
int ReadDigits(const char* text, std::size_t length, std::size_t at, std::size_t count) {
    // Written as a subtraction, so that a large count cannot make at + count wrap around.
    if (at > length || count > length - at) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, since it indexes the table; ParseTime checks it first. 2000 is a
    // leap year, 1900 is not.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The offset in minutes after the first zone character: 0 without one, for
// "Z" and for unreadable digits; false when the digits are out of range.
bool ReadOffset(const char* text, std::size_t length, int& offset) {
    offset = 0;
    // The digits and any fraction before the zone are passed over. The search needs the
    // terminating zero that ParseTime sets.
    const std::size_t zone = std::strcspn(text, "+-Z");
    if (zone >= length || text[zone] == 'Z' || text[zone] == 0) return true;
    const int hours = ReadDigits(text, length, zone + 1, 2);
    const int minutes = ReadDigits(text, length, zone + 3, 2);
    if (hours < 0 || minutes < 0) return true;
    if (hours > 23 || minutes > 59) return false;
    // "-0530" gives -(5 * 60 + 30) = -330.
    offset = (hours * 60 + minutes) * (text[zone] == '-' ? -1 : 1);
    return true;
}

}  // namespace

TText DecodeText(int id, const unsigned char* data, std::size_t size, bool wholeText) {
    TText text;
    switch (id) {
        case kTagBMPString:
            DecodeUtf16BE(data, size, wholeText, text);
            break;
        case kTagUniversalString:
            DecodeUtf32BE(data, size, wholeText, text);
            break;
        case kTagTeletexString:
        case kTagVideotexString:
            DecodeLatin1(data, size, wholeText, text);
            break;
        // Other tags are read as UTF-8, which also covers plain ASCII strings.
        default:
            DecodeUtf8(data, size, wholeText, text);
            break;
    }
    return text;
}

bool ParseTime(int id, const unsigned char* data, std::size_t size, ZAZ::CDate& date) {
    // A time is at most a few dozen characters; fractions beyond are ignored.
    constexpr std::size_t kMaxTimeText = 31;
    // 12 octets are the digits of a UTCTime with its seconds. A GeneralizedTime needs 14; a
    // shorter one fails below, where missing digits read as -1.
    if ((id != kTagUTCTime && id != kTagGeneralizedTime) || size < 12) return false;
    char text[kMaxTimeText + 1];
    const std::size_t length = std::min(size, kMaxTimeText);
    std::memcpy(text, data, length);
    text[length] = 0;
    const std::size_t yearDigits = id == kTagUTCTime ? 2 : 4;
    int year = ReadDigits(text, length, 0, yearDigits);
    int fields[5];
    // The pairs start at 2 for a UTCTime and at 4 for a GeneralizedTime, right after the year.
    for (int i = 0; i < 5; ++i) fields[i] = ReadDigits(text, length, yearDigits + 2 * i, 2);
    const auto [month, day, hour, minute, second] = fields;
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return false;
    // The two-digit year turns at 50: 49 is 2049 and 50 is 1950. It must be completed before the
    // leap year test below.
    if (id == kTagUTCTime) year += year <= 49 ? 2000 : 1900;
    int offset = 0;
    if (day > DaysInMonth(year, month) || !ReadOffset(text, length, offset)) return false;
    // The clock fields are stored as written, not converted to UTC; the offset is set beside them.
    date.Set(static_cast<short>(year), static_cast<short>(month), static_cast<short>(day),
             static_cast<short>(hour), static_cast<short>(minute), static_cast<short>(second), -1, 0);
    date.SetUTCOffset(static_cast<short>(offset));
    return true;
}

int FormatTimeTag(const ZAZ::CDate& date) {
    // FormatTime ends a UTCTime in "Z", so a date with another offset needs the GeneralizedTime.
    // So does a year outside 1950 to 2049, which two digits cannot express.
    if (date.GetUTCOffset() != 0) return kTagGeneralizedTime;
    return date.GetYear() >= 1950 && date.GetYear() <= 2049 ? kTagUTCTime : kTagGeneralizedTime;
}

TBytes FormatTime(const ZAZ::CDate& date, int tag) {
    char text[64];
    int length;
    if (tag == kTagUTCTime) {
        // Relies on a year that FormatTimeTag accepts for this tag: 2049 becomes 49 and 1950
        // becomes 50.
        const int year = date.GetYear() - (date.GetYear() >= 2000 ? 2000 : 1900);
        length = std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", year, date.GetMonth(),
                               date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
    } else {
        const int offset = date.GetUTCOffset();
        // The sign is written apart, since dividing a negative offset would put a minus into both
        // numbers. -330 becomes "-0530" and 0 becomes "+0000".
        const int magnitude = offset < 0 ? -offset : offset;
        length = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%c%02d%02d", date.GetYear(),
                               date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                               date.GetSecond(), offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    }
    // Sized by the printed length, so the terminating zero is left out.
    TBytes bytes(static_cast<std::size_t>(length));
    std::memcpy(bytes.data(), text, bytes.size());
    return bytes;
}

}  // namespace SIG
