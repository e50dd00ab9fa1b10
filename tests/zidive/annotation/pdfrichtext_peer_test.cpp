// Rich text as Debian's tools see it: the free-text annotations that pikepdf
// writes (tests/data/annotation/richtext.py) parsed into runs that must
// equal the script's own lxml walk of the same markup; their appearances
// placed on pages, read back by pdftotext (the lines and the alignment of
// every line) and drawn by mutool (underlines and line-throughs at their
// offsets).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/pdfrichtextapgenerator.h"
#include "document_support.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfrichtext.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// The script is run with two commands: "make" writes the fixture PDF, "runs" prints the expected
// runs for that PDF.
const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "annotation" / "richtext.py";

// The process id keeps test processes that run at the same time from overwriting each other's
// files; within one process the same name gives the same path.
fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() / ("cvrn-richtext-" + std::to_string(getpid()) + "-" + name);
}

// Each test asks this first and skips if any tool is missing, even one that the test itself does
// not use.
bool HaveTools() {
    return Testing::HasPython("pikepdf") && Testing::HasPython("lxml") && Testing::Succeeds("pdftotext -v") &&
           Testing::HasRenderer(Testing::TRenderer::eMutool);
}

// A file of the test process, removed at its end.
struct CTempFile {
    // Stores the path and creates nothing; whoever uses the path writes the file. Copying is
    // deleted because the copy's destructor would remove a file that is still in use.
    explicit CTempFile(const std::string& name) : path(TempFile(name)) {}
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    ~CTempFile() { fs::remove(path); }
    fs::path path;
};

// The fixtures' file, made once.
const fs::path& Fixtures() {
    // Both statics are set up on the first call, in this order, since the command line needs the
    // path. Later calls just return the path, and the file stays until the statics are destroyed
    // at the end of the process.
    static const CTempFile file("fixtures.pdf");
    static const bool made = Testing::Succeeds(std::string(Testing::kPython) + " '" + kScript.string() +
                                               "' make '" + file.path.string() + "'");
    (void)made;
    return file.path;
}

// One free-text annotation of the fixtures: its page, box, RC and DS.
struct CRichAnnotation {
    // Counted from 0, while GetPage counts from 1.
    int page;
    double width, height;
    // An annotation without a DS entry gets an empty ds.
    CTextString rc, ds;
};

// Goes through the pages in order and through each page's Annots in order. That order matters: the
// descriptions are joined into one string and compared with the script's output as a whole. A
// document that does not open gives an empty list, which the callers' minimum counts catch.
std::vector<CRichAnnotation> ReadAnnotations() {
    const std::vector<unsigned char> bytes = Testing::LoadFile(Fixtures());
    Testing::CUpdatedDocument file(std::string(bytes.begin(), bytes.end()));
    std::vector<CRichAnnotation> found;
    if (!file.opened) return found;
    for (int position = 1; position <= file.document.GetPageCount(); ++position) {
        const CObjectPtr annots = file.document.GetPage(position)->GetEntry("Annots");
        // A page without Annots has a null pointer here, and the loop is then not entered.
        for (int i = 0; annots != nullptr && i < annots->GetSize(); ++i) {
            const CObjectPtr annot = annots->GetAt(i);
            const CObjectPtr subtype = annot->GetEntry("Subtype"), rc = annot->GetEntry("RC");
            // The null test has to come before GetName. Annotations of other subtypes, and free
            // text without RC, are left out.
            if (subtype == nullptr || std::string(subtype->GetName()) != "FreeText" || rc == nullptr)
                continue;
            const CObjectPtr rect = annot->GetEntry("Rect"), ds = annot->GetEntry("DS");
            // The size is the difference of opposite corners: a Rect of [100 200 300 260] gives
            // 200 by 60. The position on the page is dropped, as the appearances are placed anew.
            found.push_back({position - 1, rect->GetAt(2)->GetRealValue() - rect->GetAt(0)->GetRealValue(),
                             rect->GetAt(3)->GetRealValue() - rect->GetAt(1)->GetRealValue(),
                             CTextString(CString(rc->GetStringValue())),
                             ds != nullptr ? CTextString(CString(ds->GetStringValue())) : CTextString()});
        }
    }
    return found;
}

