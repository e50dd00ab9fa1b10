// Resources and colour of a merge: default resources folded entry by entry
// (pdffonts tells which font survived), the device colours of an input made
// for an RGB intent kept in meaning in an output made for a CMYK one
// (pikepdf reads the result, mutool and pdftoppm draw it as the input), and
// hostile colour spaces that end at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "copier_support.h"
#include "hang_bound.h"
#include "onepage_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "splmrg_support.h"
#include "tool_support.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF {
namespace {

using Fuzzing::CPageCopyDriver;
using Testing::CMerge;
using Testing::COpenedCopy;
using Testing::CPdfBuilder;
using Testing::ReadFileBytes;
using Testing::SplMrgData;

const char* const kRGBProfile = "/usr/share/color/icc/ghostscript/default_rgb.icc";
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::string Fixture(const char* name) {
    return ReadFileBytes(SplMrgData(name));
}

CObjectPtr FormResources(CSplMrgInputDocument* input) {
    return input->GetCatalog()->GetEntry("AcroForm")->GetEntry("DR");
}

std::string Names(const CObjectPtr& dictionary) {
    std::string names;
    for (int at = dictionary->GetBegin(); at != dictionary->GetEnd(); at = dictionary->GetNext(at))
        names += std::string(names.empty() ? "" : " ") + dictionary->GetKey(at);
    return names;
}

std::string ArrayNames(const CObjectPtr& array) {
    std::string names;
    for (int index = 0; index < array->GetSize(); ++index)
        names += std::string(index == 0 ? "" : " ") + array->GetAt(index)->GetName();
    return names;
}

// "name:emb" for each font pdffonts lists, in its order.
std::string ListedFonts(const std::string& bytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-fonts-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string listing = Testing::Output("pdffonts '" + path.string() + "'");
    std::filesystem::remove(path);
    // The emb column stands where the header names it.
    const std::size_t column = listing.find("emb");
    std::string fonts;
    std::size_t line = listing.find('\n', listing.find("---"));
    while (column != std::string::npos && line != std::string::npos && line + 1 < listing.size()) {
        const std::size_t end = listing.find('\n', line + 1);
        const std::string row = listing.substr(line + 1, end - line - 1);
        if (row.size() > column)
            fonts += (fonts.empty() ? "" : " ") + row.substr(0, row.find(' ')) + ":" +
                     row.substr(column, row.find(' ', column) - column);
        line = end;
    }
    return fonts;
}

// The output's /DR, copied from one fixture, with a second fixture's merged
// into it; the output page draws with it.
TEST(SplMrgResourcesTest, MergeResourcesDecidesPerEntry) {
    if (!Testing::Succeeds("pdffonts -v")) GTEST_SKIP() << "needs poppler-utils";
    const struct {
        const char *output, *input;
        std::string fonts, font, space, forms, procSet, renames;
        int unchosen;
    } cases[] = {
        {"dr_plain.pdf", "dr_plain.pdf", "Helvetica:no", "Helv", "Indexed", "Fm", "PDF Text", "", 0},
        // The embedded font and the calibrated space win; the differing form
        // joins under a new name.
        {"dr_plain.pdf", "dr_embedded.pdf", "DejaVuSans:yes", "Helv", "ICCBased", "Fm Fm1", "PDF Text ImageB",
         "XObject Fm Fm1;", 1},
        {"dr_embedded.pdf", "dr_plain.pdf", "DejaVuSans:yes", "Helv", "ICCBased", "Fm Fm1", "PDF ImageB Text",
         "XObject Fm Fm1;", 1},
        // Two embedded fonts: both kept, the input's renamed.
        {"dr_embedded.pdf", "dr_other.pdf", "DejaVuSans:yes DejaVuSans-Bold:yes", "Helv Helv1", "ICCBased",
         "Fm", "PDF ImageB", "Font Helv Helv1;", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.output) + " <- " + test.input);
        Testing::CLogCapture log;
        CMerge merge;
        CSplMrgInputDocument* first = merge.AddInput(Fixture(test.output));
        CSplMrgInputDocument* second = merge.AddInput(Fixture(test.input));
        ASSERT_TRUE(first != nullptr && second != nullptr);
        CPageCopyDriver one(first, merge.Output(), 0), two(second, merge.Output(), 0);
        ASSERT_TRUE(one.Init(first, merge.Output()) && two.Init(second, merge.Output()));
        const CObjectPtr resources = one.Traverse(FormResources(first), g_aResources, false);
        ASSERT_NE(resources, nullptr);
        std::string renames;
        for (const auto& rename : two.MergeResources(FormResources(second), resources))
            renames += rename.category + " " + rename.name + " " + rename.newName + ";";
        EXPECT_EQ(renames, test.renames);
        EXPECT_EQ(log.Count("Unable to choose resource."), test.unchosen);
        EXPECT_EQ(Names(resources->GetEntry("Font")), test.font);
        EXPECT_STREQ(resources->GetEntry("ColorSpace")->GetEntry("CS0")->GetAt(0)->GetName(),
                     test.space.c_str());
        EXPECT_EQ(Names(resources->GetEntry("XObject")), test.forms);
        EXPECT_EQ(Names(resources->GetEntry("ExtGState")), "GS0");
        EXPECT_EQ(ArrayNames(resources->GetEntry("ProcSet")), test.procSet);
        resources->Store(true);
        CPage page = merge.Output()->CreatePage();
        page.SetMediaBox(CRect(0, 0, 200, 200));
        page.SetResources(resources);
        page.AddContent(Testing::Memory("BT /Helv 18 Tf 20 160 Td (Helv) Tj ET /Fm Do").Get());
        merge.Output()->AddPage(page);
        const std::string bytes = merge.Close();
        EXPECT_TRUE(Testing::QpdfAccepts(bytes));
        EXPECT_EQ(ListedFonts(bytes), test.fonts);
    }
}

