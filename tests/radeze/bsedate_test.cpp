/*
 * Checks a calendar date class and a stop watch for processor time. Dates are parsed from text,
 * set from fields or broken down from a time, then compared through their getters or written back
 * as text, in 8-bit and 16-bit units. A set of flags records which fields a date was given; it is
 * checked with the values because it decides what ToString writes. The date tests share a fixture
 * that moves the process to a zone 5:30 east of UTC. One parse table serves both the field checks
 * and the reads of shortened texts.
 */
#include "radeze/bsedate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace ZAZ {
namespace {

using TFormat = CDate::TStringFormat;
using std::nullopt;

// Local time 5:30 east of UTC without daylight saving, so that "the local
// offset" differs from every offset written in the texts below.
constexpr short kLocalOffset = 330;

// Sets the time zone of the whole process for one test and puts the old one back afterwards. TZ is
// global state, so these tests must not run in parallel threads with other code that uses local
// time.
class DateTest : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The value is copied because setenv below may invalidate the pointer from getenv. nullopt
        // keeps an unset TZ apart from an empty one, so that TearDown can restore either.
        m_savedTZ = tz ? std::optional<std::string>(tz) : nullopt;
        // POSIX counts these offsets westward, so the minus sign means 5:30 east. The tzset call
        // after it makes the C library take over the new value.
        setenv("TZ", "XST-05:30", 1);
        tzset();
    }
    void TearDown() override {
        if (m_savedTZ)
            setenv("TZ", m_savedTZ->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_savedTZ;
};

// The text in a heap block of exactly its size, so that the sanitizer sees
// any read past the terminator.
template <class C>
std::unique_ptr<C[]> ExactCopy(const std::string& text) {
    auto copy = std::make_unique<C[]>(text.size() + 1);
    // Going through unsigned char keeps a byte of 0x80 or above from being sign-extended in 16-bit
    // text.
    for (std::size_t i = 0; i < text.size(); ++i)
        copy[i] = static_cast<C>(static_cast<unsigned char>(text[i]));
    copy[text.size()] = 0;
    return copy;
}

// Asks for the size with a null buffer, then writes into a heap block of exactly that size. The
// size counts the terminator, hence the loop bound i + 1 < size. The format must be one that
// ToString can write, as a size of 0 would leave no last unit to check.
template <class C>
std::string Written(const CDate& date, TFormat format) {
    const std::size_t size = date.ToString<C>(nullptr, 0, format);
    auto buffer = std::make_unique<C[]>(size);
    EXPECT_EQ(size, date.ToString(buffer.get(), size, format));
    std::string text;
    for (std::size_t i = 0; i + 1 < size; ++i) text += static_cast<char>(buffer[i]);
    EXPECT_EQ(0, buffer[size - 1]);
    return text;
}

// Returns the 8-bit text after checking that the 16-bit output has the same characters, so callers
// need a single comparison.
std::string Written(const CDate& date, TFormat format) {
    const std::string narrow = Written<char>(date, format);
    EXPECT_EQ(narrow, Written<unsigned short>(date, format));
    return narrow;
}

// The groups build on one another from the date down to the second, so a table row can name the
// finest field that its text contains.
constexpr unsigned kYear = CDate::eYear, kMonth = CDate::eMonth, kDay = CDate::eDay;
constexpr unsigned kDate = kYear | kMonth | kDay;
constexpr unsigned kMinutes = kDate | CDate::eHour | CDate::eMinute;
constexpr unsigned kSeconds = kMinutes | CDate::eSecond;
constexpr unsigned kMs = CDate::eMillisecond;
constexpr unsigned kZone = CDate::eOffsetHours | CDate::eOffsetMinutes;
// This value cannot collide with a parsed offset, since Set refuses offsets of a day, 1440
// minutes, or more.
constexpr short kLocal = -32768;  // expected offset: the machine's, without zone bits

// ok tells whether Set accepts the text, and conforming whether the text follows the form
// strictly. Rows for refused texts end after ok, because CheckParse returns before it reads the
// remaining members.
struct ParseCase {
    const char* text;
    TFormat format;
    bool ok;
    bool conforming = false;
    short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0, offset = 0;
    unsigned flags = 0;
};

// Missing months and days are expected as 1 and missing times as 0, while flags name the fields
// found in the text: "D:202403" is March 1 with kYear | kMonth. Z marks both zone bits with offset
// 0. Tolerated departures, such as a colon in a PDF zone, parse with conforming false; half a
// two-digit field, as in "D:2024030514070", fails. Fractions are cut to milliseconds, .123456 to
// 123. ISO text read as PDF takes the -03 after the year as zone hours, 3 * 60 = 180 minutes west.
const ParseCase kParseCases[] = {
    // PDF
    {"D:20240305140709+01'00'", CDate::ePDF, true, true, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"D:20240305140709+01'00", CDate::ePDF, true, true, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"D:20240305140709-08'00'", CDate::ePDF, true, true, 2024, 3, 5, 14, 7, 9, 0, -480, kSeconds | kZone},
    {"D:20240305140709Z", CDate::ePDF, true, true, 2024, 3, 5, 14, 7, 9, 0, 0, kSeconds | kZone},
    {"D:20240305140709+01'", CDate::ePDF, true, true, 2024, 3, 5, 14, 7, 9, 0, 60,
     kSeconds | CDate::eOffsetHours},
    {"D:2024", CDate::ePDF, true, true, 2024, 1, 1, 0, 0, 0, 0, kLocal, kYear},
    {"D:202403", CDate::ePDF, true, true, 2024, 3, 1, 0, 0, 0, 0, kLocal, kYear | kMonth},
    {"D:2024-05'00", CDate::ePDF, true, true, 2024, 1, 1, 0, 0, 0, 0, -300, kYear | kZone},
    {"20240305", CDate::ePDF, true, true, 2024, 3, 5, 0, 0, 0, 0, kLocal, kDate},
    {" \t\r\nD:2024030514 ", CDate::ePDF, true, true, 2024, 3, 5, 14, 0, 0, 0, kLocal, kDate | CDate::eHour},
    {"D:20240305140709+0100", CDate::ePDF, true, false, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"D:20240305140709+01:00", CDate::ePDF, true, false, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"D:2024030514070901'00", CDate::ePDF, true, false, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"D:20240305140709.5Z", CDate::ePDF, true, false, 2024, 3, 5, 14, 7, 9, 500, 0, kSeconds | kMs | kZone},
    {"D:20240305T140709Z", CDate::ePDF, true, false, 2024, 3, 5, 14, 7, 9, 0, 0, kSeconds | kZone},
    {"D:20240305140709Z00'00'", CDate::ePDF, true, false, 2024, 3, 5, 14, 7, 9, 0, 0, kSeconds | kZone},
    {"D:20240305140709 garbage", CDate::ePDF, true, false, 2024, 3, 5, 14, 7, 9, 0, kLocal, kSeconds},
    // In the PDF form a "-" after the year starts a zone, so ISO text reads oddly but safely.
    {"2024-03-05T14:07:09+01:00", CDate::ePDF, true, false, 2024, 1, 1, 0, 0, 0, 0, -180,
     kYear | CDate::eOffsetHours},
    {"D:20241340256199", CDate::ePDF, true, true, 2024, 13, 40, 25, 61, 99, 0, kLocal,
     kSeconds},  // no range checks
    {"D:20240305140709+01''", CDate::ePDF, false},
    {"D:2024030514070", CDate::ePDF, false},
    {"D:20240305140709+1", CDate::ePDF, false},
    {"D:20240305140709+01'0", CDate::ePDF, false},
    {"D:202", CDate::ePDF, false},
    {"D:20x4", CDate::ePDF, false},
    {"D:2024x", CDate::ePDF, false},
    {"D:", CDate::ePDF, false},
    {"", CDate::ePDF, false},
    {"   ", CDate::ePDF, false},
    // ISO 8601
    {"2024-03-05T14:07:09+01:00", CDate::eISO8601, true, true, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"2024-03-05T14:07:09.25-05:30", CDate::eISO8601, true, true, 2024, 3, 5, 14, 7, 9, 250, -330,
     kSeconds | kMs | kZone},
    {"2024-03-05T14:07:09.123456Z", CDate::eISO8601, true, true, 2024, 3, 5, 14, 7, 9, 123, 0,
     kSeconds | kMs | kZone},
    {"2024-03-05T14:07:09.Z", CDate::eISO8601, true, true, 2024, 3, 5, 14, 7, 9, 0, 0,
     kSeconds | kMs | kZone},
    {"2024-03-05", CDate::eISO8601, true, true, 2024, 3, 5, 0, 0, 0, 0, kLocal, kDate},
    {"2024", CDate::eISO8601, true, true, 2024, 1, 1, 0, 0, 0, 0, kLocal, kYear},
    {"2024-03-05T14:07:09", CDate::eISO8601, true, true, 2024, 3, 5, 14, 7, 9, 0, kLocal, kSeconds},
    {"D:2024-03-05", CDate::eISO8601, true, false, 2024, 3, 5, 0, 0, 0, 0, kLocal, kDate},
    {"20240305140709Z", CDate::eISO8601, true, false, 2024, 3, 5, 14, 7, 9, 0, 0, kSeconds | kZone},
    {"2024-03-05T14:07:09+01'00'", CDate::eISO8601, true, false, 2024, 3, 5, 14, 7, 9, 0, 60,
     kSeconds | kZone},
    {"2024-03-05T14:07:09+0100", CDate::eISO8601, true, false, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"2024-03-05 14:07:09", CDate::eISO8601, true, false, 2024, 3, 5, 0, 0, 0, 0, kLocal, kDate},
    {"2024:03:05 14:07:09", CDate::eISO8601, false},
    {"2024-3-05", CDate::eISO8601, false},
    {"2024-03-05T1", CDate::eISO8601, false},
    {"2024-03-05T14:07:09+01:0", CDate::eISO8601, false},
    // XMP
    {"2024-03-05T14:07+01:00", CDate::eXMP, true, true, 2024, 3, 5, 14, 7, 0, 0, 60, kMinutes | kZone},
    {"2024-03-05T14:07Z", CDate::eXMP, true, true, 2024, 3, 5, 14, 7, 0, 0, 0, kMinutes | kZone},
    {"2024-03", CDate::eXMP, true, true, 2024, 3, 1, 0, 0, 0, 0, kLocal, kYear | kMonth},
    {"2024-03-05T14:07", CDate::eXMP, true, false, 2024, 3, 5, 14, 7, 0, 0, kLocal, kMinutes},
    {"2024-03-05T14Z", CDate::eXMP, true, false, 2024, 3, 5, 14, 0, 0, 0, 0, kDate | CDate::eHour | kZone},
    {"2024-03-05Z", CDate::eXMP, true, false, 2024, 3, 5, 0, 0, 0, 0, 0, kDate | kZone},
    {"20240305", CDate::eXMP, true, false, 2024, 3, 5, 0, 0, 0, 0, kLocal, kDate},
    {"2024-03-05T1407Z", CDate::eXMP, true, false, 2024, 3, 5, 14, 7, 0, 0, 0, kMinutes | kZone},
    // Complete ISO, display, TIFF and compact
    {"2024-03-05T00:00:00", CDate::eISO8601Full, true, true, 2024, 3, 5, 0, 0, 0, 0, kLocal, kSeconds},
    {"2024-03-05 14:07:09.250+01:00", CDate::eDisplay, true, true, 2024, 3, 5, 14, 7, 9, 250, 60,
     kSeconds | kMs | kZone},
    {"2024-03-05 14:07:09Z", CDate::eDisplay, true, true, 2024, 3, 5, 14, 7, 9, 0, 0, kSeconds | kZone},
    {"2024:03:05 14:07:09", CDate::eTIFF, true, true, 2024, 3, 5, 14, 7, 9, 0, kLocal, kSeconds},
    {"2024.03.05", CDate::eTIFF, true, true, 2024, 3, 5, 0, 0, 0, 0, kLocal, kDate},
    {"2024:03:05 14", CDate::eTIFF, true, true, 2024, 3, 5, 14, 0, 0, 0, kLocal, kDate | CDate::eHour},
    {"20240305140709+0100", CDate::eCompact, true, true, 2024, 3, 5, 14, 7, 9, 0, 60, kSeconds | kZone},
    {"20240305140709.25Z", CDate::eCompact, true, true, 2024, 3, 5, 14, 7, 9, 250, 0, kSeconds | kMs | kZone},
    {"2024:03:05", CDate::eCompact, false},
    // The RFC 1123 form is written only.
    {"Tue, 05 Mar 2024 14:07:09 GMT", CDate::eRFC1123, false},
    {"2024", CDate::eRFC1123, false},
};

template <class C>
void CheckParse(const ParseCase& c) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in form " << c.format << " with " << sizeof(C)
                                    << "-byte text");
    const auto text = ExactCopy<C>(c.text);
    // The date starts out filled with nines, so a field that Set leaves alone fails its check.
    CDate date(1999, 9, 9, 9, 9, 9, 9, 9);
    // Starts as the opposite of the expected value, so the comparison fails if Set does not write
    // the report.
    bool conforming = !c.conforming;
    // A failed ASSERT leaves this helper but not the loop that calls it, so the remaining cases
    // still run.
    ASSERT_EQ(c.ok, date.Set(text.get(), c.format, &conforming));
    if (!c.ok) return;
    EXPECT_EQ(c.conforming, conforming);
    EXPECT_EQ(c.year, date.GetYear());
    EXPECT_EQ(c.month, date.GetMonth());
    EXPECT_EQ(c.day, date.GetDay());
    EXPECT_EQ(c.hour, date.GetHour());
    EXPECT_EQ(c.minute, date.GetMinute());
    EXPECT_EQ(c.second, date.GetSecond());
    EXPECT_EQ(c.millisecond, date.GetMillisecond());
    // A text without a zone takes the local offset, which is 330 minutes under the fixture.
    EXPECT_EQ(c.offset == kLocal ? kLocalOffset : c.offset, date.GetUTCOffset());
    // Parsing does not work out the day of the week; 0 stands for unknown.
    EXPECT_EQ(0, date.GetDayOfWeek());
    EXPECT_EQ(c.flags, date.GetFlags());
}

