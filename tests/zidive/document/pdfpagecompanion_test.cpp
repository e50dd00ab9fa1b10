/*
 * Checks page order, page numbers and annotations of documents, comparing what page handles report
 * with the document's own objects and, after edits, with the written bytes read back. CUpdated
 * turns an open document into two lists, object numbers by position and reported page numbers, so
 * an edit can be compared with a plain vector changed in step. Listing the pages also fetches
 * them, so the list taken before an edit is part of the setup. The annotation and crop box tests
 * use a small file built in memory, the edit tests use files from the test data folder.
 */
#include "zidive/document/pdfpagecompanion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CPdfBuilder;

// Binary mode keeps the bytes as they are, which the offsets inside a PDF depend on. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    // The parentheses around the first iterator below keep the statement from being parsed as a
    // function declaration.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A document opened for update, with its pages' objects and companions.
struct CUpdated : Testing::CUpdatedDocument {
    using CUpdatedDocument::CUpdatedDocument;
    // Positions count from 1 to GetPageCount() inclusive. Calling this before an edit is what
    // brings the companions into being.
    std::vector<int> Numbers() {
        std::vector<int> numbers;
        for (int position = 1; position <= document.GetPageCount(); ++position)
            numbers.push_back(document.GetPage(position)->GetObjNumber());
        return numbers;
    }
    // Asks each fetched page for its own number instead of trusting the loop counter, so a
    // companion left with its old number after a move shows up as a value that differs from its
    // position.
    std::vector<int> PageNumbers() {
        std::vector<int> numbers;
        for (int position = 1; position <= document.GetPageCount(); ++position)
            numbers.push_back(document.GetPage(position).GetPageNo());
        return numbers;
    }
};

// The numbering expected of any intact document: Positions(3) gives 1, 2, 3.
std::vector<int> Positions(int count) {
    std::vector<int> positions;
    for (int position = 1; position <= count; ++position) positions.push_back(position);
    return positions;
}

// The page objects in the order the page file made by qpdf lists them.
std::vector<int> ListedPages(const fs::path& pages) {
    std::ifstream in(pages);
    std::string line;
    // The first line holds no page and is dropped.
    std::getline(in, line);
    std::vector<int> numbers;
    // Takes the number that starts a line and lets getline discard the rest. The loop ends at the
    // first line that does not start with a number, and a number counts only if something follows
    // it, at least the newline.
    for (int number = 0; in >> number && std::getline(in, line);) numbers.push_back(number);
    return numbers;
}

struct EditCase {
    // Goes into the trace message, together with the name of the producer's file.
    const char* name;
    // Changes the document and the expected order of page objects alike.
    std::function<bool(CDocument&, std::vector<int>&)> edit;
};

const EditCase kEdits[] = {
    {"MoveForward",
     [](CDocument& d, std::vector<int>& order) {
         // With pages a b c d e, to is 4: inserting b before index 4 gives a b c d b e, and
         // erasing index 1 leaves a c d b e. So the second argument of MovePage is the position
         // the page has after the move. Inserting first is fine because index 1 lies before the
         // insertion point and does not shift.
         const int to = static_cast<int>(order.size()) - 1;
         order.insert(order.begin() + to, order[1]);
         order.erase(order.begin() + 1);
         return d.MovePage(2, to);
     }},
    {"MoveBackward",
     [](CDocument& d, std::vector<int>& order) {
         // With pages a b c d e, from is 4 and d is moved: erasing it and inserting at index 1
         // gives a d b c e. The value is copied out first because the erase destroys it.
         const int from = static_cast<int>(order.size()) - 1;
         const int moved = order[from - 1];
         order.erase(order.begin() + from - 1);
         order.insert(order.begin() + 1, moved);
         return d.MovePage(from, 2);
     }},
    {"MoveLastToFront",
     [](CDocument& d, std::vector<int>& order) {
         const int moved = order.back();
         order.pop_back();
         order.insert(order.begin(), moved);
         // One element was removed and one added, so size() is again the page count and names the
         // last page.
         return d.MovePage(static_cast<int>(order.size()), 1);
     }},
    {"Delete",
     [](CDocument& d, std::vector<int>& order) {
         order.erase(order.begin() + 1);
         return d.DeletePage(2);
     }},
    {"CreateAndAppend",
     [](CDocument& d, std::vector<int>& order) {
         const CPage page = d.CreatePage();
         // A created page already reports the number it will get, one past the current last page,
         // before AddPage is called.
         EXPECT_EQ(page.GetPageNo(), static_cast<int>(order.size()) + 1);
         order.push_back(page->GetObjNumber());
         return d.AddPage(page);
     }},
};

