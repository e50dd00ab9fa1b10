// Document-level functions through the C interface, seen from inside: what
// the language is stored as, and that refusing a file to embed leaves the
// document's error handler as it was.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "content_test_documents.h"
#include "zidive/object/pdfobject.h"

namespace {

using content_test::CreatedDocument;
using content_test::LastMessage;

std::string LangBytes(TQlxPdf_Document* document) {
    const PDF::CObjectPtr language = document->GetDocument()->GetCatalog()->GetEntry("Lang");
    if (language == nullptr || !language->IsString()) return "(none)";
    const PDF::CString& bytes = language->GetStringValue();
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.GetLength()));
}

// Tags are text strings: PDFDocEncoding where every character has a code
// there, else UTF-16BE with its byte-order mark, from either variant.
TEST(CApiDocInfoTest, LanguageIsStoredAsTextString) {
    const char* locale = std::setlocale(LC_CTYPE, "C.UTF-8");
    ASSERT_NE(locale, nullptr);
    CreatedDocument created;
    struct Case {
        const char* tag;
        std::string bytes;
    };
    const Case cases[] = {
        {"de-CH", "de-CH"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xFC\xDF"
         "e"},
        {"\xCE\xB5\xCE\xBB", std::string("\xFE\xFF\x03\xB5\x03\xBB", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_TRUE(QlxPdf_Document_SetLanguageA(created.document, c.tag));
        EXPECT_EQ(LangBytes(created.document), c.bytes);
        char back[32] = "";
        EXPECT_EQ(QlxPdf_Document_GetLanguageA(created.document, back, sizeof back), std::strlen(c.tag) + 1);
        EXPECT_STREQ(back, c.tag);
    }
    // A tag the locale cannot decode changes nothing.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_FALSE(QlxPdf_Document_SetLanguageA(created.document,
                                              "Gr\xC3\xBC\xC3\x9F"
                                              "e"));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LangBytes(created.document), std::string("\xFE\xFF\x03\xB5\x03\xBB", 6));
}

// The probe of a PDF/A-2 document reads the data with a handler of its own:
// a file that is no PDF is refused without a code reaching the document.
TEST(CApiDocInfoTest, RefusedProbeReportsNothingToTheDocument) {
    CreatedDocument created(0x1701);
    const char text[] = "not a PDF file";
    TQlxSys_StreamDescriptor data;
    ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&data));
    ASSERT_EQ(QlxSys_StreamDescriptor_Write(&data, text, sizeof text), static_cast<int64_t>(sizeof text));
    created.document->GetErrorHandler().ResetLastCode();
    EXPECT_EQ(
        QlxPdf_FileReference_CreateA(created.document, &data, "notes.txt", "text/plain", nullptr, nullptr),
        nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_CONFORMANCE);
    EXPECT_EQ(LastMessage(),
              "PDF/A-2 does not allow embedding of files types other than PDF/A-1 and PDF/A-2.");
    EXPECT_EQ(created.document->GetErrorHandler().GetLastCode(), 0u);
    // The same data goes into a PDF/A-3 document whole, read from its start.
    CreatedDocument pdfa3(0x1711);
    TQlxPdf_FileReference* file =
        QlxPdf_FileReference_CreateA(pdfa3.document, &data, "notes.txt", "text/plain", nullptr, nullptr);
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    Qlx_Release(file);
    QlxSys_MemoryStreamDescriptor_Close(&data);
}

}  // namespace
