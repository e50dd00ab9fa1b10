/*
 * Checks how an annotation's border, its cloud effect and its appearance characteristics are read,
 * changed and written back. The border tests build a one-page file in memory with CBordered,
 * compare the border the annotation parsed, and then compare the dictionary that Stored writes.
 * The effect and characteristics tests need no file and load straight from text through Parse.
 * Numbers and Dashes turn PDF arrays and the border's own dash array into vectors, so that a whole
 * list is compared at once.
 */
#include "zidive/annotation/pdfannotborder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation_support.h"
#include "pdffile_double.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::AnnotatedFile;
using Testing::Body;
using Testing::CAnnotatedDocument;

// The annotation of a one-page file whose dictionary carries entries.
struct CBordered : CAnnotatedDocument {
    // The entries are spliced in as raw PDF syntax, so a case can also pass values of the wrong
    // type, such as /BS 5.
    explicit CBordered(const std::string& entries)
        : CAnnotatedDocument(
              AnnotatedFile("[4 0 R]", {Body("<</Subtype /Square /Rect [0 0 9 9] " + entries + ">>")})) {}
    CAnnotation* Annotation() { return Annot(0); }
    // The dictionary as Store writes it, the annotation marked dirty first.
    CObjectPtr Stored() {
        Annotation()->SetModified(true);
        return CObjectPtr(Annotation()->Store(nullptr));
    }
};

// A null array gives an empty vector, so a missing entry compares equal to an empty expectation.
std::vector<double> Numbers(const CObjectPtr& array) {
    std::vector<double> numbers;
    for (int index = 0; array != nullptr && index < array->GetSize(); ++index)
        numbers.push_back(array->GetAt(index)->GetRealValue());
    return numbers;
}

// Only the first m_nDashes elements count; with a count of 0 the result is empty whatever the
// array still holds.
std::vector<double> Dashes(const CBaseAnnotBorder& border) {
    return std::vector<double>(border.m_aDashes, border.m_aDashes + border.m_nDashes);
}

