// The rich-text layout: word boxes cut at spaces, hyphens and line ends,
// lines filled to the available width, the faces chosen for each family,
// decoration segments joined across words, and the refusals. Courier keeps
// the arithmetic plain: every character is 0.6 of the size wide.
#include "annotation/pdfrichtextapgenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The body element is left open; a test appends its markup and "</body>". At 10pt a character is 6
// wide, which the expected widths below are multiples of.
const std::string kCourier = "<body style=\"font-family:Courier;font-size:10pt\">";

// A creating document with its error context, and the rich text parsed.
struct CLayout {
    explicit CLayout(const std::string& rc) : richText(rc.begin(), rc.end()) {
        // The outcome is stored and not asserted, as a constructor cannot stop the test; the word
        // box test checks created before it goes on.
        created =
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false);
        parser.SetRC(reinterpret_cast<const unsigned short*>(richText.c_str()));
        // No context is passed, so parser warnings go nowhere and those found in the context later
        // come from the layout.
        parsed = parser.Parse(nullptr);
    }
    // Lays the text out in a box of that size; the content written.
    bool Generate(double width, double height = 100) {
        // The generator lives for this call alone, which is why its boxes, lines and decorations
        // are copied into members before it goes.
        CRichTextAPGenerator layout(&creator, resources, content.Get(), &parser, false);
        const bool generated = layout.GenerateRichTextAP(CRect(0, 0, width, height));
        // Copied whether or not the layout succeeded, so a test has to look at the returned value
        // before it relies on them.
        boxes = layout.GetWordBoxes();
        lines = layout.GetLineInfos();
        decorations = layout.GetDecorations();
        return generated;
    }
    std::string Content() {
        // Writing leaves the stream at its end; the reset makes the reading start from the first
        // byte.
        content->Reset();
        return Testing::ReadAll(content.Get());
    }

    // Has to come before creator, which is given its address on construction and is destroyed
    // first.
    Testing::CCollectingContext context;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output{new ZAZ::CMemoryStream};
    CCreator creator{&context};
    bool created = false;
    std::u16string richText;
    CRichTextParser parser;
    bool parsed = false;
    CObjectPtr resources{new CDictionaryObject()};
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> content{new ZAZ::CMemoryStream};
    std::vector<CWordBox> boxes;
    std::vector<CRichTextAPGenerator::TLineInfo> lines;
    std::vector<CRichTextAPGenerator::CDecorationInfo> decorations;
};

