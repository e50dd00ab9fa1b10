// The invoice path that invoice_fuzzer feeds: the input read as the XML of
// an invoice, its kinds recognised with the version its identifier names,
// then attached to a new PDF/A-3 document with its XMP, written, and the
// document opened again and its files listed. Anything the sanitizers see
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdfinvoice.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Fuzzing {

inline int FuzzInvoice(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr xml(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const ZAZ::CObjectPtr<CEmbeddedFile> file = CEmbeddedFile::Create(
        xml, nullptr, CTextString("invoice.xml"), -1, nullptr, nullptr, nullptr, nullptr);
    if (file == nullptr) return 0;
    {
        CXMPEnvironment environment(nullptr, nullptr);
        ZAZ::CBasicString<unsigned short> profileId;
        getInvoiceVersion(getInvoiceType(file.Get(), &environment, nullptr, profileId), profileId);
    }
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    {
        CCreator creator(nullptr);
        creator.SetCompliance(ePDFA3b);
        if (!creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false))
            return 0;
        creator.SetInvoiceXml(ParseInvoiceType("zf") | ParseInvoiceType("fx"), file, nullptr);
        creator.Close();
    }
    output->Reset();
    CDocument written(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (written.Open(output.Get(), CTextString(), false)) written.GetEmbeddedFilesCount();
    return 0;
}

}  // namespace PDF::Fuzzing
