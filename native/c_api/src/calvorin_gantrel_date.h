// Dates across the C interface: TQlxSys_Date and the library's CDate.
#pragma once

#include "calvorin_gantrel_c.h"
#include "radeze/bsedate.h"

class CApiDate {
public:
    // No field present: an invalid date.
    CApiDate() = default;
    explicit CApiDate(const ZAZ::CDate& date) : m_date(date) {}

    // Takes year to second (month to second may be -1, absent) and the offset
    // sign * (hours * 60 + minutes), always present, so that -00:01 stays an
    // offset. False, leaving the date as it was, when a field is out of range
    // (see the public header) or the sign is not +1 or -1.
    bool Set(const TQlxSys_Date& date);

    // The fields as stored (milliseconds dropped); the sign is -1 for a
    // negative offset, else +1.
    operator TQlxSys_Date() const;

    const ZAZ::CDate& GetDate() const { return m_date; }

private:
    ZAZ::CDate m_date;
};
