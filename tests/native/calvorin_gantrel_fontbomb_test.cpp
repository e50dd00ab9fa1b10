// Text extraction through the C interface of a page whose symbolic TrueType
// font has a FontFile2 of a small program followed by 2 GiB of zeros
// (tests/data/fontprogram/make_font_bomb.py): the text is the one the same
// page with the program alone gives, in far less memory than the zeros.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "calvorin_gantrel_c.h"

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
};

TExtracted ExtractText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = StatusKiB("VmRSS");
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
    for (void* handle : {static_cast<void*>(iterator), static_cast<void*>(extractor),
                         static_cast<void*>(content), static_cast<void*>(page), static_cast<void*>(pages)})
        Qlx_Release(handle);
    QlxPdf_Document_Close(document);
    QlxSys_MemoryStreamDescriptor_Close(&stream);
    return extracted;
}

TEST(FontBombExtraction, SymbolicFontOfAProgramFollowedByGigabytes) {
    if (std::system("/usr/bin/python3 -c 'import fontTools.fontBuilder' 2>/dev/null") != 0)
        GTEST_SKIP() << "needs python3-fonttools";
    const TExtracted plain = ExtractText(Fixtures() / "plain.pdf");
    ASSERT_FALSE(plain.text.empty());
    const TExtracted bomb = ExtractText(Fixtures() / "bomb.pdf");
    EXPECT_EQ(bomb.text, plain.text);
    EXPECT_LT(bomb.peakGrowthKiB, 100 << 10);
}

}  // namespace
