// Bytes as hexadecimal text and the last error's text, for the signature
// library's tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "radeze/bseerror.h"

namespace SIG::Testing {

// Pairs of hexadecimal digits; blanks between them are skipped.
inline std::vector<unsigned char> FromHex(const std::string& text) {
    std::vector<unsigned char> bytes;
    std::string digits;
    for (const char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const void* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<const unsigned char*>(data)[i];
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The message of the thread's last error; empty after success.
inline std::string LastErrorText() {
    if (ZAZ::IError::s_lastError.GetErrorCode() == 0) return "";
    const char* message = ZAZ::IError::GetLastErrorMessage();
    return message != nullptr ? message : "";
}

}  // namespace SIG::Testing
