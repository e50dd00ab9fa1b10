/*
 * Tests CDocument, which opens a TIFF file, follows its chain of directories page by page and
 * links new directories into a file being written. Small files are built byte by byte with
 * CTiffBytes, so their offsets can be worked out by hand, while fixture files are checked against
 * tiffdump and tiffinfo from libtiff. For that check both readers' results take the same
 * SDirectory form and ExpectSameListing compares them. When writing, values out of line go out
 * first, then the directory, then the link that points to it. Damaged files must end with a
 * defined page count in bounded time.
 */
#include "cvrntiff/tifdocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "tiff_fuzz.h"
#include "tiffbytes.h"
#include "tiffimage.h"

namespace TIFF {
namespace {

using Testing::CTiffBytes;
using Testing::HaveTools;
using Testing::Memory;
using Testing::RunTool;

const std::filesystem::path kFolder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "tiff";

// Gives an empty string for a file that cannot be opened, so a caller has to notice a missing
// fixture itself.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Opens the bytes as an existing file; the last argument is true where the tests create a new one.
ZAZ::CObjectPtr<CDocument> Open(const std::string& bytes) {
    return ZAZ::CObjectPtr<CDocument>(new CDocument(Memory(bytes), nullptr, false));
}

TEST(TiffDocument, OpensClassicHeadersOnly) {
    // One entry makes a directory of 2 + 12 + 4 = 18 bytes, so behind the header the file ends at
    // 26. The case with the first offset at the end uses that number.
    const std::string directory = CTiffBytes().Directory(1, 0).Bytes();
    const struct {
        const char* label;
        std::string bytes;
        bool valid;
        int pages;
    } cases[] = {
        {"little-endian", CTiffBytes().Header(8).Bytes() + directory, true, 1},
        {"big-endian", CTiffBytes(true).Header(8).Text(CTiffBytes(true).Directory(1, 0).Bytes()).Bytes(),
         true, 1},
        {"version 43", CTiffBytes().Text("II").U16(43).U32(8).Bytes() + directory, false, -1},
        {"mixed mark", CTiffBytes().Text("IM").U16(42).U32(8).Bytes() + directory, false, -1},
        {"big-endian version in little-endian file",
         CTiffBytes().Text("MM").U16(42).U32(8).Bytes() + directory, false, -1},
        {"first offset 0", CTiffBytes().Header(0).Bytes() + directory, false, 0},
        {"first offset at the end", CTiffBytes().Header(26).Bytes() + directory, false, 0},
        {"cut header", "II*", false, -1},
    };
    // The page count tells two failures apart: -1 if the header is not accepted, 0 if it is but
    // its offset leads to no directory.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto document = Open(c.bytes);
        EXPECT_EQ(document->IsValid(), c.valid);
        EXPECT_EQ(document->GetPageCount(), c.pages);
        EXPECT_EQ(document->GetPage(1) != nullptr, c.valid);
        EXPECT_EQ(document->GetPage(2), nullptr);
    }
    EXPECT_FALSE(CDocument(nullptr, nullptr, false).IsValid());
    EXPECT_FALSE(CDocument(nullptr, nullptr, true).IsValid());
}

// Three directories of 1, 2 and 3 entries, the third pointing at `last`.
std::string ThreePages(std::uint32_t last) {
    // The directories take 18, 30 and 42 bytes, so they start at 8, 26 and 56 and the file ends at
    // 98. The tests below use these offsets as plain numbers.
    CTiffBytes bytes;
    bytes.Header(8).Directory(1, 26).Directory(2, 56).Directory(3, last);
    return bytes.Bytes();
}

TEST(TiffDocument, PagesOfTheChain) {
    const auto document = Open(ThreePages(0));
    ASSERT_TRUE(document->IsValid());
    // Page 1 is asked for again after page 2, so going back must work as well as going on. The
    // number of entries equals the page number, which shows that the right directory came.
    for (int number : {1, 2, 1, 3}) {
        SCOPED_TRACE(number);
        const CPage* page = document->GetPage(number);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetDictionary().GetCount(), number);
    }
    EXPECT_EQ(document->GetPageCount(), 3);
    EXPECT_EQ(document->GetPage(4), nullptr);
    EXPECT_EQ(document->GetPage(0), nullptr);
    EXPECT_TRUE(document->SetPage(2));
    // The directory at 26 names 56 as its successor. Offset 0, the end of a chain, stays 0.
    EXPECT_EQ(document->SkipDictionary(26), 56);
    EXPECT_EQ(document->SkipDictionary(0), 0);
    // The length of the file, 98, is still accepted as an offset; one byte more and a negative
    // offset become 0.
    EXPECT_EQ(document->ValidateOffset(98), 98);
    EXPECT_EQ(document->ValidateOffset(99), 0);
    EXPECT_EQ(document->ValidateOffset(-1), 0);
}

