/*
 * Checks how a page reads and changes its own entries and how a document opens, closes and saves,
 * mostly on small PDF files built as text. A test puts a few entries into such a file, opens it
 * from memory and asks the page or document about them, so expected values can be traced back to
 * the text. The page tests cover inheritance from the page tree root, fallbacks for malformed
 * values and pages without an object. The document tests follow whole sequences of opening,
 * changing, closing and reading again.
 */
#include "zidive/document/pdfdocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/pdfbtree.h"
#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CPdfBuilder;

// The parameters land in the page, the page tree root and the catalog, so a test can place an
// inheritable entry on either level. Objects 4 to 7 are material for Contents: two streams, an
// array of both, and an array that contains itself directly and once more in a nested array.
std::string OnePage(const std::string& pageEntries, const std::string& rootEntries = "",
                    const std::string& catalogEntries = "") {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R" + catalogEntries + ">>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1" + rootEntries + ">>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R" + pageEntries + ">>");
    builder.Stream(4, "", "0 0 m");
    builder.Stream(5, "", "1 1 l");
    builder.Object(6, "[4 0 R 5 0 R]");
    builder.Object(7, "[7 0 R 4 0 R [7 0 R]]");
    builder.XRefTable("/Size 8 /Root 1 0 R");
    return builder.Text();
}

// The result of Open is kept and not asserted, since some tests expect it to fail. Members are
// destroyed in reverse order, so the document goes before the stream it reads.
struct COpened {
    explicit COpened(const std::string& text) : stream(Testing::Memory(text)) {
        opened = document.Open(stream, CTextString(), false);
    }
    CPage FirstPage() { return CPage(document.GetPageTree()->GetPage(1)); }

    CByteStreamPtr stream;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

// Gives left, bottom, right and top, the order of a PDF rectangle. %g keeps six significant
// digits, so a width of 595.27559 compares as 595.276.
std::string Box(const CRect& r) {
    char text[80];
    std::snprintf(text, sizeof text, "%g %g %g %g", r.left, r.bottom, r.right, r.top);
    return text;
}

struct BoxCase {
    const char* page;
    const char* root;
    const char* media;
    const char* crop;
    const char* trim;
};

class PageBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(PageBoxes, ReadWithInheritanceDefaultsAndClipping) {
    COpened file(OnePage(GetParam().page, GetParam().root));
    ASSERT_TRUE(file.opened);
    const CPage page = file.FirstPage();
    CRect r;
    // The call succeeds even where neither the page nor the root has a usable box; r then holds
    // the default of 612 by 792.
    EXPECT_TRUE(page.GetMediaBox(r));
    EXPECT_EQ(Box(r), GetParam().media);
    page.GetCropBox(r);
    EXPECT_EQ(Box(r), GetParam().crop);
    page.GetTrimBox(r);
    EXPECT_EQ(Box(r), GetParam().trim);
}

// A malformed or empty MediaBox on the page hides the root's: with three numbers the result is the
// default, not the inherited 300 by 300. A crop box with five numbers falls back to the media box,
// while the trim box [1 2 3] is read with 0 for the missing top and then put in order, giving 1 0
// 3 2. Corners given the wrong way round are swapped, so [100 100 0 0] becomes 0 0 100 100. A crop
// box is clipped to the media box; one that only touches its edge, as at 612, counts as a miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageBoxes,
    ::testing::Values(
        BoxCase{"", "", "0 0 612 792", "0 0 612 792", "0 0 612 792"},
        BoxCase{"", " /MediaBox [0 0 200 100]", "0 0 200 100", "0 0 200 100", "0 0 200 100"},
        BoxCase{" /MediaBox [0 0 200]", " /MediaBox [0 0 300 300]", "0 0 612 792", "0 0 612 792",
                "0 0 612 792"},
        BoxCase{" /CropBox [-10 -10 700 900]", "", "0 0 612 792", "0 0 612 792", "0 0 612 792"},
        BoxCase{" /CropBox [10 10 20 20 30] /TrimBox [1 2 3]", "", "0 0 612 792", "0 0 612 792", "1 0 3 2"},
        // A crop box that misses the media box shows the media box, and so
        // do the boxes that default to it.
        BoxCase{" /CropBox [700 800 710 810]", "", "0 0 612 792", "0 0 612 792", "0 0 612 792"},
        BoxCase{" /CropBox [612 0 700 792]", "", "0 0 612 792", "0 0 612 792", "0 0 612 792"},
        BoxCase{" /MediaBox [100 100 0 0] /CropBox [5 5 50 60]", "", "0 0 100 100", "5 5 50 60", "5 5 50 60"},
        // A box without area is no box.
        BoxCase{" /MediaBox [0 0 0 0]", " /MediaBox [0 0 300 300]", "0 0 612 792", "0 0 612 792",
                "0 0 612 792"},
        BoxCase{" /MediaBox [10 10 10 500] /CropBox [0 0 100 100]", "", "0 0 612 792", "0 0 100 100",
                "0 0 100 100"}));

