// The handle factories: destination classes by their kind name, and the
// mappings of navigation panes and image types; what the annotation list of
// a page leaves out; the box of an annotation added to a turned page.
#include "calvorin_gantrel_annotations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_factories.h"
#include "pdf_test_file.h"
#include "zidive/object/pdfcontainers.h"

namespace {

using pdf_test::PdfFile;

// A destination [0 /kind 700], or [0] without kind.
PDF::CDestination Destination(const char* kind) {
    const PDF::CObjectPtr array(new PDF::CArrayObject());
    array->Add(PDF::CObjectPtr(new PDF::CIntegerObject(0)));
    if (kind != nullptr) array->Add(PDF::CObjectPtr(new PDF::CNameObject(kind)));
    // The number 700 goes in for a null kind too, so that case is the array [0 700], with a number
    // where the kind would stand; an empty kind still adds a name, the empty one.
    array->Add(PDF::CObjectPtr(new PDF::CIntegerObject(700)));
    return PDF::CDestination(array);
}

TEST(HandleFactories, DestinationClassFollowsTheKindName) {
    TQlxSys_StreamDescriptor memory;
    ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&memory));
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    ASSERT_NE(document, nullptr);
    struct Case {
        const char* kind;
        const std::type_info* type;  // null: no handle
    };
    const Case cases[] = {
        {"XYZ", &typeid(TQlxPdfNav_LocationZoomDestination)},
        {"Fit", &typeid(TQlxPdfNav_FitPageDestination)},
        {"FitB", &typeid(TQlxPdfNav_FitPageDestination)},
        {"FitH", &typeid(TQlxPdfNav_FitWidthDestination)},
        {"FitBH", &typeid(TQlxPdfNav_FitWidthDestination)},
        {"FitV", &typeid(TQlxPdfNav_FitHeightDestination)},
        {"FitBV", &typeid(TQlxPdfNav_FitHeightDestination)},
        {"FitR", &typeid(TQlxPdfNav_FitRectangleDestination)},
        // Names compare exactly.
        {"fit", nullptr},
        {"FitRB", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        TQlxPdfNav_DirectDestination* handle =
            TQlxPdfNav_DirectDestination::Create(document, Destination(c.kind));
        const std::string label = c.kind != nullptr ? c.kind : "(none)";
        // The row ends here because typeid on a dereferenced null pointer would throw
        // std::bad_typeid.
        if (c.type == nullptr) {
            EXPECT_EQ(handle, nullptr) << label;
            continue;
        }
        ASSERT_NE(handle, nullptr) << label;
        // typeid of the dereferenced handle gives its run-time class, so the match is exact: a
        // class derived from the expected one would fail too.
        EXPECT_EQ(typeid(*handle), *c.type) << label;
        EXPECT_TRUE(handle->OnIsValid()) << label;
        // The factory's handle carries no reference for the caller yet, so one is taken first;
        // Qlx_Release then gives back exactly that one.
        handle->OnAddRef();
        Qlx_Release(handle);
    }
    // A second element that is no name gives no kind.
    const PDF::CObjectPtr numbers(new PDF::CArrayObject());
    numbers->Add(PDF::CObjectPtr(new PDF::CIntegerObject(0)));
    numbers->Add(PDF::CObjectPtr(new PDF::CIntegerObject(1)));
    EXPECT_EQ(TQlxPdfNav_DirectDestination::Create(document, PDF::CDestination(numbers)), nullptr);
    // The document goes before the memory stream it was created on.
    EXPECT_TRUE(QlxPdf_Document_Close(document));
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

// Pane numbers 0 to 4 and the names must map both ways, for instance 1 to UseOutlines and back to
// 1. What has no entry falls to the first pair: pane 7 gives UseNone, and FullScreen gives 0.
TEST(HandleFactories, NavigationPanesMapToPageModes) {
    const char* const names[] = {"UseNone", "UseOutlines", "UseThumbs", "UseOC", "UseAttachments"};
    for (int pane = 0; pane < 5; ++pane) {
        EXPECT_STREQ(GetPageMode(pane), names[pane]);
        EXPECT_EQ(GetViewerNavigationPane(names[pane]), pane);
    }
    for (const int pane : {-1, 5, 7}) EXPECT_STREQ(GetPageMode(pane), "UseNone") << pane;
    // The cast gives the null entry the type const char*, without which the braced list would have
    // no single element type. Names compare whole and by case, so the trailing space in
    // "UseOutlines " is enough to miss.
    for (const char* name :
         {"FullScreen", "", "useoutlines", "UseOutlines ", static_cast<const char*>(nullptr)})
        EXPECT_EQ(GetViewerNavigationPane(name), 0) << (name != nullptr ? name : "(null)");
}

TEST(HandleFactories, ImageTypesCountFromOne) {
    EXPECT_EQ(GetInternalImageType(nullptr), 0);
    // The loop runs past both ends of the range: -1 gives 0, 0 gives 1, 6 gives 7, and 7 and 8
    // give 0 again. As type 0 answers 1, the answer 0 is free to mean no type.
    for (TQlxPdfContent_ImageType type = -1; type <= 8; ++type) {
        const int expected = type >= 0 && type <= 6 ? type + 1 : 0;
        EXPECT_EQ(GetInternalImageType(&type), expected) << type;
    }
}

// A document opened from bytes in memory.
struct OpenedDocument {
    // gtest's ASSERT macros cannot be used in a constructor, so a failed open is left in document
    // as null, and the tests check that member before they use the lists.
    explicit OpenedDocument(const std::string& bytes) {
        QlxSys_MemoryStreamDescriptor_Create(&stream);
        QlxSys_StreamDescriptor_Write(&stream, bytes.data(), static_cast<std::int64_t>(bytes.size()));
        document = QlxPdf_Document_OpenA(&stream, nullptr);
        pages = QlxPdf_Document_GetPages(document);
    }
    ~OpenedDocument() {
        Qlx_Release(pages);
        QlxPdf_Document_Close(document);
        QlxSys_MemoryStreamDescriptor_Close(&stream);
    }
    // The annotation list of a page; the page handle goes, the list keeps
    // the page.
    TQlxPdfAnnots_AnnotationList* Annotations(int index) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
        TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
        Qlx_Release(page);
        return list;
    }

    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
    TQlxPdf_PageList* pages;
};

