// What the sources of the text helper share: their error codes, the
// replacement character, the largest CID, logging and reporting.
#pragma once

#include <cstdint>
#include <string_view>

#include "cvrndoc/doccmapsource.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bselog.h"

namespace DOC::TextHelper {

inline constexpr std::uint32_t kUnexpectedToken = 0x80310010;
inline constexpr std::uint32_t kLengthMismatch = 0x80310011;
inline constexpr std::uint32_t kRangeBackwards = 0x80310012;
inline constexpr std::uint32_t kArrayCount = 0x80310013;
inline constexpr std::uint32_t kConflictingSystemInfo = 0x80310014;
inline constexpr std::uint32_t kUnknownCidSystem = 0x80310015;
inline constexpr std::uint32_t kDecodeFailed = 0x80310002;

inline constexpr unsigned short kReplacement = 0xFFFD;
// CIDs are 16-bit: larger ones have no Unicode and no metric.
inline constexpr std::int64_t kMaxCid = 65535;

inline void LogError(std::string_view text) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "{}", text);
}

inline void Report(ZAZ::IErrorContext* context, ZAZ::CError* error) {
    ZAZ::IErrorContext::ReportError(context, error);
}

inline CBytes Advanced(CBytes bytes, std::size_t count) {
    return CBytes(bytes.data() + count, bytes.size() - count);
}

// The number of codes in the rectangle low..high; 0 when it is empty.
inline std::uint64_t RectangleSize(CBytes low, CBytes high) {
    if (low.size() == 0 || high.size() != low.size()) return 0;
    std::uint64_t size = 1;
    for (std::size_t k = 0; k < low.size(); ++k) {
        if (high[k] < low[k]) return 0;
        size *= high[k] - low[k] + 1u;
    }
    return size;
}

}  // namespace DOC::TextHelper
