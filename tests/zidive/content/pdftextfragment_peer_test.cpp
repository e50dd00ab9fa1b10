// Text fragments of real pages agree with peers: on the files of common
// producers (tests/data/producers), every run that Tj, TJ or a quote
// operator shows becomes a fragment over the font's format-neutral adapter,
// and each glyph's origin, mapped through the fragment's transformation and
// the page's flip, is where mutool draw -F stext (mupdf-tools) puts the
// character of the same text; the fragments' glyphs joined into words are
// the words of pdftotext -bbox-layout (poppler-utils) with their x extents.
// Ligatures carry all the letters they stand for. The text may differ
// where a file's ToUnicode map is read two ways: gs-ttf.pdf maps five
// mathematical letters through a range whose surrogate pairs the two readers
// raise differently.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "extraction_support.h"
#include "fragment_support.h"
#include "pdfbuilder.h"
#include "pdfdoc/pdfdoccontent_double.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc/pdfeditor.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDF::Edit {
namespace {

namespace fs = std::filesystem;
using Peer::CFragmentParser;
using Peer::TGlyphAt;

const fs::path kProducers = fs::path(CVRN_TEST_DATA_DIR) / "producers";
constexpr double kTolerance = 0.05;

// mutool's characters of every page, pages counted from 1, in page space
// (y up).
std::map<int, std::multimap<char32_t, ZAZ::CPoint> > PeerCharacters(const fs::path& file,
                                                                    const std::vector<double>& heights) {
    const std::string xml =
        Testing::Output("mutool draw -q -F stext -o - '" + file.string() + "' 2>/dev/null");
    std::map<int, std::multimap<char32_t, ZAZ::CPoint> > pages;
    static const std::regex kPage(R"re(<page id="page(\d+)")re");
    static const std::regex kChar(R"re(<char [^>]* x="([-0-9.e]+)" y="([-0-9.e]+)"[^>]* c="([^"]*)")re");
    int page = 0;
    std::istringstream lines(xml);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, kPage)) page = std::stoi(match[1]);
        if (!std::regex_search(line, match, kChar) || page < 1 || page > static_cast<int>(heights.size()))
            continue;
        std::string c = match[3];
        char32_t code = 0;
        if (c.rfind("&#x", 0) == 0)
            code = static_cast<char32_t>(std::stoul(c.substr(3), nullptr, 16));
        else if (c == "&amp;")
            code = '&';
        else if (c == "&lt;")
            code = '<';
        else if (c == "&gt;")
            code = '>';
        else if (c == "&quot;")
            code = '"';
        else if (c == "&apos;")
            code = '\'';
        else {
            // One UTF-8 character.
            const auto* bytes = reinterpret_cast<const unsigned char*>(c.data());
            const int extra = bytes[0] >= 0xF0 ? 3 : bytes[0] >= 0xE0 ? 2 : bytes[0] >= 0xC0 ? 1 : 0;
            code = extra == 0 ? bytes[0] : bytes[0] & (0x3F >> extra);
            for (int i = 1; i <= extra && i < static_cast<int>(c.size()); ++i)
                code = code << 6 | (bytes[i] & 0x3F);
        }
        pages[page].emplace(code, ZAZ::CPoint(std::stod(match[1]), heights[page - 1] - std::stod(match[2])));
    }
    return pages;
}

std::string UTF8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        Testing::AppendUTF8(out, c);
    }
    return out;
}

bool IsSpace(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0x20 || c == 0xA0; });
}

