// A document over a file of numbered objects, and the values colour-space
// tests build their definitions from.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cvrndoc/doccms.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Testing {

// ghostscript's own profiles, with which it draws device colours.
inline constexpr const char* kGhostscriptRGB = "/usr/share/color/icc/ghostscript/default_rgb.icc";
inline constexpr const char* kGhostscriptCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

inline CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

inline CObjectPtr Int(int value) {
    return new CIntegerObject(value);
}

inline CObjectPtr Real(double value) {
    return new CRealObject(value);
}

inline CObjectPtr Bytes(const std::string& bytes) {
    return new CStringObject(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(bytes.size()));
}

// The ICC data of a profile the engine makes; empty when it cannot save it.
inline std::string ProfileBytes(DOC::CColorProfile* profile) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream);
    const bool saved = profile != nullptr && profile->Save(stream.Get()) && stream->Seek(0);
    delete profile;
    return saved ? ReadAll(stream.Get()) : std::string();
}

// Object bodies, each with the data of a stream (empty for other objects).
using TObjectBodies = std::vector<std::pair<std::string, std::string>>;

// A document opened over a file whose objects 2 onwards are the given
// bodies (object 1 is the catalog), numbered in order.
class CColorSpaceDocument {
public:
    explicit CColorSpaceDocument(const TObjectBodies& objects = {}) {
        Testing::CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog>>");
        int number = 2;
        // A body with stream data is a stream: the first of the pair holds
        // its dictionary entries.
        for (const auto& [body, data] : objects) {
            if (data.empty())
                builder.Object(number++, body);
            else
                builder.Stream(number++, body, data);
        }
        builder.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
        const std::string text = builder.Text();
        m_memory->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        m_memory->Reset();
        EXPECT_TRUE(m_document.Open(m_memory.Get(), CTextString(), false));
    }

    CObjectPtr Object(int number) { return m_document.GetFile()->GetObject(number, 0); }
    CColorSpace* Create(const CObjectPtr& definition) { return CColorSpace::Create(&m_document, definition); }
    CColorSpace* Device(DOC::IColorSpace::TType kind) { return m_document.CreateColorSpace(kind); }

    CCollectingContext m_context;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_memory{new ZAZ::CMemoryStream};
    CDocument m_document{&m_context};
};

inline DOC::CColor Color(std::initializer_list<double> components) {
    DOC::CColor color;
    for (const double c : components) color.m_components[color.m_count++] = c;
    return color;
}

}  // namespace PDF::Testing
