// The page adapter and the page walk: boxes and rotation against qpdf and
// pikepdf (Debian packages qpdf and python3-pikepdf) over every PDF file of
// the test data, resources own, inherited or made, content replaced or
// appended (appended content drawn as on a clean page, by mutool trace of
// mupdf-tools), a thousand new pages written and read back, and what cannot
// be had yet. The checks against a tool are skipped without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfstring.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using PDF::Testing::CRecordingHandler;
using PDF::Testing::Memory;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string DataFile(const std::string& relative) {
    return ReadFile(fs::path(CVRN_TEST_DATA_DIR) / relative);
}

// The encrypted files of the test data open with the user password "user",
// but for rc4-40.pdf, which has none.
const char* PasswordOf(const fs::path& file) {
    return file.parent_path().filename() == "encrypted" && file.stem() != "rc4-40" ? "user" : "";
}

ZAZ::CObjectPtr<CDocument> OpenBytes(const std::string& bytes, ZAZ::IErrorContext* context,
                                     const char* password = "") {
    return CDocument::Open(Memory(bytes).Get(), PDF::CTextString(password), context, false);
}

std::string BoxText(const ZAZ::CRect& box) {
    std::ostringstream text;
    text << box.left << ' ' << box.bottom << ' ' << box.right << ' ' << box.top;
    return text.str();
}

// One line per page: the five boxes and the rotation.
std::string DescribePages(CDocument& document) {
    using TGetBox = bool (DOC::IPage::*)(ZAZ::CRect&) const;
    static constexpr TGetBox kOtherBoxes[] = {&DOC::IPage::GetCropBox, &DOC::IPage::GetTrimBox,
                                              &DOC::IPage::GetBleedBox, &DOC::IPage::GetArtBox};
    std::string lines;
    const auto pages = document.GetPageExtractor(nullptr);
    for (auto page = pages->GetNext(); page != nullptr; page = pages->GetNext()) {
        ZAZ::CRect box;
        page->GetMediaBox(box);
        lines += BoxText(box);
        for (const TGetBox get : kOtherBoxes) {
            ((*page).*get)(box);
            lines += " | " + BoxText(box);
        }
        lines += " | " + std::to_string(page->GetRotate()) + "\n";
    }
    return lines;
}

// The same read by pikepdf for each file named with its password, the
// lines of a file after a line "== file": media, crop and trim box as it
// gives them (the crop box falling back to the media box, the trim box to the
// crop box; a page without media box anywhere taken as US Letter, the
// customary default), bleed and art box as stored on the page or else the
// crop box, and Rotate from the page or its nearest ancestor; boxes with
// their corners ordered.
constexpr const char* kPikepdfPages = R"(
import sys, pikepdf
def text(box):
    v = [float(x) for x in box]
    return ' '.join('%g' % x for x in (min(v[0], v[2]), min(v[1], v[3]), max(v[0], v[2]), max(v[1], v[3])))
# A box without area is no box, as pdfinfo and viewers read it.
def sized(box, fallback):
    if box is None:
        return fallback
    v = [float(x) for x in box]
    return box if v[0] != v[2] and v[1] != v[3] else fallback
def rotate(node):
    while node is not None:
        if '/Rotate' in node:
            return int(node.Rotate)
        node = node.get('/Parent')
    return 0
for path, password in zip(sys.argv[1::2], sys.argv[2::2]):
    print('== ' + path)
    with pikepdf.open(path, password=password) as pdf:
        for page in pdf.pages:
            media = sized(page.mediabox, [0, 0, 612, 792])
            crop = sized(page.cropbox, media)
            trim = sized(page.trimbox, crop)
            own = lambda key: page.obj[key] if key in page.obj else crop
            print(' | '.join([text(media), text(crop), text(trim), text(own('/BleedBox')), text(own('/ArtBox')),
                              str(rotate(page.obj))]))
)";

// Every PDF file of the test data (the encrypted ones with their password)
// and the pikepdf-made tree that hands boxes and rotation down: the pages the
// adapter walks are those qpdf counts, with pikepdf's boxes and rotation.
TEST(AdapterPage, BoxesAndRotationAsPeersReadThem) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "needs python3-pikepdf and qpdf";
    std::string ours, arguments;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(CVRN_TEST_DATA_DIR)) {
        if (entry.path().extension() != ".pdf" || entry.path().parent_path().filename() == "fuzz") continue;
        const std::string path = entry.path().string();
        const std::string password = PasswordOf(entry.path());
        // Files qpdf reads only with warnings are left out: how readers
        // recover from damage is theirs to choose.
        const std::string counted = PDF::Testing::Output(
            "n=$(qpdf --password='" + password + "' --show-npages '" + path + "' 2>/dev/null) && echo $n");
        if (counted.empty()) continue;
        CRecordingHandler handler;
        ZAZ::CObjectPtr<CDocument> document;
        try {
            document = OpenBytes(ReadFile(entry.path()), &handler, password.c_str());
        } catch (const PDF::CError& error) {
            ADD_FAILURE() << path << " throws " << std::hex << error.GetErrorCode();
            continue;
        }
        EXPECT_EQ(document->GetPageCount(), std::stoi(counted)) << path;
        ours += "== " + path + "\n" + DescribePages(*document);
        arguments += " '" + path + "' '" + password + "'";
        ++files;
    }
    EXPECT_GE(files, 49);
    EXPECT_EQ(ours, PDF::Testing::RunPython(kPikepdfPages, arguments));
}

