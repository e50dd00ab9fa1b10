/*
 * Checks opening an FDF or XFDF exchange file, asking it for its PDF's name and its annotations,
 * and writing a new FDF. Reading starts at OpenExchange, which gives null for bytes it refuses, so
 * the pointer is asserted before it is used. The last test closes the circle: what the writer put
 * into a memory stream is opened again through the reading side. Each test builds its own streams
 * and documents and shares no state with the others.
 */
#include "zidive/fdffile/fdffile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdf_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF::Testing {
namespace {

TEST(FdfFileOpen, TellsTheFormatByTheFirstFiveBytes) {
    // Drops the 8 bytes of "%FDF-1.2", so that the cases can put different headers before the same
    // objects and trailer.
    const std::string body = Fixture("nofile.fdf").substr(std::string("%FDF-1.2").size());
    struct Case {
        std::string bytes;
        bool opens;
    } cases[] = {
        {"%FDF-1.2" + body, true},
        // Any version.
        {"%FDF-1.4" + body, true},
        {"%PDF-1.4" + body, false},
        {"%FDF", false},
        {"", false},
        {"<?xml version=\"1.0\"?><xfdf/>", true},
        // XML, but not well-formed.
        {"<?xml version=\"1.0\"?><xfdf>", false},
        // The header only: no root.
        {"%FDF-1.2\n", false},
    };
    for (const Case& test : cases) EXPECT_EQ(OpenExchange(test.bytes) != nullptr, test.opens) << test.bytes;
    // No stream at all is refused with null, like bytes of the wrong format.
    EXPECT_EQ(FDF::CFile::OpenFdf(nullptr, nullptr, false), nullptr);
}

TEST(FdfFileOpen, NamesItsPdfByTheFEntry) {
    // Starts with a string so that a GetFileSpec that leaves its argument alone can't pass for one
    // that fills it.
    CFileSpec spec(CObjectPtr(new CStringObject(CString("x"))));
    const ZAZ::CObjectPtr<FDF::CFile> named = OpenExchange(Fixture("annots.fdf"));
    ASSERT_NE(named, nullptr);
    ASSERT_TRUE(named->GetFileSpec(spec));
    ASSERT_NE(spec.GetObject(), nullptr);
    EXPECT_EQ(Text(spec.GetObject()->GetStringValue()), "base.pdf");
    // Without F: true, with an empty Filespec.
    const ZAZ::CObjectPtr<FDF::CFile> unnamed = OpenExchange(Fixture("nofile.fdf"));
    ASSERT_NE(unnamed, nullptr);
    // The spec still holds "base.pdf" from above; null afterwards shows that it was emptied, not
    // just left.
    EXPECT_TRUE(unnamed->GetFileSpec(spec));
    EXPECT_EQ(spec.GetObject(), nullptr);
}

// The annotations of each page: Page 0 and none on page 1, Page 2 on page 3;
// popups only through their parents; indices no page has go nowhere.
TEST(FdfFileAnnots, HandsOutTheAnnotationsOfEachPage) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Memory(Fixture("base.pdf")), CTextString(), false));
    const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(Fixture("annots.fdf"));
    ASSERT_NE(file, nullptr);
    // Takes a page number counted from 1. Each annotation handed out must have an NM, as its value
    // is read without a null check.
    const auto names = [&](int page) {
        ZAZ::CObjectArray<CObject*> list;
        file->CopyAnnotsForPage(page, &document, list);
        std::vector<std::string> found;
        for (int index = 0; index < list.size(); ++index)
            found.push_back(Text(list[index]->GetEntry("NM")->GetStringValue()));
        return found;
    };
    // Whole vectors are compared, so the order counts too.
    EXPECT_EQ(names(1),
              (std::vector<std::string>{"fdf-note", "fdf-square", "fdf-highlight", "fdf-link", "note-1"}));
    EXPECT_EQ(names(2), (std::vector<std::string>{"fdf-stamp"}));
    EXPECT_EQ(names(3), (std::vector<std::string>{"fdf-ink"}));
    EXPECT_TRUE(names(4).empty());

    const ZAZ::CObjectPtr<FDF::CFile> hostile = OpenExchange(Fixture("hostile.fdf"));
    ASSERT_NE(hostile, nullptr);
    for (int page : {0, 1, 2, 2147483647}) {
        ZAZ::CObjectArray<CObject*> list;
        hostile->CopyAnnotsForPage(page, &document, list);
        // Only the note of page 1; 2147483647 + 1 and -1 + 1 are no page.
        EXPECT_EQ(list.size(), page == 1 ? 1 : 0) << page;
    }
}

