// The whole-document copier on the files of tests/data/pdfcopy (made by its
// make.py with pikepdf) and on small files written here: pages with what
// they inherit and their rotation, page ranges, catalog entries, metadata
// and the input's encryption parameters, checked by reading the copy again
// and, for encryption, with qpdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "copier_support.h"
#include "pdfbuilder.h"
#include "tool_support.h"
#include "zidive/document/pdfxmp.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::COpenedCopy;
using Testing::CopierData;
using Testing::ReadFileBytes;
using Testing::SaveAsBytes;

// A null object becomes LLONG_MIN, a value no expectation here uses, so a missing entry fails its
// comparison instead of crashing the test.
long long Number(const CObjectPtr& value) {
    return value != nullptr ? value->Tell() : LLONG_MIN;
}

// The copy is made once per rotation in the table, then once without a rotation to look at the
// inherited boxes and resources. A rotation that is no multiple of 90 counts as 0, both in the
// page and in the argument.
TEST(DocumentCopier, PagesCarryWhatTheyInheritAndTheSumOfRotations) {
    const std::string input = ReadFileBytes(CopierData("inherited.pdf"));
    // Pages 1 to 7 inherit 270; page 8 has 2147483610 (90 modulo 360),
    // page 9 45 (no multiple of 90, so none), page 10 -90.
    struct Case {
        // The rotation handed to the copier, which adds it to what a page already has.
        int rotation;
        // The Rotate expected on page 1, standing for the seven pages that inherit it, and on
        // pages 8, 9 and 10.
        int inherited, huge, odd, negative;  // -1: no entry
    };
    // Sums are taken modulo 360. For 180: 270 + 180 = 450 gives 90, 90 + 180 gives 270, the odd
    // page gives 0 + 180, and -90 + 180 gives 90. On page 8, 2147483610 + 180 is above INT_MAX, so
    // the values have to be reduced before they are added, or added in a wider type.
    const Case cases[] = {
        {0, 270, 90, -1, 270},           {180, 90, 270, 180, 90},     {90, -1, 180, 90, -1},
        {-90, 180, -1, 270, 180},        {INT_MAX, 270, 90, -1, 270},  // no multiple of 90 either
        {-2147483340, 90, 270, 180, 90},                               // 180 modulo 360
    };
    for (const Case& c : cases) {
        COpenedCopy copy(SaveAsBytes(input, c.rotation));
        ASSERT_TRUE(copy.opened) << c.rotation;
        ASSERT_EQ(copy.document.GetPageCount(), 10);
        const int positions[] = {1, 8, 9, 10};
        const int expected[] = {c.inherited, c.huge, c.odd, c.negative};
        for (int i = 0; i < 4; ++i) {
            const CObjectPtr rotate = copy.Page(positions[i])->GetEntry("Rotate");
            // A sum of 0 is written as no entry at all, so a Rotate of 0 would fail here. With 90,
            // the inheriting pages have 270 + 90 = 360 and end up in this branch.
            if (expected[i] < 0)
                EXPECT_EQ(rotate, nullptr) << c.rotation << " page " << positions[i];
            else
                EXPECT_EQ(Number(rotate), expected[i]) << c.rotation << " page " << positions[i];
        }
    }
    COpenedCopy copy(SaveAsBytes(input));
    for (int position = 1; position <= 7; ++position) {
        const CObjectPtr page = copy.Page(position);
        // The page's own entries, not the tree's.
        ASSERT_NE(page->GetEntry("MediaBox"), nullptr);
        // Index 2 is the right edge of the box. The copier has to write inherited boxes into the
        // page itself, because the output's page tree is a new one.
        EXPECT_EQ(Number(page->GetEntry("MediaBox")->GetAt(2)), 500);
        EXPECT_EQ(Number(page->GetEntry("CropBox")->GetAt(0)), 10);
        const CObjectPtr resources = page->GetValueObject()->GetEntry("Resources");
        ASSERT_NE(resources, nullptr);
        EXPECT_FALSE(resources->IsReference());  // the input's was indirect
        EXPECT_NE(resources->GetEntry("Font"), nullptr);
        // A Rotate in the output's tree would be inherited by the pages whose sum is 0, since
        // those carry no entry of their own.
        EXPECT_EQ(page->GetEntry("Parent")->GetEntry("Rotate"), nullptr);
    }
    // qpdf counts the pages as a second reader, independent of the library that wrote them.
    EXPECT_TRUE(Testing::QpdfPages(copy.bytes).size() == 10);
}