TEST_F(DateTest, ParsesEveryFormInBothTextWidths) {
    for (const ParseCase& c : kParseCases) {
        CheckParse<char>(c);
        CheckParse<unsigned short>(c);
    }
}

TEST_F(DateTest, ParserStopsAtTheTerminatorOfAnyPrefix) {
    // Every prefix of every case, in every form, read from a block of exactly
    // its size: the sanitizer reports any read past the terminator.
    for (const ParseCase& c : kParseCases) {
        const std::string text = c.text;
        for (std::size_t length = 0; length <= text.size(); ++length) {
            // Relies on eCompact and eTIFF being the lowest and highest form numbers without gaps
            // between them; a form added outside that range would not be covered here.
            for (int format = CDate::eCompact; format <= CDate::eTIFF; ++format) {
                CDate date;
                // The results are ignored, as many prefixes are no dates and the reads are what
                // matters. The temporary block lives until the end of the statement, so it stays
                // valid while Set reads it.
                date.Set(ExactCopy<char>(text.substr(0, length)).get(), TFormat(format));
                date.Set(ExactCopy<unsigned short>(text.substr(0, length)).get(), TFormat(format));
            }
        }
    }
}

TEST_F(DateTest, FailedParsesReportAndNullTextIsRefused) {
    // Starts from a valid date to show that a refused text leaves the object invalid instead of
    // keeping its old value.
    CDate date(2024, 3, 5, 14, 7, 9, 0, 60);
    bool conforming = false;
    EXPECT_FALSE(date.Set(static_cast<const char*>(nullptr), CDate::ePDF, &conforming));
    EXPECT_FALSE(date.IsValid());
    EXPECT_FALSE(date.Set(static_cast<const unsigned short*>(nullptr), CDate::eXMP));
    // A form number outside the known ones fails even though the text is a plain year.
    EXPECT_FALSE(date.Set("2024", TFormat(8)));
    // The report may be left out.
    EXPECT_TRUE(date.Set("D:2024", CDate::ePDF));
}

