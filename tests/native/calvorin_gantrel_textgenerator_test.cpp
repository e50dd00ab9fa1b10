// The runs a C host's text generator lays out in its text: where lines
// break, what each run starts with, and that a refused value changes nothing;
// and the base names of fonts with subset tags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_fonts.h"
#include "zidive/font/pdffont.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfobject.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies by the fragment's stored size and not up to a terminating zero, so an empty run gives an
// empty string, as the last run of the "lines" case does.
std::u16string TextOf(const PDF::GTL::CTextFragment& fragment) {
    const unsigned short* units = fragment.m_text;
    return std::u16string(units, units + fragment.m_text.size());
}

// The result points into the string's own buffer and is valid only as long as that string. A
// literal such as u"ab" makes a temporary that lives until the end of the full expression, so call
// this inside the argument list and do not store the pointer. The cast relies on unsigned short
// having 16 bits, like char16_t.
const unsigned short* Units(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// A document in memory with DejaVu Sans, a text and a generator on it at
// size 12.
struct TextLayout : testing::Test {
    // The order matters: the document is made on the stream, and the font and the text are made in
    // the document.
    TextLayout() {
        QlxSys_MemoryStreamDescriptor_Create(&memory);
        document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
        font = QlxPdfContent_Font_CreateFromSystemW(document, Units(u"DejaVu Sans"), nullptr, true);
        text = QlxPdfContent_Text_Create(document);
    }
    // Undoes the constructor from the inside out: the generator first, then the handles, then the
    // document, and last the stream the document was created on. A test that closes the generator
    // itself must set it to null, or it would be closed twice.
    ~TextLayout() override {
        if (generator != nullptr) QlxPdfContent_TextGenerator_Close(generator);
        Qlx_Release(text);
        Qlx_Release(font);
        QlxPdf_Document_Close(document);
        QlxSys_MemoryStreamDescriptor_Close(&memory);
    }
    // Starts a generator on the current text; without a location the first run is expected at 0,
    // 0. The function returns void because ASSERT_NE needs that, and a failure there leaves this
    // function, not the calling test. It overwrites the generator pointer, so close an earlier one
    // first.
    void Open(const TQlxGeomReal_Point* location = nullptr) {
        generator = QlxPdfContent_TextGenerator_New(text, font, 12, location);
        ASSERT_NE(generator, nullptr);
    }
    // Looks behind the C handle at the runs themselves. It reads the text member at each call, so
    // it follows when a test replaces the text. The result is a reference to the live list, not a
    // snapshot.
    const std::vector<ZAZ::CObjectPtr<PDF::GTL::CTextFragment>>& Fragments() const {
        return reinterpret_cast<TQlxPdfContent_Text*>(text)->m_pText->GetFragments();
    }

    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* document;
    TQlxPdfContent_Font* font;
    TQlxPdfContent_Text* text;
    // Null means that no generator is open; the destructor depends on this.
    TQlxPdfContent_TextGenerator* generator = nullptr;
};

// One run as it should be laid out: its characters, the position in its state, and whether the run
// sets a position of its own or goes on from the run before.
struct Expected {
    std::u16string text;
    double x, y;
    bool positioned;
};

// Every case gets a new text and a new generator, so that runs of one case cannot count in the
// next. A break starts a run at the same x with y lowered by the leading: with 10, "a\rb\nc" gives
// y 0, -10 and -20.
TEST_F(TextLayout, BreaksStartRunsOneLeadingLowerAtTheLastPositionsX) {
    struct Case {
        const char* name;
        // The value 14.4 stands for the leading a generator has at size 12 when none is set, which
        // is 1.2 times the size.
        double leading;
        std::vector<std::u16string> shown;
        // Chooses ShowLineW in place of ShowW, and a start at y 100 in place of no location.
        bool lines;
        std::vector<Expected> runs;
    };
    // In "lines" the break comes after each text, so x stands at 100, y at 90, and an empty third
    // run already waits at 80. CR followed directly by LF lowers y once, to -14.4, while a tab or
    // a form feed stays inside its run.
    const Case cases[] = {
        {"one character", 14.4, {u"A"}, false, {{u"A", 0, 0, true}}},
        {"CR LF is one break", 14.4, {u"ab\r\ncd"}, false, {{u"ab", 0, 0, true}, {u"cd", 0, -14.4, true}}},
        {"CR and LF apart are two",
         10,
         {u"a\rb\nc"},
         false,
         {{u"a", 0, 0, true}, {u"b", 0, -10, true}, {u"c", 0, -20, true}}},
        {"lines", 10, {u"x", u"y"}, true, {{u"x", 0, 100, true}, {u"y", 0, 90, true}, {u"", 0, 80, true}}},
        {"other controls are text", 10, {u"a\tb\x0c"}, false, {{u"a\tb\x0c", 0, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives back the text of the constructor or of the previous case; the destructor releases
        // the last one made here.
        Qlx_Release(text);
        text = QlxPdfContent_Text_Create(document);
        const TQlxGeomReal_Point start = {0, c.lines ? 100.0 : 0.0};
        Open(c.lines ? &start : nullptr);
        // Comparing doubles exactly works here because both sides come from the same literal.
        // Skipping the call lets the check of m_dLeading below test the default value too.
        if (c.leading != 14.4) {
            ASSERT_TRUE(QlxPdfContent_TextGenerator_SetLeading(generator, c.leading));
        }
        for (const std::u16string& shown : c.shown)
            ASSERT_TRUE(c.lines ? QlxPdfContent_TextGenerator_ShowLineW(generator, Units(shown))
                                : QlxPdfContent_TextGenerator_ShowW(generator, Units(shown)));
        // Must be an ASSERT: the loop below indexes the runs by the expected count and would read
        // past the end if there were fewer.
        ASSERT_EQ(Fragments().size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            const PDF::GTL::CTextFragment::CTextState& state = Fragments()[i]->m_state;
            EXPECT_EQ(TextOf(*Fragments()[i]), c.runs[i].text);
            EXPECT_DOUBLE_EQ(state.m_dX, c.runs[i].x);
            // Repeated steps of the leading may round, so y gets a small tolerance.
            EXPECT_NEAR(state.m_dY, c.runs[i].y, 1e-12);
            EXPECT_EQ(state.m_bHasPosition, c.runs[i].positioned);
            EXPECT_DOUBLE_EQ(state.m_dFontSize, 12);
            EXPECT_DOUBLE_EQ(state.m_dLeading, c.leading);
        }
        // Closed and set to null in each round, because the next Open overwrites the pointer and
        // the destructor closes whatever it still holds.
        QlxPdfContent_TextGenerator_Close(generator);
        generator = nullptr;
    }
}

// Two changes in a row between texts make one new run, not two: after "ab", the rise and the
// character spacing both land in the run that "c" fills, which gives 2 runs. The first run keeps
// its rise of 0.
TEST_F(TextLayout, AStateChangeAfterTextStartsARunThatContinues) {
    Open();
    ASSERT_TRUE(QlxPdfContent_TextGenerator_ShowW(generator, Units(u"ab")));
    ASSERT_TRUE(QlxPdfContent_TextGenerator_SetRise(generator, 3));
    ASSERT_TRUE(QlxPdfContent_TextGenerator_SetCharacterSpacing(generator, 1));
    ASSERT_TRUE(QlxPdfContent_TextGenerator_ShowW(generator, Units(u"c")));
    ASSERT_EQ(Fragments().size(), 2u);
    const PDF::GTL::CTextFragment::CTextState& second = Fragments()[1]->m_state;
    // Without a position of its own the run continues where "ab" ended; a position here would mean
    // that the change of state had moved the text.
    EXPECT_FALSE(second.m_bHasPosition);
    EXPECT_DOUBLE_EQ(second.m_dRise, 3);
    EXPECT_DOUBLE_EQ(second.m_dCharSpacing, 1);
    EXPECT_DOUBLE_EQ(Fragments()[0]->m_state.m_dRise, 0);
}

// A value that is not finite is refused before the text is touched: no run
// is added and the last one keeps its whole state.
TEST_F(TextLayout, NonFiniteValuesChangeNothing) {
    using Setter = bool (*)(TQlxPdfContent_TextGenerator*, double);
    // The setters share one signature, so a single loop puts each of them through the same check.
    // With three values, six setters and two points, 24 calls are refused in all.
    const Setter setters[] = {
        QlxPdfContent_TextGenerator_SetFontSize,    QlxPdfContent_TextGenerator_SetCharacterSpacing,
        QlxPdfContent_TextGenerator_SetWordSpacing, QlxPdfContent_TextGenerator_SetHorizontalScaling,
        QlxPdfContent_TextGenerator_SetLeading,     QlxPdfContent_TextGenerator_SetRise};
    // Neither coordinate is 0, so a refused call that reset the position would show.
    const TQlxGeomReal_Point at = {5, 7};
    Open(&at);
    ASSERT_TRUE(QlxPdfContent_TextGenerator_ShowW(generator, Units(u"shown")));
    // This has to be a copy. A reference would show the same state as the one read after the
    // calls, and the comparison could not fail.
    const PDF::GTL::CTextFragment::CTextState before = Fragments().back()->m_state;
    for (const double value : {kNaN, kInf, -kInf}) {
        for (const Setter set : setters) {
            EXPECT_FALSE(set(generator, value));
            EXPECT_EQ(Qlx_GetLastError(), 3);
        }
        // One coordinate is bad and the other is 0, so that x and y are each checked on their own.
        for (const TQlxGeomReal_Point point : {TQlxGeomReal_Point{value, 0}, TQlxGeomReal_Point{0, value}}) {
            EXPECT_FALSE(QlxPdfContent_TextGenerator_MoveTo(generator, &point));
            EXPECT_EQ(Qlx_GetLastError(), 3);
        }
    }
    ASSERT_EQ(Fragments().size(), 1u);
    const PDF::GTL::CTextFragment::CTextState& after = Fragments().back()->m_state;
    // Compared exactly and not within a tolerance, since the values must be untouched rather than
    // merely close.
    for (const auto& [was, is] :
         std::vector<std::pair<double, double>>{{before.m_dFontSize, after.m_dFontSize},
                                                {before.m_dCharSpacing, after.m_dCharSpacing},
                                                {before.m_dWordSpacing, after.m_dWordSpacing},
                                                {before.m_dHorizontalScaling, after.m_dHorizontalScaling},
                                                {before.m_dLeading, after.m_dLeading},
                                                {before.m_dRise, after.m_dRise},
                                                {before.m_dX, after.m_dX},
                                                {before.m_dY, after.m_dY}})
        EXPECT_EQ(was, is);
    EXPECT_TRUE(after.m_bHasPosition);
}

// No text is shown here, so the test relies on a generator having a run as soon as it opens:
// back() on an empty list would be undefined.
TEST_F(TextLayout, FillAndStrokeAreCopiedAndNoneTurnsTheDefaultFillOff) {
    Open();
    TQlxPdfContent_ColorSpace* gray = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 1);
    const double level = 0.25;
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(document, gray, &level, 1, nullptr);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(paint, 3);
    EXPECT_TRUE(Fragments().back()->m_state.m_bFillByDefault);
    // A null paint is a valid value meaning no fill. It differs from the state before any call,
    // where the default fill is on.
    ASSERT_TRUE(QlxPdfContent_TextGenerator_SetFill(generator, nullptr));
    EXPECT_FALSE(Fragments().back()->m_state.m_bFillByDefault);
    EXPECT_EQ(Fragments().back()->m_state.m_fill.m_pColorSpace, nullptr);
    ASSERT_TRUE(QlxPdfContent_TextGenerator_SetFill(generator, paint));
    ASSERT_TRUE(QlxPdfContent_TextGenerator_SetStroke(generator, stroke));
    // Later changes of the handles do not reach the text.
    ASSERT_TRUE(QlxPdfContent_Stroke_SetLineWidth(stroke, 9));
    const PDF::GTL::CTextFragment::CTextState& state = Fragments().back()->m_state;
    // Setting a paint does not turn the default fill on again.
    EXPECT_FALSE(state.m_bFillByDefault);
    EXPECT_DOUBLE_EQ(state.m_fill.m_color.m_components[0], 0.25);
    // The stroke had width 3 when it was set; the 9 given to the handle afterwards must not appear
    // here.
    EXPECT_DOUBLE_EQ(state.m_stroke.m_shape.m_dLineWidth, 3);
    ASSERT_TRUE(QlxPdfContent_TextGenerator_SetStroke(generator, nullptr));
    EXPECT_EQ(Fragments().back()->m_state.m_stroke.m_paint.m_pColorSpace, nullptr);
    // A handle of another type is no paint.
    EXPECT_FALSE(
        QlxPdfContent_TextGenerator_SetFill(generator, reinterpret_cast<TQlxPdfContent_Paint*>(text)));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    Qlx_Release(stroke);
    Qlx_Release(paint);
    Qlx_Release(gray);
}

// The subset tag is six characters and "+"; anything else is kept.
TEST_F(TextLayout, BaseNamesLoseOnlyASubsetTag) {
    // CFont::Create needs the output document behind the C handle.
    PDF::GTL::COutputDocument* output = reinterpret_cast<TQlxPdf_Document*>(document)->GetOutputDocument();
    // "ABCDE+" has five characters before the plus, and "ABCDEFGHelvetica" has a G in seventh
    // place, so both are kept. "ABCDEF+" is a tag with nothing after it and leaves an empty name.
    const struct {
        const char* stored;
        std::u16string read;
    } cases[] = {{"ABCDEF+Helvetica", u"Helvetica"},
                 {"ABCDE+Helvetica", u"ABCDE+Helvetica"},
                 {"ABCDEFGHelvetica", u"ABCDEFGHelvetica"},
                 {"ABCDEF+", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const PDF::CObjectPtr dictionary(new PDF::CDictionaryObject());
        dictionary->AddEntry("Type", PDF::CObjectPtr(new PDF::CNameObject("Font")));
        dictionary->AddEntry("Subtype", PDF::CObjectPtr(new PDF::CNameObject("Type1")));
        dictionary->AddEntry("BaseFont", PDF::CObjectPtr(new PDF::CNameObject(c.stored)));
        PDF::CFont* made = PDF::CFont::Create(output, dictionary);
        ASSERT_NE(made, nullptr);
        // Built directly and not through a C function, so the test takes the first reference
        // itself; Qlx_Release at the end of the round gives it back.
        auto* handle = new TQlxPdfContent_CreatedFont(reinterpret_cast<TQlxPdf_Document*>(document), made);
        handle->OnAddRef();
        // The cast goes through CApiObject so that the handle carries the address of that base
        // part, which need not be the address of the whole object.
        auto* tagged = reinterpret_cast<TQlxPdfContent_Font*>(static_cast<CApiObject*>(handle));
        unsigned short buffer[64] = {};
        const std::size_t length = QlxPdfContent_Font_GetBaseFontW(tagged, buffer, 64);
        if (c.read.empty()) {
            // An empty name is reported as 0 with code 16, not as a length of 1 for the terminator
            // alone.
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(Qlx_GetLastError(), 16);
        } else {
            // The length counts the terminating zero: "Helvetica" has 9 units and gives 10. A
            // buffer of 9 units is therefore too small and is refused below with code 3.
            EXPECT_EQ(length, c.read.size() + 1);
            EXPECT_EQ(std::u16string(buffer, buffer + c.read.size()), c.read);
            EXPECT_EQ(QlxPdfContent_Font_GetBaseFontW(tagged, buffer, c.read.size()), 0u);
            EXPECT_EQ(Qlx_GetLastError(), 3);
        }
        // A font without descriptor has no metrics and no leading.
        double leading = -1;
        EXPECT_FALSE(QlxPdfContent_Font_GetLeading(tagged, &leading));
        EXPECT_EQ(leading, 0);
        // The calls above left code 16 or 3, so a 0 here shows that the call reset it: a missing
        // leading is an answer, not an error.
        EXPECT_EQ(Qlx_GetLastError(), 0);
        EXPECT_FALSE(QlxPdfContent_Font_IsEmbedded(tagged));
        // Unlike the leading, which is overwritten with 0, the weight must stay as the caller left
        // it; 1234 makes any write visible.
        int32_t weight = 1234;
        EXPECT_FALSE(QlxPdfContent_Font_GetWeight(tagged, &weight));
        EXPECT_EQ(weight, 1234);
        Qlx_Release(tagged);
    }
}

// The descriptor's values as the metrics read them: weights only of the nine
// named ones, the leading scaled only when above 0 (the raw value written
// either way), the other metrics scaled.
TEST_F(TextLayout, DescriptorValuesReadAsMetrics) {
    PDF::GTL::COutputDocument* output = reinterpret_cast<TQlxPdf_Document*>(document)->GetOutputDocument();
    // 450 lies between two named weights, while 0 and 1000 lie outside 100 to 900. The last row
    // pairs a refused weight with an accepted leading, so the two answers are seen to be
    // independent.
    const struct {
        double weight, leading;
        bool named, positive;
    } cases[] = {
        {450, -5, false, false}, {600, 200, true, true}, {0, 0, false, false}, {1000, 1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        const PDF::CObjectPtr descriptor(new PDF::CDictionaryObject());
        descriptor->AddEntry("Type", PDF::CObjectPtr(new PDF::CNameObject("FontDescriptor")));
        descriptor->AddEntry("FontWeight", PDF::CObjectPtr(new PDF::CRealObject(c.weight)));
        descriptor->AddEntry("Leading", PDF::CObjectPtr(new PDF::CRealObject(c.leading)));
        descriptor->AddEntry("Ascent", PDF::CObjectPtr(new PDF::CRealObject(800)));
        descriptor->AddEntry("Descent", PDF::CObjectPtr(new PDF::CRealObject(-200)));
        descriptor->AddEntry("CapHeight", PDF::CObjectPtr(new PDF::CRealObject(700)));
        descriptor->AddEntry("ItalicAngle", PDF::CObjectPtr(new PDF::CRealObject(-12.5)));
        const PDF::CObjectPtr dictionary(new PDF::CDictionaryObject());
        dictionary->AddEntry("Type", PDF::CObjectPtr(new PDF::CNameObject("Font")));
        dictionary->AddEntry("Subtype", PDF::CObjectPtr(new PDF::CNameObject("Type1")));
        dictionary->AddEntry("BaseFont", PDF::CObjectPtr(new PDF::CNameObject("Described")));
        dictionary->AddEntry("FontDescriptor", descriptor);
        auto* handle = new TQlxPdfContent_CreatedFont(reinterpret_cast<TQlxPdf_Document*>(document),
                                                      PDF::CFont::Create(output, dictionary));
        handle->OnAddRef();
        auto* described = reinterpret_cast<TQlxPdfContent_Font*>(static_cast<CApiObject*>(handle));
        int32_t weight = -1;
        EXPECT_EQ(QlxPdfContent_Font_GetWeight(described, &weight), c.named);
        EXPECT_EQ(Qlx_GetLastError(), 0);
        EXPECT_EQ(weight, c.named ? static_cast<int32_t>(c.weight) : -1);
        double leading = 99;
        EXPECT_EQ(QlxPdfContent_Font_GetLeading(described, &leading), c.positive);
        // A leading of 200 reads as 0.2 and 1 as 0.001, both with true; -5 and 0 come back
        // unscaled with false.
        EXPECT_DOUBLE_EQ(leading, c.positive ? c.leading / 1000 : c.leading);
        EXPECT_DOUBLE_EQ(QlxPdfContent_Font_GetAscent(described), 0.8);
        EXPECT_DOUBLE_EQ(QlxPdfContent_Font_GetDescent(described), -0.2);
        EXPECT_DOUBLE_EQ(QlxPdfContent_Font_GetCapHeight(described), 0.7);
        // The angle is not divided by 1000 as the ascent, descent and cap height are: -12.5 stays
        // -12.5.
        EXPECT_DOUBLE_EQ(QlxPdfContent_Font_GetItalicAngle(described), -12.5);
        EXPECT_FALSE(QlxPdfContent_Font_IsEmbedded(described));
        Qlx_Release(described);
    }
}

// The document's close closed them: closing them again fails with code 2
// and gives back the reference.
TEST(GeneratorClose, GeneratorsOfAClosedDocumentFailWithCode2) {
    TQlxSys_StreamDescriptor memory;
    QlxSys_MemoryStreamDescriptor_Create(&memory);
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    TQlxPdfContent_Font* font =
        QlxPdfContent_Font_CreateFromSystemW(document, Units(u"DejaVu Sans"), nullptr, true);
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_TextGenerator* textGenerator = QlxPdfContent_TextGenerator_New(text, font, 12, nullptr);
    const TQlxGeomReal_Size size = {200, 200};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* contentGenerator = QlxPdfContent_ContentGenerator_New(content, false);
    ASSERT_NE(textGenerator, nullptr);
    ASSERT_NE(contentGenerator, nullptr);
    QlxPdf_Document_Close(document);
    // Clears the last error, so that the code 2 checked next must come from closing the generator;
    // it is cleared again before the second generator for the same reason.
    Qlx_SetLastErrorA(0, nullptr);
    EXPECT_FALSE(QlxPdfContent_TextGenerator_Close(textGenerator));
    EXPECT_EQ(Qlx_GetLastError(), 2);
    Qlx_SetLastErrorA(0, nullptr);
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_Close(contentGenerator));
    EXPECT_EQ(Qlx_GetLastError(), 2);
    // These handles outlive the closed document and still have to be released.
    Qlx_Release(content);
    Qlx_Release(page);
    Qlx_Release(text);
    Qlx_Release(font);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

TEST_F(TextLayout, HandlesOfAClosedDocumentAreRefused) {
    Open();
    TQlxSys_StreamDescriptor other;
    QlxSys_MemoryStreamDescriptor_Create(&other);
    TQlxPdf_Document* closed = QlxPdf_Document_Create(&other, nullptr, nullptr);
    TQlxPdfContent_Font* gone =
        QlxPdfContent_Font_CreateFromSystemW(closed, Units(u"DejaVu Sans"), nullptr, true);
    // Holds the document's handle beyond its close; the reference is given back after the font's.
    Qlx_AddRef(closed);
    QlxPdf_Document_Close(closed);
    EXPECT_EQ(QlxPdfContent_Font_GetAscent(gone), 0);
    EXPECT_EQ(Qlx_GetLastError(), 2);
    // The same font gives code 3 here and not 2: it is now a bad argument to a generator whose own
    // document is open.
    EXPECT_FALSE(QlxPdfContent_TextGenerator_SetFont(generator, gone));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // Closing one document leaves the fonts of another working.
    EXPECT_NE(QlxPdfContent_Font_GetAscent(font), 0);
    Qlx_Release(gone);
    Qlx_Release(closed);
    QlxSys_MemoryStreamDescriptor_Close(&other);
}

// Painting and clipping take generated texts of the generator's document; a
// character the font cannot show is written as a replacement: the answer is
// true, and the last error (code 10) tells of the replacement.
TEST_F(TextLayout, PaintingTakesTextsOfItsDocumentThatTheFontCanShow) {
    const TQlxGeomReal_Size size = {200, 100};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* painter = QlxPdfContent_ContentGenerator_New(content, false);
    Open();
    ASSERT_TRUE(QlxPdfContent_TextGenerator_ShowW(generator, Units(u"Painted")));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintText(painter, text));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_ClipWithText(painter, text));
    // Code 0 marks a text shown in full, in contrast to the code 10 expected further down.
    EXPECT_EQ(Qlx_GetLastError(), 0);

    TQlxSys_StreamDescriptor memory2;
    QlxSys_MemoryStreamDescriptor_Create(&memory2);
    TQlxPdf_Document* other = QlxPdf_Document_Create(&memory2, nullptr, nullptr);
    TQlxPdfContent_Text* foreign = QlxPdfContent_Text_Create(other);
    // Painting and clipping have the same signature and must refuse the same texts in the same
    // way, so one loop covers both.
    for (auto paint :
         {QlxPdfContent_ContentGenerator_PaintText, QlxPdfContent_ContentGenerator_ClipWithText}) {
        EXPECT_FALSE(paint(painter, foreign));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        char message[128] = "";
        Qlx_GetLastErrorMessageA(message, sizeof message);
        EXPECT_STREQ(message, "The text object belongs to a different document.");
        EXPECT_FALSE(paint(painter, nullptr));
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }

    // A font left out shows WinAnsiEncoding's characters only.
    TQlxPdfContent_Font* plain =
        QlxPdfContent_Font_CreateFromSystemW(document, Units(u"Liberation Serif"), nullptr, false);
    TQlxPdfContent_Text* unshowable = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_TextGenerator* writer = QlxPdfContent_TextGenerator_New(unshowable, plain, 10, nullptr);
    // Neither character is in WinAnsiEncoding, yet showing them succeeds; the replacement is
    // reported when the text is painted or clipped with.
    ASSERT_TRUE(QlxPdfContent_TextGenerator_ShowW(writer, Units(u"\u4e00\u4e8c")));
    for (auto paint :
         {QlxPdfContent_ContentGenerator_PaintText, QlxPdfContent_ContentGenerator_ClipWithText}) {
        // The return value alone does not tell a full result from one with replacements; a caller
        // has to read the last error as well.
        EXPECT_TRUE(paint(painter, unshowable));
        EXPECT_EQ(Qlx_GetLastError(), 10);
        char message[128] = "";
        Qlx_GetLastErrorMessageA(message, sizeof message);
        EXPECT_STREQ(message, "The text was written; characters that its fonts cannot show were replaced.");
    }
    // Generators close before the texts and contents they work on, and the second document closes
    // before its stream. The fixture's own document closes after the test body, in the destructor.
    QlxPdfContent_TextGenerator_Close(writer);
    Qlx_Release(unshowable);
    Qlx_Release(plain);
    Qlx_Release(foreign);
    QlxPdf_Document_Close(other);
    QlxSys_MemoryStreamDescriptor_Close(&memory2);
    QlxPdfContent_ContentGenerator_Close(painter);
    Qlx_Release(content);
    Qlx_Release(page);
}

}  // namespace
