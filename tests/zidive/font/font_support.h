// Documents of font dictionaries for the tests of the font layer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Testing {

inline CObjectPtr Name(const char* text) {
    return CObjectPtr(new CNameObject(text));
}

inline CObjectPtr Number(double value) {
    return value == static_cast<int>(value) ? CObjectPtr(new CIntegerObject(static_cast<int>(value)))
                                            : CObjectPtr(new CRealObject(value));
}

// An opened document whose numbered objects 3 and up are the given bodies (a
// body that starts with "stream:" is a stream of the bytes after it).
class CFontDocument {
public:
    explicit CFontDocument(const std::map<int, std::string>& objects = {}) {
        CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
        builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
        int size = 3;
        for (const auto& [number, body] : objects) {
            if (body.rfind("stream:", 0) == 0)
                builder.Stream(number, "", body.substr(7));
            else
                builder.Object(number, body);
            size = std::max(size, number + 1);
        }
        builder.XRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
        m_text = builder.Text();
        EXPECT_TRUE(document.Open(Memory(m_text), CTextString(), false));
    }

    CObjectPtr Object(int number) { return document.GetFile()->GetObject(number, 0); }
    CFont* Font(int number) { return CFont::Create(&document, Object(number)); }
    CFont* Font(const CObjectPtr& dictionary) { return CFont::Create(&document, dictionary); }

    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};

private:
    std::string m_text;
};

// The UTF-16 base font name as UTF-8 bytes of its ASCII units.
inline std::string Ascii(const ZAZ::CBasicString<unsigned short>& name) {
    std::string text;
    for (unsigned long i = 0; i < name.size(); ++i) text += static_cast<char>(name[i]);
    return text;
}

}  // namespace PDF::Testing