TEST(Page, SettersWriteThePagesOwnEntries) {
    COpened file(OnePage("", " /Rotate 90 /MediaBox [0 0 100 100]"));
    CPage page = file.FirstPage();
    EXPECT_EQ(page.GetRotate(), 90);
    // GetRotate returns the stored number without reducing it to one turn. Setting 0 has to write
    // an entry, because without one the page would show the root's 90 again.
    for (int rotate : {450, -90, 0}) {
        page.SetRotate(rotate);
        EXPECT_EQ(page.GetRotate(), rotate);
    }
    // The media box grows to take in the new crop box. From 0 0 100 100 and -5 10 150 50 come the
    // smaller left and bottom, -5 and 0, and the larger right and top, 150 and 100.
    page.SetCropBox(CRect(-5, 10, 150, 50));
    CRect r;
    page.GetMediaBox(r);
    EXPECT_EQ(Box(r), "-5 0 150 100");
    const CObjectPtr root = file.document.GetCatalog()->GetEntry("Pages");
    // Element 2 is the right edge. The grown box belongs to the page alone; written to the root,
    // it would change every page that inherits from there.
    EXPECT_EQ(root->GetEntry("MediaBox")->GetAt(2)->GetRealValue(), 100);

    EXPECT_EQ(page.GetResources(), nullptr);
    const CObjectPtr resources = page.CreateResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(page.CreateResources(), resources);

    // A page without an object answers with defaults and refuses changes.
    CPage empty{CObjectPtr()};
    EXPECT_FALSE(empty.SetResources(resources));
    EXPECT_EQ(empty.GetRotate(), 0);
    empty.GetMediaBox(r);
    EXPECT_EQ(Box(r), "0 0 612 792");
    EXPECT_FALSE(empty.AddContent(nullptr));
}

// The marker tells a page without content apart from one whose content is empty.
std::string ReadContent(CPage& page) {
    const CByteStreamPtr content = page.GetContent();
    return content != nullptr ? Testing::ReadAll(content) : "<none>";
}

// The streams of an array are joined with white space between them, so that the last token of one
// cannot run into the first of the next. Nested arrays are flattened and the number 12 is skipped.
// Stream 4 may occur twice and is then read twice; only an array met again inside itself adds
// nothing. Object 7 therefore yields its one stream once, where following the array into itself
// would never end.
TEST(Page, ContentReadAsOneStreamAndGuardedAgainstSelfContainingArrays) {
    struct {
        const char* contents;
        const char* read;
    } cases[] = {{"", "<none>"},
                 {" /Contents 4 0 R", "0 0 m"},
                 {" /Contents 6 0 R", "0 0 m 1 1 l"},
                 {" /Contents [4 0 R [5 0 R 4 0 R] 12]", "0 0 m 1 1 l 0 0 m"},
                 {" /Contents 7 0 R", "0 0 m"}};
    for (const auto& entry : cases) {
        COpened file(OnePage(entry.contents));
        CPage page = file.FirstPage();
        EXPECT_EQ(ReadContent(page), entry.read) << entry.contents;
    }
}

