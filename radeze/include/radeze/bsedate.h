// Calendar dates with a presence bit per field, instants and durations in
// seconds, and a processor-time stop watch.
//
// A CDate keeps which fields were given, so that partial dates (a year alone,
// a date without time, a time without zone) survive a round trip through the
// text forms of TStringFormat. The parser and the formatter exist for 8-bit
// text and for UTF-16 code units (unsigned short), with identical behaviour.
// Parsing never reads past the terminating zero; it reports failure by its
// return value and deviation from the canonical form through `conforming`.
// Nothing here throws.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace ZAZ {

// A duration in whole seconds.
class CTimeDiff {
public:
    constexpr CTimeDiff() = default;
    constexpr explicit CTimeDiff(std::int64_t seconds) : m_seconds(seconds) {}

    constexpr std::int64_t GetSeconds() const { return m_seconds; }
    constexpr auto operator<=>(const CTimeDiff&) const = default;

private:
    std::int64_t m_seconds = 0;
};

// An instant in whole seconds since the epoch of the C library's calendar time.
class CTime {
public:
    constexpr CTime() = default;
    constexpr explicit CTime(std::int64_t seconds) : m_seconds(seconds) {}

    constexpr std::int64_t GetSeconds() const { return m_seconds; }
    constexpr auto operator<=>(const CTime&) const = default;
    constexpr CTimeDiff operator-(const CTime& other) const { return CTimeDiff(m_seconds - other.m_seconds); }
    constexpr CTime& operator+=(const CTimeDiff& diff) {
        m_seconds += diff.GetSeconds();
        return *this;
    }

private:
    std::int64_t m_seconds = 0;
};

class CDate {
public:
    // Presence bits of the fields.
    enum TField : unsigned {
        eYear = 0x001,
        eMonth = 0x002,
        eDay = 0x004,
        eHour = 0x008,
        eMinute = 0x010,
        eSecond = 0x020,
        eMillisecond = 0x040,
        eOffsetHours = 0x080,
        eOffsetMinutes = 0x100,
        eDayOfWeek = 0x200,
        eAllButMillisecond = 0x3BF,
        eAllButMillisecondAndDayOfWeek = 0x1BF,
    };

    // Text forms; callers pass the numbers, so they are fixed.
    enum TStringFormat : int {
        eCompact = 0,      // 20240305140709+0100
        eISO8601 = 1,      // 2024-03-05T14:07:09+01:00, 2024-03-05
        eXMP = 2,          // as ISO 8601, a time has hours and minutes and a zone
        ePDF = 3,          // D:20240305140709+01'00
        eISO8601Full = 4,  // 2024-03-05T00:00:00, zone only when present
        eDisplay = 5,      // 2024-03-05 14:07:09.250+01:00
        eRFC1123 = 6,      // Tue, 05 Mar 2024 14:07:09 GMT (written only)
        eTIFF = 7,         // read 2024:03:05 14:07:09, written as eCompact
    };

    // Every field 0 and no presence bits: an invalid date.
    CDate() = default;
    // See Set.
    CDate(short year, short month, short day, short hour, short minute, short second, short millisecond,
          short offset);

    // Takes year always and every other field unless it is -1, which leaves
    // its default (month and day 1, the rest 0) without its presence bit. An
    // offset (minutes east of UTC) of -1 takes the machine's current offset
    // without presence bits. The day of week becomes 0. Returns true.
    bool Set(short year, short month, short day, short hour, short minute, short second, short millisecond,
             short offset);
    // Sets the offset (minutes east of UTC) and marks it present: unlike Set,
    // where -1 means "absent", every value here is an offset, -1 included.
    void SetUTCOffset(short offset);
    // Parses text in the given form (leniently); false for a null text,
    // eRFC1123, or text that is no date. When given, *conforming tells
    // whether the text was in the canonical form. After false the date holds
    // what was read so far and should be discarded.
    template <class C>
    bool Set(const C* text, TStringFormat format, bool* conforming = nullptr);

    bool SetInvalid();
    // True when any of year to second, or the offset, is not 0.
    bool IsValid() const;

    // Break time (now when null) down in UTC or local time, taking the fields
    // whose bits are in mask (others get their defaults) and the mask as
    // presence bits without the millisecond bit; the millisecond field is
    // kept. SetLocalTime takes the local offset of the moment of the call
    // when mask has an offset bit. False when the system cannot break the
    // time down.
    bool SetUTC(const CTime* time, unsigned mask);
    bool SetLocalTime(const CTime* time, unsigned mask);

    // Seconds east of UTC of the local zone at time (now when null), daylight
    // saving included; *local, when given, receives time plus that offset.
    static int GetLocalUTCOffset(const CTime* time, CTime* local);

    // The instant the fields denote (absent fields count with their values).
    CTime GetTime() const;
    // Rewrites the fields as the UTC breakdown of GetTime(), all present but
    // the millisecond. False when that cannot be broken down.
    bool ToUTC();
    // From year, month and day; 0 when the month is outside 1 to 12. The
    // presence bit is not changed.
    void SetDayOfWeek();

    // Writes the date with a terminating zero and returns the characters
    // written including it. A null buffer or size 0 asks for the size
    // needed; a buffer too small returns 0 and holds a terminated prefix.
    template <class C>
    std::size_t ToString(C* buffer, std::size_t size, TStringFormat format) const;

    short GetYear() const { return m_year; }
    short GetMonth() const { return m_month; }
    short GetDay() const { return m_day; }
    short GetHour() const { return m_hour; }
    short GetMinute() const { return m_minute; }
    short GetSecond() const { return m_second; }
    short GetMillisecond() const { return m_millisecond; }
    // Minutes east of UTC.
    short GetUTCOffset() const { return m_utcOffset; }
    // 1 Sunday to 7 Saturday; 0 when not set.
    short GetDayOfWeek() const { return m_dayOfWeek; }
    // TField bits.
    unsigned short GetFlags() const { return m_flags; }

private:
    template <class C>
    friend class CDateParser;

    void SetDefaults();
    bool SetBrokenDown(const std::tm& fields, unsigned mask);

    short m_year = 0;
    short m_month = 0;
    short m_day = 0;
    short m_hour = 0;
    short m_minute = 0;
    short m_second = 0;
    short m_millisecond = 0;
    short m_utcOffset = 0;
    short m_dayOfWeek = 0;
    unsigned short m_flags = 0;
};

// English day and month names of the RFC 1123 form, for each text width.
template <class C>
struct CRFC1123Helper {
    static const C sz_Sun[4], sz_Mon[4], sz_Tue[4], sz_Wed[4], sz_Thu[4], sz_Fri[4], sz_Sat[4];
    static const C sz_Jan[4], sz_Feb[4], sz_Mar[4], sz_Apr[4], sz_May[4], sz_Jun[4];
    static const C sz_Jul[4], sz_Aug[4], sz_Sep[4], sz_Oct[4], sz_Nov[4], sz_Dec[4];
    static const C sz_Unk[4];
};

// Measures processor time of the process.
class CStopWatch {
public:
    virtual ~CStopWatch() = default;

    bool Start();
    // Adds the time since Start; nothing when not running.
    bool Stop();
    // Forgets the time measured; a running watch goes on from now.
    bool Reset();
    // Measured seconds, including the current run.
    double GetSeconds() const;

private:
    bool m_running = false;
    std::int64_t m_ticks = 0;
    std::int64_t m_startTicks = 0;
};

}  // namespace ZAZ
