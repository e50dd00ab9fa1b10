/*
 * Converts calendar dates between fields, text, broken-down time and seconds since 1970.
 * CDate::Set hands text to a CDateParser, which fills the fields, marks in m_flags what the text
 * held, and clears a conforming flag when the text strays from the chosen form. ToString goes the
 * other way: WrittenFields derives the fields to print from those flags, and CDateWriter collects
 * them in a fixed array before copying them out. Day counts and weekdays rest on DaysToMonth. A
 * small stopwatch sums processor time from std::clock.
 */
#include "radeze/bsedate.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace ZAZ {

namespace {

using TFormat = CDate::TStringFormat;

constexpr unsigned kOffsetBits = CDate::eOffsetHours | CDate::eOffsetMinutes;
constexpr int kSecondsPerDay = 86400;
// Zone offsets lie within a day: a wider one (such as "+99'99") could not be
// written back in two-digit hours, so it makes the text no date.
constexpr int kMaxZoneHours = 23;
constexpr int kMaxZoneMinutes = 59;

bool IsKnownFormat(int format) {
    return format >= CDate::eCompact && format <= CDate::eTIFF;
}

// The forms that write or expect "-" between date fields and ":" between time fields.
bool IsSeparatedForm(TFormat format) {
    return format == CDate::eISO8601 || format == CDate::eXMP || format == CDate::eISO8601Full ||
           format == CDate::eDisplay;
}

// Needs a positive divisor. Plain division rounds towards zero and would turn -1 / 12 into 0; here
// it gives -1, so counting stays even across zero.
long long FloorDiv(long long value, long long divisor) {
    const long long quotient = value / divisor;
    return quotient - (value % divisor < 0 ? 1 : 0);
}

// Days from 1970-01-01 to the first of the month; months outside 1 to 12
// carry into the year, as the C library's calendar functions do.
long long DaysToMonth(long long year, long long month) {
    // Months counted from zero make the carry a division: month 14 of 2024 is 24301, which gives
    // year 2025 and m = 2.
    const long long months = year * 12 + (month - 1);
    long long y = FloorDiv(months, 12);
    const long long m = months - y * 12 + 1;
    // Count from March so that the leap day ends the year.
    y -= m <= 2;
    // The calendar repeats after 400 years, which have 146097 days, so the leap rules are applied
    // within one such era.
    const long long era = FloorDiv(y, 400);
    const long long yearOfEra = y - era * 400;
    // Days before the month in a year that starts in March: 0 for March, (153 + 2) / 5 = 31 for
    // April.
    const long long dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the count reached for 1970-01-01: 4 eras, then 135080 days.
    return era * 146097 + dayOfEra - 719468;
}

// 1 Sunday to 7 Saturday, 0 for a month outside 1 to 12.
short DayOfWeek(short year, short month, short day) {
    if (month < 1 || month > 12) return 0;
    const long long days = DaysToMonth(year, month) + day - 1;
    // Day 0 was a Thursday: 0 - 0 + 4 + 1 = 5. Rounding down keeps dates before 1970 within 1 to
    // 7.
    return static_cast<short>(days - FloorDiv(days + 4, 7) * 7 + 4 + 1);
}

std::time_t Now() {
    return std::time(nullptr);
}

short LocalOffsetMinutesNow() {
    return static_cast<short>(CDate::GetLocalUTCOffset(nullptr, nullptr) / 60);
}

template <class C>
bool IsDigit(C c) {
    return c >= '0' && c <= '9';
}

template <class C>
bool IsSpace(C c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Reads one date text; steps that deviate from the canonical form of some
// forms mark the text as not conforming for those forms and read on. Every
// look-ahead stops at the terminating zero, so no read passes the text.
template <class C>
class CDateParser {
public:
    CDateParser(CDate& date, const C* text, TFormat format, bool* conforming)
        : m_date(date), m_next(text), m_format(format), m_conforming(conforming) {}

    // Returns false when required digits are missing or a zone is out of range; text that merely
    // departs from the form is still read. For "D:20240315120000+01'00'" the steps are year,
    // month, day, ReadTime and ReadZone, ending with an offset of 60.
    bool Parse() {
        SkipSpace();
        if (m_next[0] == 'D' && m_next[1] == ':') {
            m_next += 2;
            Deviate({CDate::eISO8601, CDate::eXMP});
        }
        if (!ReadField(m_date.m_year, CDate::eYear, 4)) return false;
        Step step = AfterDateField();
        if (step == eField) {
            if (!ReadField(m_date.m_month, CDate::eMonth)) return false;
            step = AfterDateField();
        }
        if (step == eField) {
            if (!ReadField(m_date.m_day, CDate::eDay)) return false;
            step = AfterDay();
        }
        if (step == eField) return ReadTime();
        return step == eZone ? ReadZone() : EndOfDatePart();
    }

private:
    enum Step { eField, eEnd, eZone };

    C Peek() const { return *m_next; }
    bool AtEndOfPart() const { return Peek() == 0 || IsSpace(Peek()); }

    // Only clears the flag, for the form being read; CDate::Set has set it to true before, and a
    // null pointer means that the caller does not ask.
    void Deviate(std::initializer_list<TFormat> forms) {
        for (TFormat form : forms)
            if (form == m_format && m_conforming) *m_conforming = false;
    }
    void DeviateAlways() { Deviate({m_format}); }

    void SkipSpace() {
        while (IsSpace(Peek())) ++m_next;
    }

    // Reads exactly `count` digits; false, having consumed nothing, otherwise.
    bool ReadDigits(int count, int& value) {
        int result = 0;
        for (int i = 0; i < count; ++i) {
            // Stopping at the first unit that is no digit keeps the loop from passing the
            // terminator.
            if (!IsDigit(m_next[i])) return false;
            result = result * 10 + (m_next[i] - '0');
        }
        m_next += count;
        value = result;
        return true;
    }

    // Records the field in m_flags as well, so that it is printed again later. The range is not
    // tested: month 13 is kept and DaysToMonth carries it into the next year.
    bool ReadField(short& field, unsigned bit, int digits = 2) {
        int value = 0;
        if (!ReadDigits(digits, value)) return false;
        field = static_cast<short>(value);
        m_date.m_flags |= bit;
        return true;
    }

    // What follows the year or the month.
    Step AfterDateField() {
        const C c = Peek();
        if (IsDigit(c)) {
            Deviate({CDate::eXMP});
            return eField;
        }
        if (c == '-') {
            // In PDF text a minus begins the zone, so "2024-05" is a year with an offset of -5
            // hours; the other forms read it as May.
            if (m_format == CDate::ePDF) return eZone;
            ++m_next;
            return eField;
        }
        if ((c == ':' || c == '.') && m_format == CDate::eTIFF) {
            ++m_next;
            return eField;
        }
        return eEnd;
    }

    Step AfterDay() {
        const C c = Peek();
        if (IsDigit(c)) {
            Deviate({CDate::eISO8601, CDate::eXMP});
            return eField;
        }
        if (c == 'T') {
            Deviate({CDate::ePDF});
            ++m_next;
            return eField;
        }
        // For the other forms a blank ends the date, and a time after it makes the text
        // non-conforming in Finish.
        if (c == ' ' && (m_format == CDate::eTIFF || m_format == CDate::eDisplay)) {
            ++m_next;
            return eField;
        }
        return eEnd;
    }

    // What follows the hour or the minute.
    bool AfterTimeField() {
        const C c = Peek();
        if (IsDigit(c)) {
            Deviate({CDate::eXMP});
            return true;
        }
        if (c == ':') {
            Deviate({CDate::ePDF});
            ++m_next;
            return true;
        }
        return false;
    }

    bool ReadTime() {
        if (!ReadField(m_date.m_hour, CDate::eHour)) return false;
        if (!AfterTimeField()) {
            Deviate({CDate::eXMP});  // an hour alone is no XMP time
            return EndOfTime();
        }
        if (!ReadField(m_date.m_minute, CDate::eMinute)) return false;
        if (!AfterTimeField()) return EndOfTime();
        if (!ReadField(m_date.m_second, CDate::eSecond)) return false;
        if (Peek() == '.') {
            Deviate({CDate::ePDF});
            ++m_next;
            ReadFraction();
        }
        return EndOfTime();
    }

    // Up to three digits are milliseconds; finer digits are skipped.
    void ReadFraction() {
        int value = 0, digits = 0;
        for (; IsDigit(Peek()); ++m_next) {
            if (digits == 3) continue;
            value = value * 10 + (Peek() - '0');
            ++digits;
        }
        // Scales by the number of digits read: ".5" gives 5 * 100 = 500, ".1239" gives 123, and a
        // bare point gives 0.
        static constexpr int kScale[] = {0, 100, 10, 1};
        m_date.m_millisecond = static_cast<short>(value * kScale[digits]);
        m_date.m_flags |= CDate::eMillisecond;
    }

    bool EndOfDatePart() {
        if (AtEndOfPart()) return UseLocalOffset();
        Deviate({CDate::eXMP});  // no zone without time in XMP
        return ReadZone();
    }

    bool EndOfTime() {
        if (!AtEndOfPart()) return ReadZone();
        Deviate({CDate::eXMP});  // a time needs a zone in XMP
        return UseLocalOffset();
    }

    bool UseLocalOffset() {
        // The offset bits stay clear, so m_flags still tells that the text named no zone. The
        // offset is the one in force now, not on the date read.
        m_date.m_utcOffset = LocalOffsetMinutesNow();
        return Finish();
    }

    bool ReadZone() {
        if (Peek() == 'Z') {
            ++m_next;
            m_date.m_utcOffset = 0;
            m_date.m_flags |= kOffsetBits;
            return Finish();
        }
        const bool negative = Peek() == '-';
        if (Peek() == '+' || Peek() == '-')
            ++m_next;
        else
            DeviateAlways();  // the character is taken as the first hour digit
        int hours = 0;
        // A unit that is no digit fails here, so stray text after the date is refused rather than
        // skipped.
        if (!ReadDigits(2, hours) || hours > kMaxZoneHours) return false;
        m_date.m_flags |= CDate::eOffsetHours;
        const ZoneRest rest = AfterZoneHours();
        if (rest == eBadZone) return false;
        if (rest == eNoZoneMinutes) {
            SetOffset(negative, hours * 60);
            return Finish();
        }
        int minutes = 0;
        if (!ReadDigits(2, minutes) || minutes > kMaxZoneMinutes) return false;
        m_date.m_flags |= kOffsetBits;
        if (Peek() == '\'') {
            Deviate({CDate::eISO8601, CDate::eXMP});
            ++m_next;
        }
        SetOffset(negative, hours * 60 + minutes);
        return Finish();
    }

    enum ZoneRest { eZoneMinutes, eNoZoneMinutes, eBadZone };

    // Skips the separator after the zone hours and tells what follows it.
    ZoneRest AfterZoneHours() {
        // An apostrophe may end the zone, as in "+01'", or lead to minutes; a second one is
        // refused. In PDF a zone without the apostrophe deviates even if it is complete.
        if (Peek() == '\'') {
            Deviate({CDate::eISO8601, CDate::eXMP});
            ++m_next;
            if (IsDigit(Peek())) return eZoneMinutes;
        } else if (m_format == CDate::ePDF) {
            Deviate({CDate::ePDF});
            if (IsDigit(Peek())) return eZoneMinutes;
        }
        const C c = Peek();
        if (IsDigit(c)) {
            Deviate({CDate::eISO8601, CDate::eXMP});
            return eZoneMinutes;
        }
        if (c == ':') {
            Deviate({CDate::ePDF});
            ++m_next;
            return eZoneMinutes;
        }
        return c == '\'' ? eBadZone : eNoZoneMinutes;
    }

    void SetOffset(bool negative, int minutes) {
        m_date.m_utcOffset = static_cast<short>(negative ? -minutes : minutes);
    }

    bool Finish() {
        SkipSpace();
        // Text left over is accepted but makes the date non-conforming.
        if (Peek() != 0) DeviateAlways();
        return true;
    }

    CDate& m_date;
    const C* m_next;
    const TFormat m_format;
    bool* const m_conforming;
};

namespace {

// Appends characters to a text whose longest form fits the fixed capacity.
template <class C>
class CDateWriter {
public:
    void Put(char c) {
        // Units beyond the capacity are dropped, so no write passes the array.
        if (m_length < m_text.size()) m_text[m_length++] = static_cast<C>(static_cast<unsigned char>(c));
    }
    void Put(const char* text) {
        while (*text) Put(*text++);
    }
    void Put(const C* text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) Put(static_cast<char>(text[i]));
    }
    // As printf's "%0<width>d".
    void PutNumber(int value, int width) {
        char digits[12];
        int count = 0;
        // Negating as unsigned is defined even for the lowest int.
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) Put('-');
        for (int pad = width - count - (value < 0 ? 1 : 0); pad > 0; --pad) Put('0');
        while (count > 0) Put(digits[--count]);
    }
    // Brings the year into 0 to 9999, so that four digits hold it: -1 becomes 9999 and 12024
    // becomes 2024.
    void PutYear(short year) { PutNumber((year % 10000 + 10000) % 10000, 4); }

    // Copies the text with its terminator into buffer (see CDate::ToString).
    std::size_t CopyTo(C* buffer, std::size_t size) const {
        // The count includes the terminator: "2024-03-15" needs 11. A null buffer or a size of 0
        // asks for this count; a buffer too small gets a cut but terminated text and the result 0.
        const std::size_t needed = m_length + 1;
        if (!buffer || size == 0) return needed;
        const std::size_t copied = needed <= size ? m_length : size - 1;
        for (std::size_t i = 0; i < copied; ++i) buffer[i] = m_text[i];
        buffer[copied] = 0;
        return needed <= size ? needed : 0;
    }

private:
    std::array<C, 96> m_text{};
    std::size_t m_length = 0;
};

// The fields a form writes, from the presence flags.
unsigned WrittenFields(unsigned flags, TFormat format) {
    // The tests run from the finest field to the coarsest, so that each one passes its need on:
    // seconds bring minutes, minutes the hour, the hour month and day. Another order would leave
    // gaps in the text.
    unsigned written = flags | CDate::eYear;
    if (written & CDate::eMillisecond) written |= CDate::eSecond;
    if (written & CDate::eSecond) written |= CDate::eMinute;
    if (written & CDate::eMinute) written |= CDate::eHour;
    const bool hasTime = written & CDate::eHour;
    if (hasTime)
        written |= CDate::eMonth | CDate::eDay;
    else if (written & CDate::eDay)
        written |= CDate::eMonth;
    if (written & CDate::eOffsetMinutes) written |= CDate::eOffsetHours;

    if (format == CDate::eISO8601 || format == CDate::eXMP) {
        // These two forms pair zone and time: with a time the zone is written even if no bit asked
        // for it, without one it is left out.
        written = hasTime ? written | kOffsetBits : written & ~kOffsetBits;
        if (format == CDate::eXMP && hasTime) written |= CDate::eMinute;
    } else if (format == CDate::eISO8601Full) {
        written |= CDate::eMonth | CDate::eDay | CDate::eHour | CDate::eMinute | CDate::eSecond;
        if (flags & kOffsetBits) written |= kOffsetBits;
    }
    return written;
}

// Milliseconds without trailing zeros, keeping their place: 250 ".25", 50 ".05".
template <class C>
void PutFraction(CDateWriter<C>& out, int millisecond) {
    int width = 3;
    // The value must not be 0, or the loop would not end; PutDate checks that. 250 becomes 25 with
    // width 2, 50 becomes 5 with width 2, printed as 05.
    for (; millisecond % 10 == 0; millisecond /= 10) --width;
    out.PutNumber(millisecond, width);
}

template <class C>
void PutZone(CDateWriter<C>& out, unsigned written, short offset, TFormat format) {
    if (!(written & CDate::eOffsetHours)) return;
    if (offset == 0) {
        out.Put('Z');
        return;
    }
    // The sign is written apart, because an offset of -30 has 0 whole hours and would lose it:
    // "-00:30".
    out.Put(offset > 0 ? '+' : '-');
    out.PutNumber(std::abs(offset) / 60, 2);
    if (format == CDate::ePDF) out.Put('\'');
    if (!(written & CDate::eOffsetMinutes)) return;
    if (IsSeparatedForm(format)) out.Put(':');
    out.PutNumber(std::abs(offset) % 60, 2);
}

}  // namespace