TEST(Page, AddContentCopiesASharedContentsArray) {
    COpened file(OnePage(" /Contents 6 0 R"));
    CPage page = file.FirstPage();
    const CObjectPtr shared = file.document.GetFile()->GetObject(6, 0);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> added = new ZAZ::CMemoryStream("2 2 l", 5);
    ASSERT_TRUE(page.AddContent(added));
    // Object 6 may serve other pages too, so it keeps its two elements. The page gets a direct
    // array of its own with 2 + 1 = 3.
    EXPECT_EQ(shared->GetSize(), 2);
    const CObjectPtr contents = page.GetContents();
    ASSERT_TRUE(contents->IsArray());
    EXPECT_FALSE(contents->IsReference());
    EXPECT_EQ(contents->GetSize(), 3);
    // The page's own array grows in place.
    ASSERT_TRUE(page.AddContent(added));
    EXPECT_EQ(page.GetContents().Get(), contents.Get());
    EXPECT_EQ(contents->GetSize(), 4);

    COpened single(OnePage(" /Contents 4 0 R"));
    CPage other = single.FirstPage();
    ASSERT_TRUE(other.AddContent(added));
    EXPECT_EQ(other.GetContents()->GetSize(), 2);

    COpened none(OnePage(""));
    CPage bare = none.FirstPage();
    // On a page without Contents a header reports success and leaves the page as it is. The first
    // content is then stored as a plain stream, and only a further piece turns the entry into an
    // array.
    EXPECT_TRUE(bare.AddHeader(added));
    EXPECT_EQ(bare.GetContents(), nullptr);
    ASSERT_TRUE(bare.AddContent(added));
    EXPECT_TRUE(bare.GetContents()->IsStream());
    EXPECT_TRUE(bare.AddHeader(added));
    EXPECT_EQ(bare.GetContents()->GetSize(), 2);
}

TEST(Page, PieceInfoIsStoredUnderItsKeyWithTheTimeOfTheChange) {
    COpened file(OnePage(" /PieceInfo <</Other 12>>"));
    CPage page = file.FirstPage();
    EXPECT_EQ(page.GetPieceInfo("Mine"), nullptr);
    // The value 12 is not a dictionary, so it reads as no data at all; SetPieceInfo below replaces
    // it.
    EXPECT_EQ(page.GetPieceInfo("Other"), nullptr);
    EXPECT_EQ(page.GetPieceInfo(nullptr), nullptr);
    for (const char* key : {"Mine", "Other"}) {
        page.SetPieceInfo(key, new CIntegerObject(7));
        ASSERT_NE(page.GetPieceInfo(key), nullptr) << key;
        EXPECT_EQ(page.GetPieceInfo(key)->GetIntegerValue(), 7) << key;
    }
    // The value is not stored directly under the key but inside an indirect dictionary, next to
    // LastModified. Setting it again must reuse that dictionary, which the pointer comparison
    // below checks.
    const CObjectPtr data = page->GetEntry("PieceInfo")->GetEntry("Mine");
    EXPECT_GT(data->GetObjNumber(), 0);
    const CString& modified = data->GetEntry("LastModified")->GetStringValue();
    const std::string stamp(reinterpret_cast<const char*>(modified.GetData()), modified.GetLength());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(stamp.rfind("D:20", 0), 0u) << stamp;
    page.SetPieceInfo("Mine", new CNameObject("N"));
    EXPECT_EQ(page->GetEntry("PieceInfo")->GetEntry("Mine").Get(), data.Get());
    EXPECT_STREQ(page.GetPieceInfo("Mine")->GetName(), "N");

    CPage none{CObjectPtr()};
    none.SetPieceInfo("Mine", new CIntegerObject(1));
    EXPECT_EQ(none.GetPieceInfo("Mine"), nullptr);
}