// ---------------------------------------------------------------- colour

// Prints, for each page of argv[1]: the default colour spaces of its
// resources and those of its forms ("none" without any), RGB and CMYK ones
// with whether their profile bytes have the md5 of argv[2], the colour space
// of each image (an array by its family), and whether its graphics states
// keep OPM.
constexpr const char* kColourScript = R"(
import sys, hashlib, pikepdf
pdf = pikepdf.open(sys.argv[1])
expected = hashlib.md5(open(sys.argv[2], 'rb').read()).hexdigest()
def family(space):
    return str(space[0]) if isinstance(space, pikepdf.Array) else str(space)
def describe(resources):
    spaces = resources.get('/ColorSpace', {})
    words = []
    for key, word in (('/DefaultRGB', 'RGB'), ('/DefaultCMYK', 'CMYK')):
        if key in spaces:
            profile = spaces[key][1].read_bytes()
            words.append(word + '=' + family(spaces[key]) + ':' + str(hashlib.md5(profile).hexdigest() == expected))
    if '/DefaultGray' in spaces:
        words.append('gray=' + family(spaces['/DefaultGray']))
    words = words or ['none']
    for name, xobject in resources.get('/XObject', {}).items():
        if xobject.Subtype == pikepdf.Name.Image:
            words.append(name + '=' + family(xobject.ColorSpace))
        else:
            words.append(name + '{' + describe(xobject.Resources) + '}')
    for name, state in resources.get('/ExtGState', {}).items():
        words.append(name + ('.OPM' if '/OPM' in state else ''))
    return ' '.join(words)
for page in pdf.pages:
    print(describe(page.Resources))
)";

std::string Describe(const std::string& bytes, const char* profile) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-colour-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string described =
        Testing::RunPython(kColourScript, "'" + path.string() + "' '" + std::string(profile) + "'");
    std::filesystem::remove(path);
    return described;
}

bool HasProfiles() {
    return std::filesystem::exists(kRGBProfile) && std::filesystem::exists(kCMYKProfile);
}