// A file of count pages, each with its number as text.
std::string Pages(int count) {
    // Page n is object 2 + n, after the catalog and the root of the page tree. Its Rotate is (n -
    // 1) * 90 and is not reduced, so page 6 has 450. A count of 0 gives an empty Kids array, which
    // the case without pages uses.
    Testing::CPdfBuilder builder;
    std::string kids;
    for (int page = 0; page < count; ++page) kids += std::to_string(3 + page) + " 0 R ";
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + ">>");
    for (int page = 0; page < count; ++page)
        builder.Object(3 + page, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Rotate " +
                                     std::to_string(page * 90) + ">>");
    // Size is one more than the highest object number: ten pages end at object 12 and need 13.
    builder.XRefTable("/Size " + std::to_string(3 + count) + " /Root 1 0 R");
    return builder.Text();
}

// Two open documents are joined by a copier here, without SaveAs, so that the range check, its
// error report and repeated runs can be seen separately.
TEST(DocumentCopier, PageRangesAreCheckedAndEachRunMakesNewPages) {
    struct Case {
        // Both ends count from 1 and are included. A last page of 0 means the end of the input.
        int pages, first, last;
        bool copied;
        int count;  // output pages
        // With 0 no report is expected and the context is not looked at.
        TPDFErrorCode code;
        const char* argument;
    };
    // From 3 to the end of ten pages makes 10 - 3 + 1 = 8. A last page of 11 is cut to 10 and
    // gives the same 8, while a first page beyond the end is refused. An input without pages is
    // reported as such and not as a bad argument, although page 1 is out of its range too.
    const Case cases[] = {
        {10, 3, 0, true, 8, 0, ""},
        {10, 3, 11, true, 8, 0, ""},
        {10, 3, 3, true, 1, 0, ""},
        {10, 3, 2, false, 0, CDocumentCopier::kInvalidArgument, "lastPage"},
        {10, 0, 5, false, 0, CDocumentCopier::kInvalidArgument, "firstPage"},
        {10, 11, 0, false, 0, CDocumentCopier::kInvalidArgument, "firstPage"},
        {0, 1, 1, false, 0, CDocumentCopier::kNoPages, ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that one report means one from this case. It is declared
        // before the documents, which hold its address, and so is destroyed after them.
        Testing::CArgumentContext context;
        CDocument input(&context);
        CDocument output(&context);
        const std::string bytes = Pages(c.pages);
        ASSERT_TRUE(input.Open(Testing::Memory(bytes), CTextString(), false));
        // The test keeps its own reference, because the bytes are read after the output has been
        // closed.
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        ASSERT_TRUE(
            output.Create(stream.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
        CDocumentCopier copier(&input, &output);
        // The copier reports to the input's file, which reports to context.
        EXPECT_EQ(copier.CopyPages(c.first, c.last), c.copied) << c.first << "-" << c.last;
        EXPECT_EQ(output.GetPageCount(), c.count);
        if (c.code != 0) {
            ASSERT_EQ(context.reports.size(), 1u) << c.first << "-" << c.last;
            EXPECT_EQ(context.reports[0].code, c.code);
            EXPECT_EQ(context.reports[0].argument, c.argument);
        }
        // Runs of one page are left out, so the case 3 to 3 is copied once only. For a first page
        // of 3, output page 1 is input page 3 and must have (3 - 1) * 90 = 180.
        if (c.copied && c.count > 1) {
            // The output pages keep the order and rotation of the input's.
            EXPECT_EQ(Number(output.GetPageTree()->GetPage(1)->GetEntry("Rotate")), (c.first - 1) * 90 % 360);
            // Copied again, the same input pages make new output pages.
            ASSERT_TRUE(copier.CopyPages(c.first, c.last));
            // A second run appends to the output: 8 pages become 16, and pages 1 and 9 are both
            // copies of input page 3.
            EXPECT_EQ(output.GetPageCount(), 2 * c.count);
            // One page object listed twice would give the right count too, so the object numbers
            // are compared as well.
            EXPECT_NE(output.GetPageTree()->GetPage(1)->GetObjNumber(),
                      output.GetPageTree()->GetPage(c.count + 1)->GetObjNumber());
        }
        // The file is complete only once the output is closed, so qpdf gets its bytes after this
        // call.
        output.Close();
        if (c.copied)
            EXPECT_EQ(Testing::QpdfPages(Testing::ReadAll((stream->Reset(), stream.Get()))).size(),
                      static_cast<std::size_t>(c.count > 1 ? 2 * c.count : c.count));
    }
}

// The opening action, the name tree and the outline each refer to a page, so their copies have to
// point at the output's pages and must not bring in second copies of them.
TEST(DocumentCopier, CatalogEntriesAreCopiedButMetadataTypeAndPages) {
    Testing::CPdfBuilder builder;
    builder.Object(1,
                   "<</Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /Lang (de) /Metadata 9 0 R "
                   "/OpenAction [3 0 R /Fit] /Names << /Dests 5 0 R >> /Outlines 6 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>");
    builder.Object(4, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>");
    // A name tree leaf alternates names and values, so the destination is at index 1 of Names and
    // its page at index 0 of the destination.
    builder.Object(5, "<</Names [(second) [4 0 R /Fit]]>>");
    builder.Object(6, "<</Type /Outlines /First 7 0 R /Last 7 0 R /Count 1>>");
    builder.Object(7, "<</Title (Two) /Parent 6 0 R /Dest [4 0 R /Fit]>>");
    builder.Stream(9, "/Type /Metadata /Subtype /XML", "not XMP");
    builder.XRefTable("/Size 10 /Root 1 0 R");
    COpenedCopy copy(SaveAsBytes(builder.Text()));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr catalog = copy.Catalog();
    EXPECT_STREQ(catalog->GetEntry("PageMode")->GetName(), "UseOutlines");
    EXPECT_EQ(catalog->GetEntry("Lang")->GetStringValue(), CString("de"));
    // Destinations name the copied pages.
    EXPECT_EQ(catalog->GetEntry("OpenAction")->GetAt(0)->GetObjNumber(), copy.Page(1)->GetObjNumber());
    const CObjectPtr names = catalog->GetEntry("Names")->GetEntry("Dests")->GetEntry("Names");
    EXPECT_EQ(names->GetAt(1)->GetAt(0)->GetObjNumber(), copy.Page(2)->GetObjNumber());
    EXPECT_EQ(catalog->GetEntry("Outlines")->GetEntry("First")->GetEntry("Dest")->GetAt(0)->GetObjNumber(),
              copy.Page(2)->GetObjNumber());
    // The output's own catalog: no "not XMP" metadata stream of the input.
    const CObjectPtr metadata = catalog->GetEntry("Metadata");
    // Any of three results will do: no metadata, metadata under another number, or other content.
    // The number alone proves nothing, as the output may use 9 for a stream of its own.
    EXPECT_TRUE(metadata == nullptr || metadata->GetObjNumber() != 9 ||
                Testing::ReadAll(metadata->GetDecodedStream().Get()) != "not XMP");
}

// The key of the last entry of a dictionary.
std::string LastKey(const CObjectPtr& dictionary) {
    // Follows the dictionary's own order, not the alphabet. An empty dictionary gives an empty
    // string.
    std::string last;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
        last = dictionary->GetKey(p);
    return last;
}

TEST(DocumentCopier, OutlineIsAddedLast) {
    const std::string input = ReadFileBytes(CopierData("outline.pdf"));
    CDocument source(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(source.Open(Testing::Memory(input), CTextString(), false));
    // Puts one more entry into the input's catalog after it was read, so that Outlines does not
    // come last in the copy merely because it was last in the input.
    source.GetCatalog()->AddEntry("PageLayout", new CNameObject("OneColumn"));
    CDocument output(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    ASSERT_TRUE(output.Create(stream.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    CDocumentCopier copier(&source, &output);
    // From page 1 to 0 is the whole input. The pages are copied before the catalog, whose outline
    // refers to them.
    ASSERT_TRUE(copier.CopyPages(1, 0));
    ASSERT_TRUE(copier.CopyCatalog());
    EXPECT_EQ(LastKey(output.GetCatalog()), "Outlines");
}

// Keeps the low byte of each unit, which is enough for the ASCII texts compared here; other
// characters would be mangled. Null gives an empty string.
std::string Units8(const unsigned short* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

// Asks twice: a null buffer returns the size needed, in units, and the second call fills a buffer
// of that size. Units8 reads up to a zero, so this relies on the size including the terminator. A
// missing entry has size 0 and gives an empty string, hence the comparisons with "" below.
std::string InfoText(CMetadata* metadata, const char16_t* key) {
    const auto* units = reinterpret_cast<const unsigned short*>(key);
    const std::size_t size = metadata->GetInfoEntry(units, nullptr, 0);
    if (size == 0) return std::string();
    std::vector<unsigned short> text(size);
    metadata->GetInfoEntry(units, text.data(), size);
    return Units8(text.data());
}

TEST(DocumentCopier, MetadataLosesPdfaClaimModificationDateAndProducer) {
    const std::string input = ReadFileBytes(fs::path(CVRN_TEST_DATA_DIR) / "compliance" / "gs-pdfa2.pdf");
    CDocument source(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(source.Open(Testing::Memory(input), CTextString(), false));
    // Without the claim and the producer in the input, their absence from the copy would prove
    // nothing.
    ASSERT_TRUE(source.GetCompliance().IsPDFA());
    ASSERT_NE(InfoText(source.GetMetadata(), u"Producer"), "");
    CDocument output(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    ASSERT_TRUE(output.Create(stream.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    CDocumentCopier copier(&source, &output);
    const auto* title = reinterpret_cast<const unsigned short*>(u"Title");
    // A second value for the same key replaces the first. Null is refused and leaves "Copied" in
    // place.
    EXPECT_TRUE(copier.SetInfoEntry(title, reinterpret_cast<const unsigned short*>(u"first")));
    EXPECT_TRUE(copier.SetInfoEntry(title, reinterpret_cast<const unsigned short*>(u"Copied")));
    EXPECT_FALSE(copier.SetInfoEntry(title, nullptr));
    EXPECT_EQ(Units8(copier.GetInfoEntry(title)), "Copied");
    // The title is set before this call, which carries it into the output along with what it takes
    // from the input.
    ASSERT_TRUE(copier.CopyDocumentMetadata());
    CMetadata* metadata = output.GetMetadata();
    EXPECT_EQ(InfoText(metadata, u"ModDate"), "");
    EXPECT_EQ(InfoText(metadata, u"Producer"), "");
    EXPECT_EQ(InfoText(metadata, u"Title"), "Copied");
    XMP::CPacket* packet = metadata->GetXmp(false);
    ASSERT_NE(packet, nullptr);
    XMP::CMeta* root = packet->GetMetadata();
    ASSERT_NE(root, nullptr);
    // The claim is made by two XMP properties, part and conformance, which the checks of the info
    // entries above cannot see.
    XML::CUri* pdfaid = root->GetPredefinedSchema(XMP::eSchemaPDFAid);
    EXPECT_EQ(root->GetProperty(pdfaid, reinterpret_cast<const unsigned short*>(u"part")), nullptr);
    EXPECT_EQ(root->GetProperty(pdfaid, reinterpret_cast<const unsigned short*>(u"conformance")), nullptr);
}

TEST(DocumentCopier, SaveAsKeepsTheInputsEncryptionUnderTheCallersPasswords) {
    const fs::path folder = fs::path(CVRN_TEST_DATA_DIR) / "pdffiles" / "encrypted";
    // The process number keeps test processes that run side by side from overwriting each other's
    // file.
    const std::string out = ::testing::TempDir() + "copier-encrypted-" + std::to_string(getpid()) + ".pdf";
    // The same steps for RC4 and for AES with both key lengths, as what is to be kept differs
    // between them.
    for (const char* name : {"rc4-128.pdf", "aes-128.pdf", "aes-256.pdf"}) {
        const std::string input = ReadFileBytes(folder / name);
        // The fixtures' owner password (tests/data/pdffiles/encrypted/make.sh).
        const std::string copy = SaveAsBytes(input, 0, -2, "reader", "keeper", "owner");
        ASSERT_FALSE(copy.empty()) << name;
        Testing::SaveFile(out, std::vector<unsigned char>(copy.begin(), copy.end()));
        // Opening with "keeper" also shows that the copy has the caller's owner password and no
        // longer the input's.
        const std::string shown =
            Testing::Output("qpdf --password=keeper --show-encryption '" + out + "' 2>&1");
        const std::string expected = Testing::Output("qpdf --password=owner --show-encryption '" +
                                                     (folder / name).string() + "' 2>&1");
        // R, P and the methods; the passwords differ.
        auto without = [](const std::string& text) {
            // Drops the lines that speak of passwords and keeps the others word for word, so a
            // difference in revision, permissions or method shows up in the comparison.
            std::string kept;
            std::size_t start = 0;
            while (start < text.size()) {
                // For a last line without a line break, end is npos: substr then takes the rest,
                // and start moves to the end of the text, which stops the loop.
                const std::size_t end = text.find('\n', start);
                const std::string line = text.substr(start, end - start);
                // The search is case sensitive, so both spellings are needed.
                if (line.find("password") == std::string::npos && line.find("Password") == std::string::npos)
                    kept += line + "\n";
                start = end == std::string::npos ? text.size() : end + 1;
            }
            return kept;
        };
        EXPECT_EQ(without(shown), without(expected)) << name;
        // The user password must open the copy as well, and the check has qpdf read through the
        // file with it.
        EXPECT_TRUE(Testing::Succeeds("qpdf --password=reader --check '" + out + "'")) << name;
    }
    // An input without encryption gives an output without.
    const std::string plain = SaveAsBytes(ReadFileBytes(CopierData("struct.pdf")), 0, -2);
    Testing::SaveFile(out, std::vector<unsigned char>(plain.begin(), plain.end()));
    // qpdf is given no password here. With -2 an unencrypted input must not gain encryption.
    EXPECT_NE(Testing::Output("qpdf --show-encryption '" + out + "'").find("not encrypted"),
              std::string::npos);
    fs::remove(out);
}

TEST(DocumentCopier, SaveAsNeedsAnOpenInput) {
    // Only an error context is given and no input is opened. The cast picks the constructor, as a
    // bare nullptr has no type of its own.
    CDocumentCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    EXPECT_FALSE(copier.SaveAs(stream.Get(), CTextString(), CTextString(), -1, 128, "", ""));
    // The cast picks the overload taking a stream; the next line calls the one taking a path.
    EXPECT_FALSE(copier.SetMetadata(static_cast<IByteStream*>(stream.Get())));
    EXPECT_FALSE(copier.SetMetadata("/nonexistent/metadata.xmp"));
}

// ------------------------------------------------- the three copiers

// A copy as this library and qpdf read it: its objects and pages, and the
// numbers of its pages as qpdf shows them (none when qpdf finds fault).
struct CCopyReading {
    // The -1 values stay when a copy cannot be opened. Two failed readings are therefore equal,
    // and the tests first check the page count of the reading they compare with.
    int objects = -1;
    int pages = -1;
    std::vector<int> qpdfPages;
    // Compares the object numbers of the pages too, so equal readings mean the same numbering and
    // not just as many pages.
    bool operator==(const CCopyReading&) const = default;
};

// Lets a failed comparison print readable text. It shows how many pages qpdf found, not their
// numbers, so two different readings can print alike.
std::ostream& operator<<(std::ostream& out, const CCopyReading& reading) {
    return out << reading.objects << " objects, " << reading.pages << " pages, qpdf "
               << reading.qpdfPages.size();
}

// The numbered objects of a file that hold a value.
int ObjectsWithValues(CFile& file) {
    // Counting starts at 1 because object 0 heads the list of free entries. Numbers that resolve
    // to nothing or to null are skipped, so gaps in the table do not count.
    int count = 0;
    for (int number = 1; number < file.GetXRefTable().GetSize(); ++number) {
        const CObjectPtr object = file.GetObject(number, 0);
        const CObjectPtr value = object != nullptr ? object->GetValueObject() : CObjectPtr();
        count += value != nullptr && value->GetType() != eNull;
    }
    return count;
}

CCopyReading Read(const std::string& bytes) {
    // Goes through both readers: this library for objects and pages, qpdf for the page numbers.
    COpenedCopy copy(bytes);
    if (!copy.opened) return {};
    return {ObjectsWithValues(*copy.document.GetFile()), copy.document.GetPageCount(),
            Testing::QpdfPages(bytes)};
}

// The object number of a page's Contents; 0 without them.
int ContentsNumber(const CObjectPtr& page) {
    const CObjectPtr contents = page != nullptr ? page->GetEntry("Contents") : CObjectPtr();
    return contents != nullptr ? contents->GetObjNumber() : 0;
}

std::string Ref(int number) {
    // Generation 0, the one the files built here use.
    return std::to_string(number) + " 0 R";
}

// Four pages, each drawing its own text with the font they share.
std::string FourTextPages() {
    // Objects 3 to 6 are the pages, 7 is the shared font and 8 to 11 are the contents, so page 1
    // draws with stream 8. The text "(page 1)" is what a test later looks for in the copy.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 200 200]>>");
    builder.Object(7, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    for (int page = 0; page < 4; ++page) {
        builder.Object(3 + page, "<</Type /Page /Parent 2 0 R /Contents " + Ref(8 + page) +
                                     " /Resources <</Font <</F1 7 0 R>> >> >>");
        builder.Stream(8 + page, "", "BT /F1 12 Tf 10 10 Td (page " + std::to_string(page + 1) + ") Tj ET");
    }
    builder.XRefTable("/Size 12 /Root 1 0 R");
    return builder.Text();
}

// A page drawing a 2 by 2 image.
std::string ImagePage() {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3,
                   "<</Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] /Contents 4 0 R "
                   "/Resources <</XObject <</Im 5 0 R>> >> >>");
    builder.Stream(4, "", "20 0 0 20 0 0 cm /Im Do");
    // Four pixels of one byte each. The length is given because the first byte is zero and would
    // end a plain C string at once.
    builder.Stream(5,
                   " /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                   "/BitsPerComponent 8",
                   std::string("\x00\x40\x80\xff", 4));
    builder.XRefTable("/Size 6 /Root 1 0 R");
    return builder.Text();
}

// A page under levels Pages nodes, the root giving its media box.
std::string DeepTree(int levels) {
    // The nodes are objects 2 to 1 + levels, each with the next as its only kid, followed by the
    // page and its contents. For 1,000 levels that is 2 to 1001, page 1002, contents 1003 and a
    // Size of 1004.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    for (int level = 0; level < levels; ++level) {
        const int number = 2 + level;
        const std::string parent = level == 0 ? " /MediaBox [0 0 300 400]" : " /Parent " + Ref(number - 1);
        builder.Object(number, "<</Type /Pages /Kids [" + Ref(number + 1) + "] /Count 1" + parent + ">>");
    }
    builder.Object(2 + levels,
                   "<</Type /Page /Parent " + Ref(1 + levels) + " /Contents " + Ref(3 + levels) + ">>");
    builder.Stream(3 + levels, "", "0 0 m 10 10 l S");
    builder.XRefTable("/Size " + std::to_string(4 + levels) + " /Root 1 0 R");
    return builder.Text();
}

// count pages written into the root's Kids, each drawing with stream 3.
std::string DirectKids(int count) {
    // These pages have no object number of their own, so a copier cannot tell them apart by
    // number. They share one stream, which lets a test see whether it is copied once or once per
    // page.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    std::string kids;
    for (int page = 0; page < count; ++page) kids += "<</Type /Page /Parent 2 0 R /Contents 3 0 R>> ";
    builder.Object(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) +
                          " /MediaBox [0 0 200 200]>>");
    builder.Stream(3, "", "0 0 m 10 10 l S");
    builder.XRefTable("/Size 4 /Root 1 0 R");
    return builder.Text();
}

// One page object that the root lists three times, with a link to itself.
std::string PageListedThrice() {
    // The link goes back to object 3, so the page can be reached from its own annotation, and its
    // destination has three possible copies in the output.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 3 /MediaBox [0 0 200 200]>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [5 0 R]>>");
    builder.Stream(4, "", "0 0 m 10 10 l S");
    builder.Object(5, "<</Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /Fit]>>");
    builder.XRefTable("/Size 6 /Root 1 0 R");
    return builder.Text();
}

// Has no state of its own; it only carries the type, so that each test below runs once for each of
// the three copiers.
template <class TCopier>
class EveryCopier : public ::testing::Test {};
using TCopiers =
    ::testing::Types<CDocumentCopier, CDocumentCopierT<CObjectCopierNonRec>, CContextDocumentCopierNonRec>;
TYPED_TEST_SUITE(EveryCopier, TCopiers);

// A copier saves the same input again, then another one, as a new copier
// of the recursive kind copies each: nothing its earlier copies met is left
// out.
TYPED_TEST(EveryCopier, ACopierUsedAgainCopiesAsANewOne) {
    const std::string text = FourTextPages(), image = ImagePage();
    // The readings to compare with, made by a new copier for each input.
    const CCopyReading textCopy = Read(SaveAsBytes(text)), imageCopy = Read(SaveAsBytes(image));
    // Guards the comparisons below: had these copies failed, a failed reading would count as equal
    // to them.
    ASSERT_EQ(textCopy.qpdfPages.size(), 4u);
    ASSERT_EQ(imageCopy.qpdfPages.size(), 1u);
    TypeParam copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(copier.Open(Testing::Memory(text), CTextString()));
    EXPECT_EQ(Read(Testing::SaveAgain(copier)), textCopy);
    const std::string again = Testing::SaveAgain(copier);
    EXPECT_EQ(Read(again), textCopy);
    COpenedCopy reopened(again);
    ASSERT_TRUE(reopened.opened);
    for (int page = 1; page <= 4; ++page) {
        // The readings count objects but do not look into them, so the text of each page is
        // checked here. An empty or swapped stream would otherwise go unnoticed.
        const CObjectPtr contents = reopened.Page(page)->GetEntry("Contents");
        ASSERT_NE(contents, nullptr) << page;
        const CByteStreamPtr content = contents->GetDecodedStream();
        ASSERT_NE(content, nullptr) << page;
        EXPECT_NE(Testing::ReadAll(content.Get()).find("(page " + std::to_string(page) + ")"),
                  std::string::npos);
    }
    // The same copier opens a second input whose object numbers overlap the first: 3 was a text
    // page and is now the image page, 5 was a page and is now the image. Anything remembered by
    // number from the first input would give wrong or missing objects.
    ASSERT_TRUE(copier.Open(Testing::Memory(image), CTextString()));
    EXPECT_EQ(Read(Testing::SaveAgain(copier)), imageCopy);
}

// Trees qpdf reads: a page 1,000 levels down, inheriting its media box from
// the root, copied on a small stack too; 2,000 pages written into Kids; a page listed three times,
// which becomes three pages that share what it draws.
TYPED_TEST(EveryCopier, PageTreesQpdfReadsAreCopiedPageForPage) {
    const struct {
        const char* name;
        std::string input;
        int pages;
    } cases[] = {
        {"a thousand levels", DeepTree(1000), 1},
        {"pages in Kids", DirectKids(2000), 2000},
        {"one page listed thrice", PageListedThrice(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // qpdf must agree on the input's page count first, so the expected number does not rest on
        // this library alone.
        ASSERT_EQ(Testing::QpdfPageCount(c.input), c.pages);
        COpenedCopy copy(SaveAsBytes<TypeParam>(c.input));
        ASSERT_TRUE(copy.opened);
        ASSERT_EQ(copy.document.GetPageCount(), c.pages);
        std::vector<int> qpdf = Testing::QpdfPages(copy.bytes);
        ASSERT_EQ(qpdf.size(), static_cast<std::size_t>(c.pages));
        // unique finds equal neighbours only, so the numbers have to be sorted first.
        std::sort(qpdf.begin(), qpdf.end());
        EXPECT_EQ(std::unique(qpdf.begin(), qpdf.end()), qpdf.end()) << "a page object listed twice";
        // In these inputs the pages draw with a single stream, so their copies must name a single
        // one too: 2,000 pages still share one Contents object.
        const int contents = ContentsNumber(copy.Page(1));
        // Rules out 0, the result for missing contents, which would make the comparisons below
        // succeed for empty pages.
        EXPECT_GT(contents, 0);
        for (int page = 2; page <= c.pages; ++page)
            EXPECT_EQ(ContentsNumber(copy.Page(page)), contents) << page;
    }
    // Also on a thread's stack of 256 KB.
    std::string bytes;
    // 256 KB over 1,000 levels leaves about 260 bytes per level, so a walk that calls itself for
    // each node would run out of stack.
    ASSERT_TRUE(Testing::RunOnStack(256 * 1024, [&] { bytes = SaveAsBytes<TypeParam>(DeepTree(1000)); }));
    COpenedCopy deep(bytes);
    ASSERT_TRUE(deep.opened);
    const CObjectPtr box = deep.Page(1)->GetEntry("MediaBox");
    ASSERT_NE(box, nullptr);
    // The top edge of the root's box, [0 0 300 400], which the page has to receive through all the
    // levels.
    EXPECT_EQ(Number(box->GetAt(3)), 400);
    // The link of the page listed thrice names the first of its copies.
    COpenedCopy thrice(SaveAsBytes<TypeParam>(PageListedThrice()));
    ASSERT_TRUE(thrice.opened);
    for (int page = 1; page <= 3; ++page) {
        const CObjectPtr link = thrice.Page(page)->GetEntry("Annots")->GetAt(0);
        // The input's link names object 3, which has become three pages. The links on pages 2 and
        // 3 lead to page 1 as well, not to the page they are on.
        EXPECT_EQ(link->GetEntry("Dest")->GetAt(0)->GetObjNumber(), thrice.Page(1)->GetObjNumber()) << page;
    }
}

}  // namespace
}  // namespace PDF
