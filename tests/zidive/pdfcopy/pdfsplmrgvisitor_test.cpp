// The split/merge copier's object visitor, through the page copy of the test
// driver: what the copy bits keep of annotations, what is dropped, deferred
// or made indirect, identical resources shared by digest between page
// ranges, and hostile graphs that end in bounded time, stack and memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "copier_support.h"
#include "hang_bound.h"
#include "onepage_support.h"
#include "python_support.h"
#include "splmrg_support.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::COpenedCopy;
using Testing::OnePageFile;
using Testing::ReadFileBytes;
using Testing::SplMrgData;

std::string Fixture(const char* name) {
    return ReadFileBytes(SplMrgData(name));
}

// The subtypes of a page's annotations, "-" for one written inline.
std::vector<std::string> AnnotationSubtypes(const CObjectPtr& page) {
    std::vector<std::string> subtypes;
    const CObjectPtr annots = page->GetEntry("Annots");
    for (int index = 0; annots != nullptr && index < annots->GetSize(); ++index) {
        const CObjectPtr annotation = annots->GetAt(index);
        subtypes.push_back(annotation->GetType() == eIndirect ? annotation->GetEntry("Subtype")->GetName()
                                                              : "-");
    }
    return subtypes;
}

TEST(SplMrgVisitorTest, AnnotationsFollowTheCopyBits) {
    const std::string source = Fixture("annots.pdf");
    const struct {
        unsigned flags;
        std::vector<std::string> first;
        bool secondHasAnnots;
    } cases[] = {
        {0xA00, {}, false},
        {0x2, {"Text", "Square", "FileAttachment"}, false},
        {0x3, {"Text", "Square", "Link", "FileAttachment"}, true},
        // Widgets go to the form-field copy, which copies none yet; a signed
        // signature never gets there.
        {0x4006, {"Text", "Square", "FileAttachment"}, false},
        {0x42, {}, false},
    };
    for (const auto& test : cases) {
        COpenedCopy copy(CMerge::Files({source}, test.flags));
        ASSERT_TRUE(copy.opened) << std::hex << test.flags;
        const CObjectPtr first = copy.Page(1), second = copy.Page(2);
        // The inline Text annotation came out indirect, like the others.
        EXPECT_EQ(AnnotationSubtypes(first), test.first) << std::hex << test.flags;
        EXPECT_EQ(second->GetEntry("Annots") != nullptr, test.secondHasAnnots) << std::hex << test.flags;
        const CObjectPtr annots = first->GetEntry("Annots");
        for (int index = 0; annots != nullptr && index < annots->GetSize(); ++index) {
            const CObjectPtr annotation = annots->GetAt(index);
            EXPECT_EQ(annotation->GetEntry("P")->GetObjNumber(), first->GetObjNumber());
            // The link's GoTo action names the copy of page 2.
            if (const CObjectPtr action = annotation->GetEntry("A"))
                EXPECT_EQ(action->GetEntry("D")->GetAt(0).Get(), second.Get()) << std::hex << test.flags;
        }
        // The link back names the copy of page 1.
        if (test.secondHasAnnots)
            EXPECT_EQ(second->GetEntry("Annots")->GetAt(0)->GetEntry("Dest")->GetAt(0).Get(), first.Get());
    }
}

TEST(SplMrgVisitorTest, FileAttachmentOfPDFA3EndsTheAnnotationArray) {
    CMerge merge;
    ASSERT_TRUE(merge.Opened());
    merge.Output()->SetCompliance(ePDFA3b);
    CSplMrgInputDocument* input = merge.AddInput(Fixture("annots.pdf"));
    ASSERT_NE(input, nullptr);
    Fuzzing::CPageCopyDriver driver(input, merge.Output(), 0x2);
    Testing::CArgumentContext context;
    driver.ReportTo(&context);
    ASSERT_TRUE(driver.CopyRange(1, 1));
    ASSERT_EQ(context.reports.size(), 1u);
    EXPECT_EQ(context.reports[0].code, CSplMrgCopier::kFileAttachmentRefused);
    EXPECT_EQ(merge.Output()->GetPageTree()->GetPage(1)->GetEntry("Annots"), nullptr);
}

