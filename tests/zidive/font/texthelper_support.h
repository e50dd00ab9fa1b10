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
    // Blanks are dropped before pairing, so they may stand anywhere: "81 40", "8140" and "8 140"
    // all give 0x81 0x40.
    std::vector<unsigned char> bytes;
    std::string digits;
    for (const char c : text) {
        if (c != ' ') digits += c;
    }
    // The test on i + 1 leaves out a last digit without a partner, so "814" gives 0x81 alone, and
    // empty text gives no bytes. A pair that does not begin with a hexadecimal digit makes
    // std::stoi throw.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline CBytes Bytes(const std::vector<unsigned char>& bytes) {
    return CBytes(bytes.data(), bytes.size());
}

// The reverse of Hex, in capitals and without blanks: the bytes 0x81 0x40 become "8140". The high
// four bits are written first.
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
    // The length is passed explicitly, so a zero byte inside the text does not end the stream.
    return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >(
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
}

// "code: message" of an error.
inline std::string MessageOf(ZAZ::CContextError& error) {
    // Zeroed beforehand, because the loop below stops at the first zero unit; an error that writes
    // no text gives just the code and ": ".
    unsigned short buffer[512] = {};
    error.FormatMessage(buffer, 512);
    // Eight hexadecimal digits, a colon, a blank and the closing zero take 11 of the 16
    // characters.
    char code[16];
    std::snprintf(code, sizeof code, "%08X: ", error.GetErrorCode());
    std::string line = code;
    // Only the low byte of a unit is kept, which leaves ASCII messages unchanged.
    for (const unsigned short* unit = buffer; *unit != 0; ++unit) line += static_cast<char>(*unit);
    return line;
}

// Keeps the message of every error reported to it, in order.
class CMessages : public ZAZ::IErrorContext {
public:
    void OnReportError(ZAZ::CContextError* error) override {
        // The error is owned here once reported, so its text must be taken before the delete.
        m_lines.push_back(MessageOf(*error));
        delete error;
    }
    // Only the number is kept, in decimal and without the arguments, unlike the eight hexadecimal
    // digits MessageOf writes.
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
        // Units are taken one at a time, so a character outside the basic plane shows as its two
        // surrogates: U+1F600 becomes <D83D><DE00>.
        if (text[i] < 0x80) {
            readable += static_cast<char>(text[i]);
        } else {
            // Four digits, two brackets and the closing zero take 7 of the 8 characters.
            char unit[8];
            std::snprintf(unit, sizeof unit, "<%04X>", text[i]);
            readable += unit;
        }
    }
    return readable;
}

// Small implementations of the font interfaces, filled by the tests.

class CToUnicodeDouble : public IToUnicode, public ZAZ::CObject {
public:
    explicit CToUnicodeDouble(std::string program) : m_program(std::move(program)) {}
    void Finalize() override {}
    bool OnIsValid() const override { return true; }
    ZAZ::CObjectPtr<IToUnicode> GetBase() override { return m_base; }
    // Each call makes a new stream over the program, so one reader's position does not affect the
    // next.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetCMap() override { return StreamOf(m_program); }

    std::string m_program;
    // Null unless a test sets it, which stands for a map without a base.
    ZAZ::CObjectPtr<IToUnicode> m_base;
};

class CPredefinedEncodingDouble : public IPredefinedSimpleEncoding, public ZAZ::CObject {
public:
    explicit CPredefinedEncodingDouble(TType type) : m_eType(type) {}
    void Finalize() override {}
    bool OnIsValid() const override { return true; }
    TType GetType() const override { return m_eType; }

    TType m_eType;
};

// Differences as code and name pairs, over an optional base.
class CDifferencesDouble : public IDifferenceEncoding, public ZAZ::CObject {
public:
    void Finalize() override {}
    bool OnIsValid() const override { return true; }
    ZAZ::CObjectPtr<IPredefinedSimpleEncoding> GetBase() override { return m_base; }
    // The array is indexed by character code and must reach past the largest code in m_names.
    // Entries without a difference are left as the caller set them, and of two pairs with the same
    // code the later wins. The pointers refer to the strings in m_names, so they hold only while
    // this object lives and the list is unchanged.
    void GetDifferences(const char** names) override {
        for (const auto& [code, name] : m_names) names[code] = name.c_str();
    }

    ZAZ::CObjectPtr<IPredefinedSimpleEncoding> m_base;
    std::vector<std::pair<int, std::string> > m_names;
};

