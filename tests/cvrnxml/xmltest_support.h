// Text helpers shared by the XML tests: UTF-8 test strings to the library's
// UTF-16 units and back.
#pragma once

#include <string>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"

namespace XML::Testing {

// UTF-16 text converted from UTF-8, handed to the library as its units.
class WideText {
public:
    // UTF-8 never takes fewer bytes than UTF-16 takes units (one byte gives one unit, four bytes
    // give a surrogate pair), so text.size() units plus one for the terminator are enough.
    explicit WideText(const std::string& text) : m_units(text.size() + 1, u'\0') {
        // The converter's count includes the terminating zero, so "ab" gives 3. Empty text skips
        // the call and counts as 1, the terminator alone.
        const unsigned long units = text.empty() ? 1
                                                 : UTF8_to_UTF16(text.c_str(), ~0ul, data(),
                                                                 static_cast<unsigned long>(m_units.size()));
        // Drops the terminator from the length, as u16string keeps its own. A count of 0 leaves an
        // empty string instead of wrapping around below zero.
        m_units.resize(units > 0 ? units - 1 : 0);
    }
    // The pointer borrows m_units. A temporary such as Wide("x") lives to the end of the full
    // expression, which suits a call argument; a pointer kept longer needs a named WideText.
    const unsigned short* c_str() const { return reinterpret_cast<const unsigned short*>(m_units.c_str()); }
    operator const unsigned short*() const { return c_str(); }
    // Writable units for functions that edit in place. Shortening the text there moves only the
    // zero, not the length of m_units, so read the result back through the pointer.
    unsigned short* data() { return reinterpret_cast<unsigned short*>(m_units.data()); }

private:
    std::u16string m_units;
};

inline WideText Wide(const std::string& text) {
    return WideText(text);
}

inline std::string Narrow(const unsigned short* text) {
    if (text == nullptr) return "(null)";
    // One unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two units,
    // so three per unit plus the terminator is enough.
    std::string narrow(zaz_wcslen(text) * 3 + 1, '\0');
    const unsigned long bytes =
        UTF16_to_UTF8(text, ~0ul, narrow.data(), static_cast<unsigned long>(narrow.size()));
    narrow.resize(bytes > 0 ? bytes - 1 : 0);
    return narrow;
}

inline std::string Narrow(const char16_t* text) {
    return Narrow(reinterpret_cast<const unsigned short*>(text));
}

}  // namespace XML::Testing

#include <cstdarg>
#include <vector>

#include "cvrnxml/xmldocument.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"

namespace XML::Testing {

// One error that reached the collecting handler.
struct CollectedError {
    TPDFErrorCode code;
    std::string path;  // "XPath", empty without
    std::string message;
    // Both stay 0 when the error carries no such property.
    int line = 0, column = 0;
};

// Keeps the code, node path and position of every error reported to it.
class CCollectingHandler : public ZAZ::CErrorHandler {
public:
    CCollectingHandler() { SetReportThreshold(kReportAll); }
    std::vector<CollectedError> errors;

protected:
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        const ZAZ::CErrorProperties& properties = error->GetProperties();
        CollectedError collected{error->GetErrorCode(), {}, {}};
        if (const ZAZ::CErrorProperty* path = properties.Find("XPath"))
            collected.path = Narrow(path->GetString());
        if (const ZAZ::CErrorProperty* message = properties.Find("message"))
            collected.message = Narrow(message->GetString());
        if (const ZAZ::CErrorProperty* line = properties.Find("line")) collected.line = line->GetInteger();
        if (const ZAZ::CErrorProperty* column = properties.Find("column"))
            collected.column = column->GetInteger();
        errors.push_back(collected);
        keep = false;
    }
    void OnReport(TPDFErrorCode, va_list) override {}
};

// With no context given, errors go wherever the document sends them by default; pass one to
// collect them. Blank text nodes are kept unless keepBlanks is false.
inline ZAZ::CObjectPtr<CDocument> ParseText(const std::string& xml, ZAZ::IErrorContext* context = nullptr,
                                            bool keepBlanks = true, CUriPool* pool = nullptr) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(xml.data(), static_cast<unsigned long>(xml.size())));
    return ZAZ::CObjectPtr<CDocument>(new CDocument(stream, nullptr, keepBlanks, pool, context));
}

inline std::string Serialized(const CNode& node) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream);
    node.Serialize(stream);
    std::string bytes(static_cast<std::size_t>(stream->GetLength()), '\0');
    // Writing leaves the position at the end, so it must go back to the start before the bytes are
    // read.
    stream->Reset();
    stream->Read(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

}  // namespace XML::Testing