// A PDF/A-2b fixture merged into a PDF/A-2b output made for profile; with
// components, the input profile's N is set to it first.
std::string MergedInto(const char* profile, int components = 0, const char* fixture = "pdfa_rgb.pdf") {
    CMerge merge;
    merge.Output()->SetCompliance(ePDFA2b);
    if (!merge.Output()->SetOutputIntent(profile)) return std::string();
    CSplMrgInputDocument* input = merge.AddInput(Fixture(fixture));
    if (input == nullptr) return std::string();
    if (components != 0)
        input->GetOutputIntent()
            ->GetEntry("DestOutputProfile")
            ->AddEntry("N", CIntegerObject::Shared(components));
    return merge.CopyAll(input, 0) ? merge.Close() : std::string();
}

// Of pixels drawn from the same page, at most 1 % may lie more than 8 levels
// apart in a channel.
void ExpectDrawnAlike(Testing::TRenderer renderer, const std::string& output, const std::string& input,
                      int page) {
    const auto drawn = Testing::Render(renderer, output, page, 50),
               expected = Testing::Render(renderer, input, page, 50);
    ASSERT_TRUE(drawn.has_value() && expected.has_value()) << Testing::RendererName(renderer);
    ASSERT_EQ(drawn->rgb.size(), expected->rgb.size());
    const std::size_t apart = Testing::PixelsApart(*drawn, *expected, 8);
    EXPECT_LE(apart * 100, drawn->rgb.size() / 3) << Testing::RendererName(renderer) << " page " << page;
}

// The file without its output intents, written again by pikepdf; empty
// when that fails.
std::string WithoutIntents(const std::string& bytes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string in = (folder / ("cvrn-intent-" + std::to_string(getpid()) + ".pdf")).string();
    const std::string out = (folder / ("cvrn-nointent-" + std::to_string(getpid()) + ".pdf")).string();
    std::ofstream(in, std::ios::binary) << bytes;
    Testing::RunPython(
        "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\ndel pdf.Root['/OutputIntents']\n"
        "pdf.save(sys.argv[2])\n",
        "'" + in + "' '" + out + "'");
    const std::string stripped = ReadFileBytes(out);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return stripped;
}