// Picks the letters out of the stringized name one by one, so the same line serves char and 16-bit
// units, which no single literal could.
#define ZAZ_RFC1123_NAME(name) \
    template <class C>         \
    const C CRFC1123Helper<C>::sz_##name[4] = {#name[0], #name[1], #name[2], 0}
ZAZ_RFC1123_NAME(Sun);
ZAZ_RFC1123_NAME(Mon);
ZAZ_RFC1123_NAME(Tue);
ZAZ_RFC1123_NAME(Wed);
ZAZ_RFC1123_NAME(Thu);
ZAZ_RFC1123_NAME(Fri);
ZAZ_RFC1123_NAME(Sat);
ZAZ_RFC1123_NAME(Jan);
ZAZ_RFC1123_NAME(Feb);
ZAZ_RFC1123_NAME(Mar);
ZAZ_RFC1123_NAME(Apr);
ZAZ_RFC1123_NAME(May);
ZAZ_RFC1123_NAME(Jun);
ZAZ_RFC1123_NAME(Jul);
ZAZ_RFC1123_NAME(Aug);
ZAZ_RFC1123_NAME(Sep);
ZAZ_RFC1123_NAME(Oct);
ZAZ_RFC1123_NAME(Nov);
ZAZ_RFC1123_NAME(Dec);
ZAZ_RFC1123_NAME(Unk);
#undef ZAZ_RFC1123_NAME