// The text as json.dumps writes it (ASCII, escapes for the rest).
std::string Json(const ZAZ::CBasicString<unsigned short>& text) {
    std::string out = "\"";
    for (unsigned long i = 0; i < text.size(); ++i) {
        const unsigned short c = text[i];
        char escaped[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c > 0x7E) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Collects the formatted messages of what is reported.
class CMessages : public ZAZ::IErrorContext {
public:
    // Takes ownership of the error, so the delete comes last, after both the message and the code
    // have been read. Messages with another code are formatted and then dropped.
    void OnReportError(ZAZ::CContextError* error) override {
        unsigned short text[1024] = {};
        error->FormatMessage(text, 1024);
        std::string message;
        // Cuts each 16-bit unit to a char and stops at the first zero; the buffer was zeroed
        // beforehand.
        for (const unsigned short* c = text; *c != 0; ++c) message += static_cast<char>(*c);
        if (error->GetErrorCode() == 0x00418810) m_warnings.push_back(message);
        delete error;
    }
    void OnReport(TPDFErrorCode, va_list) override {}
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

    std::vector<std::string> m_warnings;
};

// The runs and warnings of one annotation in the script's lines.
std::string Describe(const CRichAnnotation& annotation) {
    CRichTextParser parser;
    parser.SetRC(annotation.rc);
    parser.SetDS(annotation.ds);
    CMessages messages;
    // A failed parse yields a line that shows up as a difference in the comparison, instead of
    // ending the walk.
    if (!parser.Parse(&messages)) return "unparsed\n";
    std::string text = "A " + std::to_string(annotation.page) + "\n";
    for (int i = 0; i < parser.GetRuns().size(); ++i) {
        const CRichTextElement& run = *parser.GetRuns()[i];
        const CRichTextStyle& s = run.m_style;
        char style[96];
        // The size is rounded to four significant digits, so 10.6667 prints as 10.67 and 12.0 as
        // 12.
        std::snprintf(style, sizeof style, " %d %.4g %d %d %06X %u %d\n", s.m_iFamily, s.m_dSize,
                      s.m_bBold ? 1 : 0, s.m_bItalic ? 1 : 0, s.m_color, s.m_decoration,
                      static_cast<int>(s.m_script));
        text += Json(run.m_text) + style;
    }
    for (const std::string& warning : messages.m_warnings) text += "W " + warning + "\n";
    return text;
}

TEST(RichTextPeer, RunsEqualAnLxmlWalkOfTheMarkup) {
    if (!HaveTools()) GTEST_SKIP() << "pikepdf, lxml, pdftotext or mutool is missing";
    const std::vector<CRichAnnotation> annotations = ReadAnnotations();
    // Guards against passing on nothing: without it, an empty fixture file could compare equal to
    // an empty script output.
    ASSERT_GE(annotations.size(), 10u);
    std::string runs;
    for (const CRichAnnotation& annotation : annotations) runs += Describe(annotation);
    EXPECT_EQ(runs, Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' runs '" +
                                    Fixtures().string() + "'"));
}

// ---------------------------------------------------------------- appearances

// Where the generator put one line: its text and its span across the page.
struct TPlannedLine {
    std::string text;
    // In page space, with the margin of 50 included, like the baseline below.
    double left, right;  // of the words, trailing spaces left out
    double baseline;
    // The middle of the spaces after the first word (NaN without them).
    double gap;
    bool justified;
    bool symbolic;  // shown in Symbol, whose text extracts as Greek
};

// One appearance placed on its own page at (50, 50), as planned.
struct CPlacedPage {
    // The size of the annotation's box; the page around it is 100 larger in both directions.
    double width, height;
    int alignment;
    std::vector<TPlannedLine> lines;
    std::vector<CRichTextAPGenerator::CDecorationInfo> decorations;
};

// Drops leading and trailing spaces and folds runs of spaces into one: "  a   b " becomes "a b".
// Planned and extracted text both pass through it, so the padding that pdftotext adds for layout
// does not count.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The generator's lines in page space.
std::vector<TPlannedLine> PlannedLines(const CRichTextAPGenerator& generator, const CRect& box,
                                       int alignment) {
    std::vector<TPlannedLine> planned;
    double top = box.top - 1.4;
    const double available = box.right - box.left - 4;
    for (const CRichTextAPGenerator::TLineInfo& line : generator.GetLineInfos()) {
        // In a box 60 high top starts at 58.6, so an ascent of 9 puts the baseline at 99.6. A line
        // without spaces after its first word keeps NaN as its gap.
        TPlannedLine out{"", 0, 0, 50 + top - line.ascent, NAN, false, false};
        const int boxes = line.last - line.first + 1;
        // A single word has no space to stretch, and a line ending in a break keeps its natural
        // width.
        out.justified = alignment == CRichTextParser::eAlignJustify && boxes > 1 && !line.endsWithBreak;
        double x = box.left + 2 +
                   (alignment == CRichTextParser::eAlignRight    ? line.free
                    : alignment == CRichTextParser::eAlignCenter ? line.free / 2
                                                                 : 0);
        out.left = 50 + x;
        const CWordBox& first = generator.GetWordBoxes()[line.first];
        // With the line at 52, a first word 30 wide and 4 of trailing space, the gap is at 84. The
        // decoration test looks down this column.
        if (first.m_nTrailing > 0)
            out.gap =
                out.left + first.GetWidth(CWordBox::eLeading | CWordBox::eBody) + first.m_dTrailingWidth / 2;
        // The last index is inclusive. A single word in Symbol marks the whole line.
        for (int i = line.first; i <= line.last; ++i) {
            const CWordBox& word = generator.GetWordBoxes()[i];
            for (int k = 0; k < word.GetLength(CWordBox::eAll); ++k)
                out.text += static_cast<char>(word.m_pText[k]);
            out.symbolic = out.symbolic || word.m_pFont->m_name == std::u16string_view(u"Symbol");
        }
        // A justified line reaches the right limit whatever its free width says; the others end
        // where their words do.
        out.right = out.justified ? 50 + box.left + 2 + available : out.left + (available - line.free);
        out.text = Squeezed(out.text);
        planned.push_back(out);
        // The descent is subtracted, so a negative one adds to the line height: ascent 9 and
        // descent -3 move the next line down by 12.
        top -= line.ascent - line.descent;
    }
    return planned;
}

// Every fixture's appearance laid out by the generator and placed on a page
// of a new document; the file written.
struct CPlacedAppearances {
    // Each early return leaves bytes empty and the pages short or missing, which the tests notice
    // through their minimum page counts. Pages are added in the order of the annotations, so
    // pages[i] describes page i + 1 of the written file.
    CPlacedAppearances() {
        Testing::CNewDocument document;
        if (!document.created) return;
        for (const CRichAnnotation& annotation : ReadAnnotations()) {
            CRichTextParser parser;
            parser.SetRC(annotation.rc);
            parser.SetDS(annotation.ds);
            if (!parser.Parse(nullptr)) return;
            const CRect box(0, 0, annotation.width, annotation.height);
            const CObjectPtr form = document.creator.CreateForm(box);
            const CObjectPtr resources(new CDictionaryObject());
            form->AddEntry("Resources", resources);
            CByteStreamPtr encoder = form->GetEncodeFilter("FlateDecode", CObjectPtr());
            CPlacedPage page{annotation.width, annotation.height, parser.GetTextAlignment(), {}, {}};
            {
                // The generator gets bare pointers to the encoder and the parser, so both have to
                // outlive it. The inner block ends its life before the encoder is let go, and the
                // lines and decorations are copied out before that.
                CRichTextAPGenerator generator(&document.creator, resources, encoder.Get(), &parser, false);
                if (!generator.GenerateRichTextAP(box)) return;
                page.lines = PlannedLines(generator, box, page.alignment);
                page.decorations = generator.GetDecorations();
            }
            encoder = nullptr;
            // The form is drawn at 50, 50 on a page 100 larger than the box, which leaves a margin
            // of 50 on every side. The constant 50 in the planned positions and in the tests
            // depends on this matrix.
            Testing::AddDrawnPage(document.creator, annotation.width + 100, annotation.height + 100,
                                  "XObject", {{"X0", form}}, "q 1 0 0 1 50 50 cm /X0 Do Q\n");
            pages.push_back(page);
        }
        bytes = document.Written();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a tool reads it. The bytes are kept as well, because the renderer takes them from
        // memory.
        std::ofstream(file.path, std::ios::binary) << bytes;
    }

    std::vector<CPlacedPage> pages;
    std::string bytes;
    CTempFile file{"placed.pdf"};
};

// Built on the first call and shared by the tests. It needs the fixture script, so call it after
// HaveTools.
const CPlacedAppearances& Placed() {
    static const CPlacedAppearances placed;
    return placed;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The cast matters where char is signed: bytes of 0x80 and above would otherwise be negative and
// pass as ASCII.
bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

TEST(RichTextPeer, PdftotextReadsThePlannedLines) {
    if (!HaveTools()) GTEST_SKIP() << "pikepdf, lxml, pdftotext or mutool is missing";
    const CPlacedAppearances& placed = Placed();
    ASSERT_GE(placed.pages.size(), 10u);
    for (std::size_t i = 0; i < placed.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        std::vector<std::string> expected, read;
        // Lines shown in Symbol are left out here, and extracted lines with non-ASCII characters
        // are left out below. The two filters belong together; changing one alone makes the lists
        // differ.
        for (const TPlannedLine& line : placed.pages[i].lines)
            if (!line.text.empty() && !line.symbolic) expected.push_back(line.text);
        const std::string page = std::to_string(i + 1);
        for (const std::string& line : Lines(Testing::Output("pdftotext -layout -f " + page + " -l " + page +
                                                             " '" + placed.file.path.string() + "' -"))) {
            std::string squeezed = Squeezed(line);
            // pdftotext ends a page with a form feed, which would otherwise count as a line of its
            // own.
            squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), '\f'), squeezed.end());
            if (!squeezed.empty() && IsAscii(squeezed)) read.push_back(squeezed);
        }
        EXPECT_EQ(read, expected);
    }
}

