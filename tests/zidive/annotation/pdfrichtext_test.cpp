// The rich-text parser: runs and their styles from the elements, every style
// property with its accepted and refused values and the warnings they give,
// the style stack across nested and repeated bodies, the parse cache, and
// hostile markup (deep nesting, external entities, XInclude, entity bombs).
#include "zidive/annotation/pdfrichtext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "pdffile_double.h"

namespace PDF {
namespace {

// Widens byte by byte without decoding UTF-8, so the units are right for ASCII text, which is what
// the inputs here hold.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Views the string's own buffer as the parser's unit type. Nothing is copied, so the string has to
// outlive the pointer, and c_str() supplies the terminating zero because no length goes along.
const unsigned short* Units(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// Drops the high byte of each unit, which undoes Wide for ASCII. A unit above 0xFF would turn into
// some other character, so expected texts have to stay narrow.
std::string Narrow(const ZAZ::CBasicString<unsigned short>& text) {
    std::string out;
    for (unsigned long i = 0; i < text.size(); ++i) out += static_cast<char>(text[i]);
    return out;
}

// text|family|size|bold|italic|colour|decoration|script
std::string Describe(const CRichTextElement& run) {
    const CRichTextStyle& s = run.m_style;
    // The buffer holds the style alone; the text, whose length is open, is joined on outside it.
    // snprintf would cut an overlong style instead of writing past the end.
    char style[96];
    // Four significant digits keep reduced sizes comparable as text: 12 taken to two thirds twice
    // is 5.3333..., printed as 5.333. Red sits in the lowest byte of the colour, so #FF0000 prints
    // as 0000FF and rgb(1,2,3) as 030201.
    std::snprintf(style, sizeof style, "|%d|%.4g|%d|%d|%06X|%u|%d", s.m_iFamily, s.m_dSize, s.m_bBold ? 1 : 0,
                  s.m_bItalic ? 1 : 0, s.m_color, s.m_decoration, static_cast<int>(s.m_script));
    return Narrow(run.m_text) + style;
}

// Turning the runs into strings lets one EXPECT_EQ compare the whole list, so a missing, extra or
// misplaced run fails as surely as a wrong style, and gtest prints both lists.
std::vector<std::string> Runs(const CRichTextParser& parser) {
    std::vector<std::string> runs;
    for (int i = 0; i < parser.GetRuns().size(); ++i) runs.push_back(Describe(*parser.GetRuns()[i]));
    return runs;
}

// The texts of the rich-text warnings among what the context got.
std::vector<std::string> Warnings(const Testing::CCollectingContext& context) {
    std::vector<std::string> warnings;
    // m_codes and m_texts are parallel, so the index of a matching code also finds its text.
    // Reports with other codes are skipped: an empty result does not mean that the context got
    // nothing.
    for (std::size_t i = 0; i < context.m_codes.size(); ++i)
        if (context.m_codes[i] == 0x00418810) warnings.push_back(context.m_texts[i]);
    return warnings;
}

// One parse of markup with a default style.
struct CParsed {
    // Parses during construction, so a test can go straight to the results. The outcome is kept in
    // parsed instead of being asserted here, because some tests expect the parse to fail.
    CParsed(const std::string& rc, const std::string& ds) : richText(Wide(rc)), defaultStyle(Wide(ds)) {
        parser.SetRC(Units(richText));
        parser.SetDS(Units(defaultStyle));
        parsed = parser.Parse(&context);
    }

    // Declared before the parser, so these are destroyed after it and the buffers handed over by
    // pointer stay valid for the parser's whole life.
    std::u16string richText, defaultStyle;
    CRichTextParser parser;
    Testing::CCollectingContext context;
    bool parsed = false;
};

// The expected runs also pin down where text comes from. The newline between two paragraphs is a
// run of its own because the source has one there; paragraphs that touch get no separator. A size
// in the style of an i element leaves its run at 12, while the same attribute on p, span or body
// takes effect.
TEST(RichTextParser, ElementsMakeRunsInDocumentOrder) {
    const struct {
        const char* what;
        const char* rc;
        const char* ds;
        // In the script case 12 becomes 8 under vertical-align. The nested span with a style
        // attribute reduces that again to 5.333, although it sets just a colour, while the span
        // without one stays at 8.
        std::vector<std::string> runs;
        // Full texts in the order reported. An unknown element costs a warning but keeps its
        // content, so 'div' is named here and its x still shows up, bold from the enclosing b.
        std::vector<std::string> warnings;
    } cases[] = {
        {"paragraphs on two source lines",
         "<body><p>One</p>\n<p>Two</p></body>",
         "",
         {"One|0|12|0|0|000000|0|0", "\n|0|12|0|0|000000|0|0", "Two|0|12|0|0|000000|0|0"},
         {}},
        {"paragraphs run on",
         "<body><p>One</p><p>Two</p></body>",
         "",
         {"One|0|12|0|0|000000|0|0", "Two|0|12|0|0|000000|0|0"},
         {}},
        {"bold, italic and a break",
         "<body><b>B<i>BI</i></b><br/><i style=\"font-size:20pt\">I</i></body>",
         "",
         {"B|0|12|1|0|000000|0|0", "BI|0|12|1|1|000000|0|0", "\n|0|12|0|0|000000|0|0",
          "I|0|12|0|1|000000|0|0"},
         {}},
        {"white space kept",
         "<body>  a \t b  <span> </span></body>",
         "",
         {"  a \t b  |0|12|0|0|000000|0|0", " |0|12|0|0|000000|0|0"},
         {}},
        {"default style under every run",
         "<body><p>a</p><span style=\"color:#0000FF\">b</span></body>",
         "font-size:10pt; color:#FF0000",
         {"a|0|10|0|0|0000FF|0|0", "b|0|10|0|0|FF0000|0|0"},
         {}},
        {"body style and nested styles",
         "<body style=\"font-family:Times\"><p style=\"font-weight:bold\">a"
         "<span style=\"font-style:italic\">b</span>c</p>d</body>",
         "",
         {"a|1|12|1|0|000000|0|0", "b|1|12|1|1|000000|0|0", "c|1|12|1|0|000000|0|0", "d|1|12|0|0|000000|0|0"},
         {}},
        {"unknown element keeps the enclosing style",
         "<body><b><div>x</div></b>y</body>",
         "",
         {"x|0|12|1|0|000000|0|0", "y|0|12|0|0|000000|0|0"},
         {"Rich text string: Ignoring unknown element: 'div'"}},
        {"namespaced XHTML",
         "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:APIVersion=\"Acrobat:8.0.0\" "
         "xfa:spec=\"2.0.2\"><p dir=\"ltr\"><span style=\"text-decoration:underline\">u</span></p></body>",
         "",
         {"u|0|12|0|0|000000|1|0"},
         {}},
        {"comments, CDATA and instructions give no text",
         "<body>a<!-- c --><![CDATA[d]]><?pi x?>b</body>",
         "",
         {"a|0|12|0|0|000000|0|0", "b|0|12|0|0|000000|0|0"},
         {}},
        {"script reduced at every nested style",
         "<body><span style=\"vertical-align:-3pt\">a<span "
         "style=\"color:#000000\">b</span><span>c</span></span></body>",
         "",
         {"a|0|8|0|0|000000|0|1", "b|0|5.333|0|0|000000|0|1", "c|0|8|0|0|000000|0|1"},
         {}},
        {"nested bodies",
         "<body style=\"font-size:20pt\"><body style=\"color:#FF0000\">x</body>y</body>",
         "",
         {"x|0|20|0|0|0000FF|0|0", "y|0|20|0|0|000000|0|0"},
         {}},
        {"body inside a paragraph",
         "<p><body style=\"font-size:8pt\">x</body>y</p>",
         "",
         {"x|0|8|0|0|000000|0|0", "y|0|12|0|0|000000|0|0"},
         {}},
        {"empty default style and plain body", "<body>plain</body>", "", {"plain|0|12|0|0|000000|0|0"}, {}},
    };
    // A fresh parser and context for each case, so no style, cached result or warning carries over
    // to the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CParsed parsed(c.rc, c.ds);
        EXPECT_TRUE(parsed.parsed);
        EXPECT_TRUE(parsed.parser.IsParsed());
        EXPECT_EQ(Runs(parsed.parser), c.runs);
        EXPECT_EQ(Warnings(parsed.context), c.warnings);
        // Holds for the div case too, although that one does warn: an unknown element does not set
        // the flag, which is about styles.
        EXPECT_FALSE(parsed.parser.HasStyleWarning());
    }
}

// Properties go in through the default style, and the markup is a bare x, so the one run shows
// what the style string alone did. Where a value is refused, the default stays: 12 for the size,
// black for the colour.
TEST(RichTextParser, StylePropertiesAndTheirWarnings) {
    // The start shared by the expected warnings. What follows names the property when its value
    // was refused, or just says "style" when the leftover text matched no property.
    constexpr const char* kMalformed = "Rich text string: Ignoring unknown or malformed ";
    const struct {
        // Parsing may stop inside a value and take the rest as a new property: "#1234567" gives
        // the colour from six digits and then a warning about '7', and "Times New Roman" gives
        // Times and a warning about 'New Roman'.
        const char* ds;
        // The decoration is a set of bits: underline is 1, word 3, double 5 and line-through 8. So
        // "double word" gives 7 and "underline line-through" gives 9.
        const char* run;  // the style of "x" as Describe gives it, after "x|"
        // The value of the parser's alignment: 0 for left and the default, 1 for right, 2 for
        // center. It is not part of a run's style, hence a column of its own.
        int alignment;
        // A warning does not always mean that the value was dropped. "font-size: 10" lacks its
        // unit and is reported, yet the size becomes 10; "-3pt" is reported and leaves 12.
        std::vector<std::string> warnings;
    } cases[] = {
        {"font-family: Times New Roman",
         "1|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "style: 'New Roman'"}},
        {"font-family:sans-serif", "0|12|0|0|000000|0|0", 0, {}},
        {"font-family:courier;font-weight:bold", "2|12|1|0|000000|0|0", 0, {}},
        {"font-family: Symbol", "3|12|0|0|000000|0|0", 0, {}},
        {"font-family: ZapfDingbats", "4|12|0|0|000000|0|0", 0, {}},
        {"font-family: 'Arial'",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "font-family style: ''Arial''"}},
        {"font-family: Arial, Helvetica",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "style: 'Helvetica'"}},
        {"color: rgb(255,0,0)", "0|12|0|0|0000FF|0|0", 0, {}},
        {"color: rgb(255,0,0 )", "0|12|0|0|0000FF|0|0", 0, {std::string(kMalformed) + "style: ')'"}},
        {"color:rgb( 1, 2 ,3)", "0|12|0|0|030201|0|0", 0, {}},
        {"color: rgb(256,0,0)",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "color style: 'rgb(256,0,0)'"}},
        {"color: #f00", "0|12|0|0|000000|0|0", 0, {std::string(kMalformed) + "color style: '#f00'"}},
        {"color:#00Ff00", "0|12|0|0|00FF00|0|0", 0, {}},
        {"color:#123456 ;", "0|12|0|0|563412|0|0", 0, {}},
        {"color:#1234567", "0|12|0|0|563412|0|0", 0, {std::string(kMalformed) + "style: '7'"}},
        {"color:red", "0|12|0|0|000000|0|0", 0, {std::string(kMalformed) + "color style: 'red'"}},
        {"font-size: 10", "0|10|0|0|000000|0|0", 0, {std::string(kMalformed) + "font-size style: '10'"}},
        {"font-size:14.5 pt", "0|14.5|0|0|000000|0|0", 0, {}},
        {"font-size:-3pt", "0|12|0|0|000000|0|0", 0, {std::string(kMalformed) + "font-size style: '-3pt'"}},
        {"font-size:10px", "0|10|0|0|000000|0|0", 0, {std::string(kMalformed) + "font-size style: '10px'"}},
        {"font-stretch:normal", "0|12|0|0|000000|0|0", 0, {}},
        {"font-stretch:condensed",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "font-stretch style: 'condensed'"}},
        {"font-style:italic", "0|12|0|1|000000|0|0", 0, {}},
        {"font-style:oblique",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "font-style style: 'oblique'"}},
        {"font-weight:700", "0|12|1|0|000000|0|0", 0, {}},
        {"font-weight:bold;font-weight:400", "0|12|0|0|000000|0|0", 0, {}},
        {"font-weight:heavy",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "font-weight style: 'heavy'"}},
        {"font: italic bold 16pt Courier", "2|16|1|1|000000|0|0", 0, {}},
        {"font:bold 9.5pt Times", "1|9.5|1|0|000000|0|0", 0, {}},
        {"font: 12 Helvetica",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "font style: '12 Helvetica'"}},
        {"font: Times 20pt Times Times Times Times",
         "1|20|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "style: 'Times'"}},
        {"text-align: right", "0|12|0|0|000000|0|0", 1, {}},
        {"text-align:center", "0|12|0|0|000000|0|0", 2, {}},
        {"text-align:justify;text-align:left", "0|12|0|0|000000|0|0", 0, {}},
        {"text-align:middle",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "text-align style: 'middle'"}},
        {"text-decoration: underline line-through", "0|12|0|0|000000|9|0", 0, {}},
        {"text-decoration: double word", "0|12|0|0|000000|7|0", 0, {}},
        {"text-decoration:word", "0|12|0|0|000000|3|0", 0, {}},
        {"text-decoration:double", "0|12|0|0|000000|5|0", 0, {}},
        {"text-decoration:line-through", "0|12|0|0|000000|8|0", 0, {}},
        {"text-decoration: underline line-through word",
         "0|12|0|0|000000|9|0",
         0,
         {std::string(kMalformed) + "style: 'word'"}},
        {"text-decoration: underline blink", "0|12|0|0|000000|1|0", 0, {}},
        {"text-decoration:underline;text-decoration: none",
         "0|12|0|0|000000|0|0",
         0,
         {std::string(kMalformed) + "text-decoration style: 'none'"}},
        {"vertical-align: super",
         "0|8|0|0|000000|0|2",
         0,
         {std::string(kMalformed) + "vertical-align style: 'super'"}},
        {"vertical-align:-2.5pt", "0|8|0|0|000000|0|1", 0, {}},
        {"vertical-align: 4pt;font-size:9pt", "0|6|0|0|000000|0|2", 0, {}},
        {"line-height: 14pt", "0|12|0|0|000000|0|0", 0, {}},
        {"margin: 0; color:#FF0000",
         "0|12|0|0|0000FF|0|0",
         0,
         {std::string(kMalformed) + "style: 'margin: 0'"}},
        {" ;; ;color : : #FF0000;;", "0|12|0|0|0000FF|0|0", 0, {}},
        {"colors:#FF0000", "0|12|0|0|000000|0|0", 0, {std::string(kMalformed) + "color style: 's:#FF0000'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ds);
        CParsed parsed("<body>x</body>", c.ds);
        // Stops the test on failure, since the checks below would otherwise compare the results of
        // a parse that never finished.
        ASSERT_TRUE(parsed.parsed);
        // The script reduction comes after the other properties whatever their order:
        // "vertical-align: 4pt;font-size:9pt" ends at 6, two thirds of 9, not at 9.
        EXPECT_EQ(Runs(parsed.parser), std::vector<std::string>{std::string("x|") + c.run});
        EXPECT_EQ(static_cast<int>(parsed.parser.GetTextAlignment()), c.alignment);
        EXPECT_EQ(Warnings(parsed.context), c.warnings);
        // The warnings in this table all concern styles, so the flag has to be set exactly where
        // the list has an entry.
        EXPECT_EQ(parsed.parser.HasStyleWarning(), !c.warnings.empty());
    }
}