TEST(TiffDocument, DamagedChainsEnd) {
    CTiffBytes unreadable;
    // The directory at 26 claims no entries and cannot be a page, so the chain ends after the
    // first.
    unreadable.Header(8).Directory(1, 26).U16(0).U32(0);
    // A link back to a directory already passed ends the chain, so the loops give 3 and not an
    // endless count. Offset 60 lies inside the third directory but has not been visited as a
    // start, so what is found there counts as a fourth page.
    const struct {
        const char* label;
        std::string bytes;
        int pages;
    } cases[] = {
        {"back to the first", ThreePages(8), 3},
        {"back to the second", ThreePages(26), 3},
        {"to itself", ThreePages(56), 3},
        {"past the end", ThreePages(1000), 3},
        {"into the middle of a directory", ThreePages(60), 4},
        {"to a directory of no entries", unreadable.Bytes(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Counted first, or found page by page.
        EXPECT_EQ(Open(c.bytes)->GetPageCount(), c.pages);
        // The pages of this document are asked for before it is counted, so the end of the chain
        // has to be found on the way.
        const auto document = Open(c.bytes);
        for (int number = 1; number <= c.pages; ++number) EXPECT_NE(document->GetPage(number), nullptr);
        EXPECT_EQ(document->GetPage(c.pages + 1), nullptr);
        EXPECT_EQ(document->GetPageCount(), c.pages);
    }
}

// Writes a page's directory as it stands (its entries make no image that
// CPage::Write would take) and links it into the file.
bool WriteDirectory(CPage& page) {
    CDocument* document = page.GetDocument();
    // Write comes first because it decides where the directory lies; the link is set only if
    // writing succeeded.
    return page.GetDictionary().Write(document->GetOutput()) &&
           document->UpdateIFDOffset(page.GetDictionary().GetOffset());
}

// A new file of `pages` pages, each with an entry of its number.
std::string NewFile(int pages, ZAZ::CObjectPtr<CDocument>* kept = nullptr) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        // The document is released at the end of the block, before the bytes are read, unless the
        // caller keeps it through the second parameter.
        const ZAZ::CObjectPtr<CDocument> document(new CDocument(memory, nullptr, true));
        EXPECT_TRUE(document->IsValid());
        // A new file reports -1 until its first directory is linked; from then on the count grows
        // with each page.
        EXPECT_EQ(document->GetPageCount(), -1);
        for (int number = 1; number <= pages; ++number) {
            const ZAZ::CObjectPtr<CPage> page(document->CreatePage());
            page->GetDictionary().AddEntry(297, kTypeShort)->m_value = static_cast<std::uint32_t>(number);
            EXPECT_TRUE(WriteDirectory(*page));
            EXPECT_EQ(document->GetPageCount(), number);
        }
        if (kept) *kept = document;
    }
    return Testing::Contents(memory);
}

TEST(TiffDocument, NewFilesLinkTheirDirectories) {
    CTiffBytes one;
    one.Header(8).U16(1).Entry(297, 3, 1, 1).U32(0);
    EXPECT_EQ(NewFile(1), one.Bytes());
    CTiffBytes two;
    // The second directory starts at 26, so adding it changes the link behind the first from 0 to
    // 26.
    two.Header(8).U16(1).Entry(297, 3, 1, 1).U32(26).U16(1).Entry(297, 3, 1, 2).U32(0);
    EXPECT_EQ(NewFile(2), two.Bytes());
    EXPECT_EQ(NewFile(0), CTiffBytes().Header(0).Bytes());

    ZAZ::CObjectPtr<CDocument> document;
    NewFile(1, &document);
    // Offsets have 32 bits in a classic TIFF. This one would be cut to 0, the end of the chain,
    // and must be refused.
    EXPECT_FALSE(document->UpdateIFDOffset(0x100000000ll));
    const auto reread = Open(NewFile(5));
    EXPECT_EQ(reread->GetPageCount(), 5);
    EXPECT_EQ(reread->GetPage(5)->GetDictionary().GetEntry(297)->m_value, 5u);
}

