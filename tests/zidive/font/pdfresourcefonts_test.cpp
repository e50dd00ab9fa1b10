// Fonts of resources: one font object per dictionary of the document,
// whichever resources name it.
#include <gtest/gtest.h>

#include "font_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"

namespace PDF {
namespace {

using Testing::CFontDocument;
using Testing::Dict;
using Testing::Name;

TEST(ResourceFonts, EveryResourceNamingADictionaryGetsItsOneFont) {
    Testing::CLogCapture log;
    CFontDocument fixture({
        {3,
         "<</Font <</F1 10 0 R /F2 10 0 R /Direct <</Subtype /Type1 /BaseFont /Courier>> "
         "/Odd <</Subtype /Foo>> /Bad 7>> >>"},
        {4, "<</Font <</G 10 0 R /Same <</Subtype /Type1 /BaseFont /Courier>> >> >>"},
        {10, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>"},
    });
    // F1 and F2 of object 3 and G of object 4 all refer to object 10, so one pointer is expected
    // for the three names.
    CDocument* document = &fixture.document;
    const CResources page(fixture.Object(3));
    const CResources form(fixture.Object(4));
    CFont* helvetica = page.GetFont(document, "F1");
    ASSERT_NE(helvetica, nullptr);
    // Creating a font straight from the dictionary gives the same pointer, so the sharing does not
    // depend on going through resources.
    EXPECT_EQ(helvetica, CFont::Create(document, fixture.Object(10)));
    EXPECT_EQ(page.GetFont(document, "F2"), helvetica);
    EXPECT_EQ(form.GetFont(document, "G"), helvetica);
    // Direct dictionaries of equal content share one font too.
    CFont* courier = page.GetFont(document, "Direct");
    ASSERT_NE(courier, nullptr);
    EXPECT_EQ(form.GetFont(document, "Same"), courier);
    EXPECT_EQ(page.GetFont(document, "Direct"), courier);

    // No font of no known kind, and none without document; only a missing
    // resource is logged as missing.
    EXPECT_EQ(page.GetFont(document, "Odd"), nullptr);
    // The entry is a number and not a dictionary, which gives null without a crash.
    EXPECT_EQ(page.GetFont(document, "Bad"), nullptr);
    EXPECT_EQ(page.GetFont(nullptr, "F1"), helvetica);  // remembered by name
    EXPECT_EQ(form.GetFont(nullptr, "Same"), courier);
    // These resources are new and have remembered nothing, so without a document G cannot be
    // found, although form knows it.
    EXPECT_EQ(CResources(fixture.Object(4)).GetFont(nullptr, "G"), nullptr);
    EXPECT_EQ(page.GetFont(document, "F9"), nullptr);
    EXPECT_EQ(page.GetFont(document, nullptr), nullptr);
    EXPECT_EQ(log.Count("Font resource not found F9"), 1);
    // The shorter text also matches the F9 message, so a total of 1 shows that Odd, Bad, the null
    // name and the call without document added none.
    EXPECT_EQ(log.Count("Font resource not found"), 1);
}

// Both dictionaries use the name F1, for different fonts, so a font remembered by name from the
// first would be wrong after the assignment.
TEST(ResourceFonts, AnotherDictionaryForgetsTheFontsFound) {
    CFontDocument fixture({
        {3, "<</Font <</F1 10 0 R>> >>"},
        {4, "<</Font <</F1 11 0 R>> >>"},
        {10, "<</Subtype /Type1 /BaseFont /Helvetica>>"},
        {11, "<</Subtype /Type1 /BaseFont /Times-Roman>>"},
    });
    CResources resources(fixture.Object(3));
    CFont* first = resources.GetFont(&fixture.document, "F1");
    // Assigning an object replaces the dictionary in place, and what was remembered for F1 has to
    // go with it.
    resources = fixture.Object(4);
    CFont* second = resources.GetFont(&fixture.document, "F1");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The lookup leads to the one font of object 11, and not merely to some font other than the
    // first.
    EXPECT_EQ(second, CFont::Create(&fixture.document, fixture.Object(11)));
}

}  // namespace
}  // namespace PDF