// The glyphs of a page's fragments as words, one JSON line each in the form
// compare_runs.py reads. A word ends at a space glyph and, as the fragments
// of a TJ array hold no spaces where the array moves by a word's gap, where
// the next glyph leaves a gap of a tenth of the font size, steps back by a
// fifth of it, leaves the baseline by half a point or changes the size, as
// poppler parts its words; it goes on across fragments otherwise.
void AppendWords(std::string& json, int page, const std::vector<Peer::TGlyphSpan>& spans) {
    std::vector<const Peer::TGlyphSpan*> word;
    const auto flush = [&] {
        if (word.empty()) return;
        std::string text;
        double left = word[0]->x, right = word[0]->x;
        for (const Peer::TGlyphSpan* glyph : word) {
            text += UTF8(glyph->text);
            left = std::min({left, glyph->x, glyph->right});
            right = std::max({right, glyph->x, glyph->right});
        }
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "\"origins\":[[%.4f,%.4f]],\"box\":[%.4f,0,%.4f,0]}\n",
                      word[0]->x, word[0]->y, left, right);
        json += "{\"page\":" + std::to_string(page) + ",\"text\":\"";
        for (const char c : text) json += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        json += std::string("\",") + numbers;
        word.clear();
    };
    for (const Peer::TGlyphSpan& glyph : spans) {
        if (IsSpace(glyph.text)) {
            flush();
            continue;
        }
        if (!word.empty()) {
            const Peer::TGlyphSpan& last = *word.back();
            const double gap = glyph.x - last.right, size = last.size;
            if (std::fabs(glyph.y - last.y) > 0.5 || gap > 0.1 * size || gap < -0.2 * size ||
                std::fabs(glyph.size - size) > 1e-3 * size)
                flush();
        }
        word.push_back(&glyph);
    }
    flush();
}

// poppler's word figures for the words of the fragments.
std::string CompareWords(const fs::path& file, const std::string& json) {
    const fs::path words = fs::path(::testing::TempDir()) /
                           ("fragment-words-" + std::to_string(getpid()) + "-" + file.filename().string());
    Testing::SaveFile(words, std::vector<unsigned char>(json.begin(), json.end()));
    const std::string output =
        Testing::Output(std::string(Testing::kPython) + " '" + (kProducers / "compare_runs.py").string() +
                        "' --words '" + file.string() + "' '" + words.string() + "'");
    if (std::getenv("CVRN_KEEP_RUNS") == nullptr) fs::remove(words);
    return output;
}

// The number after "key": in the compare script's output.
double Figure(const std::string& output, const std::string& key) {
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("\"" + key + "\": ([-0-9.]+)"))) return -1;
    return std::stod(match[1]);
}

// The fragments of one page, with the cache their decoders live in.
struct TParsedPage {
    double height = 0;
    std::unique_ptr<CTextHelperCache> cache;
    std::unique_ptr<CFragmentParser> parser;
};

// Every page of a producer's file parsed into fragments; a page without
// content has no parser.
std::vector<TParsedPage> ParsePages(const fs::path& path, ZAZ::CObjectPtr<PDFDOC::CDocument>& document) {
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    document = PDFDOC::CDocument::Open(input.Get(), CTextString(), nullptr, false);
    CDocument& pdf = *document;
    std::vector<TParsedPage> pages;
    for (int position = 1; position <= pdf.GetPageCount(); ++position) {
        CPage page = pdf.GetPage(position);
        CRect box;
        page.GetMediaBox(box);
        TParsedPage& parsed = pages.emplace_back();
        parsed.height = box.top;
        const CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        parsed.cache = std::make_unique<CTextHelperCache>(nullptr);
        parsed.parser = std::make_unique<CFragmentParser>(document, content.Get(), box, *parsed.cache);
        CParserContext context(&pdf, page.GetResources());
        parsed.parser->ParseContent(&context, false);
    }
    return pages;
}

// The glyphs of every page of a file as one reader finds them, with their
// words in the form compare_runs.py reads.
struct TFileGlyphs {
    std::vector<double> heights;
    std::vector<std::vector<TGlyphAt> > glyphs;
    std::string words;
    int runs = 0;
    int ligatures = 0;
};

TFileGlyphs FragmentGlyphs(const fs::path& path) {
    ZAZ::CObjectPtr<PDFDOC::CDocument> document;
    const std::vector<TParsedPage> pages = ParsePages(path, document);
    TFileGlyphs file;
    for (const TParsedPage& page : pages) {
        file.heights.push_back(page.height);
        file.glyphs.emplace_back();
        if (page.parser == nullptr) continue;
        const CFragmentParser& parser = *page.parser;
        file.glyphs.back() = parser.m_glyphs;
        file.ligatures += parser.m_nLigatures;
        file.runs += parser.m_nRuns;
        AppendWords(file.words, static_cast<int>(file.glyphs.size()), parser.m_spans);
    }
    return file;
}

