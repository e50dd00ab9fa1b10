// Extraction through the C interface: the optional-content membership of
// elements against the document's own groups (DependsOn agrees with the
// expression for every group), its UTF-16 expression, and the handle of
// each element kind.
#include "calvorin_gantrel_extraction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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
        // The document close refuses the membership, a handle of another
        // kind, and leaves it as it was.
        EXPECT_FALSE(QlxPdf_Document_Close(reinterpret_cast<TQlxPdf_Document*>(membership)));
        EXPECT_EQ(QLX_ERROR_ILLEGAL_STATE, Qlx_GetLastError());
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

// Values below 4096 are never objects: every export of the family answers its
// neutral result with code 2 (the copies code 3) without converting the
// value first, which the sanitizer build would report for the kind-specific
// exports that take an element of another type. An element of another kind
// given for a path answers false with code 0.
TEST(CApiExtraction, HandlesBelow4096AreTestedBeforeUse) {
    TQlxGeomReal_Rectangle box{};
    TQlxGeomReal_AffineTransform transform{1, 0, 0, 1, 0, 0};
    char text[4];
    unsigned short wide[4];
    for (const std::uintptr_t value : {std::uintptr_t{1}, std::uintptr_t{4095}}) {
        void* const h = reinterpret_cast<void*>(value);
        const struct {
            const char* name;
            std::function<bool()> neutral;
            int code;
        } cases[] = {
            {"ContentExtractor_New",
             [&] { return !QlxPdfContent_ContentExtractor_New(static_cast<TQlxPdfContent_Content*>(h)); }, 2},
            {"ContentExtractor_GetIterator",
             [&] {
                 return !QlxPdfContent_ContentExtractor_GetIterator(
                     static_cast<TQlxPdfContent_ContentExtractor*>(h));
             },
             2},
            {"ContentExtractor_GetUngrouping",
             [&] {
                 return QlxPdfContent_ContentExtractor_GetUngrouping(
                            static_cast<TQlxPdfContent_ContentExtractor*>(h)) == 0;
             },
             2},
            {"ContentExtractor_SetUngrouping",
             [&] {
                 return !QlxPdfContent_ContentExtractor_SetUngrouping(
                     static_cast<TQlxPdfContent_ContentExtractor*>(h), QLX_UNGROUPING_NONE);
             },
             2},
            {"ContentExtractorIterator_MoveNext",
             [&] {
                 return !QlxPdfContent_ContentExtractorIterator_MoveNext(
                     static_cast<TQlxPdfContent_ContentExtractorIterator*>(h));
             },
             2},
            {"ContentExtractorIterator_GetValue",
             [&] {
                 return !QlxPdfContent_ContentExtractorIterator_GetValue(
                     static_cast<TQlxPdfContent_ContentExtractorIterator*>(h));
             },
             2},
            {"ContentElement_GetType",
             [&] {
                 return QlxPdfContent_ContentElement_GetType(
                            static_cast<TQlxPdfContent_ContentElement*>(h)) == QLX_CONTENT_ELEMENT_UNKNOWN;
             },
             2},
            {"ContentElement_GetBoundingBox",
             [&] {
                 return !QlxPdfContent_ContentElement_GetBoundingBox(
                     static_cast<TQlxPdfContent_ContentElement*>(h), &box);
             },
             2},
            {"ContentElement_GetTransform",
             [&] {
                 return !QlxPdfContent_ContentElement_GetTransform(
                     static_cast<TQlxPdfContent_ContentElement*>(h), &transform);
             },
             2},
            {"ContentElement_SetTransform",
             [&] {
                 return !QlxPdfContent_ContentElement_SetTransform(
                     static_cast<TQlxPdfContent_ContentElement*>(h), &transform);
             },
             2},
            {"ContentElement_GetOcm",
             [&] {
                 return !QlxPdfContent_ContentElement_GetOcm(static_cast<TQlxPdfContent_ContentElement*>(h));
             },
             2},
            {"ContentElement_Copy",
             [&] {
                 return !QlxPdfContent_ContentElement_Copy(static_cast<TQlxPdf_Document*>(h),
                                                           static_cast<TQlxPdfContent_ContentElement*>(h));
             },
             3},
            {"TextElement_GetText",
             [&] { return !QlxPdfContent_TextElement_GetText(static_cast<TQlxPdfContent_TextElement*>(h)); },
             2},
            {"GroupElement_GetGroup",
             [&] {
                 return !QlxPdfContent_GroupElement_GetGroup(static_cast<TQlxPdfContent_GroupElement*>(h));
             },
             2},
            {"GroupElement_CopyWithoutContent",
             [&] {
                 return !QlxPdfContent_GroupElement_CopyWithoutContent(
                     static_cast<TQlxPdf_Document*>(h), static_cast<TQlxPdfContent_GroupElement*>(h));
             },
             3},
            {"PathElement_GetPath",
             [&] { return !QlxPdfContent_PathElement_GetPath(static_cast<TQlxPdfContent_PathElement*>(h)); },
             2},
            {"PathElement_GetAlignmentBox",
             [&] {
                 return !QlxPdfContent_PathElement_GetAlignmentBox(
                     static_cast<TQlxPdfContent_PathElement*>(h), &box);
             },
             2},
            {"PathElement_GetStroke",
             [&] {
                 return !QlxPdfContent_PathElement_GetStroke(static_cast<TQlxPdfContent_PathElement*>(h));
             },
             2},
            {"PathElement_GetFill",
             [&] { return !QlxPdfContent_PathElement_GetFill(static_cast<TQlxPdfContent_PathElement*>(h)); },
             2},
            {"ImageElement_GetImage",
             [&] {
                 return !QlxPdfContent_ImageElement_GetImage(static_cast<TQlxPdfContent_ImageElement*>(h));
             },
             2},
            {"ImageMaskElement_GetImageMask",
             [&] {
                 return !QlxPdfContent_ImageMaskElement_GetImageMask(
                     static_cast<TQlxPdfContent_ImageMaskElement*>(h));
             },
             2},
            {"ImageMaskElement_GetPaint",
             [&] {
                 return !QlxPdfContent_ImageMaskElement_GetPaint(
                     static_cast<TQlxPdfContent_ImageMaskElement*>(h));
             },
             2},
            {"OptionalContentMembership_IsVisible",
             [&] {
                 return !QlxPdfContent_OptionalContentMembership_IsVisible(
                     static_cast<TQlxPdfContent_OptionalContentMembership*>(h));
             },
             2},
            {"OptionalContentMembership_DependsOn",
             [&] {
                 return !QlxPdfContent_OptionalContentMembership_DependsOn(
                     static_cast<TQlxPdfContent_OptionalContentMembership*>(h),
                     static_cast<TQlxPdf_OptionalContentGroup*>(h));
             },
             2},
            {"OptionalContentMembership_GetExpressionW",
             [&] {
                 return QlxPdfContent_OptionalContentMembership_GetExpressionW(
                            static_cast<TQlxPdfContent_OptionalContentMembership*>(h), wide, 4) == 0;
             },
             2},
            {"OptionalContentMembership_GetExpressionA",
             [&] {
                 return QlxPdfContent_OptionalContentMembership_GetExpressionA(
                            static_cast<TQlxPdfContent_OptionalContentMembership*>(h), text, 4) == 0;
             },
             2},
        };
        for (const auto& c : cases) {
            EXPECT_TRUE(c.neutral()) << c.name << " " << value;
            EXPECT_EQ(c.code, Qlx_GetLastError()) << c.name << " " << value;
        }
    }

    Opened opened(OptionalContentFile());
    const std::vector<TQlxPdfContent_ContentElement*> elements = Elements(opened.document);
    ASSERT_EQ(5u, elements.size());
    // The text element passed where a path is asked for.
    EXPECT_FALSE(QlxPdfContent_PathElement_GetAlignmentBox(
        reinterpret_cast<TQlxPdfContent_PathElement*>(elements[4]), &box));
    EXPECT_EQ(QLX_ERROR_SUCCESS, Qlx_GetLastError());
    ASSERT_TRUE(QlxPdfContent_PathElement_GetAlignmentBox(
        static_cast<TQlxPdfContent_PathElement*>(elements[0]), &box));
    EXPECT_EQ(0.0, box.left);
    EXPECT_EQ(1.0, box.top);
    for (TQlxPdfContent_ContentElement* element : elements) Qlx_Release(element);
}

}  // namespace