std::string LastMessage() {
    // Starts out empty, so the result is an empty string if the call writes nothing.
    char message[128] = "";
    Qlx_GetLastErrorMessageA(message, sizeof message);
    return message;
}

// Page 1: a note with its pop-up, a link, a widget and a reply to the note;
// page 2: only a link and a widget.
const std::vector<std::string> kListed = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
    "<< /Type /Annot /Subtype /Text /Rect [10 10 28 30] /Popup 5 0 R /NM (note) >>",
    "<< /Type /Annot /Subtype /Popup /Rect [50 50 150 150] /Parent 4 0 R >>",
    "<< /Type /Annot /Subtype /Link /Rect [10 40 50 60] >>",
    "<< /Type /Annot /Subtype /Widget /Rect [10 70 50 90] /FT /Tx /T (f) >>",
    "<< /Type /Annot /Subtype /Text /Rect [40 10 58 30] /IRT 4 0 R >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R 7 0 R] >>",
};

// PdfFile numbers the strings of kListed from 1, so the first page lists objects 4 to 8. Of these
// object 4 alone counts: 5 is the note's own pop-up, 6 a link, 7 a widget, and 8 answers the note
// through its IRT entry.
TEST(AnnotationLists, LeaveOutLinksWidgetsRepliesAndOwnedPopups) {
    OpenedDocument opened(PdfFile(kListed));
    ASSERT_NE(opened.document, nullptr);
    TQlxPdfAnnots_AnnotationList* list = opened.Annotations(0);
    EXPECT_EQ(QlxPdfAnnots_AnnotationList_GetCount(list), 1);
    TQlxPdfAnnots_Annotation* note = QlxPdfAnnots_AnnotationList_Get(list, 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(QlxPdfAnnots_Annotation_GetType(note), QLX_ANNOTATION_STICKY_NOTE);
    // The pop-up handle holds the note's Popup.
    auto* popup = QlxPdfAnnots_StickyNote_GetPopup(reinterpret_cast<TQlxPdfAnnots_StickyNote*>(note));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_pPopup->GetObject()->GetObjNumber(), 5);
    Qlx_Release(popup);
    // A handle of another kind is refused as the getter's handle.
    EXPECT_EQ(
        QlxPdfAnnots_DrawingAnnotation_GetPopup(reinterpret_cast<TQlxPdfAnnots_DrawingAnnotation*>(note)),
        nullptr);
    // The cast changes no address, so the library has to tell the kind from the handle itself. A
    // wrong kind is a state error, whereas the index out of range further down is an argument
    // error.
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    Qlx_Release(note);
    Qlx_Release(list);
    list = opened.Annotations(1);
    EXPECT_EQ(QlxPdfAnnots_AnnotationList_GetCount(list), 0);
    // With nothing listed, even index 0 is out of range.
    EXPECT_EQ(QlxPdfAnnots_AnnotationList_Get(list, 0), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LastMessage(), "Index out of bounds.");
    Qlx_Release(list);
}