// The fragments of the text elements of each page, read through an editor.
TFileGlyphs ElementGlyphs(const fs::path& path) {
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document =
        PDFDOC::CDocument::Open(input.Get(), CTextString(), nullptr, false);
    CEditor editor(document, CContentExtractor::eKeepGroups, nullptr);
    CTextHelperCache cache(nullptr);
    TFileGlyphs file;
    for (int i = 0; i < document->GetPageCount(); ++i) {
        CRect box;
        document->PDF::CDocument::GetPage(i + 1).GetMediaBox(box);
        file.heights.push_back(box.top);
        std::vector<TGlyphAt>& glyphs = file.glyphs.emplace_back();
        std::vector<Peer::TGlyphSpan> spans;
        const ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(i);
        page->LoadElements();
        for (const ZAZ::CObjectPtr<CElement>& element : page->GetElements()) {
            if (element->GetType() != CElement::eText) continue;
            for (const auto& fragment : static_cast<const CTextElement&>(*element).GetFragments()) {
                Peer::RecordGlyphs(*fragment, *fragment->GetCache(), glyphs, spans, file.ligatures);
                ++file.runs;
            }
        }
        AppendWords(file.words, i + 1, spans);
    }
    return file;
}

// Each file's glyphs, as read, against mutool's characters and poppler's
// words; answers the ligatures read.
int CheckAgainstPeers(TFileGlyphs (*read)(const fs::path&)) {
    int ligatures = 0;
    // The share of poppler's words that the fragments' words match. poppler
    // joins the accents that pdfTeX sets over a letter into it (latex.pdf,
    // gs-latex.pdf), joins the lowered E of the LuaTeX logo and a raised
    // index to their words (lualatex.pdf, groff.pdf) and parts words in
    // scripts of 5 and 7 points by other measures; gs-ttf.pdf maps five
    // letters beyond U+FFFF through a ToUnicode range that poppler reads
    // otherwise. The words of text-states.pdf (mirrored, turned and
    // vertical text) are not compared: poppler's words of such text follow
    // rules of their own.
    const struct {
        const char* name;
        double words;
    } files[] = {{"latex.pdf", 0.84},  {"gs-latex.pdf", 0.84}, {"gs-urw.pdf", 1},     {"gs-ttf.pdf", 0.93},
                 {"cairo-cff.pdf", 1}, {"cairo-ttf.pdf", 1},   {"writer.pdf", 1},     {"lualatex.pdf", 0.98},
                 {"groff.pdf", 0.98},  {"cairo-text.pdf", 1},  {"text-states.pdf", 0}};
    for (const auto& [name, wordShare] : files) {
        SCOPED_TRACE(name);
        const fs::path path = kProducers / name;
        const TFileGlyphs file = read(path);
        const std::vector<std::vector<TGlyphAt> >& ours = file.glyphs;
        ligatures += file.ligatures;
        const std::string wordFigures = CompareWords(path, file.words);
        std::printf("%s words: %s\n", name, wordFigures.c_str());
        if (wordShare > 0) {
            EXPECT_GE(Figure(wordFigures, "matched"), wordShare * Figure(wordFigures, "total"))
                << wordFigures;
            EXPECT_LE(Figure(wordFigures, "max_x_error"), 0.25) << wordFigures;
        }
        auto peer = PeerCharacters(path, file.heights);
        // Positions match any character there; the text matches the same
        // character, or the first letter of mutool's decomposed ligature.
        int placed = 0, same = 0, total = 0;
        std::string misses;
        for (size_t page = 0; page < ours.size(); ++page) {
            auto& chars = peer[static_cast<int>(page) + 1];
            for (const TGlyphAt& glyph : ours[page]) {
                ++total;
                auto near = std::find_if(chars.begin(), chars.end(), [&](const auto& entry) {
                    return std::fabs(entry.second.x - glyph.x) <= kTolerance &&
                           std::fabs(entry.second.y - glyph.y) <= kTolerance &&
                           (entry.first == glyph.c ||
                            (glyph.c >= 0xFB00 && glyph.c <= 0xFB06 && entry.first == 'f'));
                });
                if (near == chars.end()) {
                    near = std::find_if(chars.begin(), chars.end(), [&](const auto& entry) {
                        return std::fabs(entry.second.x - glyph.x) <= kTolerance &&
                               std::fabs(entry.second.y - glyph.y) <= kTolerance;
                    });
                } else {
                    ++same;
                }
                if (near != chars.end()) {
                    ++placed;
                    if (near->first != glyph.c && misses.size() < 400)
                        misses += " U+" + std::to_string(glyph.c) + "/" + std::to_string(near->first);
                    chars.erase(near);
                } else if (misses.size() < 400) {
                    misses += " U+" + std::to_string(glyph.c) + "@" + std::to_string(glyph.x) + "," +
                              std::to_string(glyph.y);
                }
            }
        }
        std::printf("%s: %d runs, %d glyphs, %d at mutool's origins, %d of the same text\n", name, file.runs,
                    total, placed, same);
        EXPECT_GT(total, 0);
        EXPECT_EQ(placed, total) << misses;
        EXPECT_GE(same, total * 0.96) << misses;
    }
    return ligatures;
}