TEST(SplMrgVisitorTest, StructParentsGoToArraysAndSelfReferences) {
    COpenedCopy copy(CMerge::Files({Fixture("actions.pdf")}, 0xA00));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr page = copy.Page(1);
    EXPECT_EQ(page->GetEntry("StructParents"), nullptr);
    const CObjectPtr form = page->GetEntry("Resources")->GetEntry("XObject")->GetEntry("Fm1");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetEntry("StructParents"), nullptr);
    EXPECT_NE(form->GetEntry("BBox"), nullptr);
    const CObjectPtr open = page->GetEntry("AA")->GetEntry("O");
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(open->GetEntry("S")->GetName(), "JavaScript");
    EXPECT_EQ(open->GetEntry("Next"), nullptr);
    const CObjectPtr properties = page->GetEntry("Resources")->GetEntry("Properties")->GetEntry("P1");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetEntry("Self")->GetObjNumber(), properties->GetObjNumber());
}

// The distinct objects the pages use as fonts and as XObjects.
std::pair<std::size_t, std::size_t> UsedFontsAndImages(COpenedCopy& copy) {
    std::set<int> fonts, images;
    for (int number = 1; number <= copy.document.GetPageCount(); ++number) {
        const CObjectPtr resources = copy.Page(number)->GetEntry("Resources");
        for (const auto& [category, found] : {std::pair{"Font", &fonts}, std::pair{"XObject", &images}}) {
            const CObjectPtr entries = resources->GetEntry(category);
            if (entries == nullptr) continue;
            for (int position = entries->GetBegin(); position != entries->GetEnd();
                 position = entries->GetNext(position))
                found->insert(entries->GetValue(position)->GetObjNumber());
        }
    }
    return {fonts.size(), images.size()};
}

TEST(SplMrgVisitorTest, IdenticalResourcesAreSharedAcrossRanges) {
    const std::string source = Fixture("duplicates.pdf");
    const struct {
        const char* name;
        unsigned flags;
        bool rangePerPage;
        std::size_t fonts, images;
    } cases[] = {
        // The font differing only in /Name and the equal image are shared;
        // the image one data byte apart is not.
        {"a range per page", 0x200, true, 1, 2},
        // Objects made in the current range are found after its teardown.
        {"one range", 0x200, false, 2, 3},
        {"without optimising", 0, true, 2, 3},
    };
    for (const auto& test : cases) {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(source);
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(merge.CopyAll(input, test.flags, test.rangePerPage)) << test.name;
        COpenedCopy copy(merge.Close());
        ASSERT_TRUE(copy.opened) << test.name;
        EXPECT_EQ(UsedFontsAndImages(copy), std::make_pair(test.fonts, test.images)) << test.name;
    }
}

