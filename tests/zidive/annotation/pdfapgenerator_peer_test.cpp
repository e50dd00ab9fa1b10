// The appearance generator's drawings as Debian's tools see them: laid-out
// forms placed on pages read by pdftotext and drawn by mutool; the fonts
// chosen for a text listed by pdffonts, their programs checked by
// fontTools and ots-sanitize; line endings, the opacity wrapper and the icons drawn by
// pdftoppm and mutool like pages pikepdf writes from their definitions
// (tests/data/annotation/lineendings.py and icons.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/pdfapgenerator.h"
#include "annotation_support.h"
#include "document/pdfbtree.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// Holds the Python scripts that write the reference pages.
const fs::path kData = fs::path(CVRN_TEST_DATA_DIR) / "annotation";

// Unlike a copy of plain bytes, this keeps Greek, Cyrillic and Hebrew letters intact. The closing
// zero ends the text, as the generator is given no length.
std::vector<unsigned short> Utf16(const std::u16string& text) {
    std::vector<unsigned short> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

// The process id keeps test processes that run at the same time from overwriting each other's
// files. Within one process the name must differ for files in use together, and the caller removes
// the file.
fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() / ("cvrn-ap-" + std::to_string(getpid()) + "-" + name);
}

// A file that cannot be opened reads as an empty string; callers assert on that where a script was
// to write it.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new form of box drawn by a generator; Finish ends its stream.
struct CForm {
    CForm(CCreator& creator, const CRect& box)
        : form(creator.CreateForm(box)),
          encoder(form->GetEncodeFilter("FlateDecode", CObjectPtr())),
          generator(&creator, resources, encoder.Get(), false) {
        // The form and the generator share one resource dictionary, so fonts chosen while drawing
        // are found in the form without a further step.
        form->AddEntry("Resources", resources);
    }
    // Ends the content stream before letting go of the encoder, in that order. The generator still
    // has a plain pointer to the encoder, so nothing may be drawn after this call, though its font
    // size can still be read.
    CObjectPtr Finish() {
        generator.EndStream();
        encoder = nullptr;
        return form;
    }

    // Members are initialised in the order they are declared: the encoder is taken from form, and
    // the generator needs both resources and encoder. Another order would hand the generator
    // members that do not exist yet.
    CObjectPtr form;
    CObjectPtr resources{new CDictionaryObject()};
    CByteStreamPtr encoder;
    CAPGenerator generator;
};

// Appends a white page with the form placed at (50, 50).
void PlaceForm(CCreator& creator, const CObjectPtr& form, const CRect& box) {
    // The page is 100 units larger than the box each way, which leaves a margin of 50 on every
    // side. InkOutside counts on this margin.
    Testing::AddDrawnPage(creator, box.right + 100, box.top + 100, "XObject", {{"X0", form}},
                          "q 1 0 0 1 50 50 cm /X0 Do Q\n");
}

// Pixels of the page drawn at 144 dpi darker than light gray outside the
// placed box (widened by a pixel for antialiasing); -1 when mutool fails.
int InkOutside(const std::string& bytes, int page, const CRect& box) {
    const std::optional<Testing::CRaster> raster =
        Testing::Render(Testing::TRenderer::eMutool, bytes, page, 144);
    if (!raster) return -1;
    // At 144 dpi a unit is two pixels, so the margin of 50 units is 100 pixels. For a box of 200
    // by 30 the page is 600 by 260 pixels, and columns 98 to 502 and rows 98 to 162 are left out.
    const int left = 100 - 2, right = 100 + static_cast<int>(2 * box.right) + 2;
    // Raster rows run downwards while PDF coordinates run upwards, hence the subtraction from the
    // height.
    const int top = raster->height - 100 - static_cast<int>(2 * box.top) - 2,
              bottom = raster->height - 100 + 2;
    int ink = 0;
    for (int y = 0; y < raster->height; ++y)
        for (int x = 0; x < raster->width; ++x) {
            if (x >= left && x <= right && y >= top && y <= bottom) continue;
            const unsigned char* p = raster->At(x, y);
            // The darkest of the three channels decides, so coloured ink counts too: pure red has
            // two channels at 0.
            if (std::min({p[0], p[1], p[2]}) < 192) ++ink;
        }
    return ink;
}

