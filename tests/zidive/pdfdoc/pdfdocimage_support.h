// What the tests of the adapter's images and compressions share: one-page
// files whose objects from 10 on are given, images of them read through the
// adapter, and the text of DecodeParms dictionaries.
#pragma once

#include <string>
#include <vector>

#include "onepage_support.h"
#include "pdfdoc_support.h"
#include "pdffile_double.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdffilter.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC::Testing {

// The text of a numbered stream object with entries and data.
inline std::string StreamBody(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A document over a one-page file whose objects are numbered from 10 on.
struct CSourceFile {
    explicit CSourceFile(const std::vector<std::string>& objects)
        : document(OpenBytes(PDF::Testing::OnePageFile("", objects))) {}

    PDF::CImage Image(int number) const {
        return PDF::CImage(document->GetFile()->GetObject(number, 0), document.Get());
    }
    ZAZ::CObjectPtr<CImage> Adapter(int number, bool isInline = false) const {
        PDF::CImage image = Image(number);
        return document->CreateImage(image, isInline, nullptr);
    }
    ZAZ::CObjectPtr<CImageMask> MaskAdapter(int number) const {
        PDF::CImage image = Image(number);
        return document->CreateImageMask(image, false, nullptr);
    }

    ZAZ::CObjectPtr<CDocument> document;
};

// Everything stream holds from its start; empty for none.
inline std::string Bytes(ZAZ::IBasicStream<unsigned char>* stream) {
    if (stream == nullptr || !stream->Reset()) return "";
    return PDF::Testing::ReadAll(stream);
}

// data encoded by filter (one that takes no image dictionary).
inline std::string Encoded(const std::string& data, const char* filter) {
    const PDF::CByteStreamPtr sink = new ZAZ::CMemoryStream();
    {
        PDF::CObjectPtr parms;
        const PDF::CByteStreamPtr encoder =
            PDF::CFilter::CreateEncodeFilter(sink, filter, PDF::CObjectPtr(), parms);
        encoder->Write(reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<unsigned long>(data.size()));
    }
    return Bytes(sink.Get());
}

// A direct value written as text.
inline PDF::CObjectPtr Value(const std::string& text) {
    return PDF::Testing::ParseText(text, nullptr);
}

// Integers, booleans and names as PDF writes them, references as "R";
// "none" for no dictionary.
inline std::string DescribeValue(const PDF::CObjectPtr& value) {
    if (value == nullptr) return "none";
    if (value->GetType() == PDF::eIndirect) return "R";
    if (value->IsBoolean()) return value->GetBooleanValue() ? "true" : "false";
    if (value->IsInteger()) return std::to_string(value->GetIntegerValue());
    if (value->IsName()) return std::string("/") + value->GetName();
    if (value->IsReal()) return Number(value->GetRealValue());
    if (value->IsArray()) {
        std::string text = "[";
        for (int i = 0; i < value->GetSize(); ++i)
            text += (i > 0 ? " " : "") + DescribeValue(value->GetAt(i));
        return text + "]";
    }
    std::string text = "<<";
    for (int p = value->GetBegin(); p != value->GetEnd(); p = value->GetNext(p))
        text += std::string(" /") + value->GetKey(p) + " " + DescribeValue(value->GetValue(p));
    return text + " >>";
}

}  // namespace PDFDOC::Testing
