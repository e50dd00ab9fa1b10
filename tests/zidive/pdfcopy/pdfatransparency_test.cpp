// The transparency test on small files: a table of graphics states, images,
// forms, patterns, Type 3 fonts and annotation appearances, and hostile
// graphs (self-naming fonts, mutual recursion, doubling form chains, a
// pattern that paints itself) that must end at once.
#include "zidive/pdfcopy/pdfatransparency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;

// A one-page file: the page (object 3) has resources and annotations as
// given, and objects holds further numbered bodies from 10 on; "stream:"
// before a body makes it a stream with empty content.
std::string OnePage(const std::string& pageEntries, const std::vector<std::string>& objects = {}) {
    // The three objects below are the least a one-page document needs, and the caller's text goes
    // into the page dictionary as it stands. It can therefore bring in several entries at once,
    // such as /Resources and /Annots.
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] " + pageEntries + " >>");
    // Bodies are numbered 10, 11, 12 and so on in the order given, which is what lets a case write
    // "10 0 R" for its first body and "11 0 R" for its second. Inserting a body in the middle of a
    // case shifts the numbers of those after it.
    int number = 10;
    for (const std::string& body : objects) {
        // rfind with position 0 tests the prefix alone, and 7 is the length of "stream:", so
        // "stream:/Subtype /PS" becomes a stream whose dictionary entries are "/Subtype /PS". A
        // body without the prefix is written as it stands, brackets included.
        if (body.rfind("stream:", 0) == 0)
            pdf.Stream(number++, body.substr(7), "");
        else
            pdf.Object(number++, body);
    }
    // After the loop number is one past the last object, as /Size must be: two bodies give 12.
    // Without bodies it is 10, still above object 3.
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

// An opened file together with the bytes it is read from. Members are destroyed in reverse order,
// so the document goes before the bytes; swapping the two declarations would turn that round.
struct COpened {
    explicit COpened(const std::string& text) : bytes(Testing::Memory(text)) {
        // The body runs after the member initializers, so document exists by now and the result of
        // Open replaces the initial false.
        opened = document.Open(bytes.Get(), CTextString(), false);
    }
    CObjectPtr Page() { return document.GetPage(1).Get(); }