// The size counts UTF-16 units without the closing zero, so the buffer needs one unit more. With
// size 4, Magentas is cut to Mage and the zero goes to buffer[4]. The FEFF mark of a string
// selects UTF-16 and is not copied.
TEST(Page, DeviceColorantIsCopiedAsUtf16) {
    const struct {
        const char* page;
        int size;
        bool found;
        std::u16string text;
    } cases[] = {{" /SeparationInfo <</DeviceColorant /Magentas>>", 4, true, u"Mage"},
                 {" /SeparationInfo <</DeviceColorant /Cyan>>", 8, true, u"Cyan"},
                 {" /SeparationInfo <</DeviceColorant (Yellow)>>", 6, true, u"Yellow"},
                 {" /SeparationInfo <</DeviceColorant <FEFF00C904B0>>>", 8, true, u"\u00c9\u04b0"},
                 {" /SeparationInfo <</DeviceColorant 5>>", 8, false, u""},
                 {" /SeparationInfo [/Cyan]", 8, false, u""},
                 {"", 8, false, u""},
                 {" /SeparationInfo <</DeviceColorant /Cyan>>", 0, false, u""}};
    for (const auto& entry : cases) {
        COpened file(OnePage(entry.page));
        unsigned short buffer[10];
        // Filled with a value other than zero, the buffer shows whether the zeros checked below
        // were really written.
        std::fill(std::begin(buffer), std::end(buffer), 0xFFFF);
        EXPECT_EQ(file.FirstPage().GetDeviceColorant(buffer, entry.size), entry.found) << entry.page;
        if (!entry.found) continue;
        EXPECT_EQ(std::u16string(buffer, buffer + entry.text.size()), entry.text) << entry.page;
        EXPECT_EQ(buffer[entry.text.size()], 0) << entry.page;
        EXPECT_EQ(buffer[entry.size], 0) << entry.page;
    }
    EXPECT_FALSE(CPage(CObjectPtr()).GetDeviceColorant(nullptr, 4));
}

struct PointCase {
    int rotate;
    CRect box;
    CVector in;
    CVector shown;
};

// At 90 degrees x, y is shown at y, 612 - x, so the corner 0, 792 moves to 792, 612. At -90 it is
// shown at 792 - y, x, which gives 0, 0. A rotation of 450 acts like 90. The last case has no
// rotation and shows that the box's lower left corner becomes the origin.
TEST(PageGeometry, PointsAndRectanglesRoundTrip) {
    const PointCase cases[] = {
        {0, CRect(0, 0, 612, 792), CVector(10, 20), CVector(10, 20)},
        {90, CRect(0, 0, 612, 792), CVector(0, 792), CVector(792, 612)},
        {180, CRect(0, 0, 612, 792), CVector(100, 100), CVector(512, 692)},
        {-90, CRect(0, 0, 612, 792), CVector(0, 792), CVector(0, 0)},
        {450, CRect(0, 0, 612, 792), CVector(0, 792), CVector(792, 612)},
        {0, CRect(50, 50, 562, 742), CVector(50, 50), CVector(0, 0)},
    };
    for (const PointCase& c : cases) {
        COpened file(OnePage(" /Rotate " + std::to_string(c.rotate)));
        const CPage page = file.FirstPage();
        CVector shown, back;
        page.ConvertPoint(c.in, shown, false, &c.box, 0);
        EXPECT_EQ(shown.x, c.shown.x) << c.rotate;
        EXPECT_EQ(shown.y, c.shown.y) << c.rotate;
        // The way back adds a full turn of 360, which must make no difference from the 0 used on
        // the way out.
        page.ConvertPoint(shown, back, true, &c.box, 360);
        EXPECT_EQ(back.x, c.in.x) << c.rotate;
        EXPECT_EQ(back.y, c.in.y) << c.rotate;

        // A rectangle given the wrong way round comes out normalised and back.
        CRect in;
        in = ZAZ::CRect(c.in.x + 10, c.in.y, c.in.x, c.in.y - 10);
        CRect out, again;
        // The return value is the rotation reduced to 0 up to 359. The remainder of a negative
        // number is negative in C++, so -90 needs the added 360 to become 270; 450 becomes 90.
        EXPECT_EQ(page.ConvertRect(in, out, false, &c.box, 0), (c.rotate % 360 + 360) % 360);
        EXPECT_LE(out.left, out.right);
        EXPECT_LE(out.bottom, out.top);
        page.ConvertRect(out, again, true, &c.box, 0);
        EXPECT_EQ(Box(again), Box(CRect(c.in.x, c.in.y - 10, c.in.x + 10, c.in.y))) << c.rotate;
    }
}

