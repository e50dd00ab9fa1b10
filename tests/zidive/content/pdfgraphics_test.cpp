// The drawing target and its drawing objects: what each operation writes
// into the content, the records that keep repeated strokes and paints from
// being written again, the resources named, and the content put into forms
// and pages.
#include "zidive/content/pdfgraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "graphics_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

CObjectPtr Name(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

// Whole numbers given here are written without a decimal point: {1, 0} shows up as "[1 0]" in the
// expected inline image.
CObjectPtr Reals(std::initializer_list<double> values) {
    const CObjectPtr array(new CArrayObject());
    for (double value : values) array->Add(CObjectPtr(new CRealObject(value)));
    return array;
}

using Testing::CDrawing;
using Testing::DejaVu;
using Testing::Occurrences;

// Four strokes of one path, each differing from the last in known settings. The first has no
// record to compare with and writes the full set, the second writes the path alone, the third adds
// its width, and the fourth what differs from the third. The default paint is written once, since
// it does not change.
TEST(Graphics, StrokesWriteOnlyTheLineSettingsThatChange) {
    CDrawing d;
    CPath* path = d.target.CreatePath(0);
    path->MoveTo(0, 0);
    path->LineTo(10, 5);
    double dashes[] = {3, 1};
    CStroke* wide = d.target.CreateStroke(2, ePDFButtCap, ePDFMiterJoin, 10, 0, nullptr, 0);
    // Shares the width 2 with the stroke before, so the expected content has no second "2 w",
    // while cap, join, miter limit and dashes all change.
    CStroke* dashed = d.target.CreateStroke(2, ePDFRoundCap, ePDFBevelJoin, 4, 2, dashes, 1);
    EXPECT_TRUE(d.target.StrokePath(path, nullptr, nullptr, false));
    EXPECT_TRUE(d.target.StrokePath(path, nullptr, nullptr, false));
    EXPECT_TRUE(d.target.StrokePath(path, wide, nullptr, false));
    EXPECT_TRUE(d.target.StrokePath(path, dashed, nullptr, false));
    // A null path is refused and must leave nothing behind: the expected content ends with the
    // fourth stroke.
    EXPECT_FALSE(d.target.StrokePath(nullptr, nullptr, nullptr, false));
    EXPECT_EQ(d.Content(),
              "1 w\n0 J\n0 j\n10 M\n[] 0 d\n0 G\n0 0 m\n10 5 l\nS\n"
              "0 0 m\n10 5 l\nS\n"
              "2 w\n0 0 m\n10 5 l\nS\n"
              "1 J\n2 j\n4 M\n[3 1 ] 1 d\n0 0 m\n10 5 l\nS\n");
}

// Closing and clipping decide the painting operator.
TEST(Graphics, PaintingOperatorsFollowClosingClipAndFillRule) {
    // The draw functions capture nothing, so they convert to plain function pointers. They return
    // the call's bool as text, and "1" means that the operation reported success.
    struct TCase {
        const char* what;
        bool closed;
        int fillRule;
        std::string (*draw)(CGraphics&, CPath*);
        std::string expected;
    };
    // Without a clip, closing is folded into the operator, as in s and b*. With one, the path is
    // closed by its own h, because W has to stand between the finished path and the operator that
    // paints it. The even-odd rule puts the star on the fill and on the clip alike, and a clip
    // that paints nothing ends in n.
    const TCase cases[] = {
        {"stroke closed", true, 0,
         [](CGraphics& g, CPath* p) { return std::to_string(g.StrokePath(p, nullptr, nullptr, false)); },
         "0 0 m\n4 0 l\n4 4 l\ns\n"},
        {"stroke closed clip", true, 0,
         [](CGraphics& g, CPath* p) { return std::to_string(g.StrokePath(p, nullptr, nullptr, true)); },
         "0 0 m\n4 0 l\n4 4 l\nh\nW\nS\n"},
        {"fill even-odd", false, 1,
         [](CGraphics& g, CPath* p) { return std::to_string(g.FillPath(p, nullptr, false)); },
         "0 0 m\n4 0 l\n4 4 l\nf*\n"},
        {"fill clip", true, 0,
         [](CGraphics& g, CPath* p) { return std::to_string(g.FillPath(p, nullptr, true)); },
         "0 0 m\n4 0 l\n4 4 l\nh\nW\nf\n"},
        {"clip even-odd", false, 1, [](CGraphics& g, CPath* p) { return std::to_string(g.ClipPath(p)); },
         "0 0 m\n4 0 l\n4 4 l\nW*\nn\n"},
        {"both closed even-odd", true, 1,
         [](CGraphics& g, CPath* p) {
             return std::to_string(g.StrokeAndFillPath(p, nullptr, nullptr, nullptr, false));
         },
         "0 0 m\n4 0 l\n4 4 l\nb*\n"},
        {"both open", false, 0,
         [](CGraphics& g, CPath* p) {
             return std::to_string(g.StrokeAndFillPath(p, nullptr, nullptr, nullptr, false));
         },
         "0 0 m\n4 0 l\n4 4 l\nB\n"},
    };
    for (const TCase& c : cases) {
        // A fresh target for each case gives an empty record, so no case depends on what an
        // earlier one has written.
        CDrawing d;
        CPath* path = d.target.CreatePath(0);
        path->MoveTo(0, 0);
        path->LineTo(4, 0);
        path->LineTo(4, 4);
        if (c.closed) path->CloseSubpath();
        path->m_iFillRule = c.fillRule;
        EXPECT_EQ(c.draw(d.target, path), "1") << c.what;
        const std::string content = d.Content();
        // The path and its painting operator follow the state the first
        // painting writes.
        EXPECT_EQ(content.substr(content.find("0 0 m")), c.expected) << c.what;
    }
}

// The record compares colours and not paint objects, so three fills with two equal paints write
// one k. Device colours have operators of their own; a Separation space has none and must be named
// in the resources.
TEST(Graphics, PaintsWriteColoursOnceAndNameTheirColourSpaces) {
    CDrawing d;
    CPath* path = d.target.CreatePath(0);
    path->Rectangle(0, 0, 2, 2);
    CColor cmyk;
    // SetCMYK takes components from 0 to 255, where the paint made next takes 0 to 1. Both come to
    // the same "0 1 0 0 k", so the third fill writes no colour.
    cmyk.SetCMYK(0, 255, 0, 0);
    CPaint* magenta = d.target.CreatePaint(nullptr, cmyk, nullptr);
    CPaint* same = d.target.CreatePaint(0.0, 1.0, 0.0, 0.0, nullptr);
    CPaint* red = d.target.CreatePaint(1.0, 0.0, 0.0, nullptr);
    d.target.FillPath(path, magenta, false);
    d.target.FillPath(path, magenta, false);
    d.target.FillPath(path, same, false);
    d.target.FillPath(path, red, false);
    // Compares pointers: the paint refers to the one CMYK space that the creator hands out, not to
    // an equal copy.
    EXPECT_EQ(magenta->m_pColorSpace, d.made.creator.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK));
    EXPECT_EQ(d.target.GetResources()->GetEntry("ColorSpace"), nullptr);

    // A spot colour with DeviceGray as its alternate and a function turning the single tint into
    // gray. The paint's colour must have one component to match, hence m_count = 1 below.
    const CObjectPtr separation(new CArrayObject());
    separation->Add(Name("Separation"));
    separation->Add(Name("Spot"));
    separation->Add(Name("DeviceGray"));
    const CObjectPtr function(new CDictionaryObject());
    function->AddEntry("FunctionType", CObjectPtr(new CIntegerObject(2)));
    function->AddEntry("Domain", Reals({0, 1}));
    function->AddEntry("N", CObjectPtr(new CIntegerObject(1)));
    separation->Add(function);
    CColor tint;
    tint.m_components[0] = 0.5;
    tint.m_count = 1;
    CPaint* spot = d.target.CreatePaint(CColorSpace::Create(&d.made.creator, separation), tint, nullptr);
    d.target.StrokePath(path, nullptr, spot, false);
    const std::string content = d.Content();
    // The name is picked by the target, so the test reads it from the resources instead of
    // expecting a fixed one. It must be checked for null before it is joined to the expected text.
    const char* name = d.target.GetResources()->GetEntry("ColorSpace")->GetKey(0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(content,
              std::string("0 1 0 0 k\n0 0 2 2 re\nf\n0 0 2 2 re\nf\n0 0 2 2 re\nf\n1 0 0 rg\n0 0 2 2 re\nf\n"
                          "1 w\n0 J\n0 j\n10 M\n[] 0 d\n/") +
                  name + " CS\n0.5 SCN\n0 0 2 2 re\nS\n");
}

// Restoring returns to the record saved: the paint of the saved record
// counts as selected again, and one selected inside the saved section is
// written again after it. The stack grows past any fixed depth
// and never restores below its bottom.
TEST(Graphics, SaveStackGrowsAndRestoresTheRecords) {
    CDrawing d;
    CPath* path = d.target.CreatePath(0);
    path->Rectangle(0, 0, 1, 1);
    CPaint* red = d.target.CreatePaint(1.0, 0.0, 0.0, nullptr);
    CPaint* blue = d.target.CreatePaint(0.0, 0.0, 1.0, nullptr);
    d.target.FillPath(path, red, false);
    // Sixty levels go well beyond the 28 that older PDF limits name for nested q operators, and
    // each one must report success.
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(d.target.Save()) << i;
    d.target.FillPath(path, blue, false);
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(d.target.Restore()) << i;
    // One Restore more than there were Saves is refused and writes nothing, so the count of Q
    // stays at 60 and q and Q remain balanced.
    EXPECT_FALSE(d.target.Restore());
    d.target.FillPath(path, red, false);
    d.target.FillPath(path, blue, false);
    const std::string content = d.Content();
    EXPECT_EQ(Occurrences(content, "q\n"), 60);
    EXPECT_EQ(Occurrences(content, "Q\n"), 60);
    // Red is written once: after the last Restore the record says red again, so the later red fill
    // needs no operator. Blue is written twice, as the one chosen inside was lost with its record.
    EXPECT_EQ(Occurrences(content, "1 0 0 rg\n"), 1);
    EXPECT_EQ(Occurrences(content, "0 0 1 rg\n"), 2);
}

// An empty path and coordinates that are no numbers still end cleanly.
TEST(Graphics, EmptyPathsAndNonFiniteCoordinatesEndCleanly) {
    CDrawing d;
    CPath* empty = d.target.CreatePath(0);
    // Even without path operators the clip and fill are written, so the expected text has W and f
    // directly after the colour.
    EXPECT_TRUE(d.target.FillPath(empty, nullptr, true));
    CPath* odd = d.target.CreatePath(0);
    // A coordinate that is not a number is written as 0, which gives the "0 1 m" looked for below.
    // The bad values are spread over a move, a line, a curve and a matrix, so each of these
    // writers is tested.
    odd->MoveTo(std::numeric_limits<double>::quiet_NaN(), 1);
    odd->LineTo(std::numeric_limits<double>::infinity(), 2);
    odd->CurveTo(1, 2, 3, 4, 5, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(d.target.StrokePath(odd, nullptr, nullptr, false));
    EXPECT_TRUE(d.target.Transform(CTransformMatrix(std::nan(""), 0, 0, 1, 0, 0)));
    const std::string content = d.Content();
    EXPECT_NE(content.find("0 g\nW\nf\n"), std::string::npos);
    EXPECT_NE(content.find(" c\nS\n"), std::string::npos);
    // No number is written as a token a reader cannot take.
    EXPECT_NE(content.find("\n0 1 m\n"), std::string::npos) << content;
    EXPECT_EQ(content.find("nan"), std::string::npos) << content;
    EXPECT_EQ(content.find("inf"), std::string::npos) << content;
}

// One transparency serves two fills and a stroke. The two fills share a graphics state and the
// second writes no operator, as it is already in force; the stroke needs a state of its own. That
// makes two resources and two gs operators for three paintings.
TEST(Graphics, TransparenciesAddOneGraphicsStatePerSide) {
    CDrawing d;
    CPath* path = d.target.CreatePath(0);
    path->Rectangle(0, 0, 1, 1);
    CTransparency* half = d.target.CreateTransparency(0.5, false, DOC::eBlendMultiply);
    CPaint* red = d.target.CreatePaint(1.0, 0.0, 0.0, half);
    CPaint* blue = d.target.CreatePaint(0.0, 0.0, 1.0, half);
    d.target.FillPath(path, red, false);
    d.target.FillPath(path, blue, false);
    d.target.StrokePath(path, nullptr, red, false);
    EXPECT_EQ(d.Count("ExtGState"), 2);
    const CObjectPtr states = d.target.GetResources()->GetEntry("ExtGState");
    // The first entry is the fill's state, since the fills came before the stroke. It carries ca,
    // the alpha for filling.
    const CObjectPtr fill = states->GetValue(states->GetBegin());
    EXPECT_DOUBLE_EQ(fill->GetEntry("ca")->GetRealValue(), 0.5);
    EXPECT_TRUE(fill->GetEntry("BM")->NameIs("Multiply"));
    EXPECT_EQ(fill->GetEntry("Type"), nullptr);
    EXPECT_EQ(Occurrences(d.Content(), " gs\n"), 2);
}

// An uncoloured pattern is painted in a Pattern space with an underlying
// space for its components; a coloured one in the plain Pattern space.
TEST(Graphics, TilingPatternsSelectTheirPatternSpace) {
    CDrawing d;
    CPath* path = d.target.CreatePath(0);
    path->Rectangle(0, 0, 8, 8);
    // Two forms are needed because the kind of pattern is stored in the form itself: making the
    // paint turns the form's dictionary into a Pattern with its PaintType, and one form cannot
    // hold both values.
    CForm* cell = d.target.CreateForm(d.made.creator.CreateForm(CRect(0, 0, 4, 4)));
    CForm* tile = d.target.CreateForm(d.made.creator.CreateForm(CRect(0, 0, 4, 4)));
    CColor gray;
    gray.m_components[0] = 0.25;
    gray.m_count = 1;
    // The one component of the colour selects DeviceGray as the underlying space and makes the
    // pattern uncoloured, PaintType 2. The empty CColor on the next line gives PaintType 1.
    CPaint* uncoloured = d.target.CreatePaint(gray, 4, 4, cell);
    CPaint* coloured = d.target.CreatePaint(CColor(), 4, 4, tile);
    d.target.FillPath(path, uncoloured, false);
    d.target.StrokePath(path, nullptr, coloured, false);
    EXPECT_EQ((*cell)->GetEntry("PaintType")->GetIntegerValue(), 2);
    EXPECT_EQ((*tile)->GetEntry("PaintType")->GetIntegerValue(), 1);
    EXPECT_TRUE((*cell)->GetEntry("Type")->NameIs("Pattern"));
    const std::string content = d.Content();
    const CObjectPtr spaces = d.target.GetResources()->GetEntry("ColorSpace");
    // Only the uncoloured pattern adds a resource, the array [/Pattern /DeviceGray]. The coloured
    // one is selected by the built-in name /Pattern.
    ASSERT_EQ(spaces->GetSize(), 1);
    const CObjectPtr space = spaces->GetValue(spaces->GetBegin());
    EXPECT_TRUE(space->GetAt(0)->NameIs("Pattern"));
    EXPECT_TRUE(space->GetAt(1)->NameIs("DeviceGray"));
    const CObjectPtr patterns = d.target.GetResources()->GetEntry("Pattern");
    // The entries come in the order they were added: the fill with the uncoloured pattern first,
    // then the stroke with the coloured one.
    const std::string first = patterns->GetKey(patterns->GetBegin());
    const std::string second = patterns->GetKey(patterns->GetNext(patterns->GetBegin()));
    EXPECT_NE(content.find(std::string("/") + spaces->GetKey(spaces->GetBegin()) + " cs\n0.25 /" + first +
                           " scn\n"),
              std::string::npos)
        << content;
    EXPECT_NE(content.find("/Pattern CS\n/" + second + " SCN\n"), std::string::npos) << content;
}

// Inline images carry everything their data need to be decoded, or are
// refused so that the caller paints an XObject.
TEST(Graphics, InlineImagesWriteTheirDecodingOrAreRefused) {
    struct TCase {
        const char* what;
        std::vector<std::pair<const char*, CObjectPtr>> entries;
        std::string data;
        bool written;
        std::string expected;
    };
    const CObjectPtr filters(new CArrayObject());
    filters->Add(Name("ASCIIHexDecode"));
    filters->Add(Name("FlateDecode"));
    const CObjectPtr parms(new CArrayObject());
    // The empty pointer is written as null and keeps the places in step: the first filter has no
    // parameters, and the predictor belongs to the second.
    parms->Add(CObjectPtr());
    const CObjectPtr predictor(new CDictionaryObject());
    predictor->AddEntry("Predictor", CObjectPtr(new CIntegerObject(15)));
    predictor->AddEntry("Columns", CObjectPtr(new CIntegerObject(2)));
    parms->Add(predictor);
    Testing::CNewDocument other;
    // Making the parameters the value of a numbered object turns the entry into an indirect
    // reference, which an inline image's dictionary cannot hold. The image must therefore be
    // refused, although its other entries are fine.
    const CObjectPtr numbered = other.creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    numbered->SetValueObject(predictor);
    // Long keys and names are shortened on writing, BitsPerComponent to BPC and DCTDecode to DCT,
    // while keys already short pass unchanged. The mask is the one case with "0 g" in front, since
    // a mask is painted in the fill colour and a null paint means the default. The last case has
    // EI between blanks in its data, where a reader would take the image to end.
    const TCase cases[] = {
        {"abbreviated",
         {{"Width", CObjectPtr(new CIntegerObject(2))},
          {"Height", CObjectPtr(new CIntegerObject(1))},
          {"BitsPerComponent", CObjectPtr(new CIntegerObject(8))},
          {"ColorSpace", Name("DeviceRGB")},
          {"Filter", Name("DCTDecode")}},
         "xy",
         true,
         "BI\n/W 2\n/H 1\n/BPC 8\n/CS /RGB\n/F /DCT\nID\nxy\nEI\n"},
        {"mask",
         {{"W", CObjectPtr(new CIntegerObject(1))},
          {"H", CObjectPtr(new CIntegerObject(1))},
          {"BPC", CObjectPtr(new CIntegerObject(1))},
          {"ImageMask", CObjectPtr(new CBooleanObject(true))}},
         "\x80",
         true,
         "0 g\nBI\n/W 1\n/H 1\n/BPC 1\n/IM true\nID\n\x80\nEI\n"},
        {"filter array, parameters and decode",
         {{"Width", CObjectPtr(new CIntegerObject(2))},
          {"Height", CObjectPtr(new CIntegerObject(1))},
          {"BitsPerComponent", CObjectPtr(new CIntegerObject(8))},
          {"ColorSpace", Name("DeviceGray")},
          {"Filter", filters},
          {"DecodeParms", parms},
          {"Decode", Reals({1, 0})}},
         "00>",
         true,
         "BI\n/W 2\n/H 1\n/BPC 8\n/CS /G\n/F [/AHx /Fl]\n/DP [null <<\n/Predictor 15\n/Columns 2\n>>]\n"
         "/D [1 0]\nID\n00>\nEI\n"},
        {"parameters by reference",
         {{"Width", CObjectPtr(new CIntegerObject(2))},
          {"Height", CObjectPtr(new CIntegerObject(1))},
          {"BitsPerComponent", CObjectPtr(new CIntegerObject(8))},
          {"Filter", Name("FlateDecode")},
          {"DecodeParms", numbered}},
         "",
         false,
         ""},
        {"data holding the end marker",
         {{"Width", CObjectPtr(new CIntegerObject(2))},
          {"Height", CObjectPtr(new CIntegerObject(1))},
          {"BitsPerComponent", CObjectPtr(new CIntegerObject(8))}},
         "a EI b",
         false,
         ""},
    };
    for (const TCase& c : cases) {
        CDrawing d;
        const CObjectPtr image = d.made.creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
        image->SetValueObject(CObjectPtr(new CDictionaryObject()));
        // No filter is named, so the bytes are stored as they are. The Filter entries added next
        // say how the data is to be read and need not fit these short samples, because nothing
        // decodes them here.
        image->Encode(Testing::Memory(c.data).Get(), nullptr, CObjectPtr());
        for (const auto& [key, value] : c.entries) image->AddEntry(key, value);
        // A refusal must also leave the content empty, so that the caller can paint the image
        // another way without a half-written BI in front of it.
        EXPECT_EQ(d.target.PaintInlineImage(image, nullptr), c.written) << c.what;
        EXPECT_EQ(d.Content(), c.expected) << c.what;
    }
}

// Simple text is encoded through the font: a character without a code
// refuses the whole text.
TEST(Graphics, SimpleTextIsEncodedThroughTheFont) {
    // The same two characters are given to both fonts: the WinAnsi encoding has no code for them,
    // while Identity-H takes them as two-byte codes. The refused calls must not open a text
    // object.
    CDrawing d;
    CFont* winAnsi = DejaVu(d.made.creator, "WinAnsiEncoding");
    CFont* identity = DejaVu(d.made.creator, "Identity-H");
    if (winAnsi == nullptr || identity == nullptr) GTEST_SKIP() << "needs fonts-dejavu-core";
    EXPECT_TRUE(
        d.target.ShowText(reinterpret_cast<const unsigned short*>(u"(a)"), nullptr, winAnsi, nullptr));
    // Cutting U+0141 down to its low byte would give 0x41, the letter A. The text has to be
    // refused instead of shown as other characters.
    EXPECT_FALSE(d.target.ShowText(reinterpret_cast<const unsigned short*>(u"\u0141\u0100"), nullptr, winAnsi,
                                   nullptr));
    EXPECT_FALSE(d.target.ShowText(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(d.target.ShowText(reinterpret_cast<const unsigned short*>(u"\u0141\u0100"), nullptr, identity,
                                  nullptr));
    const std::string content = d.Content();
    const CObjectPtr fonts = d.target.GetResources()->GetEntry("Font");
    ASSERT_EQ(fonts->GetSize(), 2);
    const std::string first = fonts->GetKey(fonts->GetBegin());
    // The parentheses in the text are escaped, as they would otherwise nest inside the string's
    // own. The size is 1 because this form of ShowText leaves scaling to the matrix.
    EXPECT_EQ(content.substr(0, content.find("ET\n") + 3),
              "0 g\nBT\n/" + first + " 1 Tf\n0 Tc\n0 Tw\n0 TL\n(\\(a\\)) Tj\nET\n");
    // Two bytes per character, neither of them dropped.
    EXPECT_EQ(Occurrences(content, "BT\n"), 2);
    // Steps past the five characters of the last "0 TL" line to where the second string starts.
    // Its length is compared and not its digits, which depend on the font: two characters of two
    // bytes make eight hex digits, ten characters with the angle brackets.
    const std::size_t second = content.rfind("0 TL\n") + 5;
    EXPECT_EQ(content.find(" Tj\nET\n", second) - second, std::string("<00000000>").size()) << content;
}

// The paints given decide the mode: none gives 0, filling in the default colour; a stroke paint
// alone gives 1, outlines; both give 2.
TEST(Graphics, PositionedTextPicksItsRenderingMode) {
    CDrawing d;
    CFont* font = DejaVu(d.made.creator, "WinAnsiEncoding");
    if (font == nullptr) GTEST_SKIP() << "needs fonts-dejavu-core";
    CPaint* red = d.target.CreatePaint(1.0, 0.0, 0.0, nullptr);
    const auto* text = reinterpret_cast<const unsigned short*>(u"Hi");
    d.target.ShowText(10, 20, text, nullptr, font, 12, nullptr, nullptr, nullptr);
    d.target.ShowText(10, 20, text, nullptr, font, 12, nullptr, nullptr, red);
    d.target.ShowText(10, 20, text, nullptr, font, 12, red, nullptr, red);
    // Empty text still opens and closes a text object but shows nothing, which is why the counts
    // at the end are four ET and three Tj.
    d.target.ShowText(10, 20, reinterpret_cast<const unsigned short*>(u""), nullptr, font, 12, nullptr,
                      nullptr, nullptr);
    const std::string content = d.Content();
    EXPECT_EQ(content.substr(0, content.find("ET\n") + 3),
              "0 g\nBT\n0 Tr\n10 20 Td\n/" +
                  std::string(d.target.GetResources()->GetEntry("Font")->GetKey(0)) +
                  " 12 Tf\n0 Tc\n0 Tw\n0 TL\n(Hi) Tj\nET\n");
    EXPECT_EQ(Occurrences(content, "1 Tr\n"), 1);
    EXPECT_EQ(Occurrences(content, "2 Tr\n"), 1);
    EXPECT_EQ(Occurrences(content, " Tj\n"), 3);
    EXPECT_EQ(Occurrences(content, "ET\n"), 4);
}

// Resources are named per object: painting one form twice gives one name and two Do. With the mask
// that makes two XObjects and three Do.
TEST(Graphics, FormsImagesAndShadingsAreNamedResources) {
    CDrawing d;
    CForm* form = d.target.CreateForm(d.made.creator.CreateForm(CRect(0, 0, 4, 4)));
    const CObjectPtr mask = d.made.creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    mask->SetValueObject(CObjectPtr(new CDictionaryObject()));
    mask->AddEntry("ImageMask", CObjectPtr(new CBooleanObject(true)));
    const CObjectPtr shading(new CDictionaryObject());
    EXPECT_TRUE(d.target.PaintForm(form, nullptr, nullptr, nullptr));
    EXPECT_TRUE(d.target.PaintForm(form, nullptr, nullptr, nullptr));
    EXPECT_TRUE(d.target.PaintImage(mask, nullptr));
    EXPECT_TRUE(d.target.FillWithShading(shading));
    // A null form, image or shading is refused before a name is made for it, so the counts below
    // cover the accepted calls alone.
    EXPECT_FALSE(d.target.PaintForm(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(d.target.PaintImage(CObjectPtr(), nullptr));
    EXPECT_FALSE(d.target.FillWithShading(CObjectPtr()));
    EXPECT_EQ(d.Count("XObject"), 2);
    EXPECT_EQ(d.Count("Shading"), 1);
    const std::string content = d.Content();
    EXPECT_EQ(Occurrences(content, " Do\n"), 3);
    // The default paints are written for the first form and are still in force for the second form
    // and for the mask.
    EXPECT_EQ(Occurrences(content, "0 G\n"), 1);
    EXPECT_EQ(Occurrences(content, "0 g\n"), 1);
}

// A page whose resources name F0 and GS1 already and are shared with a
// second page.
TEST(Graphics, AddToPageRenamesClashesAndLeavesSharedResourcesAlone) {
    // Sets up two kinds of clash on the same page: GS1 stands for another object and must be
    // renamed, while F0 is the very same object and can keep its name.
    Testing::CNewDocument made;
    CCreator& creator = made.creator;
    const CObjectPtr oldFont(new CDictionaryObject());
    const CObjectPtr oldState(new CDictionaryObject());
    const CObjectPtr fonts(new CDictionaryObject());
    fonts->AddEntry("F0", oldFont);
    const CObjectPtr states(new CDictionaryObject());
    states->AddEntry("GS1", oldState);
    const CObjectPtr shared(new CDictionaryObject());
    shared->AddEntry("Font", fonts);
    shared->AddEntry("ExtGState", states);
    CPage first = creator.CreatePage();
    CPage second = creator.CreatePage();
    first.SetResources(shared);
    second.SetResources(shared);

    CGraphics target(&creator);
    const CObjectPtr newState(new CDictionaryObject());
    target.GetResources().AddResource("ExtGState", "GS1", newState);
    target.GetResources().AddResource("Font", "F0", oldFont);
    target.WriteGraphicsState("GS1");
    target.AddToPage(first);

    const CObjectPtr resources = first.GetResources();
    // The page must get a dictionary of its own. The second page still points to the shared one,
    // and adding to that in place would change both pages.
    EXPECT_NE(resources.Get(), shared.Get());
    EXPECT_EQ(resources->GetEntry("ExtGState")->GetEntry("GS1").Get(), oldState.Get());
    EXPECT_EQ(resources->GetEntry("Font")->GetEntry("F0").Get(), oldFont.Get());
    // The states are now the old GS1 and the renamed new one. The fonts stay at one, as the same
    // object under the same name is not added again.
    EXPECT_EQ(resources->GetEntry("ExtGState")->GetSize(), 2);
    EXPECT_EQ(resources->GetEntry("Font")->GetSize(), 1);
    EXPECT_EQ(second.GetResources().Get(), shared.Get());
    // The inner dictionary matters too: a copy of the outer one alone would still share it, and
    // the new state would show up here.
    EXPECT_EQ(states->GetSize(), 1);
    const CObjectPtr added = first.GetContents();
    // A page's contents may be one stream or an array of them; in an array the added content is
    // the last element.
    const CObjectPtr last = added->IsArray() ? added->GetAt(added->GetSize() - 1) : added;
    const CByteStreamPtr data = last->GetDecodedStream();
    ASSERT_TRUE(data != nullptr && data->Reset());
    const std::string content = Testing::ReadAll(data.Get());
    // The added stream starts with the name operand: for "/GS2 gs" the blank is at 4, so three
    // characters from position 1 give "GS2". Looking that name up in the page's resources shows
    // that content and dictionary were renamed alike.
    const std::string renamed = content.substr(1, content.find(' ') - 1);
    EXPECT_NE(renamed, "GS1");
    EXPECT_EQ(resources->GetEntry("ExtGState")->GetEntry(renamed.c_str()).Get(), newState.Get());
}

}  // namespace
}  // namespace PDF
