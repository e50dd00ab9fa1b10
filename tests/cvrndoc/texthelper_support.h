// Helpers of the text-helper tests: CMap programs as memory streams, byte
// strings from hexadecimal text, and an error context that keeps the
// messages reported to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "cvrndoc/doctexthelper.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"

namespace DOC::Testing {

// The bytes of hexadecimal text such as "81 40" (blanks ignored).
inline std::vector<unsigned char> Hex(const std::string& text) {
    std::vector<unsigned char> bytes;
    std::string digits;
    for (const char c : text) {
        if (c != ' ') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline CBytes Bytes(const std::vector<unsigned char>& bytes) {
    return CBytes(bytes.data(), bytes.size());
}

inline std::string HexOf(CBytes bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

inline ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > StreamOf(const std::string& text) {
    return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >(
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
}

// "code: message" of an error.
inline std::string MessageOf(ZAZ::CContextError& error) {
    unsigned short buffer[512] = {};
    error.FormatMessage(buffer, 512);
    char code[16];
    std::snprintf(code, sizeof code, "%08X: ", error.GetErrorCode());
    std::string line = code;
    for (const unsigned short* unit = buffer; *unit != 0; ++unit) line += static_cast<char>(*unit);
    return line;
}

// Keeps the message of every error reported to it, in order.
class CMessages : public ZAZ::IErrorContext {
public:
    void OnReportError(ZAZ::CContextError* error) override {
        m_lines.push_back(MessageOf(*error));
        delete error;
    }
    void OnReport(TPDFErrorCode code, va_list) override { m_lines.push_back(std::to_string(code)); }
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

    std::vector<std::string> m_lines;
};

// The text of UTF-16 units, units below 0x80 as characters, the others as
// <XXXX>.
inline std::string Readable(const ZAZ::CBasicString<unsigned short>& text) {
    std::string readable;
    for (unsigned long i = 0; i < text.size(); ++i) {
        if (text[i] < 0x80) {
            readable += static_cast<char>(text[i]);
        } else {
            char unit[8];
            std::snprintf(unit, sizeof unit, "<%04X>", text[i]);
            readable += unit;
        }
    }
    return readable;
}

}  // namespace DOC::Testing