template struct CRFC1123Helper<char>;
template struct CRFC1123Helper<unsigned short>;

namespace {

template <class C>
void PutRFC1123(CDateWriter<C>& out, const CDate& date) {
    using H = CRFC1123Helper<C>;
    // Index 0 matches the 0 that DayOfWeek returns for a month out of range.
    static const C* const kDays[] = {H::sz_Unk, H::sz_Sun, H::sz_Mon, H::sz_Tue,
                                     H::sz_Wed, H::sz_Thu, H::sz_Fri, H::sz_Sat};
    static const C* const kMonths[] = {H::sz_Jan, H::sz_Feb, H::sz_Mar, H::sz_Apr, H::sz_May, H::sz_Jun,
                                       H::sz_Jul, H::sz_Aug, H::sz_Sep, H::sz_Oct, H::sz_Nov, H::sz_Dec};
    const short month = date.GetMonth();
    out.Put(kDays[DayOfWeek(date.GetYear(), month, date.GetDay())], 3);
    out.Put(", ");
    out.PutNumber(date.GetDay(), 2);
    out.Put(' ');
    out.Put(month >= 1 && month <= 12 ? kMonths[month - 1] : H::sz_Unk, 3);
    out.Put(' ');
    out.PutYear(date.GetYear());
    out.Put(' ');
    out.PutNumber(date.GetHour(), 2);
    out.Put(':');
    out.PutNumber(date.GetMinute(), 2);
    out.Put(':');
    out.PutNumber(date.GetSecond(), 2);
    out.Put(' ');
    const int offset = date.GetUTCOffset();
    if (offset == 0) {
        out.Put("GMT");
        return;
    }
    out.Put(offset > 0 ? '+' : '-');
    // Hours and minutes share one number: 90 minutes give 1 * 100 + 30, printed as 0130.
    out.PutNumber(std::abs(offset) / 60 * 100 + std::abs(offset) % 60, 4);
}

template <class C>
void PutDate(CDateWriter<C>& out, const CDate& date, TFormat format) {
    const unsigned written = WrittenFields(date.GetFlags(), format);
    const bool separated = IsSeparatedForm(format);
    if (format == CDate::ePDF) out.Put("D:");
    out.PutYear(date.GetYear());
    // A separator of 0 writes none, which joins the fields in the forms without separators.
    const auto field = [&](unsigned bit, char separator, short value) {
        if (!(written & bit)) return;
        if (separator) out.Put(separator);
        out.PutNumber(value, 2);
    };
    field(CDate::eMonth, separated ? '-' : 0, date.GetMonth());
    field(CDate::eDay, separated ? '-' : 0, date.GetDay());
    const char beforeHour = format == CDate::eDisplay ? ' ' : separated ? 'T' : 0;
    field(CDate::eHour, beforeHour, date.GetHour());
    field(CDate::eMinute, separated ? ':' : 0, date.GetMinute());
    field(CDate::eSecond, separated ? ':' : 0, date.GetSecond());
    const short millisecond = date.GetMillisecond();
    // PDF text has no fraction. The display form writes three digits even for 0; the others leave
    // a zero out, which also protects the loop in PutFraction.
    if ((written & CDate::eMillisecond) && format != CDate::ePDF &&
        (format == CDate::eDisplay || millisecond != 0)) {
        out.Put('.');
        if (format == CDate::eDisplay)
            out.PutNumber(millisecond, 3);
        else
            PutFraction(out, millisecond);
    }
    PutZone(out, written, date.GetUTCOffset(), format);
}

}  // namespace