// ---- tiffdump and tiffinfo (libtiff-tools) as the reference readers.

// One entry as listed: its values as numbers, or its text.
struct SField {
    // One form has to hold fractions and integers, and a double represents 32-bit integers
    // exactly.
    unsigned tag = 0, type = 0;
    long long count = 0;
    std::vector<double> numbers;
    std::string text;
};

struct SDirectory {
    long long offset = 0, next = 0;
    std::vector<SField> fields;
};

bool IsReal(unsigned type) {
    return type == kTypeRational || type == kTypeSRational || type == kTypeFloat || type == kTypeDouble;
}

std::vector<SDirectory> ListWithTiffdump(const std::filesystem::path& file) {
    // The high limit keeps tiffdump from cutting long value lists short; 768 values are expected
    // in one of the fixtures.
    const std::string listing = RunTool("/usr/bin/tiffdump -m 1000000 '" + file.string() + "' 2>/dev/null");
    static const std::regex directoryLine(R"(^Directory \d+: offset (\d+) \(0x[0-9a-f]+\) next (\d+) )");
    // The groups are the tag's name or number, the tag number in brackets, the type, the count and
    // the values between the angle brackets.
    static const std::regex entryLine(R"(^(\S+) \((\w+)\) \S+ \((\d+)\) (\d+)<(.*)>$)");
    std::vector<SDirectory> directories;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, directoryLine)) {
            directories.push_back({std::stoll(match[1]), std::stoll(match[2]), {}});
        } else if (std::regex_match(line, match, entryLine) && !directories.empty()) {
            SField field;
            const std::string first = match[1];
            // A known tag is listed by name with its number in brackets, another one by its
            // number, so a leading digit decides which group is used. Base 0 also accepts numbers
            // with a 0x prefix.
            field.tag = static_cast<unsigned>(
                std::stoul(std::isdigit(first[0]) ? first : match[2].str(), nullptr, 0));
            field.type = static_cast<unsigned>(std::stoul(match[3]));
            field.count = std::stoll(match[4]);
            const std::string values = match[5];
            if (field.type == kTypeAscii) {
                field.text = values;
            } else {
                // Values are separated by blanks. Integers are read with base 0, so 0x1f and 31
                // mean the same.
                std::istringstream words(values);
                for (std::string word; words >> word;)
                    field.numbers.push_back(IsReal(field.type)
                                                ? std::stod(word)
                                                : static_cast<double>(std::stoll(word, nullptr, 0)));
            }
            directories.back().fields.push_back(field);
        }
    }
    return directories;
}

// What this layer reads, in the same form; texts as tiffdump writes them,
// with a final zero as "\0".
std::vector<SDirectory> ListWithLayer(const std::string& bytes) {
    const auto document = Open(bytes);
    ZAZ::CBufferedInputStream* input = document->GetInput();
    std::vector<SDirectory> directories;
    for (int number = 1; number <= document->GetPageCount(); ++number) {
        const CDictionary& dictionary = document->GetPage(number)->GetDictionary();
        SDirectory& listed = directories.emplace_back();
        listed.offset = dictionary.GetOffset();
        listed.next = dictionary.GetNextOffset();
        for (int i = 0; i < dictionary.GetCount(); ++i) {
            const CEntry& entry = dictionary.GetAt(i);
            // The count goes through 32 unsigned bits, so one above 0x7FFFFFFF does not appear
            // negative beside tiffdump's number.
            SField field{entry.m_tag, entry.m_type, static_cast<std::uint32_t>(entry.m_count), {}, {}};
            if (entry.m_type == kTypeAscii) {
                // Without a buffer GetAsciiString returns the size needed; the second call fills
                // the buffer.
                std::string text(static_cast<std::size_t>(entry.GetAsciiString(input, nullptr, 0)), '\0');
                const int stored = entry.GetAsciiString(input, text.data(), static_cast<int>(text.size()));
                EXPECT_EQ(stored, entry.m_count);
                // The text is cut at its first zero, and a complete read gets a backslash and a 0
                // added as visible characters: the three bytes h, i and zero are listed as four
                // characters.
                field.text = text.substr(0, text.find('\0')) + (stored == entry.m_count ? "\\0" : "");
            } else if (entry.m_type == kTypeRational) {
                field.numbers.resize(static_cast<std::size_t>(entry.m_count));
                EXPECT_TRUE(entry.GetFloatArray(input, entry.m_count, field.numbers.data()));
            } else if (!IsReal(entry.m_type)) {
                std::vector<int> values(static_cast<std::size_t>(entry.m_count));
                EXPECT_TRUE(entry.GetIntArray(input, entry.m_count, values.data()));
                for (int value : values) {
                    // The array holds signed values, so a LONG of 0xFFFFFFFF arrives as -1 and is
                    // turned back into 4294967295.
                    if (entry.m_type == kTypeLong)
                        field.numbers.push_back(static_cast<std::uint32_t>(value));
                    else
                        field.numbers.push_back(value);
                }
            }
            listed.fields.push_back(field);
        }
    }
    return directories;
}

