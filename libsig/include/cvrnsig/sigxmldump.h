// A value tree written as indented XML-like text for reading: one element
// per value, structured values around their children, octet strings that
// hold exactly one DER value shown as that value's tree. The text has no
// declaration and no root element, and nothing in it is escaped: content
// octets of text strings are written as they are, so the text is not XML
// that a parser must accept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace SIG {

// Element names by universal tag number (0 to 30) and by class (the class
// bits shifted right by 6).
extern const char* const g_szType[31];
extern const char* const g_szClass[4];

class CToXMLConverter : public CDataValueVisitor {
public:
    // Writes to the stream through a buffer of its own, flushed when the
    // converter goes.
    explicit CToXMLConverter(ZAZ::IBasicStream<unsigned char>* stream);

    // A line feed, then two spaces per level of depth.
    void NewLine();

    bool OnNullValue() override;
    bool OnBooleanValue(bool value) override;
    bool OnIntegerValue(int id, int value) override;
    bool OnStringValue(int iFlags, int id, const void* data, std::size_t size) override;
    bool OnBitStringValue(const void* data, std::size_t size) override;
    bool OnOctetStringValue(const void* data, std::size_t size) override;
    bool OnObjectIdentifier(const std::uint64_t* arcs, int count) override;
    bool OnStructValue(int iFlags, int id, TChildren& children) override;
    bool OnSequence(TChildren& children) override;
    bool OnSet(int iFlags, int id, TChildren& children) override;
    // Shows the value the bytes decode to; false, writing nothing, when
    // they do not.
    bool OnEncodedValue(const void* data, std::size_t size) override;

private:
    void Write(const char* text);
    void WriteBytes(const void* data, std::size_t size);
    // The bytes, sixteen to a line, at one level deeper.
    void WriteByteList(const void* data, std::size_t size);
    void Open(const char* name);
    void Close(const char* name);
    void WriteChildren(TChildren& children);
    void WriteStruct(const char* name, TChildren& children);
    // The name of a structured value: by universal tag number, else by
    // class and tag number.
    static void StructName(int iFlags, int id, char* name, std::size_t size);
    // Decodes the bytes as one value and visits it, when the nesting of
    // decoded values allows one more; false when they do not decode.
    bool VisitDecoded(const void* data, std::size_t size, bool exactDer);

    int m_nDepth = 0;
    // Octet strings and encoded values being shown as trees: each level
    // decodes its bytes again, so the levels are bounded as the decoder
    // bounds its nesting.
    int m_nDecodedLevels = 0;
    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> m_pOutput;
};

}  // namespace SIG