TEST_F(DateTest, ZoneOffsetsBeyondADayAreNoDate) {
    // "+99'99" was read as 100 hours 39 minutes, written as "+100'39", and not read back.
    CDate date;
    // The three texts cover an offset far beyond a day, one of exactly a day, and one whose
    // minutes exceed 59.
    for (const char* text : {"D:20240305140709+99'99", "D:20240305140709-24'00", "D:20240305140709+01'60"})
        EXPECT_FALSE(date.Set(text, CDate::ePDF)) << text;
    // 23 hours 59 minutes is the largest offset below a day; it has to parse and be written back
    // unchanged.
    ASSERT_TRUE(date.Set("D:20240305140709-23'59", CDate::ePDF));
    char written[40] = {};
    date.ToString(written, sizeof written, CDate::ePDF);
    EXPECT_STREQ(written, "D:20240305140709-23'59");
}

// Parsing these texts and writing them in the same form must give back the same characters.
// Accepted variants that ToString writes differently do not belong in the table, for example a PDF
// zone with a closing apostrophe or an ISO fraction of .250, which is written as .25.
TEST_F(DateTest, CanonicalTextsConformAndRoundTrip) {
    struct Case {
        TFormat format;
        const char* text;
    };
    const Case cases[] = {
        {CDate::ePDF, "D:20240305140709+01'00"},
        {CDate::ePDF, "D:20240305140709-05'30"},
        {CDate::ePDF, "D:20240305140709Z"},
        {CDate::ePDF, "D:2024"},
        {CDate::ePDF, "D:202403051407"},
        {CDate::ePDF, "D:2024030514+01'"},
        {CDate::eISO8601, "2024-03-05T14:07:09+01:00"},
        {CDate::eISO8601, "2024-03-05T14:07:09.25Z"},
        {CDate::eISO8601, "2024-03-05T14:07:09.007-11:00"},
        {CDate::eISO8601, "2024-03-05"},
        {CDate::eISO8601, "2024"},
        {CDate::eXMP, "2024-03-05T14:07+01:00"},
        {CDate::eXMP, "2024-03-05T14:07:09.5Z"},
        {CDate::eXMP, "2024-03"},
        {CDate::eISO8601Full, "2024-03-05T14:07:09+01:00"},
        {CDate::eDisplay, "2024-03-05 14:07:09.250+01:00"},
        {CDate::eDisplay, "2024-03-05 14:07:09.000Z"},
        {CDate::eCompact, "20240305140709+0100"},
        {CDate::eCompact, "20240305140709.05Z"},
        {CDate::eCompact, "2024030514"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDate date;
        bool conforming = false;
        ASSERT_TRUE(date.Set(c.text, c.format, &conforming));
        EXPECT_TRUE(conforming);
        EXPECT_EQ(c.text, Written(date, c.format));
    }
}

TEST_F(DateTest, WritesEachForm) {
    // In the constructor -1 stands for an absent field, while 0 is a value: utc has a zone of
    // offset 0, and yearOnly has no zone at all.
    const CDate full(2024, 3, 5, 14, 7, 9, -1, 60);
    const CDate west(2024, 3, 5, 14, 7, 9, -1, -330);
    const CDate utc(2024, 3, 5, 14, 7, 9, -1, 0);
    const CDate dateOnly(2024, 3, 5, -1, -1, -1, -1, 0);
    const CDate yearOnly(2024, -1, -1, -1, -1, -1, -1, -1);
    const CDate hourOnly(2024, 3, 5, 14, -1, -1, -1, 60);
    const CDate secondsOnly(2024, -1, -1, -1, -1, 9, -1, 60);  // a second implies the date and time above it
    CDate noZoneBits;
    // SetUTC takes the time by address, so the instant needs a name. The mask kSeconds then leaves
    // the zone bits clear.
    const CTime instant = utc.GetTime();
    noZoneBits.SetUTC(&instant, kSeconds);
    // Parsed text can mark the zone hours alone; an offset given to the constructor marks hours
    // and minutes together.
    CDate zoneHoursOnly;
    zoneHoursOnly.Set("D:2024030514+01'", CDate::ePDF, nullptr);
    // Set does not check the range of the month, so 13 gets in and ToString has to cope with it.
    CDate thirteenth;
    thirteenth.Set("D:20241305", CDate::ePDF, nullptr);

    struct Case {
        // The last row binds a temporary to this reference. Brace initialization of an aggregate
        // keeps that temporary alive as long as the array; if Case had a constructor taking the
        // reference, it would dangle.
        const CDate& date;
        TFormat format;
        const char* text;
    };
    // eTIFF is written like eCompact. eISO8601Full fills in missing fields, so a bare year becomes
    // 2024-01-01T00:00:00, and eXMP adds minutes to a lone hour, 14 to 14:00. A zone with hours
    // alone is completed to +01:00 in eISO8601 but stays +01 in eCompact. In eRFC1123, month 13
    // gives Unk for both the month and the weekday, and the local +0530 is written though the text
    // had no zone. Year 12345 keeps its last four digits.
    const Case cases[] = {
        {full, CDate::eCompact, "20240305140709+0100"},
        {full, CDate::eISO8601, "2024-03-05T14:07:09+01:00"},
        {full, CDate::eXMP, "2024-03-05T14:07:09+01:00"},
        {full, CDate::ePDF, "D:20240305140709+01'00"},
        {full, CDate::eISO8601Full, "2024-03-05T14:07:09+01:00"},
        {full, CDate::eDisplay, "2024-03-05 14:07:09+01:00"},
        {full, CDate::eRFC1123, "Tue, 05 Mar 2024 14:07:09 +0100"},
        {full, CDate::eTIFF, "20240305140709+0100"},
        {west, CDate::ePDF, "D:20240305140709-05'30"},
        {west, CDate::eXMP, "2024-03-05T14:07:09-05:30"},
        {west, CDate::eRFC1123, "Tue, 05 Mar 2024 14:07:09 -0530"},
        {utc, CDate::eCompact, "20240305140709Z"},
        {utc, CDate::eISO8601, "2024-03-05T14:07:09Z"},
        {utc, CDate::eXMP, "2024-03-05T14:07:09Z"},
        {utc, CDate::ePDF, "D:20240305140709Z"},
        {utc, CDate::eISO8601Full, "2024-03-05T14:07:09Z"},
        {utc, CDate::eDisplay, "2024-03-05 14:07:09Z"},
        {utc, CDate::eRFC1123, "Tue, 05 Mar 2024 14:07:09 GMT"},
        // Without zone bits only the ISO forms, which require a zone with a time, write one.
        {noZoneBits, CDate::eCompact, "20240305140709"},
        {noZoneBits, CDate::eISO8601, "2024-03-05T14:07:09Z"},
        {noZoneBits, CDate::eXMP, "2024-03-05T14:07:09Z"},
        {noZoneBits, CDate::ePDF, "D:20240305140709"},
        {noZoneBits, CDate::eISO8601Full, "2024-03-05T14:07:09"},
        {noZoneBits, CDate::eDisplay, "2024-03-05 14:07:09"},
        // No zone is written without time in the ISO forms.
        {dateOnly, CDate::eISO8601, "2024-03-05"},
        {dateOnly, CDate::eXMP, "2024-03-05"},
        {dateOnly, CDate::ePDF, "D:20240305Z"},
        {dateOnly, CDate::eISO8601Full, "2024-03-05T00:00:00Z"},
        {yearOnly, CDate::ePDF, "D:2024"},
        {yearOnly, CDate::eISO8601, "2024"},
        {yearOnly, CDate::eISO8601Full, "2024-01-01T00:00:00"},
        {hourOnly, CDate::eISO8601, "2024-03-05T14+01:00"},
        {hourOnly, CDate::eXMP, "2024-03-05T14:00+01:00"},
        {hourOnly, CDate::ePDF, "D:2024030514+01'00"},
        {secondsOnly, CDate::ePDF, "D:20240101000009+01'00"},
        {zoneHoursOnly, CDate::ePDF, "D:2024030514+01'"},
        {zoneHoursOnly, CDate::eCompact, "2024030514+01"},
        {zoneHoursOnly, CDate::eISO8601, "2024-03-05T14+01:00"},
        {thirteenth, CDate::ePDF, "D:20241305"},
        {thirteenth, CDate::eRFC1123, "Unk, 05 Unk 2024 00:00:00 +0530"},
        {CDate(12345, 1, 2, -1, -1, -1, -1, 0), CDate::ePDF, "D:23450102Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in form " << c.format);
        EXPECT_EQ(c.text, Written(c.date, c.format));
    }
}

TEST_F(DateTest, WritesMilliseconds) {
    struct Case {
        short millisecond;
        const char* iso;
        const char* display;
    };
    // eISO8601 drops trailing zeros, so 250 gives .25 and 50 gives .05, and it writes no fraction
    // for 0. eDisplay pads to three digits and writes .000 as well, because a millisecond of 0
    // counts as given. ePDF leaves the fraction out.
    const Case cases[] = {
        {250, "2024-03-05T14:07:09.25Z", "2024-03-05 14:07:09.250Z"},
        {500, "2024-03-05T14:07:09.5Z", "2024-03-05 14:07:09.500Z"},
        {50, "2024-03-05T14:07:09.05Z", "2024-03-05 14:07:09.050Z"},
        {7, "2024-03-05T14:07:09.007Z", "2024-03-05 14:07:09.007Z"},
        {0, "2024-03-05T14:07:09Z", "2024-03-05 14:07:09.000Z"},
    };
    for (const Case& c : cases) {
        const CDate date(2024, 3, 5, 14, 7, 9, c.millisecond, 0);
        EXPECT_EQ(c.iso, Written(date, CDate::eISO8601));
        EXPECT_EQ(c.display, Written(date, CDate::eDisplay));
        EXPECT_EQ("D:20240305140709Z", Written(date, CDate::ePDF));
    }
    // A millisecond alone implies the time down to the second.
    EXPECT_EQ("2024-01-01T00:00:00.25+01:00", Written(CDate(2024, -1, -1, -1, -1, -1, 250, 60), CDate::eXMP));
}

// Checks the size rules of ToString for one character type. The result counts the terminator, here
// 22 + 1 = 23 units, and 0 reports failure. The # characters mark units that must stay untouched.
template <class C>
void CheckBufferSizes() {
    const CDate date(2024, 3, 5, 14, 7, 9, -1, 60);
    const std::size_t needed = date.ToString<C>(nullptr, 0, CDate::ePDF);
    EXPECT_EQ(std::char_traits<char>::length("D:20240305140709+01'00") + 1, needed);
    C buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), C('#'));
    // Size 0 is a query even with a real buffer: the needed size comes back and nothing is
    // written.
    EXPECT_EQ(needed, date.ToString(buffer, 0, CDate::ePDF));
    EXPECT_EQ(C('#'), buffer[0]);
    EXPECT_EQ(needed, date.ToString(buffer, needed, CDate::ePDF));
    EXPECT_EQ(0, buffer[needed - 1]);
    EXPECT_EQ(C('#'), buffer[needed]);
    // With 22 units instead of 23 the call reports failure but leaves 21 characters and a
    // terminator at index 21.
    EXPECT_EQ(0u, date.ToString(buffer, needed - 1, CDate::ePDF));
    EXPECT_EQ(0, buffer[needed - 2]);  // what fits stays, terminated
    EXPECT_EQ(0u, date.ToString(buffer, 64, TFormat(9)));
}

