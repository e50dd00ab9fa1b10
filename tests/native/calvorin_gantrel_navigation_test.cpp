// Destinations, named destinations and the outline through the C interface:
// what is written on turned pages reads back in the page's coordinates, the
// refusals of the creators and of the outline lists, and damaged outlines and
// name trees of opened files.
#include "calvorin_gantrel_navigation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_factories.h"
#include "content_test_documents.h"
#include "pdf_test_file.h"
#include "zidive/object/pdfobject.h"

namespace {

using pdf_test::PdfFile;

using content_test::CreatedDocument;
using content_test::kInf;
using content_test::kNaN;
using content_test::LastMessage;

// The one wall-clock bound of these tests: only a hang crosses it, on a busy
// machine too. What the work costs is asserted as a count beside it.
constexpr auto kHangBound = std::chrono::seconds(60);

// The bytes a created document wrote into memory when it closed.
std::string Written(CreatedDocument& created) {
    TQlxSys_StreamDescriptor* stream = &created.stream;
    // Closing the document completes the file in the stream, so the length may only be taken
    // afterwards. The pointer is cleared next, and a second call therefore skips the close and
    // returns the same bytes.
    created.document != nullptr&& QlxPdf_Document_Close(created.document);
    created.document = nullptr;
    std::string bytes(static_cast<std::size_t>(QlxSys_StreamDescriptor_GetLength(stream)), '\0');
    QlxSys_StreamDescriptor_Seek(stream, 0);
    QlxSys_StreamDescriptor_Read(stream, bytes.data(), bytes.size());
    return bytes;
}

// A document opened from bytes in memory.
struct Opened {
    explicit Opened(const std::string& bytes) {
        QlxSys_MemoryStreamDescriptor_Create(&stream);
        QlxSys_StreamDescriptor_Write(&stream, bytes.data(), bytes.size());
        // The document is null when the bytes cannot be opened, so the tests assert on it before
        // they use it. The stream is kept as a member because it has to exist for as long as the
        // document is open.
        document = QlxPdf_Document_OpenA(&stream, nullptr);
    }
    ~Opened() {
        // The document closes before the stream it was opened from; the other order would take its
        // data away while it is still open.
        QlxPdf_Document_Close(document);
        QlxSys_MemoryStreamDescriptor_Close(&stream);
    }
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
};

// A page of 200 x 100 turned by rotation, appended to the document.
TQlxPdf_Page* TurnedPage(TQlxPdf_Document* document, TQlxPdf_Rotation rotation) {
    // The returned reference is the caller's to release, although the document's list has the page
    // as well. Only the handle of the list is let go here, which does not undo the addition.
    const TQlxGeomReal_Size size = {200, 100};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
    QlxPdf_Page_Rotate(page, rotation);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    QlxPdf_PageList_Add(pages, page);
    Qlx_Release(pages);
    return page;
}

std::string Title(TQlxPdfNav_OutlineItem* item) {
    char title[64] = "";
    QlxPdfNav_OutlineItem_GetTitleA(item, title, sizeof title);
    return title;
}

TEST(Destinations, ValuesRoundTripThroughTurnedPages) {
    // A turn changes how the page's axes lie against the stored ones, so a conversion applied in
    // one direction only would show at one of these angles.
    for (const TQlxPdf_Rotation rotation : {0, 90, 180, 270}) {
        CreatedDocument created;
        TQlxPdf_Page* page = TurnedPage(created.document, rotation);
        const double left = 10, top = 20, zoom = 1.5;
        // The values go in by address because each may be left out with null. Coordinates are
        // compared with a small tolerance, as they are converted for the turned page on the way in
        // and out; the zoom is not and must come back exactly.
        auto* xyz = QlxPdfNav_LocationZoomDestination_Create(created.document, page, &left, &top, &zoom);
        ASSERT_NE(xyz, nullptr) << rotation;
        double value = 0;
        EXPECT_TRUE(QlxPdfNav_LocationZoomDestination_GetLeft(xyz, &value));
        EXPECT_NEAR(value, 10, 1e-9) << rotation;
        EXPECT_TRUE(QlxPdfNav_LocationZoomDestination_GetTop(xyz, &value));
        EXPECT_NEAR(value, 20, 1e-9) << rotation;
        EXPECT_TRUE(QlxPdfNav_LocationZoomDestination_GetZoom(xyz, &value));
        EXPECT_EQ(value, 1.5);
        // Stored corners come back ordered whichever way the page turns.
        const TQlxGeomReal_Rectangle given = {30, 5, 10, 25};
        // The given rectangle runs from left 30 to right 10, so these two have to come back
        // swapped as 10 and 30, while bottom 5 and top 25 were in order already.
        auto* fitR = QlxPdfNav_FitRectangleDestination_Create(created.document, page, &given);
        TQlxGeomReal_Rectangle read = {};
        EXPECT_TRUE(QlxPdfNav_FitRectangleDestination_GetRectangle(fitR, &read));
        EXPECT_NEAR(read.left, 10, 1e-9);
        EXPECT_NEAR(read.bottom, 5, 1e-9);
        EXPECT_NEAR(read.right, 30, 1e-9);
        EXPECT_NEAR(read.top, 25, 1e-9);
        // Handles over one array are one destination.
        TQlxPdfNav_DirectDestination* target =
            QlxPdfNav_Destination_GetTarget(reinterpret_cast<TQlxPdfNav_Destination*>(xyz));
        // A direct destination is its own target, and the same handle comes back. The call still
        // hands out a reference of its own, so target and xyz are both released.
        EXPECT_EQ(static_cast<void*>(target), static_cast<void*>(xyz));
        Qlx_Release(target);
        Qlx_Release(fitR);
        Qlx_Release(xyz);
        Qlx_Release(page);
    }
}

TEST(Destinations, KindsAndTheirBoundedForms) {
    CreatedDocument created;
    TQlxPdf_Page* page = TurnedPage(created.document, 0);
    TQlxPdf_Document* d = created.document;
    struct Case {
        void* handle;
        TQlxPdfNav_DestinationType type;
        int fit;  // -1: no fit kind
    };
    const TQlxGeomReal_Rectangle rect = {1, 2, 3, 4};
    const Case cases[] = {
        {QlxPdfNav_LocationZoomDestination_Create(d, page, nullptr, nullptr, nullptr), 3, -1},
        {QlxPdfNav_FitPageDestination_Create(d, page, false), 4, 0},
        {QlxPdfNav_FitPageDestination_Create(d, page, true), 4, 1},
        {QlxPdfNav_FitWidthDestination_Create(d, page, false), 5, 0},
        {QlxPdfNav_FitWidthDestination_Create(d, page, true), 5, 1},
        {QlxPdfNav_FitHeightDestination_Create(d, page, false), 6, 0},
        {QlxPdfNav_FitHeightDestination_Create(d, page, true), 6, 1},
        {QlxPdfNav_FitRectangleDestination_Create(d, page, &rect), 7, -1},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.handle, nullptr) << c.type;
        auto* destination = static_cast<TQlxPdfNav_Destination*>(c.handle);
        EXPECT_EQ(QlxPdfNav_Destination_GetType(destination), c.type);
        // The direct kinds have a numbering of their own that runs 2 lower: a location with zoom
        // is 3 in one and 1 in the other, a rectangle 7 and 5.
        EXPECT_EQ(QlxPdfNav_DirectDestination_GetType(static_cast<TQlxPdfNav_DirectDestination*>(c.handle)),
                  c.type - 2);
        // One body answers for all three kinds of fit, through each export.
        if (c.fit < 0) continue;
        // The three exports are called on each fit handle whatever its kind, so a page fit is also
        // asked as a width fit and as a height fit. They have to give the handle's own answer and
        // must not insist on their kind.
        EXPECT_EQ(QlxPdfNav_FitPageDestination_GetFitActualContent(
                      static_cast<TQlxPdfNav_FitPageDestination*>(c.handle)),
                  c.fit == 1)
            << c.type;
        EXPECT_EQ(QlxPdfNav_FitWidthDestination_GetFitActualContent(
                      static_cast<TQlxPdfNav_FitWidthDestination*>(c.handle)),
                  c.fit == 1)
            << c.type;
        EXPECT_EQ(QlxPdfNav_FitHeightDestination_GetFitActualContent(
                      static_cast<TQlxPdfNav_FitHeightDestination*>(c.handle)),
                  c.fit == 1)
            << c.type;
    }
    // Left out values read as absent with code 0.
    auto* xyz = static_cast<TQlxPdfNav_LocationZoomDestination*>(cases[0].handle);
    double value = 7;
    // A result of false has two meanings. For a value that was left out the error code is success,
    // while a null result pointer gives an illegal argument, so a caller has to read the code to
    // tell them apart.
    EXPECT_FALSE(QlxPdfNav_LocationZoomDestination_GetLeft(xyz, &value));
    EXPECT_FALSE(QlxPdfNav_LocationZoomDestination_GetZoom(xyz, &value));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    EXPECT_FALSE(QlxPdfNav_LocationZoomDestination_GetTop(xyz, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // The handle xyz is the one of the first case under another type, so this loop releases it too
    // and it must not be released again.
    for (const Case& c : cases) Qlx_Release(c.handle);
    Qlx_Release(page);
}

TEST(Destinations, CreatorsRefuse) {
    CreatedDocument created, other;
    TQlxPdf_Page* page = TurnedPage(created.document, 90);
    TQlxPdf_Page* foreign = TurnedPage(other.document, 0);
    const double finite = 1;
    struct Case {
        TQlxPdf_Document* document;
        TQlxPdf_Page* page;
        double left, top, zoom;
        const char* message;
    };
    // Each row spoils one argument and leaves the others valid, so a refusal has one possible
    // cause: no document, no page, a page of another document, then a value that is not finite for
    // left, top and zoom in turn.
    const Case cases[] = {
        {nullptr, page, 1, 1, 1, ""},
        {created.document, nullptr, 1, 1, 1, ""},
        {created.document, foreign, 1, 1, 1, ""},
        {created.document, page, kNaN, 1, 1, ""},
        {created.document, page, 1, kInf, 1, ""},
        {created.document, page, 1, 1, -kInf, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QlxPdfNav_LocationZoomDestination_Create(c.document, c.page, &c.left, &c.top, &c.zoom),
                  nullptr);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    }
    const TQlxGeomReal_Rectangle infinite = {0, 0, kInf, 1};
    EXPECT_EQ(QlxPdfNav_FitRectangleDestination_Create(created.document, page, &infinite), nullptr);
    EXPECT_EQ(QlxPdfNav_FitRectangleDestination_Create(created.document, page, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // The same document and page are accepted with a finite left, and null stands for the two
    // values left out. This shows that the refusals above came from the spoiled arguments alone.
    auto* xyz = QlxPdfNav_LocationZoomDestination_Create(created.document, page, &finite, nullptr, nullptr);
    ASSERT_NE(xyz, nullptr);
    // A name is entered once.
    auto* target = reinterpret_cast<TQlxPdfNav_DirectDestination*>(xyz);
    auto* named = QlxPdfNav_NamedDestination_CreateA(created.document, "chapter", target);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(QlxPdfNav_NamedDestination_CreateA(created.document, "chapter", target), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_EXISTS);
    // The name is new to the other document, so what is refused is the target, which belongs to
    // the first one.
    EXPECT_EQ(QlxPdfNav_NamedDestination_CreateA(other.document, "elsewhere", target), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // Without a buffer the call returns the length needed in characters: 7 for the name and 1 for
    // the terminating null.
    EXPECT_EQ(QlxPdfNav_NamedDestination_GetNameW(named, nullptr, 0), 8u);
    Qlx_Release(named);
    Qlx_Release(xyz);
    Qlx_Release(foreign);
    Qlx_Release(page);
}

// A name the document being created entered is followable at once: a link
// to it joins a page's links before the document writes its name tree.
TEST(Destinations, LinksToNamesEnteredInTheCreatedDocumentAreAdded) {
    CreatedDocument created;
    TQlxPdf_Page* page = TurnedPage(created.document, 0);
    auto* fit = QlxPdfNav_FitPageDestination_Create(created.document, page, false);
    ASSERT_NE(fit, nullptr);
    auto* named = QlxPdfNav_NamedDestination_CreateA(created.document, "chapter",
                                                     reinterpret_cast<TQlxPdfNav_DirectDestination*>(fit));
    ASSERT_NE(named, nullptr);
    const TQlxGeomReal_Rectangle area = {10, 10, 50, 50};
    auto* link = QlxPdfNav_InternalLink_Create(created.document, &area,
                                               reinterpret_cast<TQlxPdfNav_Destination*>(named));
    ASSERT_NE(link, nullptr);
    TQlxPdfNav_LinkList* links = QlxPdf_Page_GetLinks(page);
    EXPECT_TRUE(QlxPdfNav_LinkList_Add(links, reinterpret_cast<TQlxPdfNav_Link*>(link))) << LastMessage();
    EXPECT_EQ(QlxPdfNav_LinkList_GetCount(links), 1);
    EXPECT_EQ(QlxPdfNav_Link_GetType(reinterpret_cast<TQlxPdfNav_Link*>(link)), QLX_LINK_INTERNAL);
    Qlx_Release(links);
    Qlx_Release(link);
    Qlx_Release(named);
    Qlx_Release(fit);
    Qlx_Release(page);
}

// Page 1 is a dictionary target, page 2 an integer one; "one" is a name of
// the Dests dictionary, (two) a string of a Dests name tree whose Kids lead
// back to the root.
const std::vector<std::string> kNamed = {
    "<< /Type /Catalog /Pages 2 0 R /Dests << /one [3 0 R /XYZ 5 6 null] >> "
    "/Names << /Dests 5 0 R >> >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
    "<< /Kids [5 0 R 6 0 R] >>",
    "<< /Names [(two) << /D [1 /Fit] >>] >>",
};

// Counts asserted: the page each name resolves to, none for the missing one
// whose search meets the Kids that lead back; the time is a hang bound only.
TEST(Destinations, NamesResolveInOpenedFiles) {
    // Objects are numbered from 1 in the order of the list, so the root of the name tree is object
    // 5 and its Kids name itself and object 6. The search has to step over the loop and still go
    // on to the sibling, where (two) is stored.
    const std::string file = PdfFile(kNamed);
    Opened opened(file);
    ASSERT_NE(opened.document, nullptr);
    struct Case {
        PDF::CObjectPtr name;
        int page;  // 0: not found
    };
    // The name object finds its entry in the Dests dictionary, the string its entry in the name
    // tree. The target of (two) is [1 /Fit], whose page number counts from 0, so the table expects
    // page 2.
    const Case cases[] = {
        {PDF::CObjectPtr(new PDF::CNameObject("one")), 1},
        {PDF::CObjectPtr(new PDF::CStringObject(reinterpret_cast<const unsigned char*>("two"), 3)), 2},
        {PDF::CObjectPtr(new PDF::CNameObject("three")), 0},
    };
    for (const Case& c : cases) {
        auto* named = TQlxPdfNav_Destination::Create(opened.document, c.name);
        named->OnAddRef();
        const auto start = std::chrono::steady_clock::now();
        TQlxPdfNav_DirectDestination* target = QlxPdfNav_Destination_GetTarget(named);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound);
        // A name that is not found is no error: the target is null and the code stays at success,
        // even after the search has met the loop.
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
        if (c.page == 0) {
            EXPECT_EQ(target, nullptr);
        } else {
            ASSERT_NE(target, nullptr) << c.page;
            TQlxPdf_Page* page = QlxPdfNav_DirectDestination_GetPage(target);
            ASSERT_NE(page, nullptr);
            TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(opened.document);
            TQlxPdf_Page* expected = QlxPdf_PageList_Get(pages, c.page - 1);
            // The two handles were obtained in different ways and may be separate objects, so they
            // are compared with Qlx_Equals and not by address. The page list counts from 0 and the
            // table from 1, hence c.page - 1 above.
            EXPECT_TRUE(Qlx_Equals(page, expected)) << c.page;
            Qlx_Release(expected);
            Qlx_Release(pages);
            Qlx_Release(page);
            Qlx_Release(target);
        }
        Qlx_Release(named);
    }
}

TEST(Outline, BuiltTreeReadsBackAfterWriting) {
    CreatedDocument created;
    TQlxPdf_Document* d = created.document;
    TQlxPdf_Page* page = TurnedPage(d, 270);
    auto* fit =
        reinterpret_cast<TQlxPdfNav_Destination*>(QlxPdfNav_FitPageDestination_Create(d, page, false));
    TQlxPdfNav_OutlineItemList* root = QlxPdf_Document_GetOutline(d);
    TQlxPdfNav_OutlineItem* top = QlxPdfNav_OutlineItem_CreateA(d, "top", fit);
    TQlxPdfNav_OutlineItem* middle = QlxPdfNav_OutlineItem_CreateA(d, "middle", nullptr);
    TQlxPdfNav_OutlineItem* low = QlxPdfNav_OutlineItem_CreateA(d, "low", fit);
    ASSERT_TRUE(QlxPdfNav_OutlineItemList_Add(root, top));
    EXPECT_FALSE(QlxPdfNav_OutlineItemList_Add(root, top));
    EXPECT_EQ(LastMessage(), "The outline item has already been added to an outline tree.");
    TQlxPdfNav_OutlineItemList* below = QlxPdfNav_OutlineItem_GetChildren(top);
    ASSERT_TRUE(QlxPdfNav_OutlineItemList_Add(below, middle));
    TQlxPdfNav_OutlineItemList* lowest = QlxPdfNav_OutlineItem_GetChildren(middle);
    ASSERT_TRUE(QlxPdfNav_OutlineItemList_Add(lowest, low));
    // Out and in again; an index at the count and an item's own subtree are
    // refused.
    EXPECT_TRUE(QlxPdfNav_OutlineItemList_Remove(lowest, 0));
    // Remove frees the item for another Add, in contrast to the top item, which was refused while
    // it still had its place. The list then holds one item, so index 1 equals the count and is
    // already out of bounds.
    EXPECT_TRUE(QlxPdfNav_OutlineItemList_Add(lowest, low));
    EXPECT_FALSE(QlxPdfNav_OutlineItemList_Set(lowest, 1, low));
    EXPECT_EQ(LastMessage(), "Index out of bounds.");
    TQlxPdfNav_OutlineItemList* lowChildren = QlxPdfNav_OutlineItem_GetChildren(low);
    EXPECT_TRUE(QlxPdfNav_OutlineItemList_Clear(lowChildren));
    // This item has not been added anywhere, so the refusal comes from the attempt to make it its
    // own child, which would close the tree into a ring, and not from an earlier addition.
    TQlxPdfNav_OutlineItem* loose = QlxPdfNav_OutlineItem_CreateA(d, "loose", nullptr);
    TQlxPdfNav_OutlineItemList* looseChildren = QlxPdfNav_OutlineItem_GetChildren(loose);
    EXPECT_FALSE(QlxPdfNav_OutlineItemList_Add(looseChildren, loose));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // Style flags stay apart.
    EXPECT_TRUE(QlxPdfNav_OutlineItem_SetItalic(middle, true));
    // Setting bold after italic must leave italic in place; both are read back from the written
    // file below.
    EXPECT_TRUE(QlxPdfNav_OutlineItem_SetBold(middle, true));
    EXPECT_TRUE(QlxPdfNav_OutlineItem_SetIsOpen(top, false));
    // The item was created with a destination, yet it cannot be asked back while the document is
    // being created. After reopening, the same call returns it.
    EXPECT_EQ(QlxPdfNav_OutlineItem_GetDestination(top), nullptr);
    EXPECT_EQ(LastMessage(), "The destination can only be extracted from an input document.");
    // The handles into the created document are released before Written closes it. Several of the
    // variables are used again afterwards for handles of the reopened file.
    for (void* handle :
         {static_cast<void*>(looseChildren), static_cast<void*>(loose), static_cast<void*>(lowChildren),
          static_cast<void*>(lowest), static_cast<void*>(below), static_cast<void*>(low),
          static_cast<void*>(middle), static_cast<void*>(top), static_cast<void*>(root),
          static_cast<void*>(fit), static_cast<void*>(page)})
        Qlx_Release(handle);

    Opened opened(Written(created));
    ASSERT_NE(opened.document, nullptr);
    root = QlxPdf_Document_GetOutline(opened.document);
    ASSERT_EQ(QlxPdfNav_OutlineItemList_GetCount(root), 1);
    top = QlxPdfNav_OutlineItemList_Get(root, 0);
    EXPECT_EQ(Title(top), "top");
    EXPECT_FALSE(QlxPdfNav_OutlineItem_IsOpen(top));
    TQlxPdfNav_Destination* destination = QlxPdfNav_OutlineItem_GetDestination(top);
    EXPECT_EQ(QlxPdfNav_Destination_GetType(destination), QLX_DESTINATION_FIT_PAGE);
    below = QlxPdfNav_OutlineItem_GetChildren(top);
    middle = QlxPdfNav_OutlineItemList_Get(below, 0);
    EXPECT_EQ(Title(middle), "middle");
    EXPECT_TRUE(QlxPdfNav_OutlineItem_GetBold(middle));
    EXPECT_TRUE(QlxPdfNav_OutlineItem_GetItalic(middle));
    lowest = QlxPdfNav_OutlineItem_GetChildren(middle);
    EXPECT_EQ(QlxPdfNav_OutlineItemList_GetCount(lowest), 1);
    // The opened document is only read, so the setter is refused, and the code is the one for not
    // supported and not for an illegal argument.
    EXPECT_FALSE(QlxPdfNav_OutlineItem_SetBold(middle, false));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
    for (void* handle : {static_cast<void*>(lowest), static_cast<void*>(middle), static_cast<void*>(below),
                         static_cast<void*>(destination), static_cast<void*>(top), static_cast<void*>(root)})
        Qlx_Release(handle);
}

// Outlines whose links lead back: /Next to the item itself, a ring of three
// and a /First back to the root's first item. Counts asserted: the items
// listed, each once, and no children; the time is a hang bound only.
TEST(Outline, DamagedLinksEndTheList) {
    const std::string page = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string leaf = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>";
    struct Case {
        const char* label;
        std::vector<std::string> items;  // objects 5 on
        int count;
    };
    const Case cases[] = {
        {"next to itself", {"<< /Title (a) /Parent 4 0 R /Next 5 0 R >>"}, 1},
        {"ring of three",
         {"<< /Title (a) /Parent 4 0 R /Next 6 0 R >>", "<< /Title (b) /Parent 4 0 R /Next 7 0 R >>",
          "<< /Title (c) /Parent 4 0 R /Next 5 0 R >>"},
         3},
        {"first back up", {"<< /Title (a) /Parent 4 0 R /First 5 0 R /Last 5 0 R /Count 1 >>"}, 1},
    };
    for (const Case& c : cases) {
        // The root, object 4, is the same in all cases: a Count of 3, with object 5 as both First
        // and Last. As 1, 3 and 1 items are expected, these entries cannot decide the result; the
        // list has to come from following Next from object 5 until the links end or an item turns
        // up again.
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", page, leaf,
                                            "<< /First 5 0 R /Last 5 0 R /Count 3 >>"};
        objects.insert(objects.end(), c.items.begin(), c.items.end());
        Opened opened(PdfFile(objects));
        ASSERT_NE(opened.document, nullptr) << c.label;
        const auto start = std::chrono::steady_clock::now();
        TQlxPdfNav_OutlineItemList* root = QlxPdf_Document_GetOutline(opened.document);
        EXPECT_EQ(QlxPdfNav_OutlineItemList_GetCount(root), c.count) << c.label;
        TQlxPdfNav_OutlineItem* first = QlxPdfNav_OutlineItemList_Get(root, 0);
        TQlxPdfNav_OutlineItemList* children = QlxPdfNav_OutlineItem_GetChildren(first);
        // In the last case the item names itself as First. It is listed under the root already, so
        // it must not appear again as its own child. The items of the other two cases have no
        // First.
        EXPECT_EQ(QlxPdfNav_OutlineItemList_GetCount(children), 0) << c.label;
        EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound) << c.label;
        Qlx_Release(children);
        Qlx_Release(first);
        Qlx_Release(root);
    }
}

// One page and a top-level item on it with a child.
const std::vector<std::string> kOutlined = {
    "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
    "<< /First 5 0 R /Last 5 0 R /Count 2 >>",
    "<< /Title (top) /Parent 4 0 R /First 6 0 R /Last 6 0 R /Count 1 /F 2 /Dest [3 0 R /Fit] >>",
    "<< /Title (child) /Parent 5 0 R /Dest [3 0 R /XYZ 1 2 0] >>",
};

// Copies of pages with their outline items and copies of items exclude
// each other, in both orders.
TEST(OutlineCopy, ItemsCopiedExplicitlyOrWithPages) {
    Opened opened(PdfFile(kOutlined));
    ASSERT_NE(opened.document, nullptr);
    TQlxPdfNav_OutlineItemList* root = QlxPdf_Document_GetOutline(opened.document);
    TQlxPdfNav_OutlineItem* top = QlxPdfNav_OutlineItemList_Get(root, 0);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(opened.document);
    // Nothing set here concerns the outline. The refusal in the second half of the test shows that
    // a page copy with these options brings outline items along.
    TQlxPdf_PageCopyOptions* withItems = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetFormFields(withItems, 3);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(withItems, 3);

    CreatedDocument explicitly;
    TQlxPdfNav_OutlineItem* copy = QlxPdfNav_OutlineItem_Copy(explicitly.document, top, nullptr);
    ASSERT_NE(copy, nullptr);
    // Style and child come over with the item although no options are given: bold from the /F 2 of
    // the source, and the one child from its First entry.
    EXPECT_TRUE(QlxPdfNav_OutlineItem_GetBold(copy));
    TQlxPdfNav_OutlineItemList* children = QlxPdfNav_OutlineItem_GetChildren(copy);
    EXPECT_EQ(QlxPdfNav_OutlineItemList_GetCount(children), 1);
    EXPECT_EQ(QlxPdf_PageList_Copy(explicitly.document, pages, withItems), nullptr);
    EXPECT_EQ(LastMessage(), "The document contains explicitly copied outline items.");
    // An item of a created document cannot be copied.
    EXPECT_EQ(QlxPdfNav_OutlineItem_Copy(explicitly.document, copy, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    Qlx_Release(children);
    Qlx_Release(copy);

    // Whichever kind of copy comes first shuts out the other for that document, so the second
    // order needs a fresh target.
    CreatedDocument withPages;
    TQlxPdf_PageList* copies = QlxPdf_PageList_Copy(withPages.document, pages, withItems);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(QlxPdfNav_OutlineItem_Copy(withPages.document, top, nullptr), nullptr);
    EXPECT_EQ(LastMessage(), "The document contains implicitly copied outline items.");
    // Into a document opened for reading.
    EXPECT_EQ(QlxPdfNav_OutlineItem_Copy(opened.document, top, nullptr), nullptr);
    EXPECT_EQ(LastMessage(), "The document is not writable.");
    // Locals are destroyed in reverse order, so both target documents go before the opened one,
    // the source of the copies. The remaining handles are released here by hand, before that
    // happens.
    Qlx_Release(copies);
    Qlx_Release(withItems);
    Qlx_Release(pages);
    Qlx_Release(top);
    Qlx_Release(root);
}

TEST(OutlineCopyOptions, EqualSettingsHashAlike) {
    TQlxPdfNav_OutlineCopyOptions* a = QlxPdfNav_OutlineCopyOptions_New();
    TQlxPdfNav_OutlineCopyOptions* b = QlxPdfNav_OutlineCopyOptions_New();
    EXPECT_TRUE(QlxPdfNav_OutlineCopyOptions_GetCopyLogicalStructure(a));
    EXPECT_EQ(QlxPdfNav_OutlineCopyOptions_GetNamedDestinations(a), 1);
    EXPECT_TRUE(Qlx_Equals(a, b));
    // Options compare by their settings and not by address. One that differs is enough to make the
    // two unequal, and they are equal again once both have the same value. Equal objects must then
    // give the same hash code, or a hash table would not find one by the other.
    QlxPdfNav_OutlineCopyOptions_SetNamedDestinations(b, 7);
    EXPECT_FALSE(Qlx_Equals(a, b));
    QlxPdfNav_OutlineCopyOptions_SetNamedDestinations(a, 7);
    EXPECT_TRUE(Qlx_Equals(a, b));
    EXPECT_EQ(Qlx_GetHashCode(a), Qlx_GetHashCode(b));
    Qlx_Release(a);
    Qlx_Release(b);
}

}  // namespace
