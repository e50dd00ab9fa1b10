// Extraction through the C interface: the optional-content membership of
// elements against the document's own groups (DependsOn agrees with the
// expression for every group), its UTF-16 expression, and the handle of
// each element kind.
#include "calvorin_gantrel_extraction.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_optionalcontent.h"
#include "pdf_test_file.h"

namespace {

// A document opened from bytes in memory.
struct Opened {
    explicit Opened(const std::string& bytes) {
        QlxSys_MemoryStreamDescriptor_Create(&stream);
        QlxSys_StreamDescriptor_Write(&stream, bytes.data(), bytes.size());
        document = QlxPdf_Document_OpenA(&stream, nullptr);
    }
    ~Opened() {
        QlxPdf_Document_Close(document);
        QlxSys_MemoryStreamDescriptor_Close(&stream);
    }
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
};

// Groups 5, 6 and 7 (positions 0, 1, 2; the last off) and a page whose
// paths are in a group, a membership dictionary (AllOff over 0 and 2),
// nested optional content, and none.
std::string OptionalContentFile() {
    const std::string content =
        "/OC /A BDC 0 0 1 1 re f EMC /OC /M BDC 0 0 1 1 re f EMC /OC /O BDC /OC /A BDC 0 0 1 1 re f EMC EMC"
        " 0 0 1 1 re S BT /F 9 Tf (x) Tj ET";
    return pdf_test::PdfFile({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R]"
        " /D << /Order [5 0 R 6 0 R 7 0 R] /OFF [7 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Properties"
        " << /A 6 0 R /M << /Type /OCMD /OCGs [5 0 R 7 0 R] /P /AllOff >> /O 5 0 R >>"
        " /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /OCG /Name (G0) >>",
        "<< /Type /OCG /Name (G1) >>",
        "<< /Type /OCG /Name (G2) >>",
    });
}

// Every element of the page, in content order.
std::vector<TQlxPdfContent_ContentElement*> Elements(TQlxPdf_Document* document) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    std::vector<TQlxPdfContent_ContentElement*> elements;
    while (QlxPdfContent_ContentExtractorIterator_MoveNext(iterator))
        elements.push_back(QlxPdfContent_ContentExtractorIterator_GetValue(iterator));
    for (void* handle : std::initializer_list<void*>{iterator, extractor, content, page, pages})
        Qlx_Release(handle);
    return elements;
}

std::u16string ExpressionW(TQlxPdfContent_OptionalContentMembership* membership) {
    const size_t length = QlxPdfContent_OptionalContentMembership_GetExpressionW(membership, nullptr, 0);
    std::u16string text(length, u'\0');
    EXPECT_EQ(length, QlxPdfContent_OptionalContentMembership_GetExpressionW(
                          membership, reinterpret_cast<unsigned short*>(text.data()), length));
    text.resize(length - 1);
    return text;
}

TEST(CApiExtraction, MembershipsDependOnTheGroupsOfTheirExpressions) {
    Opened opened(OptionalContentFile());
    ASSERT_NE(nullptr, opened.document);
    const PDF::CDocument& model = *opened.document->GetDocument();
    ASSERT_EQ(3, model.GetOCGCount());
    std::vector<TQlxPdf_OptionalContentGroup*> groups;
    for (int position = 0; position < 3; ++position) {
        groups.push_back(new TQlxPdf_OptionalContentGroup(opened.document, model.GetOCG(position), position));
        groups.back()->OnAddRef();
    }
    const struct {
        bool visible;
        const char16_t* expression;
        std::vector<bool> dependsOn;
    } expected[] = {
        {true, u"1", {false, true, false}},         {false, u"!0 && !2", {true, false, true}},
        {true, u"(0) && (1)", {true, true, false}}, {true, u"", {false, false, false}},
        {true, u"", {false, false, false}},
    };
    const std::vector<TQlxPdfContent_ContentElement*> elements = Elements(opened.document);
    ASSERT_EQ(std::size(expected), elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(i);
        TQlxPdfContent_OptionalContentMembership* membership =
            QlxPdfContent_ContentElement_GetOcm(elements[i]);
        EXPECT_EQ(expected[i].visible, QlxPdfContent_OptionalContentMembership_IsVisible(membership));
        EXPECT_EQ(expected[i].expression, ExpressionW(membership));
        for (int position = 0; position < 3; ++position)
            EXPECT_EQ(expected[i].dependsOn[position],
                      QlxPdfContent_OptionalContentMembership_DependsOn(membership, groups[position]))
                << position;
        // A UTF-16 buffer one unit short takes nothing, with code 0.
        unsigned short unit = 0x7777;
        const size_t length = QlxPdfContent_OptionalContentMembership_GetExpressionW(membership, nullptr, 0);
        if (length == 2) {
            EXPECT_EQ(0u, QlxPdfContent_OptionalContentMembership_GetExpressionW(membership, &unit, 1));
            EXPECT_EQ(0x7777, unit);
            EXPECT_EQ(0, Qlx_GetLastError());
        }
        // Closing the membership changes nothing: it has no parent.
        Qlx_AddRef(membership);
        QlxPdf_Document_Close(reinterpret_cast<TQlxPdf_Document*>(membership));
        EXPECT_EQ(expected[i].visible, QlxPdfContent_OptionalContentMembership_IsVisible(membership));
        Qlx_Release(membership);
    }
    for (TQlxPdf_OptionalContentGroup* group : groups) Qlx_Release(group);
    for (TQlxPdfContent_ContentElement* element : elements) Qlx_Release(element);
}

// The factory picks the handle class of each kind; the handles of one
// element are equal whatever their class, and hash as its address does.
TEST(CApiExtraction, ElementHandlesFollowTheirKind) {
    Opened opened(OptionalContentFile());
    const std::vector<TQlxPdfContent_ContentElement*> elements = Elements(opened.document);
    ASSERT_EQ(5u, elements.size());
    EXPECT_NE(nullptr, dynamic_cast<TQlxPdfContent_PathElement*>(elements[0]));
    EXPECT_NE(nullptr, dynamic_cast<TQlxPdfContent_TextElement*>(elements[4]));
    EXPECT_EQ(QLX_CONTENT_ELEMENT_TEXT, QlxPdfContent_ContentElement_GetType(elements[4]));
    const ZAZ::CObjectPtr<TQlxPdfContent_ContentElement> plain(
        new TQlxPdfContent_ContentElement(opened.document, elements[0]->m_pElement));
    EXPECT_TRUE(Qlx_Equals(plain.Get(), elements[0]));
    EXPECT_TRUE(Qlx_Equals(elements[0], plain.Get()));
    EXPECT_FALSE(Qlx_Equals(elements[0], elements[1]));
    const PDF::Edit::CElement* core = elements[0]->m_pElement;
    EXPECT_EQ(Crc32(0, &core, sizeof core), Qlx_GetHashCode(elements[0]));
    // Closing the document closes the elements.
    QlxPdf_Document_Close(opened.document);
    opened.document = nullptr;
    EXPECT_EQ(QLX_CONTENT_ELEMENT_UNKNOWN, QlxPdfContent_ContentElement_GetType(elements[0]));
    EXPECT_EQ(QLX_ERROR_ILLEGAL_STATE, Qlx_GetLastError());
    for (TQlxPdfContent_ContentElement* element : elements) Qlx_Release(element);
}

}  // namespace