TEST(TextFragmentPeer, GlyphOriginsAndTextAgreeWithMutool) {
    if (!Testing::Succeeds("command -v mutool >/dev/null && command -v pdftotext >/dev/null"))
        GTEST_SKIP() << "mupdf-tools and poppler-utils are needed";
    EXPECT_GT(CheckAgainstPeers(FragmentGlyphs), 0) << "latex.pdf shows fi, ffi and ffl";
}

// The same glyphs come out of the text elements of an editor's pages.
TEST(TextFragmentPeer, TextElementsAgreeWithMutool) {
    if (!Testing::Succeeds("command -v mutool >/dev/null && command -v pdftotext >/dev/null"))
        GTEST_SKIP() << "mupdf-tools and poppler-utils are needed";
    EXPECT_GT(CheckAgainstPeers(ElementGlyphs), 0) << "latex.pdf shows fi, ffi and ffl";
}

// A one-page file whose text is shown in Helvetica with widths of its own.
std::string HelveticaPage(const std::string& content) {
    std::string widths;
    for (int c = 32; c <= 126; ++c) widths += std::to_string(400 + c * 37 % 300) + " ";
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    builder.Object(3,
                   "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 300]/Resources<</Font<</F1 5 0 R>>>>"
                   "/Contents 4 0 R>>");
    builder.Stream(4, "", content);
    builder.Object(5,
                   "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding/FirstChar 32"
                   "/LastChar 126/Widths[" +
                       widths + "]>>");
    builder.XRefTable("/Size 6/Root 1 0 R");
    return builder.Text();
}

// The fragment, filled in black, written again through the adapter's
// content generator into the page's own resources, where its font keeps
// its name.
std::string Regenerated(PDFDOC::CDocument& document, const CObjectPtr& resources,
                        const DOC::CTextFragmentParams& fragment) {
    const ZAZ::CObjectPtr<PDFDOC::Testing::CTestContent> content =
        new PDFDOC::Testing::CTestContent(true, resources);
    {
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > stream =
            new ZAZ::CMemoryStream(0, PDFDOC::CContentGenerator::kStreamBlockSize);
        const ZAZ::CObjectPtr<PDFDOC::CContentGenerator> generator =
            new PDFDOC::CContentGenerator(&document, content.Get(), nullptr, stream.Get());
        auto params = std::make_unique<DOC::CPaintTextParams>(false);
        params->m_fragments.push_back(std::make_unique<DOC::CTextFragmentParams>(fragment));
        DOC::CPaint& fill = params->m_fragments.back()->m_fill.m_paint;
        fill.m_pColorSpace = document.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
        fill.m_color.m_count = 1;
        generator->Append(DOC::COperator(std::move(params)));
    }
    return content->m_text;
}