// Compares with tiffdump's listing; values of the real types this layer does
// not convert (SRATIONAL, FLOAT, DOUBLE) are left out.
void ExpectSameListing(const std::vector<SDirectory>& ours, const std::vector<SDirectory>& reference) {
    // ASSERT leaves this function but not the test that called it. It protects the loop below,
    // which indexes both lists with one counter.
    ASSERT_EQ(ours.size(), reference.size());
    for (std::size_t d = 0; d < ours.size(); ++d) {
        SCOPED_TRACE("directory " + std::to_string(d));
        EXPECT_EQ(ours[d].offset, reference[d].offset);
        EXPECT_EQ(ours[d].next, reference[d].next);
        ASSERT_EQ(ours[d].fields.size(), reference[d].fields.size());
        for (std::size_t f = 0; f < ours[d].fields.size(); ++f) {
            const SField &a = ours[d].fields[f], &b = reference[d].fields[f];
            SCOPED_TRACE("tag " + std::to_string(b.tag));
            EXPECT_EQ(a.tag, b.tag);
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.count, b.count);
            EXPECT_EQ(a.text, b.text);
            // The numbers cannot be matched here because ListWithLayer leaves its list empty for
            // these types; tag, type and count have been compared already.
            if (a.type == kTypeSRational || a.type == kTypeFloat || a.type == kTypeDouble) continue;
            ASSERT_EQ(a.numbers.size(), b.numbers.size());
            // The tolerance follows the reference value because tiffdump prints rounded fractions:
            // for 300 it is 0.003, and for 0 the values must be equal.
            for (std::size_t v = 0; v < a.numbers.size(); ++v)
                EXPECT_NEAR(a.numbers[v], b.numbers[v], std::abs(b.numbers[v]) * 1e-5);
        }
    }
}

int TiffinfoPages(const std::filesystem::path& file) {
    const std::string listing = RunTool("/usr/bin/tiffinfo -D '" + file.string() + "' 2>/dev/null");
    int pages = 0;
    // The step of one after a hit keeps find from returning the same place again.
    for (std::size_t at = 0; (at = listing.find("TIFF Directory at offset", at)) != std::string::npos; ++at)
        ++pages;
    return pages;
}

// Files of python3-pil and tiffcp (tests/data/tiff/make.sh).
TEST(TiffDocument, ReadsWhatTiffdumpLists) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools is not installed";
    for (const char* name : {"types.tif", "le.tif", "be.tif", "multi-le.tif", "multi-be.tif"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = kFolder / name;
        const std::vector<SDirectory> ours = ListWithLayer(ReadFile(file));
        ExpectSameListing(ours, ListWithTiffdump(file));
        EXPECT_EQ(static_cast<int>(ours.size()), TiffinfoPages(file));
    }
    // Both byte orders give the same entries.
    const auto little = ListWithLayer(ReadFile(kFolder / "multi-le.tif"));
    // Offsets and links are compared too, so the two files must also agree in layout.
    ExpectSameListing(ListWithLayer(ReadFile(kFolder / "multi-be.tif")), little);
    ASSERT_EQ(little.size(), 3u);
    EXPECT_EQ(little[2].fields.back().numbers.size(), 768u);

    // BigTIFF has a different header, so the file is refused at that point and the count is -1
    // rather than 0.
    const auto bigTiff = Open(ReadFile(kFolder / "bigtiff.tif"));
    EXPECT_FALSE(bigTiff->IsValid());
    EXPECT_EQ(bigTiff->GetPageCount(), -1);
    EXPECT_EQ(bigTiff->GetPage(1), nullptr);
}

