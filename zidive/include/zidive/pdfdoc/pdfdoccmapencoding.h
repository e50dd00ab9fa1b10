// The CMap encodings of composite fonts seen through the format-neutral
// model: a predefined CMap known by its name, with the character collection
// the name stands for, or a CMap program embedded as a stream. Ownership as
// for every encoding adapter (zidive/pdfdoc/pdfdocencoding.h).
#pragma once

#include <string>

#include "cvrndoc/doctext.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/pdfdoc/pdfdocencoding.h"

namespace PDFDOC {

// A predefined CMap, with the character collection its name stands for.
class CStandardCmapEncoding : public CEncodingBase, public DOC::IStandardCmapEncoding {
public:
    // The supplement of the UCS2 CMaps follows compliance.
    CStandardCmapEncoding(PDF::CEncoding* encoding, bool owned, TPDFCompliance compliance)
        : CEncodingBase(encoding, PDF::CObjectPtr(), owned), m_compliance(compliance) {}

    void Finalize() override { CEncodingBase::Finalize(); }
    void GetName(std::string& name) override;
    // From the table of predefined CMaps; a name not in it is logged and
    // gives "Unknown", "Unknown", 0.
    void GetCidSystemInfo(DOC::CCidSystemInfo& info) override;

private:
    TPDFCompliance m_compliance;
};

// A CMap program embedded as a stream, possibly built on another CMap.
class CCustomCmapEncoding : public CEncodingBase, public DOC::ICustomCmapEncoding {
public:
    // Keeps a reference to base (may be null).
    CCustomCmapEncoding(PDF::CEncoding* encoding, const PDF::CObjectPtr& stream, bool owned,
                        DOC::ICmapEncoding* base)
        : CEncodingBase(encoding, stream, owned), m_pBase(base) {}

    void Finalize() override { CEncodingBase::Finalize(); }
    void GetName(std::string& name) override;
    // The program's own; left as it is when the PDF encoding is no embedded
    // CMap.
    void GetCidSystemInfo(DOC::CCidSystemInfo& info) override;
    ZAZ::CObjectPtr<DOC::ICmapEncoding> GetBase() override { return m_pBase; }
    void ForgetEncoding() override;
    // The decoded CMap program; empty without stream.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetCMap() override;
    DOC::TWritingMode GetWritingMode() override;

private:
    ZAZ::CObjectPtr<DOC::ICmapEncoding> m_pBase;
};

// The character collection of a predefined CMap name under compliance;
// false, leaving info as "Unknown", "Unknown", 0, for a name that is not
// predefined.
bool GetStandardCmapSystemInfo(const char* name, TPDFCompliance compliance, DOC::CCidSystemInfo& info);

}  // namespace PDFDOC
