// The message table: the English template of every code the library reports by
// name, so that any error handler can turn any code into text.
//
// Templates are terminated UTF-16 texts holding "%name%" placeholders for an
// error's properties, or printf-style directives for notices reported with
// arguments. Operating-system error numbers (1 to 32767) have no rows; their
// texts come from the system. The table is constant data, complete once the
// library is loaded, and safe to read from any thread.
#pragma once

#include <cstdint>

#include "radeze/bsecommon.h"

namespace ZAZ {

struct TMessageMapEntry {
    TPDFErrorCode code;
    const unsigned short* messageTemplate;  // static, never null
};

// Sorted by code as unsigned 32-bit numbers (error codes, with bit 31 set,
// after all others); each code has one row.
extern const TMessageMapEntry g_MessageMap[];
extern const std::int32_t g_nMessageMap;

// Returns the static template of `code`, or null when the table has no row for
// it. Binary search; never fails otherwise.
const unsigned short* FindMessageTemplate(TPDFErrorCode code);

}  // namespace ZAZ