// An entry to write: tag, type and the values it is set to.
struct SWritten {
    TTag tag;
    TType type;
    std::vector<int> values;
};

const std::vector<SWritten>& EveryType() {
    // The list mixes values that fit the four-byte word with ones that do not: two SHORTs fit,
    // three need six bytes. It ascends by tag, and FillPage walks it backwards.
    static const std::vector<SWritten> entries = {
        {256, kTypeShort, {7}},
        {257, kTypeLong, {70000}},
        {258, kTypeShort, {8, 8, 8}},
        {265, kTypeShort, {1, 2}},
        {270, kTypeAscii, {'h', 'i', 0}},
        {271, kTypeAscii, {'a', ' ', 'l', 'o', 'n', 'g', 'e', 'r', 0}},
        {330, kTypeLong, {100, 200, 0x7FFFFFFF}},
        {65000, kTypeByte, {1, 2, 3, 4, 5}},
        {65001, kTypeByte, {9}},
        {65002, kTypeSByte, {-1, -2, 3}},
        {65003, kTypeUndefined, {0, 255}},
        {65004, kTypeSShort, {-5, 6, -7}},
        {65005, kTypeSLong, {-70000, 3}},
        {65006, kTypeSShort, {-9}},
        {65007, kTypeFloat, {0x3FC00000}},
    };
    return entries;
}

// Fills a page with EveryType and two RATIONAL entries; values out of line go
// to the output first.
void FillPage(CDictionary& dictionary, ZAZ::CBufferedOutputStream* output, int number) {
    // Entries are added with the highest tag first, while the listing is expected in ascending
    // order, so the order in the file has to come from the dictionary.
    for (auto it = EveryType().rbegin(); it != EveryType().rend(); ++it) {
        EXPECT_TRUE(dictionary.AddEntry(it->tag, it->type)
                        ->SetIntArray(output, static_cast<int>(it->values.size()), it->values.data()));
    }
    // 72.5 is an exact fraction, while 1/3 arrives as a rounded double and has to come back close
    // to it.
    const double resolutions[] = {300, 1.0 / 3};
    EXPECT_TRUE(dictionary.AddEntry(282, kTypeRational)->SetFloat(output, 72.5));
    EXPECT_TRUE(dictionary.AddEntry(283, kTypeRational)->SetFloatArray(output, 2, resolutions));
    const int page[2] = {number - 1, 0};
    EXPECT_TRUE(dictionary.AddEntry(297, kTypeShort)->SetIntArray(output, 2, page));
}

// Two pages in a new file through the document (little-endian), or written
// by hand in big-endian order with the document's layout.
std::string WriteTwoPages(bool bigEndian) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    if (!bigEndian) {
        {
            const ZAZ::CObjectPtr<CDocument> document(new CDocument(memory, nullptr, true));
            for (int number = 1; number <= 2; ++number) {
                const ZAZ::CObjectPtr<CPage> page(document->CreatePage());
                FillPage(page->GetDictionary(), document->GetOutput(), number);
                EXPECT_TRUE(WriteDirectory(*page));
            }
        }
        return Testing::Contents(memory);
    }
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true));
        // The length is given because the header contains zero bytes. The star is 0x2A, the 42 of
        // a TIFF header, and the first offset stays 0 until a directory exists.
        output->Write(reinterpret_cast<const unsigned char*>("MM\0*\0\0\0\0"), 8);
        long long patch = 4;
        for (int number = 1; number <= 2; ++number) {
            CDictionary dictionary;
            FillPage(dictionary, output, number);
            EXPECT_TRUE(dictionary.Write(output));
            const long long end = output->Tell();
            // The write goes back to the open link and then returns to the end, or the next page
            // would overwrite what is already there.
            EXPECT_TRUE(output->Seek(patch) &&
                        output->WriteLong(static_cast<std::uint32_t>(dictionary.GetOffset())) &&
                        output->Seek(end));
            // A directory ends with its four-byte next offset, so a directory ending at 44 has its
            // link at 40. The following page fills it in.
            patch = end - 4;
        }
    }
    return Testing::Contents(memory);
}