TEST(FdfFileAnnots, PageOfAnAnnotationCountsFromOne) {
    // expected is wider than int because 2147483647 + 1 is 2147483648, which a 32-bit int can't
    // hold.
    struct Case {
        const char* page;
        long long expected;
    } cases[] = {{nullptr, 1}, {"0", 1}, {"2", 3}, {"2147483647", 2147483648LL}, {"(x)", 1}};
    for (const Case& test : cases) {
        const CObjectPtr dictionary(new CDictionaryObject());
        // A leading parenthesis stands for a Page of the wrong type, a string; null leaves the
        // entry out. Both count as page 1.
        if (test.page != nullptr && test.page[0] == '(')
            dictionary->AddEntry("Page", new CStringObject(CString("x")));
        else if (test.page != nullptr)
            dictionary->AddEntry("Page", new CIntegerObject(std::stoll(test.page)));
        EXPECT_EQ(FDF::CFdfAnnotation(dictionary).GetPage(), test.expected)
            << (test.page ? test.page : "none");
    }
    // A null dictionary also gives page 1.
    EXPECT_EQ(FDF::CFdfAnnotation(CObjectPtr()).GetPage(), 1);
}

// Written: the header at once; the objects and a trailer naming the root,
// with no cross-reference data, only once something was written.
TEST(FdfFileWrite, WritesHeaderObjectsAndTrailerWithoutCrossReferences) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> empty(new ZAZ::CMemoryStream());
    FDF::CFdfFile unused(nullptr);
    ASSERT_TRUE(unused.Create(empty.Get()));
    ASSERT_TRUE(unused.Close());
    // Rewinds, since writing left the position behind the header.
    empty->Reset();
    EXPECT_EQ(ReadAll(empty.Get()), "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n");

    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    FDF::CFdfFile written(nullptr);
    ASSERT_TRUE(written.Create(stream.Get()));
    CFile* file = written.GetPdfFile();
    // The first object created gets number 1, hence "/Root 1 0 R" below.
    const CObjectPtr root = file->CreateObject(0, 0, kNoObjectStream);
    const CObjectPtr fdf(new CDictionaryObject());
    fdf->AddEntry("F", new CStringObject(CString("base.pdf")));
    fdf->AddEntry("Annots", new CArrayObject());
    // fdf is a direct object inside root, so storing root writes it as well.
    root->AddEntry("FDF", fdf);
    // The root must be set before Close, which writes the trailer naming it.
    file->SetRoot(root);
    ASSERT_TRUE(root->Store(true));
    ASSERT_TRUE(written.Close());
    stream->Reset();
    const std::string bytes = ReadAll(stream.Get());
    // With position 0, rfind tries only the start of the string: a prefix test.
    EXPECT_EQ(bytes.rfind("%FDF-1.2\n", 0), 0u);
    // This rules out "startxref" too.
    EXPECT_EQ(bytes.find("xref"), std::string::npos);
    EXPECT_NE(bytes.find("trailer\n<<\n/Root 1 0 R\n>>\n%%EOF\n"), std::string::npos) << bytes;
    // And read again.
    const ZAZ::CObjectPtr<FDF::CFile> reread = OpenExchange(bytes);
    ASSERT_NE(reread, nullptr);
    // Starts empty, so the name can come only from the file read again.
    CFileSpec spec{CObjectPtr()};
    ASSERT_TRUE(reread->GetFileSpec(spec));
    EXPECT_EQ(Text(spec.GetObject()->GetStringValue()), "base.pdf");
    // Close fails when Create was never called.
    EXPECT_FALSE(FDF::CFdfFile(nullptr).Close());
}

}  // namespace
}  // namespace PDF::Testing