CDate::CDate(short year, short month, short day, short hour, short minute, short second, short millisecond,
             short offset) {
    Set(year, month, day, hour, minute, second, millisecond, offset);
}

// Month and day start at 1, so that a year alone stands for its first day. The year and m_flags
// are left to the caller.
void CDate::SetDefaults() {
    m_month = 1;
    m_day = 1;
    m_hour = m_minute = m_second = m_millisecond = m_utcOffset = m_dayOfWeek = 0;
}

bool CDate::Set(short year, short month, short day, short hour, short minute, short second, short millisecond,
                short offset) {
    SetDefaults();
    m_year = year;
    m_flags = eYear;
    const auto take = [this](short& field, short value, unsigned bit) {
        // -1 marks a missing value, which keeps its default and its flag clear. An offset of -1
        // minute can therefore be set through SetUTCOffset but not here.
        if (value == -1) return;
        field = value;
        m_flags |= bit;
    };
    take(m_month, month, eMonth);
    take(m_day, day, eDay);
    take(m_hour, hour, eHour);
    take(m_minute, minute, eMinute);
    take(m_second, second, eSecond);
    take(m_millisecond, millisecond, eMillisecond);
    take(m_utcOffset, offset, kOffsetBits);
    if (offset == -1) m_utcOffset = LocalOffsetMinutesNow();
    return true;
}