// The line height is read from the paragraph's style but stays with the parser; the run looks just
// as it would without it.
TEST(RichTextParser, LineHeightIsKeptApart) {
    CParsed parsed("<body><p style=\"line-height:14.5pt\">x</p></body>", "");
    EXPECT_TRUE(parsed.parser.HasLineHeight());
    EXPECT_DOUBLE_EQ(parsed.parser.GetLineHeight(), 14.5);
    EXPECT_EQ(Runs(parsed.parser), std::vector<std::string>{"x|0|12|0|0|000000|0|0"});
}

// The parser keeps one alignment for the whole text, not one per run. The middle span sets it, and
// the paragraph after it, which names none, does not put it back to left.
TEST(RichTextParser, TextAlignmentOfAnySpanAppliesToAll) {
    CParsed parsed("<body><p>a</p><span style=\"text-align:right\">b</span><p>c</p></body>", "");
    EXPECT_EQ(parsed.parser.GetTextAlignment(), CRichTextParser::eAlignRight);
}

TEST(RichTextParser, ParsesOncePerChangeAndStartsEachFromDefaults) {
    // The rgb value ends before its third component, which is a style fault and not an XML one:
    // the parse succeeds with exactly one warning. That single warning is what makes a second
    // reading visible below.
    const std::u16string broken = u"<body style=\"color:rgb(1,2\">x</body>";
    const std::u16string clean = u"<body><p>y</p></body>";
    const std::u16string bare = u"<span>z</span>";
    const std::u16string sized = u"font-size:20pt";
    CRichTextParser parser;
    Testing::CCollectingContext context;
    // With no rich text set there is nothing to parse. The call returns false without reporting an
    // error, unlike an empty string, which is refused with one.
    EXPECT_FALSE(parser.Parse(&context));
    EXPECT_TRUE(context.m_codes.empty());

    parser.SetRC(Units(broken));
    parser.SetDS(Units(sized));
    ASSERT_TRUE(parser.Parse(&context));
    EXPECT_EQ(Warnings(context).size(), 1u);
    EXPECT_TRUE(parser.HasStyleWarning());
    // Cached: nothing is read or reported again.
    EXPECT_TRUE(parser.Parse(&context));
    // Still one. A parse that ran again would have reported the broken colour a second time and
    // made it two.
    EXPECT_EQ(Warnings(context).size(), 1u);

    parser.SetRC(Units(clean));
    // A null default style clears the 20pt of the parse before, so y comes out at 12.
    parser.SetDS(nullptr);
    ASSERT_TRUE(parser.Parse(&context));
    EXPECT_EQ(Runs(parser), std::vector<std::string>{"y|0|12|0|0|000000|0|0"});
    // The flag outlives the parse that raised it: this markup has no style at all, and still the
    // warning from the broken one stands.
    EXPECT_TRUE(parser.HasStyleWarning());

    // Neither the body root nor the default style of a parse before leaks
    // into a parse whose root is another element.
    parser.SetRC(Units(bare));
    // Setting the text alone is enough to make the cached result stale; SetDS is not called again.
    // The root is a span this time, so no body element sets up the styles.
    ASSERT_TRUE(parser.Parse(&context));
    EXPECT_EQ(Runs(parser), std::vector<std::string>{"z|0|12|0|0|000000|0|0"});
}