TEST(Document, OpensClosesAndReopens) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    EXPECT_FALSE(document.IsOpen());
    EXPECT_EQ(document.GetPageCount(), 0);
    EXPECT_FALSE(document.Open(Testing::Memory("not a pdf"), CTextString(), false));
    EXPECT_FALSE(document.IsOpen());
    EXPECT_FALSE(document.Open(nullptr, CTextString(), false));  // its own file is not open
    EXPECT_FALSE(document.IsOpen());

    const CByteStreamPtr first = Testing::Memory(OnePage(""));
    ASSERT_TRUE(document.Open(first, CTextString(), false));
    EXPECT_TRUE(document.IsOpen());
    EXPECT_EQ(document.GetPageCount(), 1);

    // The listener asks for the page count from inside the callback, which works only if the
    // document can still be read at that moment.
    struct CListener : CDocumentEventListener {
        void CDocumentEvent_OnClose(CDocument* closing) override {
            ++closed;
            pages = closing->GetPageCount();
        }
        int closed = 0;
        int pages = -1;
    } listener;
    document.AddEventListener(&listener);
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    // Listing the same page twice gives this file a count of 2, so it cannot be confused with the
    // first one.
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 3 0 R] /Count 2>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R>>");
    builder.XRefTable("/Size 4 /Root 1 0 R");
    const CByteStreamPtr second = Testing::Memory(builder.Text());
    // Opening over an open document closes the old one first, so the listener hears of one close
    // and sees the old count of 1.
    ASSERT_TRUE(document.Open(second, CTextString(), false));
    EXPECT_EQ(listener.closed, 1);
    EXPECT_EQ(listener.pages, 1);  // told before anything was released
    EXPECT_EQ(document.GetPageCount(), 2);
    EXPECT_TRUE(document.Close());
    EXPECT_FALSE(document.IsOpen());
    EXPECT_EQ(listener.closed, 2);
    EXPECT_EQ(document.GetPageCount(), 0);
    ASSERT_TRUE(document.Open(second, CTextString(), false));
    EXPECT_FALSE(document.Open(nullptr, CTextString(), false));  // closes its file, opens nothing
    EXPECT_FALSE(document.IsOpen());
    EXPECT_EQ(document.GetPageCount(), 0);
}

// An opened document flushed after a change is written as an update of its
// file: the old bytes stay as they were and the new page reads back.
TEST(Document, FlushAppendsTheChangedPageTree) {
    const std::string original = OnePage("");
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    memory->Write(reinterpret_cast<const unsigned char*>(original.data()), original.size());
    memory->Reset();
    {
        // The document has a block of its own, so it is gone before the stream's bytes are read
        // back.
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(memory.Get(), CTextString(), true));
        EXPECT_TRUE(document.Flush());  // nothing changed: nothing written
        EXPECT_EQ(memory->GetLength(), static_cast<long long>(original.size()));
        CObjectPtr page = document.GetPageTree()->CreatePage();
        ASSERT_EQ(document.GetPageTree()->AddPage(page, -1), 3);  // count + 1
        document.SetModified(true);
        EXPECT_TRUE(document.Flush());
        EXPECT_TRUE(document.Close());
    }
    memory->Reset();
    const std::string written = Testing::ReadAll(memory.Get());
    ASSERT_GT(written.size(), original.size());
    // An update may only append, so the first original.size() bytes must still equal the original.
    EXPECT_EQ(written.compare(0, original.size(), original), 0);
    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(written), CTextString(), false));
    EXPECT_EQ(reread.GetPageCount(), 2);
}