// The values travel as doubles, so the format must use %g and the like, never %d. Values beyond
// those the format names are ignored, which lets short formats share the function.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// A hyphen closes its box and counts as body, so "well-known words" gives "well-", "known " and
// "words". Spaces before a word are leading just at the start of the text; later ones trail the
// word before them.
TEST(RichTextAPGenerator, WordBoxesEndAtSpacesHyphensAndLineEnds) {
    const struct {
        // Carriage returns are written as character references because an XML parser turns literal
        // ones into line feeds. With them, CR LF is seen as one break of length 2.
        const char* markup;
        std::vector<std::string> boxes;  // leading/body/trailing counts, +break length, body width
    } cases[] = {
        {"  ab  cd", {"2/2/2 12", "0/2/0 12"}},
        {"well-known words", {"0/5/0 30", "0/5/1 30", "0/5/0 30"}},
        {"a&#13;&#10;b&#13;c\nd", {"0/1/0+2 6", "0/1/0+1 6", "0/1/0+1 6", "0/1/0 6"}},
        {"ab \n", {"0/2/1+1 12"}},
        {"<br/><br/>", {"0/0/0+1 0", "0/0/0+1 0"}},
        {"a\tb", {"0/3/0 12"}},
        {"-- x", {"0/1/0 6", "0/1/1 6", "0/1/0 6"}},
        {"   ", {"3/0/0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        CLayout layout(kCourier + c.markup + "</body>");
        ASSERT_TRUE(layout.created && layout.parsed);
        ASSERT_TRUE(layout.Generate(200));
        std::vector<std::string> boxes;
        for (const CWordBox& box : layout.boxes) {
            std::string text = std::to_string(box.m_nLeading) + "/" + std::to_string(box.m_nBody) + "/" +
                               std::to_string(box.m_nTrailing);
            // The break length is shown for boxes that end in a break, so "+2" tells CR LF from a
            // single CR or LF.
            if (box.m_bLineBreak) text += "+" + std::to_string(box.m_nBreakLength);
            boxes.push_back(text + Format(" %g", box.m_dBodyWidth));
            // A tab counts as a character but has no width, so "a\tb" has three characters and is
            // 12 wide, not 18. That is the 6 taken off for this case.
            EXPECT_DOUBLE_EQ(box.GetWidth(CWordBox::eAll),
                             6.0 * box.GetLength(CWordBox::eAll) - (std::string(c.markup) == "a\tb" ? 6 : 0));
        }
        EXPECT_EQ(boxes, c.boxes);
    }
}

// The text keeps 2 clear on either side, so a width of 46 leaves 42, which is "aaa bbb" exactly: 7
// characters of 6 and nothing free. "ccc" then takes 18 and leaves 24.
TEST(RichTextAPGenerator, LinesTakeWhatFitsTheAvailableWidth) {
    const CStandardFont& courier = g_StandardFont[0];
    // Font metrics are in thousandths of the size, so at 10pt they are divided by 100.
    const double ascent = courier.m_ascent / 100 + 1.4, descent = courier.m_descent / 100 - 1.4;
    const struct {
        const char* what;
        const char* markup;
        double width;
        // Free space can be negative: a word of 60 in a usable 30 is not split and gives -30.
        // Spaces at the end of a line are not counted, so "ab    cd" leaves 38 - 12 = 26 on its
        // first line.
        std::vector<std::string> lines;  // first-last free, "b" when ending with a break
    } cases[] = {
        {"filled exactly", "aaa bbb ccc", 46, {"0-1 0", "2-2 24"}},
        {"word wider than the box", "abcdefghij", 34, {"0-0 -30"}},
        {"leading spaces count", "  ab cd", 34, {"0-0 6", "1-1 18"}},
        {"trailing spaces do not", "ab    cd", 42, {"0-0 26", "1-1 26"}},
        {"breaks after a hyphen", "ab-cdef gh", 34, {"0-0 12", "1-1 6", "2-2 18"}},
        {"hyphenated word fits", "ab-cd ef", 34, {"0-1 0", "2-2 18"}},
        {"breaks and an empty line", "a<br/><br/>b", 200, {"0-1 190b", "2-2 196b", "3-3 190"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLayout layout(kCourier + c.markup + "</body>");
        ASSERT_TRUE(layout.Generate(c.width));
        std::vector<std::string> lines;
        for (const CRichTextAPGenerator::TLineInfo& line : layout.lines) {
            lines.push_back(Format("%g-%g %g", line.first, line.last, line.free) +
                            (line.endsWithBreak ? "b" : ""));
            // The same for each line, the empty one included, because the break keeps the font and
            // size of the text around it.
            EXPECT_DOUBLE_EQ(line.ascent, ascent);
            EXPECT_DOUBLE_EQ(line.descent, descent);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// Where no family is given the face is Helvetica. Courier, Symbol and ZapfDingbats keep their one
// face here even when bold or italic is asked for.
TEST(RichTextAPGenerator, FacesFollowTheFamilies) {
    const struct {
        const char* style;
        const char16_t* font;
    } cases[] = {
        {"font-family:Helvetica", u"Helvetica"},
        {"font-weight:bold", u"Helvetica-Bold"},
        {"font-style:italic", u"Helvetica-Oblique"},
        {"font: italic bold 12pt Helvetica", u"Helvetica-BoldOblique"},
        {"font-family:Times", u"Times-Roman"},
        {"font-family:Times;font-weight:bold", u"Times-Bold"},
        {"font-family:Times;font-style:italic", u"Times-Italic"},
        {"font: italic bold 12pt Times", u"Times-BoldItalic"},
        {"font: italic bold 12pt Courier", u"Courier"},
        {"font-family:Symbol;font-weight:bold", u"Symbol"},
        {"font-family:ZapfDingbats;font-style:italic", u"ZapfDingbats"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        CLayout layout(std::string("<body style=\"") + c.style + "\">ab</body>");
        ASSERT_TRUE(layout.Generate(200));
        // Has to hold before the box is indexed below; an empty list would make that access
        // undefined.
        ASSERT_EQ(layout.boxes.size(), 1u);
        // The view makes this a comparison of characters; two bare pointers would compare by
        // address.
        EXPECT_EQ(std::u16string_view(layout.boxes[0].m_pFont->m_name), c.font);
    }
}

TEST(RichTextAPGenerator, DecorationsJoinAcrossWords) {
    // Both stop inside the style attribute, so a case can add further properties before it closes
    // the quote and the tag.
    const std::string under = "<span style=\"text-decoration:underline",
                      through = "<span style=\"text-decoration:line-through";
    const struct {
        const char* what;
        std::string markup;
        // Text starts at 2. "aa " is 18 wide, so the second word begins at 20, and "bb" ends at
        // 32. At 20pt the second word is 24 wide and ends at 44, and the larger size then counts
        // for the first segment as well. Trailing spaces are covered just when a decorated word
        // follows, so "aa " before a plain word ends at 14.
        std::vector<std::string> segments;  // flags colour size start-end
    } cases[] = {
        {"colours meet at the second word",
         under + "\">aa </span>" + under + ";color:#FF0000\">bb</span>",
         {"1 000000 10 2-20", "1 0000FF 10 20-32"}},
        {"the larger size on both",
         under + "\">aa </span>" + under + ";color:#FF0000;font-size:20pt\">bb</span>",
         {"1 000000 20 2-20", "1 0000FF 20 20-44"}},
        {"one colour and size is one segment",
         under + "\">aa  bb </span>" + under + "\">cc</span>",
         {"1 000000 10 2-56"}},
        {"words only",
         "<span style=\"text-decoration:word\"> aa  bb</span>",
         {"3 000000 10 8-20", "3 000000 10 32-44"}},
        {"double", "<span style=\"text-decoration:double\">aa bb</span>", {"5 000000 10 2-32"}},
        {"an undecorated word ends the run",
         under + "\">aa </span>bb " + under + "\">cc</span>",
         {"1 000000 10 2-14", "1 000000 10 38-50"}},
        {"line-through over the spaces", through + "\">aa bb</span>", {"8 000000 10 2-32"}},
        {"line-through in two colours",
         through + "\">aa </span>" + through + ";color:#FF0000\">bb</span>",
         {"8 000000 10 2-20", "8 0000FF 10 20-32"}},
        {"both kinds",
         "<span style=\"text-decoration:underline line-through\">aa bb</span>",
         {"1 000000 10 2-32", "8 000000 10 2-32"}},
        {"a new line starts a new run",
         under + "\">aa<br/>bb</span>",
         {"1 000000 10 2-14", "1 000000 10 2-14"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLayout layout(kCourier + c.markup + "</body>");
        ASSERT_TRUE(layout.Generate(200));
        std::vector<std::string> segments;
        for (const CRichTextAPGenerator::CDecorationInfo& s : layout.decorations) {
            char color[8];
            // Room for six hex digits and the terminating zero.
            std::snprintf(color, sizeof color, "%06X", s.m_color);
            segments.push_back(std::to_string(s.m_flags) + " " + color +
                               Format(" %g %g-%g", s.m_dSize, s.m_dStartX, s.m_dEndX));
        }
        EXPECT_EQ(segments, c.segments);
        // If no "ET" were found, the search for "q" would start at npos and fail too, so the check
        // below also proves that text was written.
        const std::string content = layout.Content();
        // Painted after the text, in a state of their own.
        EXPECT_NE(content.find("q\n", content.find("ET\n")), std::string::npos) << content;
        EXPECT_EQ(content.substr(content.size() - 2), "Q\n") << content;
    }
}

// The counterpart of the test above: without a decoration neither a save nor a restore of the
// graphics state may appear, while the text itself still does.
TEST(RichTextAPGenerator, PlainTextWritesNoDecorationState) {
    CLayout layout(kCourier + "plain words</body>");
    ASSERT_TRUE(layout.Generate(200));
    const std::string content = layout.Content();
    EXPECT_NE(content.find("BT"), std::string::npos);
    EXPECT_EQ(content.find("q\n"), std::string::npos) << content;
    EXPECT_EQ(content.find("Q\n"), std::string::npos) << content;
}

TEST(RichTextAPGenerator, RefusesNarrowBoxesAndUnknownFamilies) {
    // 4 is the limit: the margins of 2 on both sides use it up and leave no room for text.
    for (const double width : {4.0, 3.5, 0.0}) {
        CLayout layout(kCourier + "x</body>");
        EXPECT_FALSE(layout.Generate(width));
        // A refusal comes before anything is written, so the stream holds no half-finished
        // appearance.
        EXPECT_EQ(layout.Content(), "");
    }
    CLayout layout(kCourier + "x</body>");
    // Set by hand on the parsed run, since the parser's families go from 0 to 4 and the markup
    // tried in these tests does not lead to a 5.
    layout.parser.GetRuns()[0]->m_style.m_iFamily = 5;
    EXPECT_FALSE(layout.Generate(200));
    EXPECT_EQ(layout.Content(), "");
}

// U+E000 lies in the private use area, for which the font has no glyph. The layout still succeeds;
// the loss is reported once.
TEST(RichTextAPGenerator, MissingGlyphsAreReported) {
    CLayout layout(kCourier + "a&#xE000;b</body>");
    ASSERT_TRUE(layout.Generate(200));
    ASSERT_EQ(layout.context.Count(0x00418810), 1);
    std::string warning;
    for (std::size_t i = 0; i < layout.context.m_codes.size(); ++i)
        if (layout.context.m_codes[i] == 0x00418810) warning = layout.context.m_texts[i];
    // rfind from position 0 can match just at the start, so this tests for a prefix. The font's
    // name after it is left open.
    EXPECT_EQ(warning.rfind("Rich text string: Missing glyphs in font '", 0), 0u) << warning;
    EXPECT_NE(warning.find("' for text: 'a"), std::string::npos) << warning;
}

}  // namespace
}  // namespace PDF