// The listing the written pages must give.
std::vector<SField> ExpectedFields(int number) {
    std::vector<SField> fields;
    for (const SWritten& written : EveryType()) {
        SField field{written.tag, written.type, static_cast<long long>(written.values.size()), {}, {}};
        if (written.type == kTypeAscii)
            for (int c : written.values) field.text += c ? std::string(1, static_cast<char>(c)) : "\\0";
        else if (written.type != kTypeFloat)
            field.numbers.assign(written.values.begin(), written.values.end());
        // These types are read back as unsigned bytes, so 255 stays 255 and -1 would become 255.
        // SBYTE is left out and keeps its negative numbers.
        if (written.type == kTypeUndefined || written.type == kTypeByte)
            for (double& byte : field.numbers) byte = static_cast<unsigned char>(byte);
        fields.push_back(field);
    }
    fields.push_back({282, kTypeRational, 1, {72.5}, {}});
    fields.push_back({283, kTypeRational, 2, {300, 1.0 / 3}, {}});
    fields.push_back({297, kTypeShort, 2, {static_cast<double>(number - 1), 0}, {}});
    // Fields are compared by position, so the three entries added last have to move between tags
    // 271 and 330.
    std::sort(fields.begin(), fields.end(), [](const SField& a, const SField& b) { return a.tag < b.tag; });
    return fields;
}

TEST(TiffDocument, TiffdumpReadsWhatWeWrite) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools is not installed";
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        const std::string bytes = WriteTwoPages(bigEndian);
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("cvrntiff-written-" + std::to_string(getpid()) + ".tif");
        // The temporary stream is closed at the end of the statement, so the data is complete
        // before tiffdump opens the file.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::vector<SDirectory> reference = ListWithTiffdump(file);
        std::filesystem::remove(file);
        // This shows that the two readers agree; the loop below shows that they agree on the
        // values that were set.
        ExpectSameListing(ListWithLayer(bytes), reference);
        ASSERT_EQ(reference.size(), 2u);
        EXPECT_EQ(reference[0].next, reference[1].offset);
        EXPECT_EQ(reference[0].offset % 2, 0);
        for (int number = 1; number <= 2; ++number) {
            // Offset and link are taken over from the reference, so this comparison concerns the
            // fields alone.
            SDirectory expected = reference[static_cast<std::size_t>(number - 1)];
            expected.fields = ExpectedFields(number);
            ExpectSameListing({reference[static_cast<std::size_t>(number - 1)]}, {expected});
        }
    }
}

// Damaged files of tests/data/tiff/make.sh: each is walked, every entry read
// and copied through the fuzz target's path in well under a second.
TEST(TiffDocument, HostileFilesEndQuickly) {
    const struct {
        const char* name;
        int pages;
    } cases[] = {
        {"loop.tif", 2},
        {"self-pointing.tif", 1},
        {"count-max.tif", 1},
        {"ascii-count-ffffffff.tif", 1},
        {"offsets-past-end.tif", 1},
        {"first-offset-past-end.tif", 0},
        {"entries-501.tif", 0},
        {"cut-directory.tif", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ReadFile(kFolder / "hostile" / c.name);
        // A missing fixture reads as an empty string and stops the test here instead of passing
        // for a damaged file.
        ASSERT_FALSE(bytes.empty());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(
            Fuzzing::FuzzTiffStructure(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        // A bound far above the time taken, which sanitizers and a busy machine
        // stretch: it fails a runaway, not a slow run.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        const auto document = Open(bytes);
        EXPECT_EQ(document->GetPageCount(), c.pages);
        const CPage* page = document->GetPage(1);
        // Two of the files give no page at all, which the count above has confirmed, so there are
        // no entries to look at.
        if (!page) continue;
        for (int i = 0; i < page->GetDictionary().GetCount(); ++i) {
            const CEntry& entry = page->GetDictionary().GetAt(i);
            // An entry may claim far more values than exist. A value takes at least one byte, so
            // the available count cannot exceed the size of the file.
            EXPECT_LE(entry.GetAvailableCount(document->GetInput()), static_cast<int>(bytes.size()));
            if (entry.m_type == kTypeAscii) {
                // The size query must answer 0 for the texts of these files, so a caller that
                // sizes its buffer from it, as ListWithLayer does, allocates nothing for a false
                // count.
                EXPECT_EQ(entry.GetAsciiString(document->GetInput(), nullptr, 0), 0);
            }
        }
    }
}

}  // namespace
}  // namespace TIFF