// On the files of several producers, opened for update: the pages are
// fetched first (so their companions exist), then changed; companions report
// their new positions and qpdf reads the written update in the same order.
TEST(DocumentPages, EditsKeepCompanionNumbersAndTheWrittenOrder) {
    const fs::path folder = fs::path(CVRN_TEST_DATA_DIR) / "pagetrees";
    for (const char* name : {"qpdf", "office", "latex", "gs"}) {
        // Read once per producer, since the edits below work on copies of this list.
        const std::vector<int> listed = ListedPages(folder / (std::string(name) + ".pages"));
        for (const EditCase& c : kEdits) {
            SCOPED_TRACE(std::string(name) + " " + c.name);
            // Opened afresh for each edit, so that no edit builds on the result of another.
            CUpdated file(ReadFile(folder / (std::string(name) + ".pdf")));
            ASSERT_TRUE(file.opened);
            // Must come before the edit: it confirms the starting order and fetches the pages, so
            // the edit has companions to renumber.
            ASSERT_EQ(file.Numbers(), listed);
            std::vector<int> order = listed;
            ASSERT_TRUE(c.edit(file.document, order));
            EXPECT_EQ(file.Numbers(), order);
            EXPECT_EQ(file.PageNumbers(), Positions(static_cast<int>(order.size())));
            EXPECT_EQ(Testing::QpdfPages(file.Written()), order);
        }
    }
}

// Calls outside the document fail before anything changes: the numbers and
// the order stay, and the page count too.
TEST(DocumentPages, FailingCallsChangeNothing) {
    CUpdated file(ReadFile(fs::path(CVRN_TEST_DATA_DIR) / "pagetrees" / "qpdf.pdf"));
    ASSERT_TRUE(file.opened);
    const std::vector<int> order = file.Numbers();
    // The positions used below rest on five pages: 0 and 6 are the nearest ones outside.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_FALSE(file.document.DeletePage(0));
    EXPECT_FALSE(file.document.DeletePage(6));
    EXPECT_FALSE(file.document.MovePage(1, 99));
    EXPECT_FALSE(file.document.MovePage(1, 0));
    EXPECT_FALSE(file.document.MovePage(-1, 2));
    // Source and target are equal, yet the call fails: the range counts even where nothing would
    // move. The valid move of page 3 to itself succeeds and also leaves the order alone.
    EXPECT_FALSE(file.document.MovePage(6, 6));
    EXPECT_TRUE(file.document.MovePage(3, 3));
    EXPECT_EQ(file.Numbers(), order);
    EXPECT_EQ(file.PageNumbers(), Positions(5));
    EXPECT_EQ(file.document.GetPage(0), nullptr);
    EXPECT_EQ(file.document.GetPage(6), nullptr);
}

