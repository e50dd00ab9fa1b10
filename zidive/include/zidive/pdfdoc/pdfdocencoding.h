// The code mappings of PDF fonts seen through the format-neutral model:
// ToUnicode maps, the base of every encoding adapter and the encodings of
// simple fonts (a predefined encoding, or a base changed by Differences).
//
// An adapter made while reading a document borrows the PDF encoding of its
// font and must not outlive it; one made by the document's creation
// operations owns its PDF encoding. Either holds the PDF object that stands
// for it in the file with a reference (none for encodings read from fonts).
#pragma once

#include "cvrndoc/doctext.h"
#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"

namespace PDF {
class CEncoding;
}  // namespace PDF

namespace PDFDOC {

// A ToUnicode CMap stream.
class CToUnicode : public ZAZ::CObject, public DOC::IToUnicode {
public:
    explicit CToUnicode(const PDF::CObjectPtr& stream) : m_stream(stream) {}

    bool OnIsValid() const override { return true; }
    // A new adapter over the stream's UseCMap at each call; empty without one.
    ZAZ::CObjectPtr<DOC::IToUnicode> GetBase() override;
    // The decoded CMap program; empty without stream.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetCMap() override;
    // Writes the stream now when it is a numbered object.
    void Finalize() override;

    const PDF::CObjectPtr& GetObject() const { return m_stream; }

private:
    PDF::CObjectPtr m_stream;
};

// What every encoding adapter holds: the PDF encoding (owned or borrowed),
// and the object that stands for it in the file.
class CEncodingBase : public ZAZ::CObject, public virtual DOC::IResource {
public:
    // With owned, the adapter deletes encoding when it is destroyed.
    CEncodingBase(PDF::CEncoding* encoding, const PDF::CObjectPtr& object, bool owned);
    ~CEncodingBase() override;
    CEncodingBase(const CEncodingBase&) = delete;
    CEncodingBase& operator=(const CEncodingBase&) = delete;

    bool OnIsValid() const override { return true; }
    // Writes the object now when it is a numbered one; nothing for direct
    // objects, which are written inside what refers to them.
    void Finalize() override;

    PDF::CEncoding* GetEncoding() const { return m_pEncoding; }
    // Empty for encodings read from fonts.
    const PDF::CObjectPtr& GetObject() const { return m_object; }
    // For the font whose PDF encoding this adapter reads, when the font lets
    // go of its PDF font: an encoding the adapter does not own is dropped
    // (with its base's), and the adapter answers as one without encoding.
    virtual void ForgetEncoding();

private:
    PDF::CEncoding* m_pEncoding;
    PDF::CObjectPtr m_object;
    bool m_bOwned;
};

// MacRomanEncoding, MacExpertEncoding or WinAnsiEncoding.
class CPredefinedSimpleEncoding : public CEncodingBase, public DOC::IPredefinedSimpleEncoding {
public:
    using CEncodingBase::CEncodingBase;

    void Finalize() override { CEncodingBase::Finalize(); }
    // By the PDF encoding's class; any other encoding is logged and answers
    // MacRomanEncoding.
    TType GetType() const override;
};

// A base encoding changed by a Differences array.
class CDifferenceEncoding : public CEncodingBase, public DOC::IDifferenceEncoding {
public:
    // Keeps a reference to base (may be null).
    CDifferenceEncoding(PDF::CEncoding* encoding, const PDF::CObjectPtr& object, bool owned,
                        DOC::IPredefinedSimpleEncoding* base)
        : CEncodingBase(encoding, object, owned), m_pBase(base) {}

    void Finalize() override { CEncodingBase::Finalize(); }
    ZAZ::CObjectPtr<DOC::IPredefinedSimpleEncoding> GetBase() override { return m_pBase; }
    // Writes into names (256 entries) the glyph names that differ from the
    // PDF encoding's base, or all 256 when it has none; other entries keep
    // what the caller put there.
    void GetDifferences(const char** names) override;
    void ForgetEncoding() override;

private:
    ZAZ::CObjectPtr<DOC::IPredefinedSimpleEncoding> m_pBase;
};

// ForgetEncoding of an encoding adapter of this layer; nothing for any other
// object or null.
void ForgetEncodingOf(DOC::IResource* adapter);

}  // namespace PDFDOC