// A CMap known by name and system info alone; CCustomCmapDouble is the one that carries a program.
class CStandardCmapDouble : public IStandardCmapEncoding, public ZAZ::CObject {
public:
    CStandardCmapDouble(std::string name, CCidSystemInfo info)
        : m_name(std::move(name)), m_info(std::move(info)) {}
    void Finalize() override {}
    bool OnIsValid() const override { return true; }
    void GetName(std::string& name) override { name = m_name; }
    void GetCidSystemInfo(CCidSystemInfo& info) override { info = m_info; }

    std::string m_name;
    CCidSystemInfo m_info;
};

class CCustomCmapDouble : public ICustomCmapEncoding, public ZAZ::CObject {
public:
    CCustomCmapDouble(std::string program, CCidSystemInfo info)
        : m_program(std::move(program)), m_info(std::move(info)) {}
    void Finalize() override {}
    bool OnIsValid() const override { return true; }
    // The same name for every custom CMap, so tests tell them apart by program or system info.
    void GetName(std::string& name) override { name = "Custom"; }
    void GetCidSystemInfo(CCidSystemInfo& info) override { info = m_info; }
    ZAZ::CObjectPtr<ICmapEncoding> GetBase() override { return m_base; }
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetCMap() override { return StreamOf(m_program); }
    TWritingMode GetWritingMode() override { return eHorizontal; }

    std::string m_program;
    CCidSystemInfo m_info;
    ZAZ::CObjectPtr<ICmapEncoding> m_base;
};

// What every font double offers.
template <class Base>
class CFontDouble : public Base, public ZAZ::CObject {
public:
    void Finalize() override {}
    bool OnIsValid() const override { return true; }
    void GetName(ZAZ::CBasicString<unsigned short>& name) const override {
        // Whatever the caller's string held is discarded first, since the loop only appends.
        name = ZAZ::CBasicString<unsigned short>();
        for (const char c : m_name) name += static_cast<unsigned short>(c);
    }
    // Leaves the caller's metrics as they were.
    void GetMetrics(CFontMetrics&) override {}
    void GetGlyphWidths(CGlyphMetrics<double>& widths) override { widths = m_widths; }
    ZAZ::CObjectPtr<IToUnicode> GetToUnicode() override { return m_toUnicode; }
    bool IsEmbedded() const override { return m_bEmbedded; }

    std::string m_name;
    // A font counts as not embedded until a test says otherwise, whatever program a derived double
    // holds.
    bool m_bEmbedded = false;
    CGlyphMetrics<double> m_widths;
    ZAZ::CObjectPtr<IToUnicode> m_toUnicode;
};

class CSimpleFontDouble : public CFontDouble<ISimpleStreamFont> {
public:
    // An empty m_program still gives a stream object, of length 0, not a null pointer.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetFontFile() override { return StreamOf(m_program); }
    TFormat GetFontFileFormat() const override { return m_eFormat; }
    int GetType() const override { return m_nType; }
    ZAZ::CObjectPtr<ISimpleEncoding> GetEncoding() override { return m_encoding; }

    std::string m_program;
    TFormat m_eFormat = eNone;
    int m_nType = 0;
    ZAZ::CObjectPtr<ISimpleEncoding> m_encoding;
};

class CType3FontDouble : public CFontDouble<IType3Font> {
public:
    int GetType() const override { return m_nType; }
    ZAZ::CObjectPtr<ISimpleEncoding> GetEncoding() override { return m_encoding; }
    // Reports no box and leaves the rectangle untouched.
    bool GetBoundingBox(ZAZ::CRect&) const override { return false; }
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
    void AddCharProc(ICharProc*) override {}
    ZAZ::CObjectPtr<IExtractor<ZAZ::CObjectPtr<ICharProc> > > GetCharProcExtractor(
        ZAZ::IErrorContext*) override {
        // A null pointer, so no glyph procedures can be read from this double; those passed to
        // AddCharProc are ignored as well.
        return {};
    }

    int m_nType = 0;
    ZAZ::CObjectPtr<ISimpleEncoding> m_encoding;
};

class CCidFontDouble : public CFontDouble<ICidKeyedFont> {
public:
    ZAZ::CObjectPtr<ICmapEncoding> GetEncoding() override { return m_encoding; }
    void GetVerticalGlyphMetrics(CGlyphMetrics<CVerticalGlyphMetric>& metrics) override {
        metrics = m_vertical;
    }
    void GetCidSystemInfo(CCidSystemInfo& info) override { info = m_info; }
    // Returns -1 with the slice unwritten, so callers must not read glyph numbers from it.
    int GetCidToGidMap(ZAZ::CSlice<unsigned short>) override { return -1; }

    ZAZ::CObjectPtr<ICmapEncoding> m_encoding;
    CCidSystemInfo m_info;
    CGlyphMetrics<CVerticalGlyphMetric> m_vertical;
};

}  // namespace DOC::Testing