void CDate::SetUTCOffset(short offset) {
    m_utcOffset = offset;
    m_flags |= kOffsetBits;
}

template <class C>
bool CDate::Set(const C* text, TStringFormat format, bool* conforming) {
    *this = CDate();
    // RFC 1123 text can be written but not read. On this path the conforming flag is left
    // untouched.
    if (!text || format == eRFC1123 || !IsKnownFormat(format)) return false;
    if (conforming) *conforming = true;
    SetDefaults();
    return CDateParser<C>(*this, text, format, conforming).Parse();
}

bool CDate::SetInvalid() {
    *this = CDate();
    return true;
}

bool CDate::IsValid() const {
    // m_millisecond and m_dayOfWeek do not count: a date holding nothing else is still invalid.
    return m_year || m_month || m_day || m_hour || m_minute || m_second || m_utcOffset;
}

bool CDate::SetBrokenDown(const std::tm& fields, unsigned mask) {
    const int year = fields.tm_year + 1900;
    // Checked before a field changes, so on failure the date keeps its old value.
    if (year < SHRT_MIN || year > SHRT_MAX) return false;
    const auto pick = [mask](unsigned bit, int value, int absent) {
        return static_cast<short>(mask & bit ? value : absent);
    };
    m_year = pick(eYear, year, 0);
    m_month = pick(eMonth, fields.tm_mon + 1, 1);
    m_day = pick(eDay, fields.tm_mday, 1);
    m_hour = pick(eHour, fields.tm_hour, 0);
    m_minute = pick(eMinute, fields.tm_min, 0);
    m_second = pick(eSecond, fields.tm_sec, 0);
    // tm_wday counts from 0 for Sunday, while m_dayOfWeek keeps 0 for unknown.
    m_dayOfWeek = pick(eDayOfWeek, fields.tm_wday + 1, 0);
    m_utcOffset = 0;
    m_flags = static_cast<unsigned short>(mask & ~eMillisecond);
    return true;
}