std::string ThreePages() {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /ProcSet [/PDF] >> >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Resources << /ProcSet [/Text] >> >>");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Group << /S /Transparency /K false >> >>");
    pdf.Stream(6, "", "0 0 1 1 re");
    pdf.Stream(7, "", "f");
    pdf.XRefTable("/Size 8 /Root 1 0 R");
    return pdf.Text();
}

TEST(AdapterPage, WalksThePagesInOrderAndStartsOver) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(ThreePages(), nullptr);
    const auto pages = document->GetPageExtractor(nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        for (int number = 1; number <= 3; ++number) {
            const ZAZ::CObjectPtr<DOC::IPage> page = pages->GetNext();
            ASSERT_NE(page, nullptr) << number;
            EXPECT_EQ(dynamic_cast<CPage*>(page.Get())->Get(), document->GetPage(number)->Get()) << number;
        }
        EXPECT_EQ(pages->GetNext(), nullptr);
        EXPECT_EQ(pages->GetNext(), nullptr);
        pages->Reset();
    }
}

// Own resources are the page's; a page that only inherits gets a dictionary
// of its own when asked to create one, else reads the inherited one.
TEST(AdapterPage, ResourcesOwnInheritedOrMade) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(ThreePages(), nullptr);
    const struct {
        int page;
        bool create;
        const char* procSet;  // null: an empty dictionary of the page's own
        bool own;
    } cases[] = {{1, false, "PDF", false},
                 {2, false, "Text", true},
                 {2, true, "Text", true},
                 {1, true, nullptr, true}};
    for (const auto& c : cases) {
        const ZAZ::CObjectPtr<CPage> page = document->GetPage(c.page);
        const PDF::CResources* resources = page->GetResources(c.create);
        ASSERT_NE(*resources, nullptr) << c.page << c.create;
        EXPECT_EQ(page->GetResources(!c.create), resources);
        const PDF::CObjectPtr procSet = (*resources)->GetEntry("ProcSet");
        if (c.procSet == nullptr) {
            EXPECT_EQ((*resources)->GetSize(), 0);
        } else {
            EXPECT_STREQ(procSet->GetAt(0)->GetName(), c.procSet) << c.page << c.create;
        }
        EXPECT_EQ(page->Get()->GetEntry("Resources") == *resources, c.own) << c.page << c.create;
    }
}

TEST(AdapterPage, KnockoutOnlyFromTheGroup) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(ThreePages(), nullptr);
    EXPECT_FALSE(document->GetPage(1)->IsKnockout());
    EXPECT_FALSE(document->GetPage(3)->IsKnockout());
    const ZAZ::CObjectPtr<CDocument> inherited = OpenBytes(DataFile("pdfdoc/inherited.pdf"), nullptr);
    EXPECT_TRUE(inherited->GetPage(4)->IsKnockout());
}

std::string Read(IContent& content) {
    const PDF::CByteStreamPtr stream = content.GetStream();
    return stream != nullptr ? PDF::Testing::ReadAll(stream.Get()) : std::string();
}

// A document only read gets one new compressed stream in place of its
// content.
TEST(AdapterPage, ContentOfADocumentReadIsReplaced) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(ThreePages(), nullptr);
    const ZAZ::CObjectPtr<CPage> page = document->GetPage(1);
    EXPECT_EQ(Read(*page), "0 0 1 1 re f");
    ASSERT_TRUE(page->SetContent(Memory("0 0 2 2 re S").Get()));
    const PDF::CObjectPtr contents = page->GetContents();
    ASSERT_TRUE(contents->IsStream());
    EXPECT_TRUE(contents->GetEntry("Filter")->NameIs("FlateDecode"));
    EXPECT_EQ(Read(*page), "0 0 2 2 re S");
    EXPECT_EQ(Read(*document->GetPage(1)), "0 0 2 2 re S");
}

struct CWritten {
    CWritten() : document(CDocument::Create(output, &handler)) {}
    // The file written at close.
    std::string Close() {
        EXPECT_TRUE(document->Close());
        output->Reset();
        return PDF::Testing::ReadAll(output.Get());
    }

    CRecordingHandler handler;
    ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
    ZAZ::CObjectPtr<CDocument> document;
};