TEST_F(DateTest, ToStringReportsTheSizeNeeded) {
    CheckBufferSizes<char>();
    CheckBufferSizes<unsigned short>();
}

TEST_F(DateTest, SetTakesFieldsAndMarksThem) {
    CDate date;
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(0u, date.GetFlags());

    // Absent fields get a default but no flag: the month becomes 1 and the offset the local one,
    // while the flags show year, day and minute.
    EXPECT_TRUE(date.Set(2024, -1, 5, -1, 7, -1, -1, -1));
    EXPECT_EQ(1, date.GetMonth());
    EXPECT_EQ(5, date.GetDay());
    EXPECT_EQ(7, date.GetMinute());
    EXPECT_EQ(kLocalOffset, date.GetUTCOffset());
    EXPECT_EQ(kYear | kDay | CDate::eMinute, date.GetFlags());

    // Zero counts as given, so both the year and the offset are marked here.
    date = CDate(0, -1, -1, -1, -1, -1, -1, 0);
    EXPECT_EQ(kYear | kZone, date.GetFlags());
    EXPECT_TRUE(date.IsValid());  // month and day default to 1
    // Validity follows the values and not the flags: these zeros are all marked as given, yet the
    // date is invalid. An offset of 60 with the other fields at zero is enough to make it valid.
    date = CDate(0, 0, 0, 0, 0, 0, 500, 0);
    EXPECT_FALSE(date.IsValid());  // milliseconds do not count
    date = CDate(0, 0, 0, 0, 0, 0, 0, 60);
    EXPECT_TRUE(date.IsValid());
    EXPECT_TRUE(date.SetInvalid());
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(0u, date.GetFlags());
}

