// The markup annotations of a document's pages sent into an FDF file, taken
// off their pages, and merged back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdf_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/fdffile/fdffile.h"

namespace PDF::Testing {
namespace {

// The NM of each entry of the FDF file's Annots with its Page.
std::vector<std::string> Listed(const std::string& fdf) {
    const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(fdf);
    std::vector<std::string> listed;
    if (file == nullptr) return {"unreadable"};
    const CObjectPtr annots = static_cast<FDF::CFdfFile&>(*file).GetAnnots();
    for (int index = 0; annots != nullptr && index < annots->GetSize(); ++index) {
        const CObjectPtr entry = annots->GetAt(index);
        listed.push_back(Text(entry->GetEntry("NM")->GetStringValue()) + "@" +
                         std::to_string(entry->GetEntry("Page")->Tell()));
    }
    return listed;
}

std::vector<std::string> PageNames(const std::string& pdf, int page) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(Memory(pdf), CTextString(), false)) return {"unreadable"};
    return AnnotNames(document.GetPage(page));
}

const std::vector<std::string> kMarkupOfPage1 = {"note-popup@0", "note@0",     "reply@0",     "highlight@0",
                                                 "freetext@0",   "line@0",     "square@0",    "circle@0",
                                                 "polygon@0",    "polyline@0", "underline@0", "squiggly@0",
                                                 "strikeout@0",  "stamp@0",    "caret@0",     "ink@0"};

TEST(FdfSeparate, SendsTheFourteenMarkupKindsAndKeepsTheRest) {
    CLogCapture log;
    const TSeparated separated = Separate(Fixture("separate.bin"), true);
    std::vector<std::string> expected = kMarkupOfPage1;
    expected.insert(expected.end(), {"direct-note@1"});
    // The popup right before its note, the reply after; every one with its
    // zero-based page.
    EXPECT_EQ(Listed(separated.fdf), expected);
    // The link, the file attachment and the widget stay; so does the direct
    // link beside the direct note, though both have object number 0.
    EXPECT_EQ(PageNames(separated.pdf, 1), (std::vector<std::string>{"link", "attachment", "widget"}));
    EXPECT_EQ(PageNames(separated.pdf, 2), (std::vector<std::string>{"direct-link"}));
    EXPECT_EQ(log.Count("Annotation with index 16 on page 1 are dropped."), 1);
    EXPECT_EQ(log.Count("Annotation with index 1 on page 2 are dropped."), 1);
    EXPECT_EQ(log.Count("on page 3"), 0);
}

TEST(FdfSeparate, CopiesKeepOnlyWhatTheFdfCarries) {
    const TSeparated separated = Separate(Fixture("separate.bin"), true);
    const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(separated.fdf);
    ASSERT_NE(file, nullptr);
    const CObjectPtr annots = static_cast<FDF::CFdfFile&>(*file).GetAnnots();
    ASSERT_NE(annots, nullptr);
    CObjectPtr popup, note;
    for (int index = 0; index < annots->GetSize(); ++index) {
        const CObjectPtr entry = annots->GetAt(index);
        const std::string name = Text(entry->GetEntry("NM")->GetStringValue());
        EXPECT_EQ(entry->GetEntry("P"), nullptr) << name;
        // Stamps keep their appearance; the square's is dropped.
        EXPECT_EQ(entry->GetEntry("AP") != nullptr, name == "stamp") << name;
        if (name == "note-popup") popup = entry;
        if (name == "note") note = entry;
    }
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(note, nullptr);
    // The note and its popup name each other inside the FDF file.
    EXPECT_EQ(note->GetEntry("Popup")->GetObjNumber(), popup->GetObjNumber());
    EXPECT_EQ(popup->GetEntry("Parent")->GetObjNumber(), note->GetObjNumber());
    // The file names the PDF by its identifiers.
    CFileSpec spec(CObjectPtr(new CStringObject(CString("x"))));
    EXPECT_TRUE(file->GetFileSpec(spec));
    EXPECT_TRUE(separated.fdf.starts_with("%FDF-1.2\n"));
    EXPECT_TRUE(separated.fdf.ends_with("%%EOF\n"));
    EXPECT_EQ(separated.fdf.find("xref"), std::string::npos);
}

TEST(FdfSeparate, WithoutRemoveThePagesStay) {
    const std::string pdf = Fixture("separate.bin");
    const TSeparated separated = Separate(pdf, false);
    EXPECT_EQ(Listed(separated.fdf).size(), kMarkupOfPage1.size() + 1);
    for (int page : {1, 2, 3}) EXPECT_EQ(PageNames(separated.pdf, page), PageNames(pdf, page)) << page;
}

// A map entry for page 1 listing index 2 separates only the reply there;
// pages the map does not name have all their annotations considered.
TEST(FdfSeparate, APageMapLimitsItsPage) {
    ZAZ::CBasicArray<int> third;
    third.push_back(2);
    FDF::CFdfFile::TPageMap map;
    map.AddEntry(1, &third);
    const TSeparated separated =
        Separate(Fixture("separate.bin"), false, [&](FDF::CFdfFile& fdf, CDocument& document) {
            EXPECT_TRUE(fdf.SeparateAnnotations(nullptr, &document, &map));
        });
    EXPECT_EQ(Listed(separated.fdf), (std::vector<std::string>{"reply@0", "direct-note@1"}));
}

TEST(FdfSeparate, RefusesWhatWasNotStarted) {
    FDF::CFdfFile fdf(nullptr);
    EXPECT_FALSE(fdf.SeparateAnnotationsFromPage(CObjectPtr(), 1, nullptr));
    EXPECT_FALSE(fdf.StartSeparateAnnotations(nullptr, true));
    CDocument closed(static_cast<ZAZ::IErrorContext*>(nullptr));
    EXPECT_FALSE(fdf.StartSeparateAnnotations(&closed, true));
    EXPECT_FALSE(fdf.SeparateAnnotations(nullptr, &closed, nullptr));
    // Ending what never started writes nothing.
    fdf.EndSeparateAnnotations();
}

}  // namespace
}  // namespace PDF::Testing