// Two pages whose square annotations share an appearance stream, and whose
// resources use one RGB image both as an image and as the soft mask of
// another.
std::string SharedAppearanceAndMask() {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    for (int page : {3, 4})
        pdf.Object(page,
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [<< /Type /Annot "
                   "/Subtype /Square /Rect [0 0 5 5] /AP << /N 10 0 R >> >>] /Resources << /XObject "
                   "<< /Im 11 0 R /Masked 12 0 R >> >> >>");
    pdf.Object(10, "<< /Type /XObject /Subtype /Form /BBox [0 0 5 5] /Length 3 >>\nstream\nn f\nendstream");
    const std::string image = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 ";
    pdf.Object(11, "<< " + image + "/ColorSpace /DeviceRGB /Length 3 >>\nstream\nabc\nendstream");
    pdf.Object(12,
               "<< " + image + "/ColorSpace /DeviceGray /SMask 11 0 R /Length 1 >>\nstream\na\nendstream");
    pdf.XRefTable("/Size 13 /Root 1 0 R");
    return pdf.Text();
}

// Appearance streams are copied anew for each page range; an image used as
// a soft mask is copied a second time for that use, once.
TEST(SplMrgVisitorTest, PageBoundObjectsAndSecondUses) {
    for (const bool rangePerPage : {false, true}) {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(SharedAppearanceAndMask());
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(merge.CopyAll(input, 0x2, rangePerPage));
        // The range teardown forgot the appearance stream's association.
        EXPECT_EQ(merge.OutputNumber(input, 10), 0);
        COpenedCopy copy(merge.Close());
        ASSERT_TRUE(copy.opened);
        const auto appearance = [&copy](int page) {
            return copy.Page(page)
                ->GetEntry("Annots")
                ->GetAt(0)
                ->GetEntry("AP")
                ->GetEntry("N")
                ->GetObjNumber();
        };
        EXPECT_EQ(appearance(1) != appearance(2), rangePerPage);
        for (int page : {1, 2}) {
            const CObjectPtr images = copy.Page(page)->GetEntry("Resources")->GetEntry("XObject");
            const CObjectPtr mask = images->GetEntry("Masked")->GetEntry("SMask");
            EXPECT_NE(images->GetEntry("Im")->GetObjNumber(), mask->GetObjNumber());
            EXPECT_EQ(mask->GetObjNumber(), copy.Page(1)
                                                ->GetEntry("Resources")
                                                ->GetEntry("XObject")
                                                ->GetEntry("Masked")
                                                ->GetEntry("SMask")
                                                ->GetObjNumber());
        }
    }
}

TEST(SplMrgVisitorTest, DigestsAreEmptiedWhenTheDocumentsClose) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(Fixture("duplicates.pdf"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(merge.CopyAll(input, 0x200));
    EXPECT_GT(input->GetDigests().GetSize(), 0);
    EXPECT_GT(merge.Output()->GetDigests().GetSize(), 0);
    EXPECT_FALSE(merge.Close().empty());
    EXPECT_EQ(input->GetDigests().GetSize(), 0);
    EXPECT_EQ(merge.Output()->GetDigests().GetSize(), 0);
}

// Objects nested deeper than the copy fills in place wait for the top of the
// copy with their context: an action deep in a /Next chain is still copied
// as an action (its GoTo /Next left out), and under a cleared store flag.
TEST(SplMrgVisitorTest, DeepObjectsKeepTheirContextAndStoreFlag) {
    constexpr int kChain = 400;
    std::vector<std::string> objects;
    for (int index = 0; index < kChain - 1; ++index)
        objects.push_back("<< /S /JavaScript /JS (1;) /Next " + std::to_string(11 + index) + " 0 R >>");
    objects.push_back("<< /S /JavaScript /JS (last) /Next [<< /S /GoTo /D [3 0 R /Fit] >>] /T 5 >>");
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(OnePageFile("", objects));
    ASSERT_NE(input, nullptr);
    Fuzzing::CPageCopyDriver driver(input, merge.Output(), 0xA00);
    ASSERT_TRUE(driver.Init(input, merge.Output()));
    const CObjectPtr copy = driver.Traverse(input->GetFile()->GetObject(10, 0), g_aAction, false);
    ASSERT_NE(copy, nullptr);
    CObjectPtr action = copy;
    for (int index = 0; index < kChain - 1; ++index) {
        ASSERT_NE(action, nullptr) << index;
        // Not written: the store flag was off for the whole chain.
        EXPECT_TRUE(action->IsDirty()) << index;
        EXPECT_FALSE(action->IsLocked()) << index;
        action = action->GetEntry("Next");
    }
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetEntry("JS")->GetStringValue(), CString("last"));
    EXPECT_EQ(action->GetEntry("Next"), nullptr);
    EXPECT_EQ(action->GetEntry("T")->GetIntegerValue(), 5);
}

// What an output of the merge writes beside the pages and what they use (its
// information dictionary and the like), at most.
constexpr int kOutputsOwnObjects = 4;

// The numbers of the objects a copy wrote, one more than the highest.
int WrittenObjects(COpenedCopy& copy) {
    return copy.document.GetFile()->GetXRefTable().GetSize();
}

// Counts asserted: the objects the merge wrote, no more than the whole-document
// save of the same file writes beside the few of the output's own, and the
// chain's actions each once; the time is a hang bound only, the speed is bench/zidive/hostile_bench.cpp's
// NextChainMerge beside NextChainSave.
TEST(SplMrgVisitorTest, LongNextChainIsCopiedWhole) {
    std::vector<std::string> chain;
    constexpr int kChain = 100000;
    for (int index = 0; index < kChain - 1; ++index)
        chain.push_back("<< /S /JavaScript /JS (1;) /Next " + std::to_string(11 + index) + " 0 R >>");
    chain.push_back("<< /S /JavaScript /JS (1;) >>");
    const std::string chained = [&] {
        Testing::CPdfBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /AA << /O 10 0 R >> >>");
        for (int index = 0; index < kChain; ++index) pdf.Object(10 + index, chain[index]);
        pdf.XRefTable("/Size " + std::to_string(10 + kChain) + " /Root 1 0 R");
        return pdf.Text();
    }();
    // Each object costs what parsing and writing it cost: the copy writes no
    // more than the whole-document copy of the same file.
    COpenedCopy plain(Testing::SaveAsBytes(chained));
    ASSERT_TRUE(plain.opened);
    const auto start = std::chrono::steady_clock::now();
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(chained);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(merge.CopyAll(input, 0xA00));
    COpenedCopy copy(merge.Close());
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    ASSERT_TRUE(copy.opened);
    EXPECT_GE(WrittenObjects(copy), kChain);
    EXPECT_LE(WrittenObjects(copy), WrittenObjects(plain) + kOutputsOwnObjects);
    CObjectPtr action = copy.Page(1)->GetEntry("AA")->GetEntry("O");
    int length = 0;
    for (; action != nullptr && length <= kChain; action = action->GetEntry("Next")) ++length;
    EXPECT_EQ(length, kChain);
}

// Counts asserted: the fonts and images the merged pages use, one shared;
// the time is a hang bound only, a walk of the doubling chain by paths takes
// 2^40 steps.
TEST(SplMrgVisitorTest, DoublingChainUnderAFontIsSharedOnce) {
    std::vector<std::string> objects{"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /X 12 0 R >>",
                                     "<< /Font << /F1 10 0 R >> >>"};
    for (int index = 2; index < 42; ++index) {
        const std::string next = std::to_string(11 + index) + " 0 R";
        objects.push_back("<< /A " + next + " /B " + next + " >>");
    }
    objects.push_back("<< /End true >>");
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 11 0 R >>");
    for (std::size_t index = 0; index < objects.size(); ++index)
        pdf.Object(10 + static_cast<int>(index), objects[index]);
    pdf.XRefTable("/Size " + std::to_string(10 + objects.size()) + " /Root 1 0 R");
    const auto start = std::chrono::steady_clock::now();
    COpenedCopy copy(CMerge::Files({pdf.Text(), pdf.Text()}, 0x200));
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(UsedFontsAndImages(copy).first, 1u);
}

TEST(SplMrgVisitorTest, UnreadableImagesWithEqualDictionariesAreNotShared) {
    const std::string image =
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
        "/ColorSpace /DeviceGray /Filter /FlateDecode /Length 6 >>\nstream\n";
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(
        3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /I 10 0 R >> >> >>");
    pdf.Object(
        4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /I 11 0 R >> >> >>");
    pdf.Object(10, image + "garbag\nendstream");
    pdf.Object(11, image + "rubbis\nendstream");
    pdf.XRefTable("/Size 12 /Root 1 0 R");
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(pdf.Text());
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(merge.CopyAll(input, 0x200, true));
    COpenedCopy copy(merge.Close());
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(UsedFontsAndImages(copy).second, 2u);
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The file's table covers the largest number a cross-reference section may
// give, and the font has the largest number a reference may name.
TEST(SplMrgVisitorTest, HugeObjectNumberCostsLittle) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(
        3,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /Font << /F 8388606 0 R >> >> >>");
    pdf.Object(8388606, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.XRefTable("/Size 8388608 /Root 1 0 R");
    const long before = PeakKilobytes();
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(pdf.Text());
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(merge.CopyAll(input, 0x200));
    EXPECT_LT(input->GetDigests().GetReservedBytes(), 1 << 20);
    COpenedCopy copy(merge.Close());
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(UsedFontsAndImages(copy).first, 1u);
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

}  // namespace
}  // namespace PDF