TEST_F(DateTest, SetUTCOffsetMarksEveryOffsetPresent) {
    // For the constructor an offset of -1 means absent, so this date starts without zone bits.
    // SetUTCOffset has no such special value.
    CDate date(2024, 3, 5, 14, 7, 9, -1, -1);
    EXPECT_EQ(0u, date.GetFlags() & kZone);
    date.SetUTCOffset(-1);  // one minute west, not "absent"
    EXPECT_EQ(-1, date.GetUTCOffset());
    EXPECT_EQ(kZone, date.GetFlags() & kZone);
    char text[32];
    ASSERT_NE(0u, date.ToString(text, sizeof text, CDate::ePDF));
    // The sign has to come from the whole offset, because the hour part of one minute west is 0
    // and carries none.
    EXPECT_STREQ("D:20240305140709-00'01", text);
}

TEST_F(DateTest, GetTimeAppliesTheOffsetAndCarriesFields) {
    EXPECT_EQ(1709647629, CDate(2024, 3, 5, 14, 7, 9, -1, 0).GetTime().GetSeconds());
    // The same clock time at +01:00 falls an hour earlier than at UTC, so the difference is
    // positive.
    EXPECT_EQ(3600,
              (CDate(2024, 3, 5, 14, 7, 9, -1, 0).GetTime() - CDate(2024, 3, 5, 14, 7, 9, -1, 60).GetTime())
                  .GetSeconds());
    // 05:30 at 330 minutes east is midnight UTC, the start of the epoch. The day before it must
    // give a negative count.
    EXPECT_EQ(0, CDate(1970, 1, 1, 5, 30, 0, -1, 330).GetTime().GetSeconds());
    EXPECT_EQ(-86400, CDate(1969, 12, 31, 0, 0, 0, -1, 0).GetTime().GetSeconds());
    // Out-of-range fields carry over as the C calendar functions carry them.
    EXPECT_EQ(CDate(2025, 1, 1, 0, 0, 0, -1, 0).GetTime(), CDate(2024, 13, 1, 0, 0, 0, -1, 0).GetTime());
    // 2024 is a leap year, so February 30 is one day past the 29th and becomes March 1.
    EXPECT_EQ(CDate(2024, 3, 1, 0, 0, 0, -1, 0).GetTime(), CDate(2024, 2, 30, 0, 0, 0, -1, 0).GetTime());
    // 24 hours and 60 minutes make 25 hours, which is 01:00 on the next day.
    EXPECT_EQ(CDate(2024, 3, 6, 1, 0, 0, -1, 0).GetTime(), CDate(2024, 3, 5, 24, 60, 0, -1, 0).GetTime());
    CTime time(100);
    time += CTimeDiff(-40);
    EXPECT_EQ(60, time.GetSeconds());
}