// The old content leaves a q open and a doubled scale: the content appended
// behind it still draws where it draws on a page of its own.
TEST(AdapterPage, AppendedContentDrawsAsOnACleanPage) {
    CWritten written;
    const char* square = "10 10 20 30 re f\n";
    for (const char* before : {"q 2 0 0 2 0 0 cm\n", ""}) {
        const ZAZ::CObjectPtr<DOC::IPage> page = written.document->AppendNewPage(ZAZ::CRect(0, 0, 100, 100));
        auto* content = dynamic_cast<CPage*>(page.Get());
        if (*before != 0) {
            ASSERT_TRUE(content->SetContent(Memory(before).Get()));
        }
        ASSERT_TRUE(content->SetContent(Memory(square).Get()));
        page->Finalize();
    }
    const std::string file = written.Close();
    const ZAZ::CObjectPtr<CDocument> reread = OpenBytes(file, nullptr);
    EXPECT_EQ(Read(*reread->GetPage(1)), std::string("q\n q 2 0 0 2 0 0 cm\n Q\n") + square);

    if (!PDF::Testing::Succeeds("mutool -v")) GTEST_SKIP() << "needs mupdf-tools";
    const fs::path path = fs::temp_directory_path() / ("cvrn-appended-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << file;
    // The filled paths of each page, as mutool draws them.
    std::vector<std::string> fills(2);
    const std::string trace = PDF::Testing::Output("mutool trace '" + path.string() + "' 2>/dev/null");
    fs::remove(path);
    int page = -1;
    bool inFill = false;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        if (line.find("<fill_path") != std::string::npos) inFill = true;
        if (inFill && page >= 0 && page < 2) fills[page] += line + "\n";
        if (line.find("</fill_path>") != std::string::npos) inFill = false;
    }
    EXPECT_NE(fills[1].find("x=\"30\""), std::string::npos) << trace;
    EXPECT_EQ(fills[0], fills[1]);
}

// A thousand new pages of mixed boxes, rotations and content: qpdf finds the
// file sound, and every value reads back as it was set.
TEST(AdapterPage, ThousandNewPagesReadBackEqual) {
    constexpr int kPages = 1000;
    CWritten written;
    const auto describe = [](int number, ZAZ::CRect& media, ZAZ::CRect& crop, int& rotate,
                             std::string& content) {
        media = ZAZ::CRect(0, 0, 200 + number, 300 + number % 7);
        crop = ZAZ::CRect(number % 5, number % 3, 150 + number % 11, 250);
        rotate = (number % 4) * 90;
        content = "0 0 " + std::to_string(number) + " 5 re f\n";
    };
    for (int number = 1; number <= kPages; ++number) {
        ZAZ::CRect media, crop;
        int rotate = 0;
        std::string content;
        describe(number, media, crop, rotate, content);
        const ZAZ::CObjectPtr<DOC::IPage> page = written.document->AppendNewPage(media);
        if (number % 2 == 0) page->SetCropBox(crop);
        if (number % 3 == 0) page->SetTrimBox(crop);
        page->SetRotate(rotate);
        EXPECT_EQ(dynamic_cast<CPage*>(page.Get())->Get()->GetEntry("Rotate") != nullptr, rotate != 0);
        ASSERT_TRUE(dynamic_cast<CPage*>(page.Get())->SetContent(Memory(content).Get()));
        page->Finalize();
    }
    const std::string file = written.Close();
    if (PDF::Testing::Succeeds("qpdf --version")) {
        const fs::path path =
            fs::temp_directory_path() / ("cvrn-thousand-" + std::to_string(getpid()) + ".pdf");
        std::ofstream(path, std::ios::binary) << file;
        EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path.string() + "'"));
        fs::remove(path);
    }
    const ZAZ::CObjectPtr<CDocument> reread = OpenBytes(file, nullptr);
    ASSERT_EQ(reread->GetPageCount(), kPages);
    const auto pages = reread->GetPageExtractor(nullptr);
    for (int number = 1; number <= kPages; ++number) {
        ZAZ::CRect media, crop, box;
        int rotate = 0;
        std::string content;
        describe(number, media, crop, rotate, content);
        const ZAZ::CObjectPtr<DOC::IPage> page = pages->GetNext();
        ASSERT_NE(page, nullptr);
        page->GetMediaBox(box);
        EXPECT_EQ(BoxText(box), BoxText(media)) << number;
        page->GetCropBox(box);
        EXPECT_EQ(BoxText(box), BoxText(number % 2 == 0 ? crop : media)) << number;
        page->GetTrimBox(box);
        EXPECT_EQ(BoxText(box), BoxText(number % 2 == 0 || number % 3 == 0 ? crop : media)) << number;
        EXPECT_EQ(page->GetRotate(), rotate) << number;
        EXPECT_EQ(Read(*dynamic_cast<CPage*>(page.Get())), content) << number;
    }
    EXPECT_EQ(pages->GetNext(), nullptr);
}

// Content is read by an extractor that hands out the page's one path, and
// the page's resources are listed (pdfdocresourceextractor_test.cpp), neither
// with a report.
TEST(AdapterPage, OperatorsAndResources) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(ThreePages(), nullptr);
    const ZAZ::CObjectPtr<CPage> page = document->GetPage(1);
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > extractor = page->GetContentExtractor(&handler);
    ASSERT_NE(extractor, nullptr);
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::ePaintPath);
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::eNone);
    EXPECT_NE(page->GetResourceExtractor(&handler), nullptr);
    EXPECT_TRUE(handler.m_codes.empty());
    EXPECT_EQ(page->GetResourceContainer().Get(), static_cast<DOC::IResourceContainer*>(document.Get()));
}

}  // namespace
}  // namespace PDFDOC
