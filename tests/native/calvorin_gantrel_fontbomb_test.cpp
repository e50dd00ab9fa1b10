// Text extraction through the C interface of pages whose font file holds a
// small program followed by 2 GiB or more of zeros
// (tests/data/fontprogram/make_font_bomb.py): a program that ends before the
// zeros gives the text the same page with the program alone gives; one whose
// structure reaches into the zeros is refused once its bound is read. Either
// way the data are decoded once, no further than the bound, in far less
// memory than the zeros. The bytes decoded are counted at zlib's inflate,
// which the test program wraps (tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "calvorin_gantrel_c.h"
#include "zidive/font/pdffontdescriptor.h"

// The bytes inflate gave out in this process.
unsigned long long g_inflatedBytes = 0;

extern "C" int __real_inflate(z_streamp stream, int flush);

extern "C" int __wrap_inflate(z_streamp stream, int flush) {
    const uLong before = stream->total_out;
    const int result = __real_inflate(stream, flush);
    g_inflatedBytes += stream->total_out - before;
    return result;
}

namespace {

namespace fs = std::filesystem;

// The fixtures of the script, made once per run and removed at exit.
class CFixtures {
public:
    CFixtures() : m_folder(fs::temp_directory_path() / ("cvrn-c-font-bombs-" + std::to_string(getpid()))) {
        fs::create_directories(m_folder);
        const std::string command = "/usr/bin/python3 '" + CVRN_TEST_DATA_DIR +
                                    "/fontprogram/make_font_bomb.py' '" + m_folder.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ~CFixtures() { fs::remove_all(m_folder); }
    CFixtures(const CFixtures&) = delete;
    CFixtures& operator=(const CFixtures&) = delete;

    const fs::path& Folder() const { return m_folder; }

private:
    fs::path m_folder;
};

const fs::path& Fixtures() {
    static const CFixtures fixtures;
    return fixtures.Folder();
}

long long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

// The text of the first text element of the first page, and the growth of
// the resident set's peak while it was extracted (Linux restarts the peak
// at the present size when clear_refs is given 5).
struct TExtracted {
    std::u16string text;
    long long peakGrowthKiB = 0;
    unsigned long long inflatedBytes = 0;
};

TExtracted ExtractText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = StatusKiB("VmRSS");
    const unsigned long long inflatedBefore = g_inflatedBytes;
    TQlxSys_StreamDescriptor stream;
    QlxSys_MemoryStreamDescriptor_Create(&stream);
    QlxSys_StreamDescriptor_Write(&stream, bytes.data(), bytes.size());
    TQlxPdf_Document* document = QlxPdf_Document_OpenA(&stream, nullptr);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    TExtracted extracted;
    if (QlxPdfContent_ContentExtractorIterator_MoveNext(iterator)) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        TQlxPdfContent_Text* text =
            QlxPdfContent_TextElement_GetText(reinterpret_cast<TQlxPdfContent_TextElement*>(element));
        TQlxPdfContent_TextFragment* fragment = QlxPdfContent_Text_Get(text, 0);
        // The length counts the terminating zero.
        const size_t length = QlxPdfContent_TextFragment_GetTextW(fragment, nullptr, 0);
        extracted.text.assign(length, u'\0');
        QlxPdfContent_TextFragment_GetTextW(fragment,
                                            reinterpret_cast<unsigned short*>(extracted.text.data()), length);
        if (!extracted.text.empty()) extracted.text.pop_back();
        for (void* handle :
             {static_cast<void*>(fragment), static_cast<void*>(text), static_cast<void*>(element)})
            Qlx_Release(handle);
    }
    extracted.peakGrowthKiB = StatusKiB("VmHWM") - before;
    extracted.inflatedBytes = g_inflatedBytes - inflatedBefore;
    for (void* handle : {static_cast<void*>(iterator), static_cast<void*>(extractor),
                         static_cast<void*>(content), static_cast<void*>(page), static_cast<void*>(pages)})
        Qlx_Release(handle);
    QlxPdf_Document_Close(document);
    QlxSys_MemoryStreamDescriptor_Close(&stream);
    return extracted;
}

bool HasFontTools() {
    return std::system("/usr/bin/python3 -c 'import fontTools.fontBuilder' 2>/dev/null") == 0;
}

// What a font file may be decoded to in all: its bound once, and the outer
// Flate layer's output (the inner layer's compressed zeros, a thousandth of
// what they inflate to).
constexpr unsigned long long kMaxInflatedBytes = PDF::CFontFile::kMaxProgramBytes + (1 << 20);
constexpr long long kMaxPeakGrowthKiB = (PDF::CFontFile::kMaxProgramBytes >> 10) + (100 << 10);

TEST(FontBombExtraction, SymbolicFontOfAProgramFollowedByGigabytes) {
    if (!HasFontTools()) GTEST_SKIP() << "needs python3-fonttools";
    const TExtracted plain = ExtractText(Fixtures() / "plain.pdf");
    ASSERT_FALSE(plain.text.empty());
    const TExtracted bomb = ExtractText(Fixtures() / "bomb.pdf");
    EXPECT_EQ(bomb.text, plain.text);
    EXPECT_LT(bomb.peakGrowthKiB, 100 << 10);
    EXPECT_LT(bomb.inflatedBytes, 1u << 20);
}

// Programs whose own structure reaches beyond the bound: the font layer
// refuses them once the bound is read, and the text decoders, which read the
// program again for its encoding or its glyphs' Unicode values, do not
// decode the data a second time. The simple fonts' codes then read through
// the standard encoding.
TEST(FontBombExtraction, ProgramsReachingBeyondTheBoundAreDecodedOnce) {
    if (!HasFontTools()) GTEST_SKIP() << "needs python3-fonttools";
    struct TCase {
        const char* file;
        const char16_t* text;  // null: any text
    };
    const TCase cases[] = {
        {"beyond-limit.pdf", u"ABC"},      // a table placed 1 GiB into the zeros
        {"table-span.pdf", u"ABC"},        // a table recorded as 2.125 GiB long
        {"type1-no-trailer.pdf", u"ABC"},  // a Type 1 program measured to its trailer
        {"cid-truetype.pdf", nullptr},     // the table span in a CID TrueType font
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.file);
        const TExtracted extracted = ExtractText(Fixtures() / test.file);
        if (test.text != nullptr) EXPECT_EQ(extracted.text, test.text);
        EXPECT_GT(extracted.inflatedBytes, static_cast<unsigned long long>(PDF::CFontFile::kMaxProgramBytes));
        EXPECT_LT(extracted.inflatedBytes, kMaxInflatedBytes);
        EXPECT_LT(extracted.peakGrowthKiB, kMaxPeakGrowthKiB);
    }
}

}  // namespace