bool CDate::SetUTC(const CTime* time, unsigned mask) {
    const std::time_t t = time ? static_cast<std::time_t>(time->GetSeconds()) : Now();
    std::tm fields{};
    return gmtime_r(&t, &fields) && SetBrokenDown(fields, mask);
}

bool CDate::SetLocalTime(const CTime* time, unsigned mask) {
    const std::time_t t = time ? static_cast<std::time_t>(time->GetSeconds()) : Now();
    std::tm local{}, utc{};
    if (!localtime_r(&t, &local) || !gmtime_r(&t, &utc) || !SetBrokenDown(local, mask)) return false;
    // Without eYear the year would be 0; it takes the UTC year instead.
    if (!(mask & eYear)) m_year = static_cast<short>(utc.tm_year + 1900);
    if (mask & kOffsetBits) m_utcOffset = LocalOffsetMinutesNow();
    return true;
}

int CDate::GetLocalUTCOffset(const CTime* time, CTime* local) {
    const std::time_t t = time ? static_cast<std::time_t>(time->GetSeconds()) : Now();
    std::tm fields{};
    const int offset = localtime_r(&t, &fields) ? static_cast<int>(fields.tm_gmtoff) : 0;
    // Shifted by the offset, so that reading it as UTC shows the local clock.
    if (local) *local = CTime(static_cast<std::int64_t>(t) + offset);
    return offset;
}

