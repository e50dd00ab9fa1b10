// Shared identical objects: the digest tables of inputs and of the output,
// and the deep comparison that confirms a candidate, with the graphs that
// would make a naive comparison explode or overflow its stack.
#include "zidive/pdfcopy/pdfdigests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;
using Testing::Memory;

// A file of one page whose further objects are numbered from 10 on, or from
// first.
std::string File(const std::vector<std::string>& objects, int first = 10) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    int number = first;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

std::string Stream(const std::string& entries, const std::string& data) {
    return "<<" + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

struct COpened {
    explicit COpened(const std::string& text) : bytes(Memory(text)) {
        opened = document.Open(bytes.Get(), CTextString(), false);
    }
    CObjectPtr Object(int number) { return document.GetFile()->GetObject(number, 0); }

    CByteStreamPtr bytes;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

bool Equal(const std::vector<std::string>& input, const std::vector<std::string>& output) {
    COpened in(File(input)), out(File(output));
    EXPECT_TRUE(in.opened && out.opened);
    return CObjectComparer().AreEqual(in.Object(10), out.Object(10));
}

const std::string kFont = "/Type /Font /Subtype /Type1 /BaseFont /Helvetica";

struct CCase {
    const char* name;
    std::vector<std::string> input, output;
    bool equal;
};

TEST(ObjectComparerTest, ComparesByKindValueAndData) {
    const CCase cases[] = {
        {"integer and close real", {"1"}, {"1.00001"}, true},
        {"real and integer", {"1.00001"}, {"1"}, true},
        {"integer and farther real", {"1"}, {"1.001"}, false},
        {"zeros", {"0"}, {"0.0"}, true},
        {"negative reals", {"-2.5"}, {"-2.50001"}, true},
        {"number and string", {"1"}, {"(1)"}, false},
        {"name and string", {"/A"}, {"(A)"}, false},
        {"array order", {"[1 2]"}, {"[2 1]"}, false},
        {"array size", {"[1 2]"}, {"[1 2 3]"}, false},
        {"fonts differing in Name", {"<<" + kFont + " /Name /F1 >>"}, {"<<" + kFont + " /Name /F2 >>"}, true},
        {"Name on one side only", {"<<" + kFont + " >>"}, {"<<" + kFont + " /Name /F2 >>"}, true},
        {"extra key in the output", {"<<" + kFont + " >>"}, {"<<" + kFont + " /FirstChar 32 >>"}, false},
        {"dictionary and stream", {"<< /Length 3 >>"}, {Stream("", "abc")}, false},
        {"equal streams", {Stream(" /Subtype /Image", "abcd")}, {Stream(" /Subtype /Image", "abcd")}, true},
        {"streams one byte apart",
         {Stream(" /Subtype /Image", "abcd")},
         {Stream(" /Subtype /Image", "abce")},
         false},
        {"references followed", {"<< /Next 11 0 R >>", "[1 2]"}, {"<< /Next 11 0 R >>", "[1 3]"}, false},
        {"self reference", {"<< /Self 10 0 R /A 1 >>"}, {"<< /Self 10 0 R /A 1 >>"}, true},
        {"cycle of two",
         {"<< /P 11 0 R >>", "<< /P 10 0 R /V 2 >>"},
         {"<< /P 11 0 R >>", "<< /P 10 0 R /V 2 >>"},
         true},
    };
    for (const CCase& test : cases) EXPECT_EQ(Equal(test.input, test.output), test.equal) << test.name;
}

// Dictionaries each naming the next twice: 2^40 paths, each pair compared
// once. A chain longer than the comparison follows is unequal, without
// exhausting the stack.
TEST(ObjectComparerTest, SharedSubgraphsAreComparedOnceAndLongChainsEnd) {
    std::vector<std::string> doubling;
    for (int number = 10; number < 50; ++number)
        doubling.push_back("<< /A " + std::to_string(number + 1) + " 0 R /B " + std::to_string(number + 1) +
                           " 0 R >>");
    doubling.push_back("<< /End true >>");
    EXPECT_TRUE(Equal(doubling, doubling));
    std::vector<std::string> changed = doubling;
    changed.back() = "<< /End false >>";
    EXPECT_FALSE(Equal(doubling, changed));

    std::vector<std::string> chain;
    for (int number = 10; number < 100010; ++number)
        chain.push_back("<< /Type /Action /S /GoTo /Next " + std::to_string(number + 1) + " 0 R >>");
    chain.push_back("<< >>");
    EXPECT_FALSE(Equal(chain, chain));
}

// The data of both are gone: they may have differed, so they never match.
TEST(ObjectComparerTest, UnreadableStreamsWithEqualDictionariesAreUnequal) {
    const std::string image = Stream(" /Subtype /Image /Width 1 /Height 1", "x");
    COpened in(File({image})), out(File({image}));
    ASSERT_TRUE(in.opened && out.opened);
    EXPECT_TRUE(CObjectComparer().AreEqual(in.Object(10), out.Object(10)));
    const CObjectPtr input = in.Object(10), output = out.Object(10);
    for (const CObjectPtr& image : {input, output}) {
        ASSERT_NE(image->GetValueObject(), nullptr);
        image->SetStreamObject(new CStreamObject(nullptr));
    }
    EXPECT_FALSE(CObjectComparer().AreEqual(input, output));
}

TEST(InputDigestsTest, DigestsIgnoreNameAndFollowReferences) {
    COpened in(File({"<<" + kFont + " /Name /F1 >>", "<<" + kFont + " /Name /F2 >>",
                     "<<" + kFont + " /FirstChar 1 >>", "<< /Font 10 0 R >>", "<< /Font 12 0 R >>"}));
    ASSERT_TRUE(in.opened);
    CInputDigests digests;
    ASSERT_TRUE(digests.Init(&in.document));
    EXPECT_EQ(digests.GetSize(), 15);
    const unsigned first = digests.GetDigest(in.Object(10))->nDigest;
    EXPECT_EQ(digests.GetDigest(in.Object(11))->nDigest, first);
    EXPECT_NE(digests.GetDigest(in.Object(12))->nDigest, first);
    EXPECT_NE(digests.GetDigest(in.Object(13))->nDigest, digests.GetDigest(in.Object(14))->nDigest);
    EXPECT_EQ(digests._GetDigest(13)->nObjNumber, 13);
    EXPECT_EQ(digests._GetDigest(0), nullptr);
    EXPECT_EQ(digests._GetDigest(15), nullptr);
    EXPECT_EQ(digests.GetDigest(CObjectPtr()), nullptr);
}

// A small file naming the highest object number a file may hold costs one
// block of entries, not one entry per number below it.
TEST(InputDigestsTest, HugeObjectNumberCostsOneBlock) {
    COpened in(File({"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}, 8388607));
    ASSERT_TRUE(in.opened);
    CInputDigests digests;
    ASSERT_TRUE(digests.Init(&in.document));
    EXPECT_EQ(digests.GetSize(), 8388608);
    const CDigestEntry* entry = digests.GetDigest(in.Object(8388607));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nObjNumber, 8388607);
    EXPECT_EQ(digests._GetDigest(1)->nObjNumber, -1);
    EXPECT_LT(digests.GetReservedBytes(), 256 * 1024);
    EXPECT_TRUE(digests.Close());
    EXPECT_EQ(digests.GetSize(), 0);
    EXPECT_EQ(digests._GetDigest(1), nullptr);
}

struct CTable : CDigests {
    using CDigests::m_nCapacity;
    using CDigests::m_pEntries;
};

TEST(DigestsTest, CapacityStepsAndNewEntriesAreZero) {
    CTable table;
    const struct {
        int count;
        long long capacity;
    } steps[] = {{5, 32}, {32, 64}, {65, 128}, {4095, 4096}, {4097, 8192}, {8192, 8192}, {10, 32}};
    for (const auto& step : steps) {
        table.SetSize(step.count);
        EXPECT_EQ(table.m_nCapacity, step.capacity) << step.count;
        EXPECT_EQ(table.GetSize(), step.count);
    }
    std::memset(table.m_pEntries, 0xFF, 10 * sizeof(CDigestEntry));
    table.SetSize(4);
    table.SetSize(10);
    for (int index = 4; index < 10; ++index) {
        EXPECT_EQ(table.m_pEntries[index].nObjNumber, 0);
        EXPECT_EQ(table.m_pEntries[index].nDigest, 0u);
    }
    table.SetSize(0);
    EXPECT_EQ(table.m_pEntries, nullptr);
}

// Candidates are found by digest among the sorted entries only, and each is
// confirmed by comparison.
TEST(OutputDigestsTest, SameObjectIsFoundAfterSortAndConfirmed) {
    const std::string font = "<<" + kFont + " >>";
    COpened in(File({font})), out(File({"<<" + kFont + " /FirstChar 1 >>", font}));
    ASSERT_TRUE(in.opened && out.opened);
    COutputDigests digests;
    ASSERT_TRUE(digests.Init(&out.document));
    const unsigned digest = 0x1234;
    digests.SetDigest(11, digest);
    EXPECT_EQ(digests.GetSameObject(digest, in.Object(10)), -1);
    digests.Sort();
    EXPECT_EQ(digests.GetSameObject(digest, in.Object(10)), 11);
    EXPECT_EQ(digests.GetSameObject(digest + 1, in.Object(10)), -1);

    // A colliding entry that differs is passed over.
    COutputDigests colliding;
    colliding.Init(&out.document);
    colliding.SetDigest(5, 7);
    colliding.SetDigest(10, digest);
    colliding.SetDigest(11, digest);
    colliding.SetDigest(3, 9);
    colliding.Sort();
    EXPECT_EQ(colliding.FindFirst(digest), 2);
    EXPECT_EQ(colliding.FindFirst(8), -1);
    EXPECT_EQ(colliding.GetSameObject(digest, in.Object(10)), 11);
    // Object 4 does not exist in the output: unequal, not a match.
    colliding.SetDigest(4, 9);
    colliding.Sort();
    EXPECT_EQ(colliding.GetSameObject(9, in.Object(10)), -1);
    EXPECT_TRUE(colliding.Close());
    EXPECT_EQ(colliding.GetSameObject(digest, in.Object(10)), -1);
}

// Objects made to share a digest: a lookup compares the lowest-numbered
// candidates up to the bound and no further, so that the equal object just
// past it is not found while one just within it is.
TEST(OutputDigestsTest, CollidingCandidatesAreComparedUpToTheBound) {
    constexpr int kBound = COutputDigests::kMaxComparedCandidates;
    const std::string font = "<<" + kFont + " >>";
    std::vector<std::string> objects;
    for (int index = 0; index < kBound; ++index)
        objects.push_back("<<" + kFont + " /FirstChar " + std::to_string(index + 1) + " >>");
    objects.push_back(font);
    COpened in(File({font})), out(File(objects));
    ASSERT_TRUE(in.opened && out.opened);
    const int equal = 10 + kBound;
    for (const int skipped : {0, 1}) {
        SCOPED_TRACE(skipped);
        COutputDigests digests;
        digests.Init(&out.document);
        // Added from the highest number down: the sort puts them in order.
        for (int number = equal; number >= 10 + skipped; --number) digests.SetDigest(number, 5);
        digests.Sort();
        EXPECT_EQ(digests.GetSameObject(5, in.Object(10)), skipped == 1 ? equal : -1);
    }
}

}  // namespace
}  // namespace PDF