TEST_F(DateTest, ToUTC) {
    // 00:30 at +01:00 is 23:30 UTC on the day before, so the conversion has to change the day as
    // well as the hour.
    CDate date(2024, 3, 5, 0, 30, 0, 250, 60);
    ASSERT_TRUE(date.ToUTC());
    EXPECT_EQ("2024-03-04T23:30:00Z", Written(date, CDate::eISO8601));
    // ToUTC clears the millisecond flag but keeps the value, which is why the text above has no
    // fraction while the getter below still returns 250.
    EXPECT_EQ(CDate::eAllButMillisecond, date.GetFlags());
    EXPECT_EQ(250, date.GetMillisecond());
    // Days of the week count from Sunday as 1, which leaves 0 free for unknown.
    EXPECT_EQ(2, date.GetDayOfWeek());  // Monday
}

TEST_F(DateTest, SetUTCAndSetLocalTimeBreakTimesDown) {
    // The instant falls in different years in UTC and in local time, so confusing the two shows in
    // year, month and day.
    const CTime newYearsEveUTC(1704052800);  // 2023-12-31 20:00:00 UTC, 2024-01-01 01:30 here
    CDate date(1999, 9, 9, 9, 9, 9, 123, 9);

    ASSERT_TRUE(date.SetUTC(&newYearsEveUTC, CDate::eAllButMillisecond | kMs));
    EXPECT_EQ("2023-12-31T20:00:00Z", Written(date, CDate::eISO8601));
    EXPECT_EQ(123, date.GetMillisecond());  // kept, but no longer marked
    EXPECT_EQ(1, date.GetDayOfWeek());
    EXPECT_EQ(CDate::eAllButMillisecond, date.GetFlags());

    // Fields outside the mask are not taken from the time: the instant lies on December 31, yet
    // the date is written with the defaults for month and day. The zone is missing too, as its
    // bits are not in the mask.
    ASSERT_TRUE(date.SetUTC(&newYearsEveUTC, kYear | CDate::eHour));
    EXPECT_EQ("2023-01-01T20:00:00", Written(date, CDate::eISO8601Full));
    EXPECT_EQ(0, date.GetDayOfWeek());

    ASSERT_TRUE(date.SetLocalTime(&newYearsEveUTC, CDate::eAllButMillisecond));
    EXPECT_EQ("D:20240101013000+05'30", Written(date, CDate::ePDF));
    EXPECT_EQ(2, date.GetDayOfWeek());
    // Taking the local offset off again must give back the instant that the fields came from.
    EXPECT_EQ(newYearsEveUTC, date.GetTime());

    // A year outside the mask is the UTC year; no offset bits give offset 0.
    ASSERT_TRUE(date.SetLocalTime(&newYearsEveUTC, kMonth | kDay));
    // The month in the mask is the local January, while the year stays that of December 31 in UTC.
    EXPECT_EQ(2023, date.GetYear());
    EXPECT_EQ(1, date.GetMonth());
    EXPECT_EQ(0, date.GetUTCOffset());
    EXPECT_EQ(kMonth | kDay, date.GetFlags());

    CTime local;
    // The result is in seconds, 330 * 60 = 19800, whereas GetUTCOffset counts minutes. The second
    // argument receives the instant shifted by that amount.
    EXPECT_EQ(19800, CDate::GetLocalUTCOffset(&newYearsEveUTC, &local));
    EXPECT_EQ(1704052800 + 19800, local.GetSeconds());
    // Both pointers may be null, when no particular time is given and the shifted time is not
    // wanted.
    EXPECT_EQ(19800, CDate::GetLocalUTCOffset(nullptr, nullptr));

    // A null time stands for the current one, so the test can check no more than a lower bound on
    // the year.
    ASSERT_TRUE(date.SetUTC(nullptr, CDate::eAllButMillisecond));
    EXPECT_GE(date.GetYear(), 2024);
}