// Drops all white space, so that line breaks, the gaps pdftotext makes for the layout and the
// spacing of comb cells do not matter in a comparison.
std::string Squeezed(const std::string& text) {
    std::string out;
    // The cast is needed because isspace is undefined for negative values of char.
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

TEST(APGeneratorPeer, LaidOutFormsOnPages) {
    if (!Testing::HasRenderer(Testing::TRenderer::eMutool) || !Testing::Succeeds("pdftotext -v"))
        GTEST_SKIP() << "mutool or pdftotext is missing";
    enum TKind { eText, eComb, eCheck };
    // A size of 12 in the default appearance stays as it is, while 0 is replaced by the layout. In
    // "grows" the height decides: (60 - 0.001) / 1.42 is about 42.25. In "floor" the same formula
    // would give about 3.5 for a height of 5, but the size stops at 4, so that text may leave its
    // box and its ink is not checked.
    const struct {
        const char* what;
        TKind kind;
        CRect box;
        const char* da;
        std::u16string text;
        bool multiline;
        CAnnotation::TQuadding quadding;
        bool fits;
        double size;  // the size the layout ends with; 0: not checked
    } cases[] = {
        {"single", eText, CRect(0, 0, 200, 30), "/Helv 12 Tf 0 g", u"Single line", false,
         CAnnotation::eQuaddingLeft, true, 12},
        {"centred", eText, CRect(0, 0, 200, 30), "/Helv 12 Tf 0 g", u"Centred", false,
         CAnnotation::eQuaddingCentered, true, 12},
        {"right", eText, CRect(0, 0, 200, 30), "/Helv 12 Tf 0 g", u"Right", false,
         CAnnotation::eQuaddingRight, true, 12},
        {"line feeds", eText, CRect(0, 0, 200, 90), "/Helv 12 Tf 0 g", u"One\nTwo\nThree", true,
         CAnnotation::eQuaddingLeft, true, 12},
        {"carriage returns", eText, CRect(0, 0, 200, 90), "/Helv 12 Tf 0 g", u"One\rTwo\r\nThree", true,
         CAnnotation::eQuaddingCentered, true, 12},
        {"wrapped", eText, CRect(0, 0, 120, 120), "/Helv 12 Tf 0 g", u"wrapped words go on the next line",
         true, CAnnotation::eQuaddingRight, true, 12},
        {"cut", eText, CRect(0, 0, 80, 90), "/Helv 12 Tf 0 g", u"Unbreakablewordhere", true,
         CAnnotation::eQuaddingCentered, true, 12},
        {"grows", eText, CRect(0, 0, 300, 60), "/Helv 0 Tf 0 g", u"Big", false, CAnnotation::eQuaddingLeft,
         true, (60 - 0.001) / 1.42},
        {"floor", eText, CRect(0, 0, 20, 5), "/Helv 0 Tf 0 g", u"Tiny floor text", false,
         CAnnotation::eQuaddingLeft, false, 4},
        {"multi automatic", eText, CRect(0, 0, 150, 80), "/Helv 0 Tf 0 g", u"Sized to fit its box here", true,
         CAnnotation::eQuaddingLeft, true, 0},
        {"comb", eComb, CRect(0, 0, 100, 20), "/Helv 0 Tf 0 g", u"12345", false, CAnnotation::eQuaddingLeft,
         true, 14},
        {"check", eCheck, CRect(0, 0, 20, 20), "/ZaDb 0 Tf 0 g", u"", false, CAnnotation::eQuaddingLeft, true,
         18},
    };
    // All cases go into one document, a page each in table order, so case i is found on page i + 1
    // later.
    Testing::CNewDocument document;
    ASSERT_TRUE(document.created);
    for (const auto& c : cases) {
        CForm form(document.creator, c.box);
        const std::vector<unsigned short> text = Utf16(c.text);
        // Sets font, size and colour from the string and must come before the layout. The text is
        // passed along as well, since the font is chosen with it in view.
        ASSERT_TRUE(form.generator.DefaultAppearance(CString(c.da), text.data())) << c.what;
        if (c.kind == eText)
            EXPECT_TRUE(form.generator.LayoutText(c.box, text.data(), c.multiline, c.quadding)) << c.what;
        else if (c.kind == eComb)
            form.generator.LayoutCombText(c.box, text.data(), 5);
        else
            form.generator.LayoutCheck(c.box, '4');
        // Read after the layout, which replaces an automatic size by the one it used.
        if (c.size != 0) {
            EXPECT_NEAR(form.generator.GetFontSize(), c.size, 1e-6) << c.what;
        }
        PlaceForm(document.creator, form.Finish(), c.box);
    }
    document.creator.SetModified(true);
    const std::string bytes = document.Written();
    // Stops early if the file is malformed, so that errors of the tools below point at the
    // drawings and not at the file structure.
    ASSERT_TRUE(Testing::QpdfAccepts(bytes));
    const fs::path pdf = TempFile("layout.pdf");
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // pdftotext opens it.
    std::ofstream(pdf, std::ios::binary) << bytes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const int page = static_cast<int>(i) + 1;
        // The check mark is a symbol with no text to compare; only its ink is checked.
        if (c.kind != eCheck) {
            const std::string shown =
                Testing::Output("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf.string() + "' -");
            // Narrowing the units to bytes works because every text in this table is ASCII.
            std::string expected(c.text.begin(), c.text.end());
            // With the white space gone, a word cut over several lines reads whole again, so "cut"
            // and "wrapped" are compared like the single lines.
            EXPECT_NE(Squeezed(shown).find(Squeezed(expected)), std::string::npos) << c.what << ": " << shown;
        }
        if (c.fits) {
            // The result -1 of a failed drawing also fails here, so a missing picture cannot pass
            // as a clean one.
            EXPECT_EQ(InkOutside(bytes, page, c.box), 0) << c.what;
        }
    }
    fs::remove(pdf);
}

// pdffonts' rows: name, type, encoding, emb, sub, uni, object, generation.
std::vector<std::vector<std::string>> FontRows(const std::string& bytes) {
    const fs::path pdf = TempFile("fonts.pdf");
    std::ofstream(pdf, std::ios::binary) << bytes;
    std::istringstream listing(Testing::Output("pdffonts '" + pdf.string() + "'"));
    fs::remove(pdf);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // The first two lines are the column titles and the rule below them.
    for (int skip = 0; skip < 2 && std::getline(listing, line); ++skip) {
    }
    while (std::getline(listing, line)) {
        std::istringstream fields(line);
        // Fields are split at white space, so a type of two words takes two fields and shifts
        // those after it. Columns behind the type are therefore counted from the end of the row.
        std::vector<std::string> row{std::istream_iterator<std::string>(fields), {}};
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The TrueType programs of a file's fonts, each read whole by fontTools and,
// when it has a cmap (a CID font's program needs none, and ots-sanitize
// refuses a font without), passed by ots-sanitize; the number of programs,
// -1 when one fails.
int SoundPrograms(const std::string& bytes) {
    const fs::path pdf = TempFile("programs.pdf");
    std::ofstream(pdf, std::ios::binary) << bytes;
    // The script prints one line for each embedded TrueType program and nothing for a file without
    // any.
    const std::string verdicts = Testing::RunPython(R"(
import io, subprocess, sys, pikepdf
from fontTools.ttLib import TTFont
pdf = pikepdf.open(sys.argv[1])
for n, obj in enumerate(pdf.objects):
    if not isinstance(obj, pikepdf.Dictionary) or obj.get('/Type') != '/FontDescriptor' or '/FontFile2' not in obj:
        continue
    data = obj.FontFile2.read_bytes()
    font = TTFont(io.BytesIO(data))
    font.ensureDecompiled()
    sane = True
    if 'cmap' in font:
        path = '%s.%d.ttf' % (sys.argv[1], n)
        open(path, 'wb').write(data)
        sane = subprocess.run(['ots-sanitize', path], capture_output=True).returncode == 0
    print('ok' if sane else 'refused')
)",
                                                    "'" + pdf.string() + "'");
    fs::remove(pdf);
    std::istringstream lines(verdicts);
    int programs = 0;
    // Counts the lines while they say ok. Without output the result is 0, so a caller that expects
    // programs has to ask for more than 0.
    for (std::string line; std::getline(lines, line); ++programs)
        if (line != "ok") return -1;
    return programs;
}

TEST(APGeneratorPeer, FontsChosenForScripts) {
    if (!Testing::Succeeds("pdffonts -v") || !Testing::HasPython("pikepdf") ||
        !Testing::HasPython("fontTools") || !Testing::Succeeds("ots-sanitize --version"))
        GTEST_SKIP() << "pdffonts, pikepdf or ots-sanitize is missing";
    const std::u16string texts[] = {u"Latin text", u"Καλημέρα", u"Привет", u"שלום"};
    // The same texts are set twice, in a plain document and in a PDF/A one, because embedding is
    // expected only in the second.
    for (const bool pdfa : {false, true}) {
        // The creator receives plain pointers to the handler and the stream. Both are declared
        // before it and so are destroyed after it.
        Testing::CRecordingHandler errors;
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        CCreator creator(&errors);
        // The compliance is chosen before the document is created.
        if (pdfa) creator.SetCompliance(ePDFA2b);
        ASSERT_TRUE(
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
        for (const std::u16string& text : texts) {
            CForm form(creator, CRect(0, 0, 200, 30));
            const std::vector<unsigned short> units = Utf16(text);
            // The text is passed so that a font holding its characters can be chosen; Helvetica is
            // only the wish.
            CFont* font = form.generator.SetFont(&g_StandardFont[4], units.data(), -1);
            ASSERT_NE(font, nullptr);
            form.generator.SetFontSize(12);
            EXPECT_TRUE(form.generator.LayoutText(CRect(0, 0, 200, 30), units.data(), false,
                                                  CAnnotation::eQuaddingLeft));
            PlaceForm(creator, form.Finish(), CRect(0, 0, 200, 30));
        }
        // The claim stays: every font chosen is embedded in PDF/A.
        EXPECT_EQ(creator.GetCompliance().IsPDFA(), pdfa);
        // No font may have cost the document its claim; the check mark at the end of this test
        // raises this same code once.
        EXPECT_EQ(std::count(errors.m_codes.begin(), errors.m_codes.end(), 0x00418704u), 0);
        creator.SetModified(true);
        creator.Close();
        // Closing finishes the file; only then is the stream reset, so that reading starts at its
        // beginning.
        output->Reset();
        const std::string bytes = Testing::ReadAll(output.Get());
        const auto rows = FontRows(bytes);
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            // Guards the count from the end below, which would wrap around on a shorter row.
            ASSERT_GE(row.size(), 7u);
            // The installed substitute for Helvetica serves all four scripts.
            EXPECT_NE(row[0].find("LiberationSans"), std::string::npos) << row[0];
            // Counted from the end, the columns are generation, object, uni, sub and then emb, the
            // fifth.
            EXPECT_EQ(row[row.size() - 5], pdfa ? "yes" : "no") << row[0];
        }
        if (pdfa) {
            // More than 0 is required because a file without any program would otherwise pass
            // unchecked.
            EXPECT_GT(SoundPrograms(bytes), 0);
        }
    }
    // A standard font without an installed substitute is never embedded: a
    // PDF/A-2 document drawing a check mark falls back to plain PDF and
    // tells which font cost its claim.
    Testing::CRecordingHandler errors;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CCreator creator(&errors);
    creator.SetCompliance(ePDFA2b);
    ASSERT_TRUE(
        creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    CForm form(creator, CRect(0, 0, 20, 20));
    form.generator.SetFontSize(0);
    form.generator.LayoutCheck(CRect(0, 0, 20, 20), '4');
    // The claim is gone as soon as the mark is laid out, before the document is closed.
    EXPECT_FALSE(creator.GetCompliance().IsPDFA());
    EXPECT_EQ(std::count(errors.m_codes.begin(), errors.m_codes.end(), 0x00418704u), 1);
    PlaceForm(creator, form.Finish(), CRect(0, 0, 20, 20));
    creator.SetModified(true);
    creator.Close();
    output->Reset();
    const auto rows = FontRows(Testing::ReadAll(output.Get()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "ZapfDingbats");
}

// The share of pixels of two drawings more than 16 levels apart in some
// channel; 1 when either is missing or they differ in size.
double Differing(const std::optional<Testing::CRaster>& a, const std::optional<Testing::CRaster>& b) {
    // The worst value stands for a missing drawing, so a renderer that fails cannot slip below a
    // limit.
    if (!a || !b || a->width != b->width || a->height != b->height) return 1;
    int differing = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) {
            const unsigned char *p = a->At(x, y), *q = b->At(x, y);
            // A pixel counts once, however many of its channels differ.
            for (int i = 0; i < 3; ++i)
                if (std::abs(p[i] - q[i]) > 16) {
                    ++differing;
                    break;
                }
        }
    // The product is formed in floating point, so large pictures cannot overflow an int.
    return static_cast<double>(differing) / (static_cast<double>(a->width) * a->height);
}

TEST(APGeneratorPeer, LineEndingsAndOpacityLikeTheirDefinitions) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler) || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "pdftoppm or pikepdf is missing";
    // The endings stand in a grid of cells 60 wide: ten kinds across and twelve rows, four angles
    // with three variants each. The page is thus 600 by 720.
    constexpr double kCell = 60, kWidth = 2, kPi = 3.14159265358979323846;
    const double angles[] = {0, 45, 160, 270};
    const struct {
        bool interior;
        bool fillOnly;
    } variants[] = {{true, false}, {false, false}, {true, true}};
    const int rows = static_cast<int>(std::size(angles) * std::size(variants));
    CColor red;
    red.CreateRgbColor(1, 0, 0);

    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    const CObjectPtr resources(new CDictionaryObject());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    {
        CContentGeneratorEx generator(&creator, resources, content.Get());
        generator.m_iPrecision = 6;
        generator.LineWidth(kWidth);
        generator.SetFillColorSpace(creator.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
        for (int row = 0; row < rows; ++row) {
            // Three rows in a turn share an angle, and the remainder picks the variant: row 7 has
            // angle 160 and the variant without interior.
            const double angle = angles[row / std::size(variants)] * kPi / 180;
            const auto& v = variants[row % std::size(variants)];
            for (int kind = 0; kind < 10; ++kind)
                drawLineEnding(generator, ZAZ::CPoint(kind * kCell + kCell / 2, row * kCell + kCell / 2),
                               static_cast<CAnnotation::TLineEnding>(kind), v.interior ? red : CColor(),
                               kWidth, angle, v.fillOnly);
        }
        generator.EndStream();
    }
    // The stream is rewound after the generator has ended it, and its text then becomes the
    // content of the page.
    content->Reset();
    Testing::AddDrawnPage(creator, 10 * kCell, rows * kCell, "ColorSpace", {},
                          Testing::ReadAll(content.Get()));

    // A red square at opacity 0.5 over a blue band.
    CForm square(creator, CRect(0, 0, 80, 80));
    // The square covers 10 to 70 in its form and is placed 10 further on, so it spans 20 to 80 on
    // the page. The band from 40 to 60 crosses it, which shows the opacity against both blue and
    // white.
    square.generator.SetFillColorSpace(creator.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
    square.generator.SetFillColor(red, CObjectPtr());
    square.generator.Rectangle(10, 10, 60, 60);
    square.generator.FillPath();
    CObjectPtr icon = square.Finish();
    // Wraps the form only after its stream is ended.
    const CObjectPtr wrapper = MakeAS(creator.GetFile(), icon, 0.5);
    Testing::AddDrawnPage(creator, 100, 100, "XObject", {{"W", wrapper}},
                          "0 0 1 rg 0 40 100 20 re f q 1 0 0 1 10 10 cm /W Do Q\n");
    creator.SetModified(true);
    const std::string bytes = document.Written();
    ASSERT_TRUE(Testing::QpdfAccepts(bytes));

    const fs::path reference = TempFile("lineendings.pdf");
    Testing::RunPython(ReadFile(kData / "lineendings.py"), "'" + reference.string() + "'");
    const std::string expected = ReadFile(reference);
    fs::remove(reference);
    // An empty file means that the script failed; without this check the comparison would only
    // report a large difference.
    ASSERT_FALSE(expected.empty());
    // Page 1 holds the line endings, page 2 the square at half opacity.
    for (const int page : {1, 2}) {
        const double share = Differing(Testing::Render(Testing::TRenderer::ePoppler, bytes, page, 72),
                                       Testing::Render(Testing::TRenderer::ePoppler, expected, page, 72));
        // Half a percent leaves room for rounding at the edges: at 72 dpi that is 2160 of the
        // 432000 pixels of page 1 and 50 of the 10000 of page 2.
        EXPECT_LE(share, 0.005) << "page " << page;
    }
}

TEST(APGeneratorPeer, IconsLikeTheirPathListings) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler) ||
        !Testing::HasRenderer(Testing::TRenderer::eMutool) || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "pdftoppm, mutool or pikepdf is missing";
    const struct {
        bool note;
        const char* name;
    } icons[] = {{true, "Comment"},    {true, "Note"}, {true, "Key"},     {false, "Graph"},
                 {false, "Paperclip"}, {false, "Tag"}, {false, "PushPin"}};
    // One colour for each device space, with one, three and four components.
    CColor colours[3];
    colours[0].m_count = 1;
    colours[0].m_components[0] = 0.6;
    colours[1].CreateRgbColor(0.2, 0.6, 1);
    colours[2].SetCMYK(0, 128, 255, 0);
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 200, 240)));
    creator.GetPageTree()->AddPage(page, -1);
    CPage_new* companion = creator.GetPageNew(page);
    std::vector<ZAZ::CObjectPtr<CMarkupAnnotation>> made;
    // Each icon fills a row of six: columns 0 to 2 are opaque in the three colours, columns 3 to 5
    // repeat them at opacity 0.5.
    for (int row = 0; row < static_cast<int>(std::size(icons)); ++row)
        for (int column = 0; column < 6; ++column) {
            ZAZ::CObjectPtr<CMarkupAnnotation> annotation;
            if (icons[row].note) {
                ZAZ::CObjectPtr<CTextAnnotation> note(new CTextAnnotation());
                note->SetIconName(icons[row].name);
                annotation = note.Get();
            } else {
                ZAZ::CObjectPtr<CFileAttachmentAnnotation> attachment(new CFileAttachmentAnnotation());
                attachment->SetIconName(icons[row].name);
                annotation = attachment.Get();
            }
            // Rectangles of 25 by 25 stand 30 apart across and 32 down, so neighbours never touch.
            // The last row starts at 230 - 32 * 6 = 38.
            const double x = 10 + 30 * column, y = 230 - 32 * row;
            annotation->SetRect(CRect(x, y - 25, x + 25, y));
            annotation->SetColor(colours[column % 3]);
            if (column >= 3) annotation->SetOpacity(0.5);
            companion->AddAnnot(annotation.Get());
            // Drawn after name, rectangle, colour and opacity are set, as the icon depends on
            // them, and stored afterwards so that the dictionary gets the finished appearance.
            ASSERT_TRUE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, false));
            annotation->Store(&creator);
            made.push_back(annotation);
        }
    // A second note of the first one's colour and name.
    ZAZ::CObjectPtr<CTextAnnotation> twin(new CTextAnnotation());
    twin->SetIconName("Comment");
    // The rectangle has the size of the Comment icon, 20 by 18, and lies below the last row of the
    // grid.
    twin->SetRect(CRect(10, 0, 30, 18));
    twin->SetColor(colours[0]);
    companion->AddAnnot(twin.Get());
    ASSERT_TRUE(twin->CreateAppearance(eAnnotAPNormal, nullptr, false));
    twin->Store(&creator);
    made.push_back(twin.Get());
    creator.SetModified(true);
    const std::string bytes = document.Written();
    ASSERT_TRUE(Testing::QpdfAccepts(bytes));

    const fs::path ours = TempFile("icons.pdf"), reference = TempFile("icons-reference.pdf");
    std::ofstream(ours, std::ios::binary) << bytes;
    Testing::RunPython(ReadFile(kData / "icons.py"), "'" + ours.string() + "' '" + reference.string() + "'");
    const std::string expected = ReadFile(reference);
    ASSERT_FALSE(expected.empty());
    // Two independent renderers have to agree with the reference, so a quirk of one of them cannot
    // hide a wrong path.
    for (const Testing::TRenderer renderer : {Testing::TRenderer::eMutool, Testing::TRenderer::ePoppler}) {
        const double share =
            Differing(Testing::Render(renderer, bytes, 1, 144), Testing::Render(renderer, expected, 1, 144));
        EXPECT_LE(share, 0.005) << Testing::RendererName(renderer);
    }
    // Per annotation the normal appearance's object and the icon it wraps
    // (0 for none).
    const std::string objects = Testing::RunPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for annotation in pdf.pages[0].Annots:
    normal = annotation.AP.N
    inner = normal.get('/Resources', {}).get('/XObject', {}).get('/MWFOForm')
    print(normal.objgen[0], inner.objgen[0] if inner is not None else 0)
)",
                                                   "'" + ours.string() + "'");
    fs::remove(ours);
    fs::remove(reference);
    std::istringstream numbers(objects);
    std::vector<int> values{std::istream_iterator<int>(numbers), {}};
    // Seven rows of six and the twin make 43 annotations, so 86 numbers are expected. The check
    // also protects the index arithmetic below when the script fails.
    ASSERT_EQ(values.size(), 2 * made.size());
    // The numbers come in pairs, in the order the annotations were added: the even places hold the
    // appearance, the odd ones the wrapped icon.
    auto normal = [&values](std::size_t i) { return values[2 * i]; };
    auto inner = [&values](std::size_t i) { return values[2 * i + 1]; };
    // The twin shares the first note's stream; each wrapper is its own and
    // wraps the opaque icon of its colour and name.
    EXPECT_EQ(normal(made.size() - 1), normal(0));
    for (std::size_t row = 0; row < std::size(icons); ++row)
        for (std::size_t column = 0; column < 3; ++column) {
            // The list was filled row by row, and the faded partner stands three columns further
            // on: row 2, column 1 is entry 13 and its partner is entry 16.
            const std::size_t opaque = row * 6 + column, faded = opaque + 3;
            EXPECT_EQ(inner(opaque), 0) << icons[row].name;
            EXPECT_EQ(inner(faded), normal(opaque)) << icons[row].name;
            EXPECT_NE(normal(faded), normal(opaque)) << icons[row].name;
        }
}

}  // namespace
}  // namespace PDF