// mutool's characters of the page, spaces left out.
std::vector<TGlyphAt> PeerGlyphs(const std::string& file, const std::string& name) {
    const fs::path path = fs::path(::testing::TempDir()) / name;
    Testing::SaveFile(path, std::vector<unsigned char>(file.begin(), file.end()));
    std::vector<TGlyphAt> glyphs;
    auto pages = PeerCharacters(path, {300});
    for (const auto& [c, at] : pages[1]) {
        if (c > 0x20) glyphs.push_back({c, at.x, at.y});
    }
    fs::remove(path);
    return glyphs;
}

bool Shows(const std::vector<TGlyphAt>& glyphs, const TGlyphAt& glyph) {
    return std::any_of(glyphs.begin(), glyphs.end(), [&](const TGlyphAt& other) {
        return other.c == glyph.c && std::fabs(other.x - glyph.x) <= kTolerance &&
               std::fabs(other.y - glyph.y) <= kTolerance;
    });
}

// Each glyph removed in turn and the fragment written again by the adapter's
// content generator: mutool shows the others where they were.
TEST(TextFragmentPeer, RemovedGlyphsLeaveTheOthersWhereMutoolShowedThem) {
    if (!Testing::Succeeds("command -v mutool >/dev/null")) GTEST_SKIP() << "mupdf-tools is needed";
    const std::string state = "BT /F1 12 Tf 1.5 Tc 6 Tw 80 Tz 2 Ts 1 0 0.2 1 40 200 Tm ";
    const std::string original =
        HelveticaPage(state + "[(Hello, w) -120 (orld) 300 ( of) -40 (fice) ] TJ ET");
    ZAZ::CObjectPtr<PDFDOC::CDocument> document =
        PDFDOC::CDocument::Open(Testing::Memory(original), CTextString(), nullptr, false);
    CDocument& pdf = *document;
    CPage page = pdf.GetPage(1);
    CTextHelperCache cache(nullptr);
    CFragmentParser parser(document, page.GetContent().Get(), CRect(0, 0, 400, 300), cache);
    CParserContext context(&pdf, page.GetResources());
    parser.ParseContent(&context, false);
    ASSERT_EQ(1u, parser.m_fragments.size());
    const CTextFragment& shown = *parser.m_fragments[0];
    const std::vector<TGlyphAt> before = PeerGlyphs(original, "removal-original.pdf");
    ASSERT_EQ(17u, before.size());
    for (const TGlyphAt& glyph : parser.m_glyphs)
        EXPECT_TRUE(Shows(before, glyph)) << static_cast<char>(glyph.c);

    const size_t count = shown.GetGlyphs().size();
    for (size_t index = 0; index < count; ++index) {
        SCOPED_TRACE("glyph " + std::to_string(index));
        DOC::CTextFragmentParams params = *shown.GetParams();
        ZAZ::CObjectPtr<CTextFragment> fragment = new CTextFragment(nullptr, &params, &cache, nullptr);
        const unsigned short removed =
            fragment->GetUnicodeString()[fragment->GetGlyphs()[index].m_nUnicodeIndex];
        fragment->RemoveGlyphAt(static_cast<int>(index));
        const std::vector<TGlyphAt> after =
            PeerGlyphs(HelveticaPage(Regenerated(*document, page.GetResources(), params)), "removal.pdf");
        EXPECT_EQ(before.size() - (removed > 0x20 ? 1 : 0), after.size());
        // parser.m_glyphs holds the non-space glyphs in order.
        size_t k = 0;
        for (size_t g = 0; g < count; ++g) {
            const unsigned short unit = shown.GetUnicodeString()[shown.GetGlyphs()[g].m_nUnicodeIndex];
            if (unit <= 0x20) continue;
            const TGlyphAt& glyph = parser.m_glyphs[k++];
            EXPECT_EQ(g != index, Shows(after, glyph)) << static_cast<char>(glyph.c);
        }
    }
}

