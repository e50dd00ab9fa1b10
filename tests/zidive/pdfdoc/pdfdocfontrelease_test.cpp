// Font and glyph-procedure adapters at the document's release: those read
// through the cache and those the factories made answer their failure
// values when a caller keeps them longer (ASan and LSan see each released
// once and none kept), and a document with a real Type 3 font that is never
// finalized still writes the glyph procedures' shared resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfdoc_support.h"
#include "python_support.h"
#include "render_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC {
namespace {

using namespace Testing;

// Both tests name their factory-made fonts with this; the 0 at the end closes the string, as the
// array is passed without a length.
const unsigned short kName[] = {'G', 'l', 'y', 'p', 'h', 's', 0};

// The fonts of the first page of a fixture, through the cache.
std::vector<ZAZ::CObjectPtr<CFont> > PageFonts(CDocument& document) {
    // The list holds a counted reference to each font, so the fonts stay alive after the
    // extractor, and later the document, are gone.
    std::vector<ZAZ::CObjectPtr<CFont> > fonts;
    const ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > extractor =
        document.GetPage(1)->GetResourceExtractor(nullptr);
    // The loop ends at the first null resource. The variable lives for one pass, so a font
    // survives the pass just through the reference put in the list; resources that are not CFont
    // adapters are passed over.
    while (const ZAZ::CObjectPtr<DOC::IResource> resource = extractor->GetNext())
        if (auto* font = dynamic_cast<CFont*>(resource.Get())) fonts.emplace_back(font);
    return fonts;
}

// To be called after the font's document is released. It asks what CFont offers first, then casts
// to each more special type, so one function serves a mixed list of fonts and a cast that fails
// just skips its block.
void ExpectForgotten(CFont& font) {
    EXPECT_FALSE(font.OnIsValid());
    EXPECT_EQ(font.GetPdfFont(), nullptr);
    // The name starts non-empty, so that finding it empty afterwards proves GetName cleared it and
    // did not merely return early.
    ZAZ::CBasicString<unsigned short> name(reinterpret_cast<const unsigned short*>(u"kept"));
    font.GetName(name);
    EXPECT_TRUE(name.empty());
    // Here the caller's value has to survive: a default of 7 that is still 7 shows that
    // GetGlyphWidths left it alone, unlike GetName, which clears its argument.
    DOC::CGlyphMetrics<double> widths(7);
    font.GetGlyphWidths(widths);
    EXPECT_EQ(widths.GetDefault(), 7);
    EXPECT_EQ(font.GetToUnicode(), nullptr);
    EXPECT_FALSE(font.IsEmbedded());
    // There is no value to compare; the call has to return without touching the released document.
    font.Finalize();
    // Type 3 fonts are left out because their GetMetrics does not throw; the overload for
    // CType3Font calls it plainly. The error is thrown as a pointer, so the expected type is a
    // pointer too.
    if (dynamic_cast<CType3Font*>(&font) == nullptr) {
        DOC::CFontMetrics metrics;
        EXPECT_THROW(font.GetMetrics(metrics), const ZAZ::CError*);
    }
    if (auto* stream = dynamic_cast<CStreamFont*>(&font)) {
        EXPECT_EQ(stream->GetFontFile(), nullptr);
        EXPECT_EQ(stream->GetFontFileFormat(), DOC::IStreamFont::eNone);
    }
    // The question goes to the interface, not to a class, so whatever adapter implements
    // ISimpleFont is checked.
    if (auto* simple = dynamic_cast<DOC::ISimpleFont*>(&font)) {
        EXPECT_EQ(simple->GetType(), 0);
        EXPECT_EQ(simple->GetEncoding(), nullptr);
    }
    if (auto* cid = dynamic_cast<CCidKeyedFont*>(&font)) {
        EXPECT_EQ(cid->GetEncoding(), nullptr);
        // The failure value is -1, which a caller can tell from a map of length 0. The empty slice
        // gives the call nowhere to write.
        EXPECT_EQ(cid->GetCidToGidMap(ZAZ::CSlice<unsigned short>()), -1);
        DOC::CCidSystemInfo info;
        cid->GetCidSystemInfo(info);
        EXPECT_EQ(info.m_nSupplement, 0);
        // The metrics are not compared; what counts is that the call returns without reading the
        // freed font.
        DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric> vertical;
        cid->GetVerticalGlyphMetrics(vertical);
    }
}

// Adds the Type 3 checks to those of any font. The glyph is only an argument for AddCharProc, and
// may itself have outlived its document.
void ExpectForgotten(CType3Font& font, DOC::ICharProc* glyph) {
    // The cast names the overload for CFont, which holds the common checks.
    ExpectForgotten(static_cast<CFont&>(font));
    ZAZ::CRect box;
    EXPECT_FALSE(font.GetBoundingBox(box));
    EXPECT_TRUE(font.GetMatrix().IsIdentity());
    // The extractor itself is still made, and is empty: the result is dereferenced at once, so a
    // null one would crash here. A glyph procedure differs, as its extractors are null after the
    // release.
    EXPECT_EQ(font.GetCharProcExtractor(nullptr)->GetNext(), nullptr);
    font.AddCharProc(glyph);
    // The cast reaches the PDF object inside the returned resources, and it is this object that
    // has to be null.
    EXPECT_EQ(static_cast<PDF::CObjectPtr>(font.GetResources(true)), nullptr);
    // An exception from this call would fail the test, so it also checks that Type 3 metrics do
    // not throw.
    DOC::CFontMetrics metrics;
    font.GetMetrics(metrics);
    (void)font.GetContextDependency();
}

// Calls that return a pointer answer null here, while setters are accepted without effect on a
// document.
void ExpectForgotten(CCharProc& glyph) {
    EXPECT_EQ(glyph.GetObject(), nullptr);
    EXPECT_EQ(glyph.GetResources(false), nullptr);
    EXPECT_EQ(glyph.GetStream(), nullptr);
    EXPECT_EQ(glyph.GetResourceExtractor(nullptr), nullptr);
    EXPECT_EQ(glyph.GetContentExtractor(nullptr), nullptr);
    EXPECT_EQ(glyph.GetContentGenerator(nullptr), nullptr);
    EXPECT_EQ(glyph.GetResourceContainer(), nullptr);
    // SetContent answers true although GetStream has just answered null, so after the release its
    // result does not tell that content was stored.
    EXPECT_TRUE(glyph.SetContent(PDF::Testing::Memory(std::string("0 0 m")).Get()));
    glyph.SetContextDependency(CGraphicsState::eFillColor);
}

// The encoding adapters of the fonts read the PDF fonts' encodings: one
// kept past its font's PDF font reads as an adapter without encoding (ASan
// sees no read of the freed encoding).
std::vector<ZAZ::CObjectPtr<DOC::IResource> > EncodingsOf(const std::vector<ZAZ::CObjectPtr<CFont> >& fonts) {
    // Simple and cmap encodings share one list through their common interface. It has to be filled
    // while the documents live, since a released font answers null for its encoding.
    std::vector<ZAZ::CObjectPtr<DOC::IResource> > encodings;
    for (const ZAZ::CObjectPtr<CFont>& font : fonts) {
        if (auto* simple = dynamic_cast<DOC::ISimpleFont*>(font.Get())) {
            // Fonts without an encoding add nothing, so the list can be shorter than that of the
            // fonts.
            if (const ZAZ::CObjectPtr<DOC::ISimpleEncoding> encoding = simple->GetEncoding())
                encodings.emplace_back(encoding.Get());
        } else if (auto* cid = dynamic_cast<CCidKeyedFont*>(font.Get())) {
            if (const ZAZ::CObjectPtr<DOC::ICmapEncoding> encoding = cid->GetEncoding())
                encodings.emplace_back(encoding.Get());
        }
    }
    return encodings;
}

// The casts are separate tests and not alternatives, so an encoding with several of these
// interfaces goes through each block that fits it.
void ExpectForgotten(DOC::IResource& encoding) {
    if (auto* differences = dynamic_cast<DOC::IDifferenceEncoding*>(&encoding)) {
        // The array starts with 256 nulls, one for each code of a single byte, so the loop below
        // finds any name that GetDifferences writes.
        const char* names[256] = {};
        differences->GetDifferences(names);
        for (const char* name : names) EXPECT_EQ(name, nullptr);
        // A base may be absent. Where there is one, the type is read but not compared, as it
        // differs between encodings.
        if (const auto base = differences->GetBase()) (void)base->GetType();
    }
    if (auto* predefined = dynamic_cast<DOC::IPredefinedSimpleEncoding*>(&encoding))
        (void)predefined->GetType();
    if (auto* cmap = dynamic_cast<DOC::ICmapEncoding*>(&encoding)) {
        std::string name = "kept";
        cmap->GetName(name);
        EXPECT_TRUE(name.empty());
        DOC::CCidSystemInfo info;
        cmap->GetCidSystemInfo(info);
        // A custom cmap falls back to horizontal writing. Its base, if any, goes through the same
        // checks, and the recursion ends at a cmap that has none.
        if (auto* custom = dynamic_cast<DOC::ICustomCmapEncoding*>(cmap)) {
            EXPECT_EQ(custom->GetWritingMode(), DOC::eHorizontal);
            if (const auto base = custom->GetBase()) ExpectForgotten(*base);
        }
    }
}

// Runs in three steps whose order matters: collect adapters while the documents live, release the
// documents, then question the adapters.
TEST(AdapterFontRelease, FontsAndGlyphsKeptPastTheDocumentAnswerTheirFailureValues) {
    // Read through the cache: simple and Type 0 fonts, a Type 3 font and its
    // glyph procedure.
    ZAZ::CObjectPtr<CDocument> read = OpenBytes(DataFile("pdfdoc/fonts.pdf"));
    std::vector<ZAZ::CObjectPtr<CFont> > fonts = PageFonts(*read);
    // With an empty list the loops below would pass without checking anything, so the size is
    // asserted here, and that of the encodings after it.
    ASSERT_GT(fonts.size(), 40u);
    const std::vector<ZAZ::CObjectPtr<DOC::IResource> > encodings = EncodingsOf(fonts);
    ASSERT_FALSE(encodings.empty());
    ZAZ::CObjectPtr<CDocument> resources = OpenBytes(DataFile("pdfdoc/resources.pdf"));
    PDF::CResources page(*resources->GetPage(1)->GetResources(false));
    // This is the font of the PDF layer, not the adapter. The pointer is not counted, so it is
    // used only before the document is released.
    auto* pdfType3 = dynamic_cast<PDF::CType3Font*>(page.GetFont(resources.Get(), "F2"));
    ASSERT_NE(pdfType3, nullptr);
    // This overload wraps a font that exists in the PDF file; the call on the new document further
    // down builds one from its parts.
    const ZAZ::CObjectPtr<CType3Font> type3 = resources->CreateType3Font(
        pdfType3, resources.Get(), CGraphicsState(resources.Get()), false, nullptr);
    const ZAZ::CObjectPtr<DOC::ICharProc> glyph = type3->GetCharProcExtractor(nullptr)->GetNext();
    ASSERT_NE(glyph, nullptr);

    // Made by the factories.
    CNewDocument made;
    const ZAZ::CObjectPtr<DOC::ISimpleFont> simple = made.document->CreateSimpleFont(
        kName, DOC::CFontMetrics(), nullptr, nullptr, DOC::IStreamFont::eType1, nullptr,
        DOC::CGlyphMetrics<double>(0), false);
    const ZAZ::CObjectPtr<DOC::IType3Font> newType3 = made.document->CreateType3Font(
        kName, DOC::CFontMetrics(), nullptr, nullptr, DOC::CGlyphMetrics<double>(0), ZAZ::CRect(0, 0, 10, 10),
        ZAZ::CTransformMatrix(0.001, 0, 0, 0.001, 0, 0));
    const ZAZ::CObjectPtr<DOC::ICharProc> newGlyph =
        made.document->CreateCharProc("a", true, 5, ZAZ::CRect());
    ASSERT_TRUE(simple != nullptr && newType3 != nullptr && newGlyph != nullptr);
    // The font and the local pointer now both refer to the procedure, which has to be released
    // once all the same.
    newType3->AddCharProc(newGlyph.Get());

    // From here on the adapters are on their own. Neither Finalize nor Close is called first, so
    // the release alone has to detach them.
    read = nullptr;
    resources = nullptr;
    made.document = nullptr;
    for (const ZAZ::CObjectPtr<CFont>& font : fonts) ExpectForgotten(*font);
    for (const ZAZ::CObjectPtr<DOC::IResource>& encoding : encodings) ExpectForgotten(*encoding);
    // The factory returns an interface; the cast reaches the adapter class that selects the right
    // overload, and throws if the object is of another class.
    ExpectForgotten(dynamic_cast<CFont&>(*simple));
    // The glyphs are swapped: each font is offered the procedure from the other document, not one
    // it already has.
    ExpectForgotten(*type3, newGlyph.Get());
    ExpectForgotten(dynamic_cast<CType3Font&>(*newType3), glyph.Get());
    ExpectForgotten(dynamic_cast<CCharProc&>(*glyph));
    ExpectForgotten(dynamic_cast<CCharProc&>(*newGlyph));
}

// The glyph procedures' shared resources stay locked until the document is
// finalized; a caller that closes without it, or only releases the
// document, still gets them written, and every font names them.
TEST(AdapterFontRelease, Type3FontOfADocumentNeverFinalizedIsWrittenWhole) {
    for (const bool close : {true, false}) {
        CNewDocument made;
        // Code 97 is the letter a. The same code and name return in the widths, the glyph
        // procedure and the page's text, and have to agree for the glyph to be found.
        const auto encoding = made.document->CreateDifferenceEncoding(OneGlyphName(97, "a").data(), nullptr);
        const ZAZ::CObjectPtr<DOC::IType3Font> font = made.document->CreateType3Font(
            kName, DOC::CFontMetrics(), encoding.Get(), nullptr,
            [] {
                DOC::CGlyphMetrics<double> widths(0);
                const double width = 600;
                // The range covers one code from 97 and reads one number; other codes keep the
                // default 0.
                widths.AddExplicitRange(97, 1, &width);
                return widths;
            }(),
            ZAZ::CRect(0, 0, 600, 700), ZAZ::CTransformMatrix(0.001, 0, 0, 0.001, 0, 0));
        const ZAZ::CObjectPtr<DOC::ICharProc> glyph =
            made.document->CreateCharProc("a", true, 600, ZAZ::CRect(0, 0, 600, 700));
        ASSERT_TRUE(font != nullptr && glyph != nullptr);
        auto& procedure = dynamic_cast<CCharProc&>(*glyph);
        ASSERT_TRUE(
            procedure.SetContent(PDF::Testing::Memory(std::string("600 0 d0 0 0 500 700 re f")).Get()));
        font->AddCharProc(glyph.Get());
        // A counted reference, because the object's number is asked for after the document may be
        // gone. The number of the shared resources is taken right away for the same reason.
        const PDF::CObjectPtr fontObject = *dynamic_cast<CType3Font&>(*font).GetPdfFont();
        const int shared = made.document->GetDocumentResources()->GetObjNumber();

        const ZAZ::CObjectPtr<DOC::IPage> page = made.document->AppendNewPage(ZAZ::CRect(0, 0, 100, 100));
        auto& adapter = dynamic_cast<CPage&>(*page);
        // AddFont picks the resource name, so the content can be put together only after this
        // call.
        const char* fontName = adapter.GetResources(true)->AddFont(made.document.Get(), fontObject);
        // At size 50 with the matrix's 0.001, the 500 by 700 rectangle is painted 25 by 35 units
        // large from 10 10, inside the 100 by 100 page.
        const std::string content = std::string("BT /") + fontName + " 50 Tf 10 10 Td (a) Tj ET";
        ASSERT_TRUE(adapter.SetContent(PDF::Testing::Memory(content).Get()));
        // Only the page is finalized; the document is not, which is the case under test.
        page->Finalize();

        std::string written;
        if (close) {
            written = made.Close();
        } else {
            // Dropping the last reference has to write the file, so the output is rewound and read
            // only after it.
            made.document = nullptr;
            made.output->Reset();
            written = PDF::Testing::ReadAll(made.output.Get());
        }
        EXPECT_TRUE(PDF::Testing::QpdfAccepts(written)) << close;
        const ZAZ::CObjectPtr<CDocument> reread = OpenBytes(written);
        // Objects are looked up by the numbers noted before writing, so the test relies on the
        // writer keeping them.
        const PDF::CObjectPtr back = reread->GetFile()->GetObject(shared, 0);
        ASSERT_TRUE(back != nullptr && back->IsDictionary()) << close;
        const PDF::CObjectPtr readFont = reread->GetFile()->GetObject(fontObject->GetObjNumber(), 0);
        ASSERT_NE(readFont, nullptr);
        // Comparing numbers shows that the font refers to the shared object itself; a separate
        // dictionary with equal entries would not do.
        EXPECT_EQ(readFont->GetEntry("Resources")->GetObjNumber(), shared) << close;
        const PDF::CObjectPtr readGlyph = readFont->GetEntry("CharProcs")->GetEntry("a");
        ASSERT_NE(readGlyph, nullptr);
        EXPECT_EQ(PDF::Testing::ReadAll(readGlyph->GetDecodedStream().Get()), "600 0 d0 0 0 500 700 re f");
    }
}

}  // namespace
}  // namespace PDFDOC