TEST(DocumentPages, CompanionsAreMadeOnceAndGoWithTheUnloadedPage) {
    CUpdated file(ReadFile(fs::path(CVRN_TEST_DATA_DIR) / "pagetrees" / "qpdf.pdf"));
    ASSERT_TRUE(file.opened);
    CPage page = file.document.GetPage(3);
    // A plain pointer, valid here while the page stays loaded; it is not used again after Unload
    // below.
    CPage_new* companion = file.document.GetPageNew(page);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->GetPageNo(), 3);
    file.document.GetPage(3);
    EXPECT_EQ(file.document.GetPageNew(page), companion);
    // This overload goes the other way, from a page to its position.
    EXPECT_EQ(file.document.GetPage(page), 3);

    page.Unload();
    // The handle can still give its object number after Unload, but the document no longer finds a
    // semantic object under that number. Fetching the page again makes its number available once
    // more.
    EXPECT_EQ(file.document.GetSemanticObject(page->GetObjNumber()), nullptr);
    EXPECT_EQ(file.document.GetPage(3).GetPageNo(), 3);

    // A page object of another file is in no tree: no companion.
    CFile other(nullptr);
    EXPECT_EQ(file.document.GetPageNew(other.CreateObject(0, 0, kNoObjectStream)), nullptr);
}

TEST(DocumentPages, NewDocumentNumbersItsPagesInOrder) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Create(new ZAZ::CMemoryStream(), CTextString(), CTextString(), -1, 0, nullptr,
                                nullptr, CString(), false));
    for (int n = 1; n <= 3; ++n) {
        const CPage page = document.CreatePage();
        // The number is right before AddPage, and the loop after it checks that it still holds
        // once all three pages are in the tree.
        EXPECT_EQ(page.GetPageNo(), n);
        EXPECT_TRUE(document.AddPage(page));
    }
    EXPECT_EQ(document.GetPageCount(), 3);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(document.GetPage(n).GetPageNo(), n);
    EXPECT_TRUE(document.Close());
}

// Page 3 lists a dictionary annotation, a number and a second annotation;
// page 4 has "Annots" as a dictionary, page 5 none.
std::string AnnotatedPages() {
    // The kids are objects 3, 4 and 5, so GetPage(1) is object 3, GetPage(2) is object 4 and
    // GetPage(3) is object 5.
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /Annots [6 0 R 42 7 0 R] /CropBox [10 20]>>");
    builder.Object(4, "<</Type /Page /Parent 2 0 R /Annots <</Subtype /Text>> >>");
    builder.Object(5, "<</Type /Page /Parent 2 0 R>>");
    builder.Object(6, "<</Type /Annot /Subtype /Text /Rect [0 0 10 10]>>");
    builder.Object(7, "<</Type /Annot /Subtype /Square /Rect [0 0 20 20]>>");
    builder.XRefTable("/Size 8 /Root 1 0 R");
    return builder.Text();
}

