// What the files of the adapter interpreter's operator switch share
// (pdfdocoperators.cpp, pdfdoctextshowing.cpp, pdfdocxobjects.cpp): operator tokens as case
// labels, the codes of content errors and their reports.
#pragma once

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocinterpreter.h"
#include "radeze/bseerror.h"

namespace PDFDOC::Operators {

consteval int Op(const char* name) {
    return PDF::CScanner::OperatorToken(name);
}

inline constexpr TPDFErrorCode kInvalidOperator = 0x80410502;
inline constexpr TPDFErrorCode kOperandCount = 0x80410503;
inline constexpr TPDFErrorCode kNotAString = 0x80410506;
inline constexpr TPDFErrorCode kNotAName = 0x80410507;
inline constexpr TPDFErrorCode kNotAnArray = 0x80410508;
inline constexpr TPDFErrorCode kOutOfRange = 0x8041050A;
inline constexpr TPDFErrorCode kUnknownFont = 0x8041050B;
inline constexpr TPDFErrorCode kUnknownColorSpace = 0x8041050C;
inline constexpr TPDFErrorCode kUnknownPattern = 0x8041050E;
inline constexpr TPDFErrorCode kStackOverflow = 0x80410511;
inline constexpr TPDFErrorCode kPathStartMissing = 0x80410514;
inline constexpr TPDFErrorCode kStackUnderflow = 0x80410321;
inline constexpr TPDFErrorCode kNotADictionary = 0x80410509;

// A shading pattern, whose paints pass the smoothness tolerance.
inline bool IsShadingPattern(const PDF::CObjectPtr& pattern) {
    return pattern != nullptr && PDF::IntegerOf(PDF::Entry(pattern, "PatternType")) == 2;
}

// "The value %value% of an operand is out of range."
template <class T>
void ReportValue(ZAZ::IErrorContext* context, T value) {
    ZAZ::IErrorContext::ReportError(context, new ZAZ::CError(kOutOfRange, "value", value));
}

}  // namespace PDFDOC::Operators