CTime CDate::GetTime() const {
    const long long days = DaysToMonth(m_year, m_month) + m_day - 1;
    // Subtracting the offset turns local fields into UTC: 1970-01-02 01:00 at offset 60 gives
    // 86400 + 3600 - 3600 = 86400. Milliseconds are dropped.
    return CTime(days * kSecondsPerDay + m_hour * 3600LL + m_minute * 60LL + m_second - m_utcOffset * 60LL);
}

bool CDate::ToUTC() {
    // Taken before SetUTC overwrites the fields and sets the offset to 0.
    const CTime utc = GetTime();
    return SetUTC(&utc, eAllButMillisecond);
}

void CDate::SetDayOfWeek() {
    m_dayOfWeek = DayOfWeek(m_year, m_month, m_day);
}

template <class C>
std::size_t CDate::ToString(C* buffer, std::size_t size, TStringFormat format) const {
    if (!IsKnownFormat(format)) return 0;
    CDateWriter<C> out;
    if (format == eRFC1123)
        PutRFC1123(out, *this);
    else
        PutDate(out, *this, format);
    return out.CopyTo(buffer, size);
}

// The templates are defined in this file, so these two unit types are the ones other files can
// use.
template bool CDate::Set(const char*, TStringFormat, bool*);
template bool CDate::Set(const unsigned short*, TStringFormat, bool*);
template std::size_t CDate::ToString(char*, std::size_t, TStringFormat) const;
template std::size_t CDate::ToString(unsigned short*, std::size_t, TStringFormat) const;

bool CStopWatch::Start() {
    m_running = true;
    m_startTicks = std::clock();
    return true;
}

bool CStopWatch::Stop() {
    // Adds the last run to the total, so that Start and Stop can alternate; a second Stop adds
    // nothing.
    if (m_running) m_ticks += std::clock() - m_startTicks;
    m_running = false;
    return true;
}

bool CStopWatch::Reset() {
    m_ticks = 0;
    // A running watch goes on from this moment.
    m_startTicks = m_running ? std::clock() : 0;
    return true;
}

double CStopWatch::GetSeconds() const {
    const std::int64_t ticks = m_ticks + (m_running ? std::clock() - m_startTicks : 0);
    return static_cast<double>(ticks) / CLOCKS_PER_SEC;
}

}  // namespace ZAZ