TEST(AnnotationBorder, BorderArrayKeepsRadiiAndWidthAndChecksTheDash) {
    struct Case {
        const char* entry;
        double width;
        std::vector<double> dashes;
        std::vector<double> written;  // the Border written back; empty: none
        // Tells whether the written Border has a fourth element; the content of that element is
        // not compared.
        bool dashWritten;
    };
    // A malformed dash costs only the dash. [5 5 2 [3 0]] gives width 2 and dashes 3 0, while [0 0
    // 3 [3 /x]] keeps width 3 without dashes and is written back with three elements. [0 0] states
    // no width, so the width is 1, yet two numbers are written, not three.
    const Case cases[] = {
        {"[0 0 2]", 2, {}, {0, 0, 2}, false},
        {"[5 5 2]", 2, {}, {5, 5, 2}, false},
        {"[5 5 2 [3 0]]", 2, {3, 0}, {5, 5, 2}, true},
        {"[0 0 1 [3 0]]", 1, {3, 0}, {0, 0, 1}, true},
        // The default, stated by the file: written back as it was read.
        {"[0 0 1 [0 0]]", 1, {}, {0, 0, 1}, true},
        {"[0 0 3 [3 -1]]", 3, {}, {0, 0, 3}, false},  // bad dash: dropped, width kept
        {"[0 0 3 [3 /x]]", 3, {}, {0, 0, 3}, false},
        {"[0 0 1 [] 4]", 1, {}, {0, 0, 1}, false},  // five elements: no dash read
        {"[0 0]", 1, {}, {0, 0}, false},
        {"[0 0 0]", 0, {}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        CBordered file(std::string("/Border ") + c.entry);
        const CBaseAnnotBorder* border = file.Annotation()->GetBorder();
        EXPECT_EQ(border->m_dWidth, c.width) << c.entry;
        EXPECT_EQ(Dashes(*border), c.dashes) << c.entry;
        const CObjectPtr written = file.Stored()->GetEntry("Border");
        const std::vector<double> numbers = Numbers(written);
        // The radii and the width are the first three numbers; a fourth element would be the
        // nested dash array, which is checked by size below. The minimum keeps the range valid for
        // [0 0], which yields two numbers.
        EXPECT_EQ(
            std::vector<double>(numbers.begin(), numbers.begin() + std::min<std::size_t>(3, numbers.size())),
            c.written)
            << c.entry;
        EXPECT_EQ(written != nullptr && written->GetSize() == 4, c.dashWritten) << c.entry;
    }
}

TEST(AnnotationBorder, BorderStyleReadsWidthStyleAndDash) {
    struct Case {
        const char* entry;
        double width;
        TPDFAnnotBorderStyle style;
        std::vector<double> dashes;
        // The text D? is no list of keys but marks the one case that gets its own check in the
        // loop.
        const char* written;  // the keys of the BS written back; null: none
    };
    const Case cases[] = {
        {"<</S /D>>", 1, ePDFAnnotBorderDashed, {3}, "S"},
        // The default, stated by the file: written back as it was read.
        {"<</W 1>>", 1, ePDFAnnotBorderSolid, {}, "W"},
        {"<</S /S /W 1>>", 1, ePDFAnnotBorderSolid, {}, "S W"},
        {"<</W 2 /S /U>>", 2, ePDFAnnotBorderUnderline, {}, "W S"},
        {"<</S /D /D [2 1]>>", 1, ePDFAnnotBorderDashed, {2, 1}, "S D"},
        {"<</S /Q /D [2]>>", 1, ePDFAnnotBorderSolid, {2}, "D?"},
        {"<</S /B /W 0>>", 0, ePDFAnnotBorderBeveled, {}, "W S"},
        {"5", 1, ePDFAnnotBorderSolid, {}, nullptr},
    };
    for (const Case& c : cases) {
        // Each case also carries a Border of width 7 that must lose to BS. Even /BS 5, which is no
        // dictionary, gives the default width 1 and not 7.
        CBordered file(std::string("/BS ") + c.entry + " /Border [0 0 7]");
        auto* style = dynamic_cast<CAnnotBorderStyle*>(file.Annotation()->GetBorder());
        // Fatal, since the lines below use the pointer.
        ASSERT_NE(style, nullptr) << c.entry;
        EXPECT_EQ(style->m_dWidth, c.width) << c.entry;
        EXPECT_EQ(style->m_eStyle, c.style) << c.entry;
        EXPECT_EQ(Dashes(*style), c.dashes) << c.entry;
        const CObjectPtr stored = file.Stored();
        // Once BS is present, the Border that the file also had is gone from the stored
        // dictionary.
        EXPECT_EQ(stored->GetEntry("Border"), nullptr) << c.entry;
        const CObjectPtr bs = stored->GetEntry("BS");
        if (c.written == nullptr || std::string(c.written) == "D?") {
            // A dash pattern with a style that is not dashed is neither
            // default nor written with its dash.
            EXPECT_EQ(bs == nullptr, c.written == nullptr) << c.entry;
            // The unknown style Q reads as solid and the width stays at 1, so the BS written for
            // that case has no key at all. For /BS 5 there is no BS to look at.
            if (bs != nullptr) EXPECT_EQ(bs->GetSize(), 0) << c.entry;
            continue;
        }
        std::string keys;
        for (int position = bs->GetBegin(); position < bs->GetEnd(); position = bs->GetNext(position))
            keys += std::string(keys.empty() ? "" : " ") + bs->GetKey(position);
        // The order of the keys counts. A default style keeps the order of the file, as <</S /S /W
        // 1>> gives S W, while <</S /B /W 0>> is rewritten with the width first and gives W S.
        EXPECT_EQ(keys, c.written) << c.entry;
    }
}

TEST(AnnotationBorder, SettersMarkTheOwnerAndDashPatternsNeedAPositiveValue) {
    CBordered file("/BS <</S /D /D [2 1]>>");
    CAnnotation* annotation = file.Annotation();
    auto* style = dynamic_cast<CAnnotBorderStyle*>(annotation->GetBorder());
    ASSERT_NE(style, nullptr);
    // The flag must be clear after loading, or the checks after SetWidth would pass without the
    // setter doing anything.
    ASSERT_FALSE(annotation->IsModified());
    style->SetWidth(3);
    EXPECT_TRUE(annotation->IsModified());
    EXPECT_TRUE(annotation->IsUserModified());
    const double zeros[] = {0, 0};
    Testing::CLogCapture log;
    style->SetDashPattern(zeros, 2);
    EXPECT_EQ(
        log.Count("Dashpattern inserted is invalid (contains only zero values - Converting to solid line."),
        1);
    EXPECT_EQ(style->m_nDashes, 0);
    EXPECT_EQ(style->m_eStyle, ePDFAnnotBorderDashed);  // count was not 0
    // For a border style, IsDashed needs both the dashed style and at least one dash: here the
    // style is dashed but the pattern is empty, and further down the pattern is full but the style
    // is inset.
    EXPECT_FALSE(style->IsDashed());
    style->SetDashPattern(nullptr, 0);
    EXPECT_EQ(style->m_eStyle, ePDFAnnotBorderSolid);
    // Twenty values are more than the border can hold; the surplus is cut off at kMaxDashes. The
    // style was solid before this call, so a pattern that is not empty also turns the style back
    // to dashed.
    std::vector<double> many(20, 1.5);
    style->SetDashPattern(many.data(), many.size());
    EXPECT_EQ(style->m_nDashes, CBaseAnnotBorder::kMaxDashes);
    EXPECT_TRUE(style->IsDashed());
    style->SetBorderStyle(ePDFAnnotBorderInset);
    EXPECT_FALSE(style->IsDashed());

    // The plain border is dashed by its values alone.
    CAnnotBorder border(nullptr);
    // A single positive value is enough to make a pattern valid. The border has no owner here, so
    // its setters must work with nothing to mark as modified.
    const double dash[] = {0, 2};
    border.SetDashPattern(dash, 2);
    EXPECT_TRUE(border.IsDashed());
    border.SetWidth(1);
    border.SetDashPattern(nullptr, 0);
    // Width 1 without dashes is the default, and a default border converts to false.
    EXPECT_TRUE(border.IsDefault());
    EXPECT_FALSE(static_cast<bool>(border));
}

CObjectPtr Parse(const std::string& text) {
    return Testing::ParseText(text, nullptr);
}

TEST(AnnotationBorder, BorderEffectAcceptsAnyNumberAsIntensity) {
    struct Case {
        const char* entry;
        bool loaded;
        CAnnotBorderEffect::BorderEffect effect;
        double intensity;
    };
    // A number outside 0 to 2 is replaced by 0 and loading still succeeds, as 3.0 and -1 show. A
    // string as intensity fails, but only after the effect was set, hence eCloudy with false. A
    // missing S, or one that is a string, fails with the effect left at eNone. The unknown name X
    // loads as no effect and keeps its intensity.
    const Case cases[] = {
        {"<</S /C /I 1.5>>", true, CAnnotBorderEffect::eCloudy, 1.5},
        {"<</S /C /I 1>>", true, CAnnotBorderEffect::eCloudy, 1},
        {"<</S /C /I 3.0>>", true, CAnnotBorderEffect::eCloudy, 0},
        {"<</S /C /I -1>>", true, CAnnotBorderEffect::eCloudy, 0},
        {"<</S /S>>", true, CAnnotBorderEffect::eNone, 0},
        {"<</S /X /I 2>>", true, CAnnotBorderEffect::eNone, 2},
        {"<</S /C /I (1)>>", false, CAnnotBorderEffect::eCloudy, 0},
        {"<</S (C) /I 1>>", false, CAnnotBorderEffect::eNone, 0},
        {"<</I 1>>", false, CAnnotBorderEffect::eNone, 0},
        {"null", false, CAnnotBorderEffect::eNone, 0},
    };
    Testing::CLogCapture log;
    for (const Case& c : cases) {
        CAnnotBorderEffect effect;
        EXPECT_EQ(effect.Load(Parse(c.entry)), c.loaded) << c.entry;
        EXPECT_EQ(effect.m_eEffect, c.effect) << c.entry;
        EXPECT_EQ(effect.m_dIntensity, c.intensity) << c.entry;
    }
    // The two messages come from 3.0 and -1. The upper bound belongs to the range, so /I 2 adds
    // none.
    EXPECT_EQ(log.Count("Intensity of cloud pattern was outside specified range between 0  to 2"), 2);
    const CAnnotBorderEffect cloudy(CAnnotBorderEffect::eCloudy, 1.5);
    const CObjectPtr stored = cloudy.Store();
    EXPECT_TRUE(stored->GetEntry("S")->NameIs("C"));
    EXPECT_EQ(stored->GetEntry("I")->GetRealValue(), 1.5);
    EXPECT_TRUE(CAnnotBorderEffect(stored) == cloudy);
    // The constructor applies the same range as Load: 2.5 becomes 0.
    EXPECT_EQ(CAnnotBorderEffect(CAnnotBorderEffect::eCloudy, 2.5).m_dIntensity, 0);
}

TEST(AnnotationBorder, AppearanceCharacteristicsLoadAndRewriteTheirEntries) {
    struct Case {
        const char* entry;
        int rotation;
        int backgroundCount;
        int borderCount;
    };
    // Rotations are brought into one turn: 450 becomes 90 and -90 becomes 270, while 45 is no
    // multiple of 90 and gives 0. Colours need one, three or four numbers; an empty array, two
    // numbers or a name leave the colour unset, counted here as 0.
    const Case cases[] = {
        {"<</R 450 /BG [1 0 0] /BC [0.5]>>", 90, 3, 1},
        {"<</R 45 /BG [] /BC [0 0 0 1]>>", 0, 0, 4},
        {"<</R -90 /BG [1 0] /BC [/a]>>", 270, 0, 0},
    };
    for (const Case& c : cases) {
        CAppearanceCharacts mk;
        const CObjectPtr dictionary = Parse(c.entry);
        ASSERT_TRUE(mk.Load(dictionary.Get())) << c.entry;
        EXPECT_EQ(mk.GetRotation(), c.rotation) << c.entry;
        EXPECT_EQ(mk.GetBackgroundColor() != nullptr ? mk.GetBackgroundColor()->m_count : 0,
                  c.backgroundCount);
        EXPECT_EQ(mk.GetBorderColor() != nullptr ? mk.GetBorderColor()->m_count : 0, c.borderCount);
    }
    // An array is no dictionary, so loading reports failure.
    EXPECT_FALSE(CAppearanceCharacts().Load(Parse("[1 2]").Get()));

    // A cleared colour does not come back; keys the model does not own stay.
    const CObjectPtr dictionary =
        Parse("<</CA (Yes) /R 90 /TP 1 /BG [1 1 0] /BC [0 0 1] /RC (down) /BG2 1>>");
    CAppearanceCharacts mk;
    ASSERT_TRUE(mk.Load(dictionary.Get()));
    EXPECT_EQ(mk.GetCaption(), "Yes");
    EXPECT_EQ(mk.GetTextPosition(), 1);
    // Store returns the very dictionary that was loaded and edits it in place, which is why keys
    // unknown to the model can survive.
    EXPECT_EQ(mk.Store(nullptr), dictionary.Get());
    // A colour without components stands for no colour and takes the entry out at the next Store.
    mk.SetBackgroundColor(CColor());
    EXPECT_TRUE(mk.IsModified());
    EXPECT_EQ(mk.Store(nullptr), dictionary.Get());
    EXPECT_EQ(dictionary->GetEntry("BG"), nullptr);
    EXPECT_EQ(Numbers(dictionary->GetEntry("BC")), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(dictionary->GetEntry("R")->GetIntegerValue(), 90);
    EXPECT_NE(dictionary->GetEntry("RC"), nullptr);
    EXPECT_NE(dictionary->GetEntry("BG2"), nullptr);
    CAppearanceCharacts reread;
    reread.Load(dictionary.Get());
    EXPECT_EQ(reread.GetBackgroundColor(), nullptr);
    // With nothing loaded and nothing set there is no dictionary to write.
    EXPECT_EQ(CAppearanceCharacts().Store(nullptr), nullptr);
}

}  // namespace
}  // namespace PDF