TEST(PageCompanion, AnnotationsFollowAnnotsAndKeepWhatIsNoAnnotation) {
    CUpdated file(AnnotatedPages());
    ASSERT_TRUE(file.opened);
    const CPage page = file.document.GetPage(1);
    // The array has three entries, but the 42 is skipped, so annotation index 1 stands for array
    // index 2.
    ASSERT_EQ(page.GetAnnotCount(), 2);
    EXPECT_EQ(page.GetAnnot(-1), nullptr);
    EXPECT_EQ(page.GetAnnot(2), nullptr);
    CAnnotation* text = page.GetAnnot(0);
    CAnnotation* square = page.GetAnnot(1);
    EXPECT_EQ(text->GetObject()->GetObjNumber(), 6);
    EXPECT_EQ(square->GetObject()->GetObjNumber(), 7);
    EXPECT_EQ(square->GetPage(), file.document.GetPageNew(page));
    // The number is not an annotation, but it stays in the file.
    EXPECT_EQ(page->GetEntry("Annots")->GetSize(), 3);
    EXPECT_EQ(file.document.GetSemanticObject(6), text);

    EXPECT_FALSE(page.DeleteAnnot(nullptr));
    EXPECT_TRUE(page.DeleteAnnot(text));
    EXPECT_EQ(page.GetAnnotCount(), 1);
    // The remaining annotation moves down to index 0 and is still the same object. The pointer
    // text is not used after the deletion.
    EXPECT_EQ(page.GetAnnot(0), square);
    EXPECT_EQ(file.document.GetSemanticObject(6), nullptr);

    // Annots that is no array counts as none; adding creates an array.
    const CPage dictionary = file.document.GetPage(2);
    EXPECT_EQ(dictionary.GetAnnotCount(), 0);
    const CPage bare = file.document.GetPage(3);
    EXPECT_FALSE(bare.AddAnnot(nullptr));
    // Held by the caller for the whole sequence, so it is still there to be passed to DeleteAnnot
    // after it was added.
    ZAZ::CObjectPtr<CAnnotation> added(CAnnotation::Create("Text"));
    CObjectPtr note = new CDictionaryObject();
    note->AddEntry("Subtype", new CNameObject("Text"));
    added->Load(note.Get(), nullptr);
    EXPECT_TRUE(bare.AddAnnot(added));
    EXPECT_EQ(bare.GetAnnotCount(), 1);
    // The array holds the very dictionary the annotation was loaded from, not a copy.
    EXPECT_EQ(bare->GetEntry("Annots")->GetAt(0), note);
    EXPECT_TRUE(bare.DeleteAnnot(added));
    // Deleting the last annotation removes the entry itself and leaves no empty array behind.
    EXPECT_EQ(bare->GetEntry("Annots"), nullptr);

    CUpdated reread(file.Written());
    ASSERT_TRUE(reread.opened);
    const CObjectPtr annots = reread.document.GetPage(1)->GetEntry("Annots");
    // Of [6 0 R 42 7 0 R] only the deleted reference is gone, so 42 and object 7 keep their order
    // in the written file.
    ASSERT_EQ(annots->GetSize(), 2);
    EXPECT_EQ(annots->GetAt(0)->GetIntegerValue(), 42);
    EXPECT_EQ(annots->GetAt(1)->GetObjNumber(), 7);
}

TEST(PageCompanion, CropBoxOfAnyLengthIsReadAndClipped) {
    CUpdated file(AnnotatedPages());
    ASSERT_TRUE(file.opened);
    const CPage page = file.document.GetPage(1);
    CRect r;
    file.document.GetPageNew(page)->GetCropBox(r);
    // [10 20] reads as 10 20 0 0, normalised to 0 0 10 20.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.top, 20);
    page.GetCropBox(r);  // the wrapper wants four numbers
    // Neither the two-number CropBox nor any other box in this file could supply 612, so the
    // wrapper falls back to a default.
    EXPECT_EQ(r.right, 612);
}

// What outlives its page or its document is unlinked from it: an annotation
// held by a caller when its page is unloaded, and the companion, the
// annotation and the page itself when the document closes.
TEST(PageCompanion, PageUnloadAndCloseUnlinkWhatTheCallerStillHolds) {
    // Declared before file, so these two are destroyed after the document and really do outlive
    // it.
    ZAZ::CObjectPtr<CPage_new> companion;
    ZAZ::CObjectPtr<CAnnotation> annotation;
    CUpdated file(AnnotatedPages());
    ASSERT_TRUE(file.opened);
    CPage first = file.document.GetPage(1);
    annotation = first.GetAnnot(1);
    first.Unload();
    EXPECT_EQ(annotation->GetPage(), nullptr);
    // Unloading the page cuts the annotation's link to the page, but the document still finds it
    // under its object number while the caller holds it.
    EXPECT_EQ(file.document.GetSemanticObject(7), annotation.Get());

    const CPage page = file.document.GetPage(2);
    companion = file.document.GetPageNew(page);
    file.document.Close();
    EXPECT_EQ(companion->GetDocument(), nullptr);
    EXPECT_EQ(annotation->GetDocument(), nullptr);
    EXPECT_EQ(page->GetUserData(), nullptr);
    // A page whose document is closed reports 0, which is no valid position.
    EXPECT_EQ(page.GetPageNo(), 0);
}

}  // namespace
}  // namespace PDF
