// Content copied from one document into another: what the generator writes
// of the copied operators, which resources reach the target and under which
// names, and what the source keeps.
#include "content/pdfcontentcopier.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "copier_support.h"
#include "document_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

const char* const kResources =
    "<</Font<</F1 6 0 R>>/ColorSpace<</Cal[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]>>"
    "/XObject<</X 7 0 R>>/ExtGState<</G<</CA 0.5>>>>/Properties<</Hidden 5 0 R>>>>";

std::map<int, std::string> Objects(const char* font) {
    return {{6, std::string("<</Type/Font/Subtype/Type1/BaseFont/") + font + ">>"},
            {7, "<</Type/XObject/Subtype/Form/BBox[0 0 9 9]/Length 13>>\nstream\n0 0 m 1 1 l S\nendstream"}};
}

// A source document of one page opened from its bytes.
struct CSource {
    explicit CSource(const std::string& content, const char* font = "Helvetica") {
        opened = document.Open(Testing::Memory(Testing::CopierPageFile(content, kResources, Objects(font))),
                               CTextString(), false);
    }
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

// Copies the source's page into target's resources dictionary; the content
// written.
std::string Copy(CSource& source, Testing::CNewDocument& target, const CObjectPtr& resources) {
    EXPECT_TRUE(source.opened);
    CPage page = source.document.GetPage(1);
    const CByteStreamPtr content = page.GetContent();
    CObjectCopier objects(source.document.GetFile(), target.creator.GetFile(), kNoObjectStream);
    CContentCopier copier(&source.document, content.Get(), CRect(0, 0, 200, 100), 0, &target.creator,
                          &objects);
    CParserContext context(&source.document, page.GetResources());
    CGeneratorContext generator(resources);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    EXPECT_TRUE(copier.CopyContent(&context, &generator, output.Get(), false));
    return Testing::Text(*output);
}

std::string Copy(const std::string& content, std::optional<TPDFCompliance> compliance = std::nullopt) {
    CSource source(content);
    Testing::CNewDocument target(compliance);
    return Copy(source, target, new CDictionaryObject());
}

TEST(ContentCopier, WritesTheCopiedOperatorsThroughTheTrackingGenerator) {
    struct Case {
        const char* content;
        const char* written;
    };
    const Case cases[] = {
        // Saves left open are restored; a restore without a save is dropped.
        {"q q q 0 0 5 5 re f Q", "q\nq\nq\n0 0 5 5 re\nf\nQ\nQ\nQ\n"},
        {"Q 0 0 5 5 re f", "0 0 5 5 re\nf\n"},
        // Device colours as device operators; other spaces by name.
        {"/DeviceRGB CS 1 0 0 SC 0 0 m 5 5 l S", "1 0 0 RG\n0 0 m\n5 5 l\nS\n"},
        {"/Cal cs 0.1 0.2 0.3 sc 0 0 5 5 re f", "/Cal cs\n0.1 0.2 0.3 scn\n0 0 5 5 re\nf\n"},
        // Miter limits below 1 become 1.
        {"0.5 M 0 0 m 5 5 l S", "1 M\n0 0 m\n5 5 l\nS\n"},
        // XObjects are invoked by the source's name.
        {"/X Do", "/X Do\n"},
        // Hidden optional content is copied like any other.
        {"/OC /Hidden BDC 0 0 5 5 re f EMC", "/OC /Hidden BDC\n0 0 5 5 re\nf\nEMC\n"},
        // Text through the generator's text state.
        {"BT /F1 12 Tf 10 20 Td (a) Tj ET", "BT\n/F1 12 Tf\n10 20 Td\n(a) Tj\nET\n"},
        // A clip handed on to the path's end.
        {"0 0 5 5 re W n 1 g 0 0 9 9 re f", "0 0 5 5 re\nW\nn\n1 g\n0 0 9 9 re\nf\n"},
        // Type 3 metrics are not copied.
        {"500 0 d0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(Copy(c.content), c.written);
    }
}

TEST(ContentCopier, TheNamedResourcesReachTheTargetButNoXObject) {
    CSource source("/G gs /Cal CS 1 1 1 SC BT /F1 9 Tf (x) Tj ET /OC /Hidden BDC EMC /X Do");
    Testing::CNewDocument target;
    const CObjectPtr resources(new CDictionaryObject());
    Copy(source, target, resources);
    for (const auto& [category, name] : {std::pair{"ExtGState", "G"}, std::pair{"ColorSpace", "Cal"},
                                         std::pair{"Font", "F1"}, std::pair{"Properties", "Hidden"}}) {
        SCOPED_TRACE(name);
        const CObjectPtr entries = resources->GetEntry(category);
        ASSERT_NE(entries, nullptr);
        ASSERT_NE(entries->GetEntry(name), nullptr);
        // A copy, not the source's object.
        const CObjectPtr original =
            source.document.GetPage(1).GetResources()->GetEntry(category)->GetEntry(name);
        EXPECT_NE(entries->GetEntry(name).Get(), original.Get());
    }
    EXPECT_EQ(resources->GetEntry("XObject"), nullptr);
}

TEST(ContentCopier, InlineImagesLoseTheirInterpolationFlagUnderPdfA) {
    const char* image = "BI /W 1 /H 1 /BPC 8 /CS /G /I true ID \x80 EI";
    EXPECT_NE(Copy(image).find("/I true"), std::string::npos);
    EXPECT_EQ(Copy(image, ePDFA2b).find("/I"), std::string::npos);
}

TEST(ContentCopier, StreamsWithClashingNamesKeepTheirOwnResources) {
    CSource helvetica("BT /F1 12 Tf (a) Tj ET", "Helvetica");
    CSource courier("BT /F1 12 Tf (a) Tj ET", "Courier");
    Testing::CNewDocument target;
    const CObjectPtr resources(new CDictionaryObject());
    EXPECT_EQ(Copy(helvetica, target, resources), "BT\n/F1 12 Tf\n(a) Tj\nET\n");
    const std::string second = Copy(courier, target, resources);
    const CObjectPtr fonts = resources->GetEntry("Font");
    ASSERT_EQ(fonts->GetSize(), 2);
    const char* own = fonts->GetKey(fonts->GetNext(fonts->GetBegin()));
    EXPECT_EQ(second, std::string("BT\n/") + own + " 12 Tf\n(a) Tj\nET\n");
    EXPECT_STREQ(fonts->GetEntry(own)->GetEntry("BaseFont")->GetName(), "Courier");
    // The same source object again keeps its one name.
    EXPECT_EQ(Copy(courier, target, resources), second);
    EXPECT_EQ(fonts->GetSize(), 2);
}

TEST(ContentCopier, AStandInFontGoesIntoTheTargetAlone) {
    CSource source("BT /Missing 12 Tf (a) Tj ET");
    Testing::CNewDocument target;
    const CObjectPtr resources(new CDictionaryObject());
    const std::string written = Copy(source, target, resources);
    const CObjectPtr fonts = resources->GetEntry("Font");
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->GetSize(), 1);
    EXPECT_NE(written.find(std::string("/") + fonts->GetKey(fonts->GetBegin()) + " 12 Tf"),
              std::string::npos);
    EXPECT_EQ(source.document.GetPage(1).GetResources()->GetEntry("Font")->GetSize(), 1);
}

}  // namespace
}  // namespace PDF
