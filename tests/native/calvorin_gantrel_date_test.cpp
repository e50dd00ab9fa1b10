#include "calvorin_gantrel_date.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

TQlxSys_Date MakeDate(short year, short month, short day, short hour, short minute, short second, short sign,
                      short hours, short minutes) {
    return {year, month, day, hour, minute, second, sign, hours, minutes};
}

bool SameDate(const TQlxSys_Date& a, const TQlxSys_Date& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Seconds since the epoch of the date's fields minus its offset.
long long Instant(const TQlxSys_Date& d) {
    std::tm fields = {};
    fields.tm_year = d.year - 1900;
    fields.tm_mon = d.month - 1;
    fields.tm_mday = d.day;
    fields.tm_hour = d.hour;
    fields.tm_min = d.minute;
    fields.tm_sec = d.second;
    return static_cast<long long>(timegm(&fields)) - d.tzSign * (d.tzHours * 60 + d.tzMinutes) * 60LL;
}

// The instant python3's datetime reads from a PDF date string without "D:"
// and apostrophes; empty when it cannot read it.
std::string PythonInstant(const std::string& pdfDate) {
    const std::string command =
        "/usr/bin/python3 -c 'import sys, datetime; t = sys.argv[1][2:].replace(\"\\x27\", \"\"); "
        "print(int(datetime.datetime.strptime(t, \"%Y%m%d%H%M%S%z\").timestamp()))' \"" +
        pdfDate + "\" 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

TEST(CApiDateTest, OffsetsRoundTripAndAreWrittenAsTheSameInstant) {
    const struct {
        TQlxSys_Date date;
        short offset;
    } cases[] = {
        {MakeDate(2024, 3, 5, 14, 7, 9, 1, 5, 30), 330}, {MakeDate(1999, 12, 31, 23, 59, 59, -1, 8, 0), -480},
        {MakeDate(2024, 2, 29, 0, 0, 0, -1, 0, 1), -1},  // stays an offset, not "absent"
        {MakeDate(2000, 1, 1, 12, 0, 0, 1, 0, 0), 0},    {MakeDate(2030, 6, 15, 6, 45, 0, -1, 11, 59), -719},
    };
    for (const auto& c : cases) {
        CApiDate date;
        ASSERT_TRUE(date.Set(c.date));
        EXPECT_EQ(date.GetDate().GetUTCOffset(), c.offset);
        EXPECT_TRUE(SameDate(date, c.date));

        char text[32];
        ASSERT_NE(date.GetDate().ToString(text, sizeof text, ZAZ::CDate::ePDF), 0u);
        EXPECT_EQ(PythonInstant(text), std::to_string(Instant(c.date))) << text;
    }
}

TEST(CApiDateTest, ZeroOffsetReadsBackPositiveAndMillisecondsAreDropped) {
    const CApiDate date(ZAZ::CDate(2024, 3, 5, 14, 7, 9, 250, 0));
    EXPECT_TRUE(SameDate(date, MakeDate(2024, 3, 5, 14, 7, 9, 1, 0, 0)));
    const CApiDate negative(ZAZ::CDate(2024, 3, 5, 14, 7, 9, -1, -90));
    EXPECT_TRUE(SameDate(negative, MakeDate(2024, 3, 5, 14, 7, 9, -1, 1, 30)));
}

TEST(CApiDateTest, RefusesFieldsOutOfRangeAndKeepsTheDate) {
    const TQlxSys_Date good = MakeDate(2024, 3, 5, 14, 7, 9, 1, 1, 0);
    const TQlxSys_Date bad[] = {
        MakeDate(2024, 13, 5, 14, 7, 9, 1, 1, 0), MakeDate(2024, 0, 5, 14, 7, 9, 1, 1, 0),
        MakeDate(2024, 3, 0, 14, 7, 9, 1, 1, 0),  MakeDate(2024, 3, 32, 14, 7, 9, 1, 1, 0),
        MakeDate(2024, 3, 5, 25, 7, 9, 1, 1, 0),  MakeDate(2024, 3, 5, 14, 60, 9, 1, 1, 0),
        MakeDate(2024, 3, 5, 14, 7, 60, 1, 1, 0), MakeDate(2024, 3, 5, 14, 7, 9, 7, 1, 0),
        MakeDate(2024, 3, 5, 14, 7, 9, 0, 1, 0),  MakeDate(2024, 3, 5, 14, 7, 9, 1, 24, 0),
        MakeDate(2024, 3, 5, 14, 7, 9, 1, 0, 60), MakeDate(2024, 3, 5, 14, 7, 9, 1, -1, 0),
        MakeDate(10000, 3, 5, 14, 7, 9, 1, 1, 0), MakeDate(-1, 3, 5, 14, 7, 9, 1, 1, 0),
    };
    CApiDate date;
    ASSERT_TRUE(date.Set(good));
    for (const TQlxSys_Date& d : bad) {
        EXPECT_FALSE(date.Set(d)) << d.year << '-' << d.month << '-' << d.day << ' ' << d.hour << ':'
                                  << d.minute << ':' << d.second << " sign " << d.tzSign;
        EXPECT_TRUE(SameDate(date, good));
    }
    // Month to second may be absent.
    EXPECT_TRUE(date.Set(MakeDate(2024, -1, -1, -1, -1, -1, 1, 0, 0)));
    EXPECT_EQ(date.GetDate().GetFlags() & ZAZ::CDate::eMonth, 0u);
}

}  // namespace