// The file belongs to the caller and outlives the document. Closing the document leaves the file
// open, and that is why opening with a null stream succeeds here, while it fails for a document
// that has only its own file.
TEST(Document, LentFileStaysOpen) {
    const CByteStreamPtr stream = Testing::Memory(OnePage(""));
    CFile file(nullptr);
    ASSERT_TRUE(file.Open(stream, false));
    {
        CDocument document(&file);
        EXPECT_TRUE(document.IsOpen());
        EXPECT_EQ(document.GetPageCount(), 1);
        EXPECT_TRUE(document.Close());
        EXPECT_FALSE(document.IsOpen());
        EXPECT_TRUE(document.Open(nullptr, CTextString(), false));  // reads the lent file again
        EXPECT_EQ(document.GetPageCount(), 1);
    }
    EXPECT_TRUE(file.IsOpen());
}

TEST(Document, RegistryAndObjectStreamTable) {
    CDocument document(nullptr);
    CSemanticObject object;
    // Number 0 is accepted and removed with success, yet nothing is ever stored for it. The object
    // lives on the stack and is destroyed before the document, so its mapping under 7 is taken out
    // again first.
    EXPECT_TRUE(document.SetObjectMapping(0, &object));
    EXPECT_EQ(document.GetSemanticObject(0), nullptr);
    EXPECT_TRUE(document.RemoveObjectMapping(0));
    EXPECT_TRUE(document.SetObjectMapping(7, &object));
    EXPECT_EQ(document.GetSemanticObject(7), &object);
    EXPECT_TRUE(document.RemoveObjectMapping(7));
    EXPECT_FALSE(document.RemoveObjectMapping(7));
    EXPECT_EQ(document.GetSemanticObject(7), nullptr);

    // With true each kind has a category of its own. With false kinds 1, 7 and 8 keep theirs and
    // the others share 9. Asking for true first gives the second call something to undo.
    const int initial[] = {9, 1, 9, 9, 9, 9, 9, 7, 8, 9};
    document.SetObjStmMapping(true);
    for (int kind = 0; kind < CDocument::kObjStmKinds; ++kind)
        EXPECT_EQ(document.GetObjStmCategory(kind), kind);
    document.SetObjStmMapping(false);
    for (int kind = 0; kind < CDocument::kObjStmKinds; ++kind)
        EXPECT_EQ(document.GetObjStmCategory(kind), initial[kind]);
}

TEST(Document, CollectionsKeepTheCoverAndRefuseAnUnreadablePayload) {
    COpened cover(OnePage("", "", " /Collection <</View /D>>"));
    ASSERT_TRUE(cover.opened);
    EXPECT_TRUE(cover.document.IsDummyCollectionCover());
    COpened hidden(OnePage("", "", " /Collection <</View /H>>"));
    ASSERT_TRUE(hidden.opened);
    EXPECT_FALSE(hidden.document.IsDummyCollectionCover());
    // Either view is a collection, and so is an entry of any type.
    EXPECT_TRUE(cover.document.IsCollection());
    EXPECT_TRUE(hidden.document.IsCollection());
    COpened odd(OnePage("", "", " /Collection 7"));
    ASSERT_TRUE(odd.opened);
    EXPECT_TRUE(odd.document.IsCollection());
    COpened plain(OnePage("", "", ""));
    ASSERT_TRUE(plain.opened);
    EXPECT_FALSE(plain.document.IsCollection());
    // The view is the same as in the hidden case, which opens, so it is the AF entry that makes
    // Open fail.
    COpened payload(OnePage("", "", " /Collection <</View /H>> /AF [<</AFRelationship /EncryptedPayload>>]"));
    EXPECT_FALSE(payload.opened);
    EXPECT_FALSE(payload.document.IsOpen());
}

