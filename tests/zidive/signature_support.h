// Documents with signature fields for the signature-field tests: files of
// numbered bodies, opened from memory, and a signed file whose byte range
// frames its own /Contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsethread.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/signature/pdfsignatures.h"

namespace PDF::Testing {

using TFields = ZAZ::CObjectArray<PDFSIG::CSignatureField*>;

// The bodies numbered from 1 (object 1 the catalog) in one revision.
inline std::string File(const std::vector<std::string>& bodies) {
    CPdfBuilder pdf;
    for (std::size_t i = 0; i < bodies.size(); ++i) pdf.Object(static_cast<int>(i + 1), bodies[i]);
    pdf.XRefTable("/Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R");
    return pdf.Text();
}

// A document opened from a copy of bytes.
struct COpened {
    explicit COpened(const std::string& bytes)
        : stream(new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()))) {
        opened = document.Open(stream.Get(), CTextString(), false);
    }
    TFields Load() { return PDFSIG::CSignatureField::LoadSignatures(&document); }
    // The recorded ends of the file's revisions.
    std::vector<long long> RevisionEnds() {
        std::vector<long long> ends;
        for (int i = 0; document.GetFile()->GetRevision(i) != nullptr; ++i)
            ends.push_back(*document.GetFile()->GetRevision(i));
        return ends;
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

// UTF-16 text of ASCII characters as 8-bit text.
inline std::string Narrow(const PDFSIG::TText& text) {
    std::string narrow;
    for (unsigned long i = 0; i < text.size(); ++i) narrow += static_cast<char>(text[i]);
    return narrow;
}

inline std::string Hex(const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The code and text of the thread's last error ("" after success).
inline std::string LastError() {
    if (ZAZ::IError::s_lastError.GetErrorCode() == 0) return "";
    const char* message = ZAZ::IError::GetLastErrorMessage();
    return message != nullptr ? message : "?";
}

// A one-page file whose one signature field "Sig1" holds a signature
// dictionary with these entries (of sub-filter adbe.pkcs7.detached unless
// they name one) and /Contents written as contents (brackets
// included). The byte range excludes exactly that text, its start moved by
// openShift and its end by closeShift, unless range gives its text.
inline std::string SignedFile(const std::string& contents, const std::string& entries = "",
                              const std::string& range = "", long long openShift = 0,
                              long long closeShift = 0) {
    static const std::string kSlot = "[0 0000000000 0000000000 0000000000]";
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R] >>");
    pdf.Object(4, "<< /FT /Sig /T (Sig1) /Subtype /Widget /Rect [10 10 50 30] /P 3 0 R /V 5 0 R >>");
    const std::string subFilter =
        entries.find("/SubFilter") == std::string::npos ? " /SubFilter /adbe.pkcs7.detached" : "";
    pdf.Object(5, "<< /Type /Sig /Filter /Adobe.PPKLite" + subFilter + entries + " /ByteRange " +
                      (range.empty() ? kSlot : range) + " /Contents " + contents + " >>");
    pdf.XRefTable("/Size 6 /Root 1 0 R");
    std::string text = pdf.Text();
    if (!range.empty()) return text;
    const long long open = static_cast<long long>(text.find("/Contents ") + 10) + openShift;
    const long long close = open - openShift + static_cast<long long>(contents.size()) + closeShift;
    const long long length = static_cast<long long>(text.size());
    const std::string patched = "[0 " + CPdfBuilder::Digits(open, 10) + " " + CPdfBuilder::Digits(close, 10) +
                                " " + CPdfBuilder::Digits(length - close, 10) + "]";
    text.replace(text.find(kSlot), kSlot.size(), patched);
    return text;
}

}  // namespace PDF::Testing