TEST(SplMrgColourTest, DeviceColoursKeepTheirMeaningUnderAnotherIntent) {
    if (!HasProfiles() || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs ghostscript's profiles and pikepdf";
    const std::string input = Fixture("pdfa_rgb.pdf");
    const std::string merged = MergedInto(kCMYKProfile);
    ASSERT_FALSE(merged.empty());
    EXPECT_TRUE(Testing::QpdfAccepts(merged));
    // Every resources dictionary gets the input profile as DefaultRGB and a
    // ICC-based DefaultGray; the gray image loses DeviceGray; with an RGB
    // profile the overprint mode stays.
    EXPECT_EQ(Describe(merged, kRGBProfile),
              "RGB=/ICCBased:True gray=/ICCBased /Im1=/ICCBased /GS0.OPM\n"
              "RGB=/ICCBased:True gray=/ICCBased /Fm{RGB=/ICCBased:True gray=/ICCBased} /Im2=/Indexed\n");
    // mutool draws both files as they are. pdftoppm proofs ICC-based and
    // calibrated colours into a CMYK output intent (sRGB red draws as
    // 237 28 36, as it does for the input given that intent and its own
    // profile as DefaultRGB), so it draws both without their intents.
    for (int page = 1; page <= 2; ++page) {
        if (Testing::HasRenderer(Testing::TRenderer::eMutool))
            ExpectDrawnAlike(Testing::TRenderer::eMutool, merged, input, page);
        if (Testing::HasRenderer(Testing::TRenderer::ePoppler))
            ExpectDrawnAlike(Testing::TRenderer::ePoppler, WithoutIntents(merged), WithoutIntents(input),
                             page);
    }
}

// Overprint of CMYK content means what the input profile's separations
// make of it: an input made for a CMYK intent loses OPM.
TEST(SplMrgColourTest, CMYKInputLosesOverprintMode) {
    if (!HasProfiles() || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs ghostscript's profiles and pikepdf";
    const std::string merged = MergedInto(kRGBProfile, 0, "pdfa_cmyk.pdf");
    EXPECT_TRUE(Testing::QpdfAccepts(merged));
    EXPECT_EQ(Describe(merged, kCMYKProfile),
              "CMYK=/ICCBased:True gray=/ICCBased /Im1=/ICCBased /GS0\n"
              "CMYK=/ICCBased:True gray=/ICCBased /Fm{CMYK=/ICCBased:True gray=/ICCBased} /Im2=/Indexed\n");
}

TEST(SplMrgColourTest, NoAdjustmentForTheSameProfileOrAnInvalidOne) {
    if (!HasProfiles() || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs ghostscript's profiles and pikepdf";
    const std::string unchanged = "none /Im1=/DeviceGray /GS0.OPM\nnone /Fm{none} /Im2=/Indexed\n";
    EXPECT_EQ(Describe(MergedInto(kRGBProfile), kRGBProfile), unchanged);
    {
        Testing::CLogCapture log;
        EXPECT_EQ(Describe(MergedInto(kCMYKProfile, 2), kRGBProfile), unchanged);
        EXPECT_EQ(log.Count("Error: invalid output intent."), 1);
    }
    // The same profile: the input's stands for the output's own object.
    CMerge merge;
    ASSERT_TRUE(merge.Output()->SetOutputIntent(kRGBProfile));
    EXPECT_FALSE(merge.Output()->SetOutputIntent(kCMYKProfile));
    CSplMrgInputDocument* input = merge.AddInput(Fixture("pdfa_rgb.pdf"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(merge.CopyAll(input, 0));
    const int profile = input->GetOutputIntent()->GetEntry("DestOutputProfile")->GetObjNumber();
    EXPECT_EQ(merge.OutputNumber(input, profile),
              merge.Output()->GetOutputIntent()->GetEntry("DestOutputProfile")->GetObjNumber());
}

TEST(SplMrgColourTest, PDFAOutputSharesSeparationsByColorantName) {
    for (const bool pdfa : {true, false}) {
        CMerge merge;
        if (pdfa) merge.Output()->SetCompliance(ePDFA2b);
        for (const char* name : {"sep_a.pdf", "sep_b.pdf"}) {
            CSplMrgInputDocument* input = merge.AddInput(Fixture(name));
            ASSERT_NE(input, nullptr);
            ASSERT_TRUE(merge.CopyAll(input, 0));
        }
        COpenedCopy copy(merge.Close());
        ASSERT_TRUE(copy.opened);
        const auto space = [&copy](int page) {
            return copy.Page(page)->GetEntry("Resources")->GetEntry("ColorSpace")->GetEntry("CS0");
        };
        EXPECT_EQ(space(1)->GetObjNumber() == space(2)->GetObjNumber(), pdfa);
        // The first input's alternate wins: red.
        EXPECT_EQ(space(2)->GetAt(3)->GetEntry("C1")->GetAt(0)->GetIntegerValue(), pdfa ? 1 : 0);
    }
}

// A page filling in CS0 with further objects from 10 on.
std::string ColourSpacePage(const std::vector<std::string>& objects) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(
        3,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /ColorSpace << /CS0 10 0 R >> "
        ">> >>");
    int number = 10;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

// Counts asserted: the colour spaces copied, a cycle closed on the copy and
// each of the chain's 9,999 arrays copied once; the time is a hang bound
// only.
TEST(SplMrgColourTest, HostileBasesEndAtOnce) {
    std::vector<std::string> chain;
    constexpr int kChain = 10000;
    for (int index = 0; index < kChain - 1; ++index)
        chain.push_back("[/Indexed " + std::to_string(11 + index) + " 0 R 0 <00>]");
    chain.push_back("/DeviceRGB");
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"self-based Indexed", ColourSpacePage({"[/Indexed 10 0 R 1 <0000>]"})},
        {"mutually based DeviceN",
         ColourSpacePage({"[/DeviceN [/a] 11 0 R << /FunctionType 2 /Domain [0 1] /N 1 >>]",
                          "[/DeviceN [/b] 10 0 R << /FunctionType 2 /Domain [0 1] /N 1 >>]"})},
        {"chain of nested Indexed", ColourSpacePage(chain)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto start = std::chrono::steady_clock::now();
        COpenedCopy copy(CMerge::Files({test.file}, 0));
        // A walk that revisits the chain takes minutes.
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
        ASSERT_TRUE(copy.opened);
        CObjectPtr space = copy.Page(1)->GetEntry("Resources")->GetEntry("ColorSpace")->GetEntry("CS0");
        ASSERT_NE(space, nullptr);
        // A cycle closes on the copy itself.
        if (test.what[0] == 's') {
            EXPECT_EQ(space->GetAt(1)->GetObjNumber(), space->GetObjNumber());
            continue;
        }
        if (test.what[0] == 'm') {
            const CObjectPtr other = space->GetAt(2);
            ASSERT_NE(other, nullptr);
            EXPECT_NE(other->GetObjNumber(), space->GetObjNumber());
            EXPECT_EQ(other->GetAt(2)->GetObjNumber(), space->GetObjNumber());
            continue;
        }
        int length = 0;
        for (; space != nullptr && space->IsArray() && length <= kChain; space = space->GetAt(1)) ++length;
        EXPECT_EQ(length, kChain - 1);
    }
}

// Standard input read from a file for the life of the object; a closed
// standard input is closed again at the end.
class CStandardInputFrom {
public:
    explicit CStandardInputFrom(const std::string& path) : m_saved(dup(0)) {
        const int descriptor = open(path.c_str(), O_RDONLY);
        if (descriptor <= 0) return;  // 0: standard input was closed and is the file now
        dup2(descriptor, 0);
        close(descriptor);
    }
    CStandardInputFrom(const CStandardInputFrom&) = delete;
    CStandardInputFrom& operator=(const CStandardInputFrom&) = delete;
    ~CStandardInputFrom() {
        if (m_saved < 0) {
            close(0);
            return;
        }
        dup2(m_saved, 0);
        close(m_saved);
    }

private:
    int m_saved;
};

TEST(SplMrgFileNamesTest, NoNameIsRefusedWithoutReadingStandardInput) {
    if (!std::filesystem::exists(kCMYKProfile)) GTEST_SKIP() << "needs ghostscript's profiles";
    const std::string packet =
        (std::filesystem::temp_directory_path() / ("cvrn-packet-" + std::to_string(getpid()) + ".xmp"))
            .string();
    std::ofstream(packet)
        << "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>"
           "<?xpacket end='w'?>";
    CMerge merge;
    CDocumentCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(
        copier.Open(Testing::Memory(ReadFileBytes(Testing::CopierData("inherited.pdf"))), CTextString()));
    struct Case {
        const char* setter;
        std::string file;  // accepted by the setter when named
        std::function<bool(const char*)> set;
    };
    const Case cases[] = {
        {"output intent", kCMYKProfile,
         [&](const char* name) { return merge.Output()->SetOutputIntent(name); }},
        {"metadata", packet, [&](const char* name) { return copier.SetMetadata(name); }},
    };
    for (const Case& c : cases) {
        {
            const CStandardInputFrom input(c.file);
            EXPECT_FALSE(c.set("")) << c.setter;
            EXPECT_FALSE(c.set(nullptr)) << c.setter;
        }
        EXPECT_TRUE(c.set(c.file.c_str())) << c.setter;
    }
    std::filesystem::remove(packet);
}

}  // namespace
}  // namespace PDF
