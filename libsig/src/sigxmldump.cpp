#include "cvrnsig/sigxmldump.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvrnsig/sigmessage.h"

namespace SIG {

const char* const g_szType[31] = {"EOC",
                                  "BOOLEAN",
                                  "INTEGER",
                                  "BIT_STRING",
                                  "OCTET_STRING",
                                  "nullptr",
                                  "OBJECT_IDENTIFIER",
                                  "Object_Descriptor",
                                  "EXTERNAL",
                                  "REAL",
                                  "ENUMERATED",
                                  "EMBEDDED",
                                  "UTF8String",
                                  "RELATIVE-OID",
                                  "<unknown>",
                                  "<unknown>",
                                  "SEQUENCE",
                                  "SET",
                                  "NumericString",
                                  "PrintableString",
                                  "T61String",
                                  "VideotexString",
                                  "IA5String",
                                  "UTCTime",
                                  "GeneralizedTime",
                                  "GraphicString",
                                  "VisibleString",
                                  "GeneralString",
                                  "UniversalString",
                                  "CHARACTER_STRING",
                                  "BMPString"};
const char* const g_szClass[4] = {"UNIVERSAL", "APPLICATION", "CONTEXT_SPECIFIC", "PRIVATE"};

namespace {

constexpr int kLongTagNumber = 31;
constexpr int kMaxUniversalName = 30;
constexpr int kBytesPerLine = 16;
// A time's display text is written only when it fits this many characters.
constexpr std::size_t kMaxDateText = 128;

bool IsText(int tag) {
    return tag == 12 || tag == 18 || tag == 19 || tag == 22 || tag == 26;
}

bool IsTime(int tag) {
    return tag == kTagUTCTime || tag == kTagGeneralizedTime;
}

}  // namespace

CToXMLConverter::CToXMLConverter(ZAZ::IBasicStream<unsigned char>* stream)
    : m_pOutput(new ZAZ::CBufferedOutputStream(stream, true)) {}

void CToXMLConverter::NewLine() {
    m_pOutput->WriteChar('\n');
    for (int i = 0; i < m_nDepth; ++i) Write("  ");
}

void CToXMLConverter::Write(const char* text) {
    WriteBytes(text, std::strlen(text));
}

void CToXMLConverter::WriteBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) m_pOutput->WriteChar(bytes[i]);
}

void CToXMLConverter::WriteByteList(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    ++m_nDepth;
    for (std::size_t i = 0; i < size; ++i) {
        if (i % kBytesPerLine == 0) NewLine();
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X ", bytes[i]);
        Write(text);
    }
    --m_nDepth;
}

void CToXMLConverter::Open(const char* name) {
    NewLine();
    Write("<");
    Write(name);
    Write(">");
}

void CToXMLConverter::Close(const char* name) {
    Write("</");
    Write(name);
    Write(">");
}

bool CToXMLConverter::OnNullValue() {
    NewLine();
    Write("<nullptr/>");
    return true;
}

bool CToXMLConverter::OnBooleanValue(bool value) {
    Open("BOOLEAN");
    Write(value ? "TRUE" : "FALSE");
    Close("BOOLEAN");
    return true;
}

bool CToXMLConverter::OnIntegerValue(int id, int value) {
    const int tag = id & 0x1F;
    const char* name = tag == kLongTagNumber ? "UNKNOWN_INTEGER" : g_szType[tag];
    Open(name);
    Write(std::to_string(value).c_str());
    Close(name);
    return true;
}

bool CToXMLConverter::OnStringValue(int iFlags, int id, const void* data, std::size_t size) {
    const int tag = id & 0x1F;
    const char* name = tag == kLongTagNumber ? "UNKNOWN_STRING" : g_szType[tag];
    Open(name);
    if (tag != kLongTagNumber && IsText(tag)) {
        WriteBytes(data, size);
    } else if (tag != kLongTagNumber && IsTime(tag)) {
        ZAZ::CDate date;
        char text[kMaxDateText];
        const CStringValue time(tag, data, size);
        if (time.OnGetDate(date) && date.ToString(text, sizeof text, ZAZ::CDate::eDisplay) != 0)
            Write(text);
        else
            WriteBytes(data, size);
    } else {
        WriteByteList(data, size);
        NewLine();
    }
    Close(name);
    return true;
}

bool CToXMLConverter::OnBitStringValue(const void* data, std::size_t size) {
    Open("BIT_STRING");
    WriteByteList(data, size);
    NewLine();
    Close("BIT_STRING");
    return true;
}

bool CToXMLConverter::OnOctetStringValue(const void* data, std::size_t size) {
    Open("OCTET_STRING");
    ++m_nDepth;
    const bool shown = VisitDecoded(data, size, true);
    --m_nDepth;
    if (!shown) WriteByteList(data, size);
    NewLine();
    Close("OCTET_STRING");
    return true;
}

bool CToXMLConverter::VisitDecoded(const void* data, std::size_t size, bool exactDer) {
    if (m_nDecodedLevels >= kMaxNestingDepth || size == 0) return false;
    CMessage message(data, size);
    const ZAZ::CObjectPtr<CDataValue> value = message.Decode();
    if (value == nullptr) return false;
    if (exactDer) {
        CMessage again(0);
        if (!again.Encode(value) || again.GetLength() != size ||
            std::memcmp(again.GetData(), data, size) != 0)
            return false;
    }
    ++m_nDecodedLevels;
    const bool visited = value->OnVisit(this);
    --m_nDecodedLevels;
    return visited;
}

bool CToXMLConverter::OnObjectIdentifier(const std::uint64_t* arcs, int count) {
    Open("OBJECT_IDENTIFIER");
    for (int i = 0; i < count; ++i) {
        if (i > 0) Write(".");
        Write(std::to_string(arcs[i]).c_str());
    }
    Close("OBJECT_IDENTIFIER");
    return true;
}

void CToXMLConverter::StructName(int iFlags, int id, char* name, std::size_t size) {
    if (iFlags > 63 || id > kMaxUniversalName)
        std::snprintf(name, size, "%s_%d", g_szClass[(iFlags >> 6) & 3], id);
    else
        std::snprintf(name, size, "%s", g_szType[id]);
}

void CToXMLConverter::WriteChildren(TChildren& children) {
    for (CDataValue* child : Elements(children))
        if (child == nullptr || !child->OnVisit(this)) Write("<NULL_PTR />");
}

void CToXMLConverter::WriteStruct(const char* name, TChildren& children) {
    Open(name);
    ++m_nDepth;
    WriteChildren(children);
    --m_nDepth;
    NewLine();
    Close(name);
}

bool CToXMLConverter::OnStructValue(int iFlags, int id, TChildren& children) {
    char name[48];
    StructName(iFlags, id, name, sizeof name);
    WriteStruct(name, children);
    return true;
}

bool CToXMLConverter::OnSequence(TChildren& children) {
    WriteStruct("SEQUENCE", children);
    return true;
}

bool CToXMLConverter::OnSet(int iFlags, int id, TChildren& children) {
    return OnStructValue(iFlags, id, children);
}

bool CToXMLConverter::OnEncodedValue(const void* data, std::size_t size) {
    return VisitDecoded(data, size, false);
}

}  // namespace SIG
