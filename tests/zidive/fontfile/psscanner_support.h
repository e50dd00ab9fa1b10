// Helpers of the scanner's tests: a scanner over a program's text, and a
// number in the shortest form that reads back as it.
#pragma once

#include <charconv>
#include <memory>
#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/fontfile/psscanner.h"

namespace PS::Testing {

inline std::unique_ptr<CScanner> ScannerOver(const std::string& program) {
    return std::make_unique<CScanner>(
        new ZAZ::CMemoryStream(program.data(), static_cast<unsigned long>(program.size())));
}

inline std::string Shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace PS::Testing