TEST(TextFragmentPeer, TextStatesPlaceGlyphsAsMutoolDoes) {
    if (!Testing::Succeeds("command -v mutool >/dev/null")) GTEST_SKIP() << "mupdf-tools is needed";
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"mirrored", "BT /F1 10 Tf -100 Tz 1 0 0 1 300 100 Tm (Mirror text) Tj ET"},
        {"half width", "BT /F1 14 Tf 50 Tz 1 Tc 4 Tw 20 150 Td [(Half) 250 ( width) -90 (s)] TJ ET"},
        {"rise and spacing",
         "BT /F1 9 Tf 3 Ts 2.5 Tc 7 Tw 0.9 0.3 -0.3 0.9 60 40 Tm [(Up and) 500 ( over)] TJ ET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = HelveticaPage(c.content);
        ZAZ::CObjectPtr<PDFDOC::CDocument> document =
            PDFDOC::CDocument::Open(Testing::Memory(file), CTextString(), nullptr, false);
        CDocument& pdf = *document;
        CPage page = pdf.GetPage(1);
        CTextHelperCache cache(nullptr);
        CFragmentParser parser(document, page.GetContent().Get(), CRect(0, 0, 400, 300), cache);
        CParserContext context(&pdf, page.GetResources());
        parser.ParseContent(&context, false);
        const std::vector<TGlyphAt> peer = PeerGlyphs(file, "states.pdf");
        ASSERT_FALSE(parser.m_glyphs.empty());
        for (const TGlyphAt& glyph : parser.m_glyphs) {
            const bool near = std::any_of(peer.begin(), peer.end(), [&](const TGlyphAt& other) {
                return std::fabs(other.x - glyph.x) <= kTolerance &&
                       std::fabs(other.y - glyph.y) <= kTolerance;
            });
            EXPECT_TRUE(near) << "U+" << static_cast<unsigned>(glyph.c) << " at " << glyph.x << ", "
                              << glyph.y;
        }
    }
}

// The characters mutool shows for a glyph's text: it splits the ligature
// characters into their letters.
int PeerLetters(const std::u16string& text) {
    if (text.size() == 1 && text[0] >= 0xFB00 && text[0] <= 0xFB04) return text[0] >= 0xFB03 ? 3 : 2;
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char16_t c) { return c < 0xDC00 || c >= 0xE000; }));
}

// mutool's characters of every page but spaces, as found by PeerCharacters.
std::vector<std::vector<ZAZ::CPoint> > PeerNonSpaces(const fs::path& file,
                                                     const std::vector<double>& heights) {
    std::vector<std::vector<ZAZ::CPoint> > pages(heights.size());
    for (const auto& [page, chars] : PeerCharacters(file, heights)) {
        for (const auto& [c, at] : chars) {
            if (c > 0x20 && c != 0xA0) pages[page - 1].push_back(at);
        }
    }
    return pages;
}

// The text record as a TJ operand, adjustments in front of their strings.
std::string ShowOperator(const DOC::CText& text) {
    std::string shown = "[";
    for (int i = 0; i < text.GetCount(); ++i) {
        const auto& adjustments = text.GetAdjustments();
        if (static_cast<size_t>(i) < adjustments.size() && adjustments[i] != 0) {
            char number[32];
            std::snprintf(number, sizeof number, "%.6f ", adjustments[i]);
            shown += number;
        }
        shown += "<";
        for (std::uint64_t k = 0; k < text.GetLength(i); ++k) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", text.GetString(i)[k]);
            shown += hex;
        }
        shown += "> ";
    }
    return shown + "] TJ";
}