// The box of a rectangle added to a created page of 200 × 100 turned by
// rotation, read before the page is appended, after, and from the saved
// file: each time in the page's turned space, where it was asked for.
TEST(AddedAnnotations, AnswerTheirBoxInTheSpaceOfATurnedCreatedPage) {
    // The largest coordinate, 40, is below the shorter side of 100, so the box lies on the page
    // whether it shows as 200 by 100 or, after a quarter turn, as 100 by 200.
    const TQlxGeomReal_Rectangle asked = {10, 20, 40, 30};
    for (const TQlxPdf_Rotation rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        TQlxSys_StreamDescriptor memory;
        ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&memory));
        TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
        ASSERT_NE(document, nullptr);
        const TQlxGeomReal_Size size = {200, 100};
        TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
        ASSERT_TRUE(QlxPdf_Page_Rotate(page, rotation));
        TQlxPdfContent_ColorSpace* gray = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 1);
        const double black = 0;
        TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(document, gray, &black, 1, nullptr);
        TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(paint, 1);
        auto* rectangle = reinterpret_cast<TQlxPdfAnnots_Annotation*>(
            QlxPdfAnnots_RectangleAnnotation_Create(document, &asked, stroke, nullptr));
        ASSERT_NE(rectangle, nullptr);
        TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
        ASSERT_TRUE(QlxPdfAnnots_AnnotationList_Add(list, rectangle));
        // The ASSERT in here leaves the lambda and not the test, so a failed read skips its four
        // comparisons and the round goes on. The tolerance allows for rounding when coordinates
        // are turned and written as decimal text.
        const auto expectAsked = [&](TQlxPdfAnnots_Annotation* annotation, const char* when) {
            TQlxGeomReal_Rectangle box;
            ASSERT_TRUE(QlxPdfAnnots_Annotation_GetBoundingBox(annotation, &box)) << when;
            EXPECT_NEAR(box.left, asked.left, 1e-6) << when;
            EXPECT_NEAR(box.bottom, asked.bottom, 1e-6) << when;
            EXPECT_NEAR(box.right, asked.right, 1e-6) << when;
            EXPECT_NEAR(box.top, asked.top, 1e-6) << when;
        };
        expectAsked(rectangle, "added");
        TQlxPdfAnnots_Annotation* listed = QlxPdfAnnots_AnnotationList_Get(list, 0);
        expectAsked(listed, "listed");
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        ASSERT_TRUE(QlxPdf_PageList_Add(pages, page));
        expectAsked(rectangle, "appended");
        // Naming void* as the element type lets the different handle pointers convert without
        // casts.
        for (void* handle :
             std::initializer_list<void*>{pages, list, listed, rectangle, stroke, paint, gray, page})
            Qlx_Release(handle);
        ASSERT_TRUE(QlxPdf_Document_Close(document));
        // Read only after the close, which completes the file in memory; the stream itself stays
        // open for the test.
        const std::int64_t length = QlxSys_StreamDescriptor_GetLength(&memory);
        std::string bytes(static_cast<std::size_t>(length), '\0');
        // Back to the start, or the read would begin where the writer stopped.
        ASSERT_TRUE(QlxSys_StreamDescriptor_Seek(&memory, 0));
        ASSERT_EQ(QlxSys_StreamDescriptor_Read(&memory, bytes.data(), bytes.size()), length);
        QlxSys_MemoryStreamDescriptor_Close(&memory);
        // Opens from the copy in bytes, so the first stream can be closed before. The destructor
        // closes this document at the end of the round, after the handles below are released.
        OpenedDocument saved(bytes);
        ASSERT_NE(saved.document, nullptr);
        TQlxPdfAnnots_AnnotationList* read = saved.Annotations(0);
        TQlxPdfAnnots_Annotation* reopened = QlxPdfAnnots_AnnotationList_Get(read, 0);
        ASSERT_NE(reopened, nullptr);
        expectAsked(reopened, "saved");
        Qlx_Release(reopened);
        Qlx_Release(read);
    }
}

}  // namespace
