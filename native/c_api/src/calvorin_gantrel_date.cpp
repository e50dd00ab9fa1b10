#include "calvorin_gantrel_date.h"

#include <cstdlib>

namespace {

// The ranges of a date that a PDF date string can carry (four-digit years).
constexpr short kMaxYear = 9999;
constexpr short kMinutesPerHour = 60;

bool InRange(short value, short low, short high) {
    return value >= low && value <= high;
}

// A field that may also be -1, "absent".
bool InRangeOrAbsent(short value, short low, short high) {
    return value == -1 || InRange(value, low, high);
}

bool IsValidDate(const TQlxSys_Date& d) {
    return InRange(d.year, 0, kMaxYear) && InRangeOrAbsent(d.month, 1, 12) && InRangeOrAbsent(d.day, 1, 31) &&
           InRangeOrAbsent(d.hour, 0, 23) && InRangeOrAbsent(d.minute, 0, 59) &&
           InRangeOrAbsent(d.second, 0, 59) && (d.tzSign == 1 || d.tzSign == -1) &&
           InRange(d.tzHours, 0, 23) && InRange(d.tzMinutes, 0, 59);
}

}  // namespace

bool CApiDate::Set(const TQlxSys_Date& date) {
    if (!IsValidDate(date)) return false;
    const short offset = static_cast<short>(date.tzSign * (date.tzHours * kMinutesPerHour + date.tzMinutes));
    // The offset goes in apart: Set would read -1 as "absent".
    m_date.Set(date.year, date.month, date.day, date.hour, date.minute, date.second, -1, 0);
    m_date.SetUTCOffset(offset);
    return true;
}

CApiDate::operator TQlxSys_Date() const {
    const int offset = m_date.GetUTCOffset();
    const int magnitude = std::abs(offset);
    return {m_date.GetYear(),
            m_date.GetMonth(),
            m_date.GetDay(),
            m_date.GetHour(),
            m_date.GetMinute(),
            m_date.GetSecond(),
            static_cast<int16_t>(offset < 0 ? -1 : 1),
            static_cast<int16_t>(magnitude / kMinutesPerHour),
            static_cast<int16_t>(magnitude % kMinutesPerHour)};
}