// The words of each line pdftotext finds, as their span across the page.
struct TReadLine {
    double xMin, xMax;
};

// Skips the name and the two characters =" after it; atof then stops at the closing quote, so
// xMin="52.3" gives 52.3.
double Attribute(const std::string& element, const char* name) {
    const std::size_t at = element.find(std::string(name) + "=\"");
    return at == std::string::npos ? NAN : std::atof(element.c_str() + at + std::strlen(name) + 2);
}

// Takes the span from the words and not from the line's own box.
std::vector<TReadLine> BoxedLines(const std::string& file, int page) {
    const std::string html = Testing::Output("pdftotext -bbox-layout -f " + std::to_string(page) + " -l " +
                                             std::to_string(page) + " '" + file + "' -");
    std::vector<TReadLine> lines;
    for (std::size_t at = html.find("<line "); at != std::string::npos; at = html.find("<line ", at + 1)) {
        const std::size_t end = html.find("</line>", at);
        // Starts inside out, so that the first word sets both ends. A NaN from a missing attribute
        // changes nothing, because std::min and std::max keep their first argument when the
        // comparison is false.
        TReadLine line{1e9, -1e9};
        // The search runs on past the line, so the bound against its end tag is what keeps out
        // words of later lines. When no word is left, npos is larger than any position and ends
        // the loop.
        for (std::size_t word = html.find("<word ", at); word < end; word = html.find("<word ", word + 1)) {
            const std::string element = html.substr(word, html.find('>', word) - word);
            line.xMin = std::min(line.xMin, Attribute(element, "xMin"));
            line.xMax = std::max(line.xMax, Attribute(element, "xMax"));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(RichTextPeer, LinesEndWhereTheirAlignmentPutsThem) {
    if (!HaveTools()) GTEST_SKIP() << "pikepdf, lxml, pdftotext or mutool is missing";
    const CPlacedAppearances& placed = Placed();
    int justified = 0, aligned = 0;
    for (std::size_t i = 0; i < placed.pages.size(); ++i) {
        const CPlacedPage& page = placed.pages[i];
        if (page.alignment == CRichTextParser::eAlignLeft) continue;
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // Symbol lines stay in this time, since positions are compared and not text.
        std::vector<TPlannedLine> planned;
        for (const TPlannedLine& line : page.lines)
            if (!line.text.empty()) planned.push_back(line);
        const std::vector<TReadLine> read = BoxedLines(placed.file.path.string(), static_cast<int>(i) + 1);
        // Needed before the loop, which pairs read and planned lines by index.
        ASSERT_EQ(read.size(), planned.size());
        // These come from the box alone, so they also check the planned spans, which are derived
        // from the generator's figures. A box 200 wide gives 248 and 150.
        const double right = 50 + page.width - 2, centre = 50 + page.width / 2;
        for (std::size_t k = 0; k < read.size(); ++k) {
            SCOPED_TRACE(planned[k].text);
            EXPECT_NEAR(read[k].xMin, planned[k].left, 1);
            EXPECT_NEAR(read[k].xMax, planned[k].right, 1);
            if (page.alignment == CRichTextParser::eAlignRight) {
                EXPECT_NEAR(read[k].xMax, right, 1);
            }
            if (page.alignment == CRichTextParser::eAlignCenter) {
                EXPECT_NEAR((read[k].xMin + read[k].xMax) / 2, centre, 1);
            }
            if (planned[k].justified) {
                EXPECT_NEAR(read[k].xMax, right, 1);
                ++justified;
            }
            ++aligned;
        }
    }
    // Makes sure the fixtures really contained justified and aligned lines; otherwise the loop
    // could pass without checking anything.
    EXPECT_GE(justified, 3);
    EXPECT_GE(aligned, 8);
}

// The centres of the runs of dark pixels down one column of the raster.
std::vector<double> DarkRows(const Testing::CRaster& raster, int column) {
    std::vector<double> centres;
    for (int y = 0; y < raster.height;) {
        const unsigned char* p = raster.At(column, y);
        if (std::min({p[0], p[1], p[2]}) >= 128) {
            ++y;
            continue;
        }
        const int first = y;
        while (y < raster.height &&
               std::min({raster.At(column, y)[0], raster.At(column, y)[1], raster.At(column, y)[2]}) < 128)
            ++y;
        centres.push_back((first + y) / 2.0);
    }
    return centres;
}

TEST(RichTextPeer, DecorationsAreDrawnAtTheirOffsets) {
    if (!HaveTools()) GTEST_SKIP() << "pikepdf, lxml, pdftotext or mutool is missing";
    const CPlacedAppearances& placed = Placed();
    // The page of the decorations: the one with the most segments.
    std::size_t index = 0;
    for (std::size_t i = 0; i < placed.pages.size(); ++i)
        if (placed.pages[i].decorations.size() > placed.pages[index].decorations.size()) index = i;
    const CPlacedPage& page = placed.pages[index];
    ASSERT_GE(page.decorations.size(), 6u);
    // At 144 dots per inch one point is two pixels, which is where the factor 2 for rows and
    // columns comes from.
    const std::optional<Testing::CRaster> raster =
        Testing::Render(Testing::TRenderer::eMutool, placed.bytes, static_cast<int>(index) + 1, 144);
    ASSERT_TRUE(raster);
    const double height = page.height + 100;
    // Flips the axis, as raster rows count down from the top. In a box 60 high the page is 160
    // high, so y = 40 lies at 90 on the page and in row 2 * (160 - 90) = 140.
    auto row = [&](double y) { return 2 * (height - (50 + y)); };
    int checked = 0;
    for (const CRichTextAPGenerator::CDecorationInfo& segment : page.decorations) {
        // A column in the spaces between the words of the line: only the
        // decorations ink it.
        const TPlannedLine* line = nullptr;
        // Segments are in the form's space and planned baselines in page space, hence the 50 taken
        // off.
        for (const TPlannedLine& planned : page.lines)
            if (std::abs(planned.baseline - 50 - segment.m_dY) < 0.01) line = &planned;
        ASSERT_NE(line, nullptr);
        ASSERT_FALSE(std::isnan(line->gap));
        const int column = static_cast<int>(2 * line->gap);
        std::vector<double> expected;
        const unsigned flags = segment.m_flags;
        // A word underline leaves spaces bare, so nothing is expected in the gap. For size 12 with
        // the baseline in row 140, a plain underline is expected at 141.56 and the second line of
        // a double one at 143.12.
        if ((flags & CRichTextStyle::eWord) == 0) {
            if ((flags & CRichTextStyle::eLineThrough) != 0)
                expected.push_back(row(segment.m_dY + 0.6 * segment.m_dXHeight));
            else
                expected.push_back(row(segment.m_dY - 0.065 * segment.m_dSize));
            if ((flags & CRichTextStyle::eDouble) != 0)
                expected.push_back(row(segment.m_dY - 0.13 * segment.m_dSize));
        }
        SCOPED_TRACE(line->text + " flags " + std::to_string(flags));
        std::vector<double> found;
        // Allows one pixel of deviation. Dark runs that are near none of the wanted rows are
        // ignored.
        for (const double centre : DarkRows(*raster, column))
            for (const double wanted : expected)
                if (std::abs(centre - wanted) <= 1) found.push_back(wanted);
        EXPECT_EQ(found.size(), expected.size());
        if ((flags & CRichTextStyle::eWord) != 0) {
            const std::vector<double> rows = DarkRows(*raster, column);
            // Rows grow downwards, so this is the band just below the baseline: for size 12, from
            // row 140 to 144.8.
            EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [&](double r) {
                return r > row(segment.m_dY) && r < row(segment.m_dY - 0.2 * segment.m_dSize);
            })) << "spaces of a word underline are not underlined";
        }
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

}  // namespace
}  // namespace PDF