// One glyph of every fragment of real pages is removed, and the fragment
// written back as a TJ in place of the operator that showed it
// (replace_shows.py): mutool then shows every other glyph where it stood
// and the removed ones no more. Every other fragment that holds a space
// loses that space, so that its word spacing is folded into the adjustment
// standing in for it.
TEST(TextFragmentPeer, GlyphsRemovedFromRealPagesLeaveTheOthersInPlace) {
    if (!Testing::Succeeds("command -v mutool >/dev/null") || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "mupdf-tools and python3-pikepdf are needed";
    for (const char* name : {"latex.pdf", "gs-urw.pdf", "writer.pdf", "cairo-text.pdf", "lualatex.pdf",
                             "groff.pdf", "text-states.pdf"}) {
        SCOPED_TRACE(name);
        const fs::path path = kProducers / name;
        ZAZ::CObjectPtr<PDFDOC::CDocument> document;
        const std::vector<TParsedPage> pages = ParsePages(path, document);
        std::vector<double> heights;
        std::vector<std::vector<ZAZ::CPoint> > kept(pages.size());
        std::vector<int> removed(pages.size());
        std::string plan;
        int spaces = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            heights.push_back(pages[p].height);
            if (pages[p].parser == nullptr) continue;
            const CFragmentParser& parser = *pages[p].parser;
            for (size_t f = 0; f < parser.m_fragments.size(); ++f) {
                const CTextFragment& shown = *parser.m_fragments[f];
                const size_t count = shown.GetGlyphs().size(), first = parser.m_firstSpans[f];
                if (count == 0) continue;
                size_t index = f % count;
                for (size_t k = 0; f % 2 == 1 && k < count; ++k) {
                    if (IsSpace(parser.m_spans[first + k].text)) {
                        index = k;
                        break;
                    }
                }
                DOC::CTextFragmentParams params = *shown.GetParams();
                ZAZ::CObjectPtr<CTextFragment> changed =
                    new CTextFragment(nullptr, &params, pages[p].cache.get(), nullptr);
                changed->RemoveGlyphAt(static_cast<int>(index));
                plan += std::to_string(p + 1) + " " + std::to_string(parser.m_shows[f]) + " " +
                        ShowOperator(params.m_text) + "\n";
                for (size_t k = 0; k < count; ++k) {
                    const Peer::TGlyphSpan& glyph = parser.m_spans[first + k];
                    if (k == index) spaces += IsSpace(glyph.text);
                    if (IsSpace(glyph.text)) continue;
                    if (k == index)
                        removed[p] += PeerLetters(glyph.text);
                    else
                        kept[p].emplace_back(glyph.x, glyph.y);
                }
            }
        }
        const fs::path folder = ::testing::TempDir();
        const fs::path planFile = folder / ("removal-plan-" + std::string(name)),
                       changed = folder / ("removal-" + std::string(name));
        Testing::SaveFile(planFile, std::vector<unsigned char>(plan.begin(), plan.end()));
        ASSERT_TRUE(Testing::Succeeds(std::string(Testing::kPython) + " '" +
                                      (kProducers / "replace_shows.py").string() + "' '" + path.string() +
                                      "' '" + changed.string() + "' '" + planFile.string() + "'"));
        const auto before = PeerNonSpaces(path, heights);
        auto after = PeerNonSpaces(changed, heights);
        int placed = 0, total = 0, lost = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(after[p].size() + removed[p], before[p].size()) << "page " << p + 1;
            lost += removed[p];
            for (const ZAZ::CPoint& glyph : kept[p]) {
                ++total;
                auto near = std::find_if(after[p].begin(), after[p].end(), [&](const ZAZ::CPoint& at) {
                    return std::fabs(at.x - glyph.x) <= kTolerance && std::fabs(at.y - glyph.y) <= kTolerance;
                });
                if (near == after[p].end()) continue;
                ++placed;
                after[p].erase(near);
            }
        }
        std::printf("%s: %d characters removed, %d spaces, %d of %d others in place\n", name, lost, spaces,
                    placed, total);
        EXPECT_EQ(placed, total);
        EXPECT_GT(lost, 0);
        fs::remove(planFile);
        fs::remove(changed);
    }
}

}  // namespace
}  // namespace PDF::Edit