// A portfolio opened for update is the cover itself: a page added to it is
// written into the portfolio's own file, which keeps its collection and its
// embedded document, whichever view it asks for.
TEST(Document, CollectionsOpenedForUpdateKeepTheCallersChanges) {
    const std::string embedded = OnePage("");
    for (const char* view : {"/D", "/H"}) {
        CPdfBuilder builder;
        builder.Object(1, std::string("<</Type /Catalog /Pages 2 0 R /Collection <</View ") + view +
                              ">> /Names <</EmbeddedFiles <</Names [(inner.pdf) 4 0 R]>>>>>>");
        builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
        builder.Object(3, "<</Type /Page /Parent 2 0 R>>");
        builder.Object(4, "<</Type /Filespec /F (inner.pdf) /EF <</F 5 0 R>>>>");
        // The embedded document has one page. Reading 2 pages back therefore shows that the
        // portfolio itself was opened and that the new page went into it.
        builder.Stream(5, "/Type /EmbeddedFile", embedded);
        builder.XRefTable("/Size 6 /Root 1 0 R");
        const std::string original = builder.Text();
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
        memory->Write(reinterpret_cast<const unsigned char*>(original.data()), original.size());
        memory->Reset();
        {
            CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
            ASSERT_TRUE(document.Open(memory.Get(), CTextString(), true)) << view;
            CObjectPtr page = document.GetPageTree()->CreatePage();
            ASSERT_EQ(document.GetPageTree()->AddPage(page, -1), 3) << view;
            document.SetModified(true);
            // No Flush comes before this, so Close has to write the change itself.
            EXPECT_TRUE(document.Close()) << view;
        }
        memory->Reset();
        CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(reread.Open(Testing::Memory(Testing::ReadAll(memory.Get())), CTextString(), false));
        EXPECT_EQ(reread.GetPageCount(), 2) << view;
        const CObjectPtr catalog = reread.GetCatalog();
        EXPECT_NE(catalog->GetEntry("Collection"), nullptr) << view;
        const CObjectPtr file =
            catalog->GetEntry("Names")->GetEntry("EmbeddedFiles")->GetEntry("Names")->GetAt(1);
        const CByteStreamPtr inner = file->GetEntry("EF")->GetEntry("F")->GetDecodedStream();
        ASSERT_NE(inner, nullptr) << view;
        EXPECT_EQ(Testing::ReadAll(inner.Get()), embedded) << view;
    }
}

// Files written by other producers: the pages qpdf lists, and the boxes and
// rotation pdfinfo gives.
TEST(Document, ProducerFilesGiveThePagesQpdfLists) {
    const struct {
        const char* name;
        int page;
        const char* media;
    } files[] = {{"cairo.pdf", 2, "0 0 595.276 841.89"},     {"latex.pdf", 4, "0 0 595.276 841.89"},
                 {"qdf.pdf", 4, "0 0 595.276 841.89"},       {"objstm.pdf", 3, "0 0 595.276 841.89"},
                 {"hybrid.pdf", 3, "0 0 200 100"},           {"incremental.pdf", 2, "0 0 595.276 841.89"},
                 {"linearized.pdf", 6, "0 0 595.276 841.89"}};
    for (const auto& entry : files) {
        std::ifstream in(fs::path(CVRN_TEST_DATA_DIR) / "pdffiles" / entry.name, std::ios::binary);
        // The extra parentheses are needed: without them this line would declare a function
        // instead of a string.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        COpened file(bytes);
        ASSERT_TRUE(file.opened) << entry.name;
        EXPECT_EQ(file.document.GetPageCount(), 1) << entry.name;
        const CPage page = file.FirstPage();
        // The object number shows that the page tree led to the very page qpdf lists, which a page
        // count of 1 alone would not prove.
        EXPECT_EQ(page->GetObjNumber(), entry.page) << entry.name;
        CRect r;
        page.GetMediaBox(r);
        EXPECT_EQ(Box(r), entry.media) << entry.name;
        EXPECT_EQ(page.GetRotate(), 0) << entry.name;
    }
}

}  // namespace
}  // namespace PDF