// Each input breaks well-formedness in its own way: an unclosed p, text without a root, nothing at
// all, and two roots.
TEST(RichTextParser, MarkupThatIsNoXmlFails) {
    for (const char* rc : {"<body><p>x</body>", "plain text", "", "<body>a</body><body>b</body>"}) {
        SCOPED_TRACE(rc);
        CParsed parsed(rc, "color:#zz");
        EXPECT_FALSE(parsed.parsed);
        EXPECT_FALSE(parsed.parser.IsParsed());
        // No runs are left over from the part that was read before the error, such as the x in the
        // first input.
        EXPECT_EQ(parsed.parser.GetRuns().size(), 0);
        // Exactly one report of this code per failed parse, whatever the kind of XML error.
        EXPECT_EQ(parsed.context.Count(0x8041080F), 1);
    }
}

// Markup made to exhaust or to reach outside the string: each ends at once
// (gtest's times per case) with no text from outside.
struct THostile {
    const char* what;
    // A std::string and not a literal, since several inputs are assembled by Repeated or by kBomb.
    std::string rc;
    // What Parse is to return. Hostile input need not fail: an external reference is passed over
    // and the text around it is kept.
    bool parsed;
    std::string text;  // every run's text joined
};

// Carries no state. Parameters are used instead of a table in one test so that gtest runs, names
// and times each input by itself.
class RichTextHostile : public testing::TestWithParam<THostile> {};