TEST_F(DateTest, DayOfWeek) {
    struct Case {
        short year, month, day, dayOfWeek;
    };
    // With Sunday as 1, Tuesday, March 5, 2024 gives 3. Leap day 2000 and dates before 1970 are
    // covered as well, and months 13 and 0 give 0 for unknown.
    const Case cases[] = {
        {2024, 3, 5, 3}, {2000, 2, 29, 3}, {1900, 1, 1, 2},  {1969, 12, 31, 4},
        {1970, 1, 1, 5}, {1600, 3, 1, 4},  {2024, 13, 1, 0}, {2024, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CDate date(c.year, c.month, c.day, -1, -1, -1, -1, 0);
        date.SetDayOfWeek();
        EXPECT_EQ(c.dayOfWeek, date.GetDayOfWeek()) << c.year << '-' << c.month << '-' << c.day;
        // The computed day is stored without being marked as a given field.
        EXPECT_EQ(0u, date.GetFlags() & CDate::eDayOfWeek);
    }
}

TEST(StopWatchTest, MeasuresProcessorTimeAcrossRuns) {
    CStopWatch watch;
    EXPECT_EQ(0, watch.GetSeconds());
    // Uses up about 10 milliseconds of processor time. Sleeping would not do, as std::clock
    // advances with the work of the process and not with the wall clock.
    const auto spin = [] {
        const std::clock_t start = std::clock();
        while (std::clock() - start < CLOCKS_PER_SEC / 100) {
        }
    };
    EXPECT_TRUE(watch.Start());
    spin();
    // The limit is half of the time spun, which leaves room for a coarse clock.
    EXPECT_GT(watch.GetSeconds(), 0.005);  // counts the current run
    EXPECT_TRUE(watch.Stop());
    const double first = watch.GetSeconds();
    // Work done while the watch is stopped must not count, so the total has to equal first exactly
    // after the second Stop.
    spin();
    EXPECT_TRUE(watch.Stop());  // a second stop adds nothing
    EXPECT_EQ(first, watch.GetSeconds());
    watch.Start();
    spin();
    watch.Stop();
    // A new Start adds to the earlier total instead of replacing it; clearing the total takes a
    // Reset.
    EXPECT_GT(watch.GetSeconds(), first + 0.005);

    EXPECT_TRUE(watch.Reset());
    EXPECT_EQ(0, watch.GetSeconds());
    watch.Start();
    watch.Reset();  // a running watch restarts from now, not from the process start
    EXPECT_LT(watch.GetSeconds(), 0.005);
}

}  // namespace
}  // namespace ZAZ