    CByteStreamPtr bytes;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

bool PageIsTransparent(const std::string& pageEntries, const std::vector<std::string>& objects = {}) {
    COpened file(OnePage(pageEntries, objects));
    // EXPECT and not ASSERT, since the fatal macros return without a value and cannot stand in a
    // function that returns bool. A file that does not open is reported and the test goes on.
    EXPECT_TRUE(file.opened);
    return CPDFATransparencyTest::OnPage(file.Page());
}

// One row of the tables: the resources dictionary in PDF syntax, the bodies it refers to from
// object 10 on, and the answer the page must give. The name appears in the message of a failing
// row.
struct CCase {
    const char* name;
    const char* resources;
    std::vector<std::string> objects;
    bool transparent;
};

TEST(PDFATransparencyTest, ResourcesCountAsTheirKindsSay) {
    const std::vector<CCase> cases = {
        {"no resources", "", {}, false},
        {"opaque graphics state",
         "<< /ExtGState << /G << /ca 1.0 /CA 1 /BM /Normal /SMask /None >> >> >>",
         {},
         false},
        {"soft mask dictionary", "<< /ExtGState << /G << /SMask << /S /Alpha >> >> >> >>", {}, true},
        {"CA 0.999", "<< /ExtGState << /G << /CA 0.999 >> >> >>", {}, true},
        {"ca a name", "<< /ExtGState << /G << /ca /Half >> >> >>", {}, true},
        {"BM Compatible", "<< /ExtGState << /G << /BM /Compatible >> >> >>", {}, false},
        {"BM Multiply", "<< /ExtGState << /G << /BM /Multiply >> >> >>", {}, true},
        {"BM [/Multiply]", "<< /ExtGState << /G << /BM [/Multiply] >> >> >>", {}, true},
        // A reader applies the first blend mode it knows.
        {"BM [/Multiply /Normal]", "<< /ExtGState << /G << /BM [/Multiply /Normal] >> >> >>", {}, true},
        {"BM [/Unknown /Normal]", "<< /ExtGState << /G << /BM [/Unknown /Normal] >> >> >>", {}, false},
        {"image with soft mask",
         "<< /XObject << /I 10 0 R >> >>",
         {"stream:/Type /XObject /Subtype /Image /Width 1 /Height 1 /SMask 11 0 R", "stream:/Subtype /Image"},
         true},
        {"image with SMaskInData 0",
         "<< /XObject << /I 10 0 R >> >>",
         {"stream:/Subtype /Image /SMaskInData 0"},
         false},
        {"image with SMaskInData 1",
         "<< /XObject << /I 10 0 R >> >>",
         {"stream:/Subtype /Image /SMaskInData 1"},
         true},
        {"image whose SMask is no stream",
         "<< /XObject << /I 10 0 R >> >>",
         {"stream:/Subtype /Image /SMask << >>"},
         false},
        {"form with transparency group",
         "<< /XObject << /F 10 0 R >> >>",
         {"stream:/Subtype /Form /Group << /S /Transparency >>"},
         true},
        {"form drawing a transparent state",
         "<< /XObject << /F 10 0 R >> >>",
         {"stream:/Subtype /Form /Resources << /ExtGState << /G << /ca 0.5 >> >> >>"},
         true},
        {"PostScript XObject", "<< /XObject << /P 10 0 R >> >>", {"stream:/Subtype /PS"}, false},
        {"tiling pattern",
         "<< /Pattern << /P 10 0 R >> >>",
         {"stream:/PatternType 1 /Resources << /ExtGState << /G << /CA 0 >> >> >>"},
         true},
        {"shading pattern with ca",
         "<< /Pattern << /P 10 0 R >> >>",
         {"<< /PatternType 2 /Shading << >> /ExtGState << /ca 0.4 >> >>"},
         true},
        {"opaque shading pattern",
         "<< /Pattern << /P 10 0 R >> >>",
         {"<< /PatternType 2 /Shading << >> /ExtGState << /ca 1 >> >>"},
         false},
        {"Type 3 glyph with soft-masked image",
         "<< /Font << /F 10 0 R >> >>",
         {"<< /Type /Font /Subtype /Type3 /CharProcs << /a 11 0 R >> >>",
          "stream:/Resources << /XObject << /I 12 0 R >> >>", "stream:/Subtype /Image /SMaskInData 2"},
         true},
        {"font without glyph procedures",
         "<< /Font << /F 10 0 R >> >>",
         {"<< /Type /Font /Subtype /Type1 /Resources << /ExtGState << /G << /ca 0 >> >> >> >>"},
         false},
    };
    for (const CCase& c : cases) {
        // An empty text leaves /Resources out of the page altogether, which is another case than
        // an empty dictionary.
        const std::string entries = *c.resources != '\0' ? std::string("/Resources ") + c.resources : "";
        EXPECT_EQ(PageIsTransparent(entries, c.objects), c.transparent) << c.name;
    }
}

TEST(PDFATransparencyTest, PagesLookAtInheritedResourcesAndAppearancesButNotTheirGroup) {
    // Resources inherited from the page-tree node.
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(
        2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ExtGState << /G << /ca 0.2 >> >> >> >>");
    // The page has no /Resources of its own, so the ca of 0.2 can be found only by going up to the
    // parent node.
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    pdf.XRefTable("/Size 4 /Root 1 0 R");
    COpened inherited(pdf.Text());
    EXPECT_TRUE(CPDFATransparencyTest::OnPage(inherited.Page()));

    // The same entry makes a form transparent in the table above, but on the page itself it must
    // not count.
    EXPECT_FALSE(PageIsTransparent("/Group << /S /Transparency >>"));
    // A state of the normal appearance uses ca 0.5.
    EXPECT_TRUE(PageIsTransparent(
        "/Annots [<< /Subtype /Square /AP << /N << /Off 10 0 R /On 11 0 R >> >> >>]",
        {"stream:/Subtype /Form", "stream:/Resources << /ExtGState << /G << /ca 0.5 >> >> >>"}));
    // Neither a null element in /Annots nor a /D that is an integer may stop the test or count as
    // transparent; the normal appearance here is an opaque form.
    EXPECT_FALSE(
        PageIsTransparent("/Annots [null << /AP << /N 10 0 R /D 5 >> >>]", {"stream:/Subtype /Form"}));
}

// The rows expecting false come back to an object still being examined, so a cycle that yields
// nothing must read as opaque. The last row checks that cutting the cycle does not hide the CA of
// 0.5 in the glyph procedure beside it.
TEST(PDFATransparencyTest, FormsAndFontsThatNameThemselvesEnd) {
    const std::vector<CCase> cases = {
        {"form drawing itself",
         "<< /XObject << /F 10 0 R >> >>",
         {"stream:/Subtype /Form /Resources << /XObject << /F 10 0 R >> >>"},
         false},
        {"form drawing itself through a pattern",
         "<< /XObject << /F 10 0 R >> >>",
         {"stream:/Subtype /Form /Resources << /Pattern << /P 11 0 R >> >>",
          "stream:/PatternType 1 /Resources << /XObject << /F 10 0 R >> >>"},
         false},
        {"tiling pattern painting itself",
         "<< /Pattern << /P 10 0 R >> >>",
         {"stream:/PatternType 1 /Resources << /Pattern << /P 10 0 R >> >>"},
         false},
        {"self-naming Type 3 font",
         "<< /Font << /F 10 0 R >> >>",
         {"<< /Subtype /Type3 /CharProcs << /a 11 0 R >> /Resources << /Font << /F 10 0 R >> >> >>",
          "stream:/Resources << /Font << /F 10 0 R >> >>"},
         false},
        {"two fonts naming each other",
         "<< /Font << /F 10 0 R >> >>",
         {"<< /Subtype /Type3 /CharProcs << /a 12 0 R >> /Resources << /Font << /G 11 0 R >> >> >>",
          "<< /Subtype /Type3 /CharProcs << /a 12 0 R >> /Resources << /Font << /F 10 0 R >> >> >>",
          "stream:/Resources << /Font << /F 10 0 R /G 11 0 R >> >>"},
         false},
        {"self-naming font that is transparent further on",
         "<< /Font << /F 10 0 R >> >>",
         {"<< /Subtype /Type3 /CharProcs << /a 11 0 R >> /Resources << /Font << /F 10 0 R >> >> >>",
          "stream:/Resources << /ExtGState << /G << /CA 0.5 >> >> >>"},
         true},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(PageIsTransparent(std::string("/Resources ") + c.resources, c.objects), c.transparent)
            << c.name;
}

// Forms each drawing the next under two names: 2^n paths, each form examined
// once; the last one is transparent or not.
std::vector<std::string> DoublingChain(int forms, bool lastTransparent) {
    std::vector<std::string> objects;
    for (int i = 0; i < forms; ++i) {
        // Form i is object 10 + i, so the form it draws is 11 + i: form 0 is object 10 and names
        // object 11 as /A and as /B. The last form draws nothing and ends the chain.
        const std::string next = std::to_string(11 + i) + " 0 R";
        objects.push_back(i + 1 < forms ? "stream:/Subtype /Form /Resources << /XObject << /A " + next +
                                              " /B " + next + " >> >>"
                                        : std::string("stream:/Subtype /Form") +
                                              (lastTransparent ? " /Group << /S /Transparency >>" : ""));
    }
    return objects;
}

TEST(PDFATransparencyTest, SharedFormsAreExaminedOnce) {
    // With 40 forms there are 2^39 paths from the first to the last, so a walk that took each path
    // would not end in useful time. The false answer also needs 40 nested forms to stay within the
    // depth limit, past which a page counts as transparent.
    EXPECT_FALSE(PageIsTransparent("/Resources << /XObject << /F 10 0 R >> >>", DoublingChain(40, false)));
    EXPECT_TRUE(PageIsTransparent("/Resources << /XObject << /F 10 0 R >> >>", DoublingChain(40, true)));
}

TEST(PDFATransparencyTest, NestingPastTheLimitCountsAsTransparent) {
    // Each form and its resources count one level each.
    const auto chain = [](int forms) {
        std::vector<std::string> objects;
        for (int i = 0; i < forms; ++i)
            objects.push_back(i + 1 < forms ? "stream:/Subtype /Form /Resources << /XObject << /F " +
                                                  std::to_string(11 + i) + " 0 R >> >>"
                                            : "stream:/Subtype /Form");
        return objects;
    };
    const int limit = CPDFATransparencyTest::kMaxTransparencyDepth;
    // With a limit of 100, say, the first chain has 49 forms and takes 98 levels, which stays
    // below it; the second has 100 forms and would take 200. Both chains are opaque throughout, so
    // the second answer comes from the depth alone.
    EXPECT_FALSE(PageIsTransparent("/Resources << /XObject << /F 10 0 R >> >>", chain(limit / 2 - 1)));
    EXPECT_TRUE(PageIsTransparent("/Resources << /XObject << /F 10 0 R >> >>", chain(limit)));
}

TEST(PDFATransparencyTest, OperationsTakeNullAndOtherKinds) {
    EXPECT_FALSE(CPDFATransparencyTest::OnPage(CObjectPtr()));
    EXPECT_FALSE(CPDFATransparencyTest::OnFormXObject(CObjectPtr()));
    EXPECT_FALSE(CPDFATransparencyTest::OnResources(CObjectPtr()));
    EXPECT_FALSE(CPDFATransparencyTest::OnImageXObject(CObjectPtr()));
    EXPECT_FALSE(CPDFATransparencyTest::OnFont(CObjectPtr()));
    // An integer is an object but no stream, so unlike the null cases above this one depends on a
    // check of the object's kind.
    EXPECT_FALSE(CPDFATransparencyTest::OnFormXObject(CObjectPtr(new CIntegerObject(1))));
}

}  // namespace
}  // namespace PDF