// A count of zero or less gives an empty string.
std::string Repeated(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

TEST_P(RichTextHostile, EndsWithoutOutsideText) {
    const THostile& c = GetParam();
    CParsed parsed(c.rc, "");
    EXPECT_EQ(parsed.parsed, c.parsed);
    // The runs are joined because the inputs differ in how they split the text; what counts is
    // which characters came through. For a refused input this stays empty.
    std::string text;
    for (int i = 0; i < parsed.parser.GetRuns().size(); ++i)
        text += Narrow(parsed.parser.GetRuns()[i]->m_text);
    EXPECT_EQ(text, c.text);
}

// Built once by a lambda called on the spot. Entity a is 10 characters long, and each of the nine
// after it refers ten times to the one before, so &j; would expand to 10 to the power of 10
// characters from well under a kilobyte of markup.
const std::string kBomb = "<!DOCTYPE body [<!ENTITY a \"aaaaaaaaaa\">" + [] {
    std::string entities;
    for (char e = 'b'; e <= 'j'; ++e) {
        entities += std::string("<!ENTITY ") + e + " \"";
        // e - 1 is the preceding letter: for 'b' this writes &a; ten times, for 'c' &b; ten times.
        for (int i = 0; i < 10; ++i) entities += std::string("&") + static_cast<char>(e - 1) + ";";
        entities += "\">";
    }
    return entities;
}() + "]><body>x&j;y</body>";

// The nested cases sit on both sides of the parser's tolerance: 200 bodies are read and give their
// x, 10000 spans are refused and give nothing.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RichTextHostile,
    testing::Values(
        THostile{"nested bodies", Repeated("<body>", 200) + "x" + Repeated("</body>", 200), true, "x"},
        THostile{"body in paragraph", "<p><body><body>x</body></body>y</p>", true, "xy"},
        THostile{"deep spans", Repeated("<span>", 10000) + "x" + Repeated("</span>", 10000), false, ""},
        THostile{"external entity",
                 "<!DOCTYPE body [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><body>a&e;b</body>", true,
                 "ab"},
        THostile{"external DTD", "<!DOCTYPE body SYSTEM \"file:///etc/hostname\"><body>a</body>", true, "a"},
        THostile{"XInclude",
                 "<body xmlns:xi=\"http://www.w3.org/2001/XInclude\">a<xi:include href=\"/etc/hostname\" "
                 "parse=\"text\"/>b</body>",
                 true, "ab"},
        THostile{"entity bomb", kBomb, false, ""}),
    [](const testing::TestParamInfo<THostile>& info) {
        // gtest takes just letters, digits and underscores in a test name, so spaces are dropped:
        // "external DTD" becomes externalDTD. The names left over have to differ from one another.
        std::string name;
        for (const char* c = info.param.what; *c != 0; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

}  // namespace
}  // namespace PDF
