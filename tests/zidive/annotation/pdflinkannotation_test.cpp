/*
 * Loads, changes, transforms and creates link annotations and checks what they answer, what they
 * store and what a saved file holds when it is opened again. Most tests start from one small
 * document whose four links differ in having an action, a destination, both, or quadrilaterals of
 * their own. Changes stay in the annotation until Store puts them into its object, and Written
 * then gives the bytes of the whole file. Two of the links share one action object, so the tests
 * also watch that changing one link leaves the other alone.
 */
#include "zidive/annotation/pdflinkannotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;

// The type is asked before the cast, so an annotation of another kind gives null and not a wrongly
// typed pointer.
CLinkAnnotation* Link(CAnnotatedDocument& file, int index) {
    CAnnotation* annotation = file.Annot(index);
    return annotation != nullptr && annotation->IsLink() ? static_cast<CLinkAnnotation*>(annotation)
                                                         : nullptr;
}

// The page's own object, used both as the first element of a destination array and to reach the
// raw entries under Annots.
CObjectPtr Page(CAnnotatedDocument& file) {
    return CObjectPtr(file.Page()->GetObject());
}

// Rounded to whole numbers and joined by spaces. An empty list gives an empty text, which the
// tables below use for a link that holds no quadrilaterals of its own.
std::string Numbers(const std::vector<double>& numbers) {
    std::string text;
    for (const double number : numbers)
        text += (text.empty() ? "" : " ") + std::to_string(std::lround(number));
    return text;
}

std::string Corners(const CRect& rect) {
    return Numbers({rect.left, rect.bottom, rect.right, rect.top});
}

// Links 4 to 7; object 8 is a go-to action shared by links 4 and 5.
std::string Links() {
    // Links 4 and 6 have both A and Dest, which the PDF standard does not allow together, so they
    // show which of the two is followed. Each Dest differs in kind from the one in the action:
    // FitH against XYZ in link 4.
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R 7 0 R]",
        {Body("<</Type /Annot /Subtype /Link /Rect [10 10 110 30] /A 8 0 R /Dest [3 0 R /FitH 5] /H /O>>"),
         Body("<</Type /Annot /Subtype /Link /Rect [0 0 50 20] /A 8 0 R /H /Q /QuadPoints [0 0 50 0 50 20 0 "
              "20]>>"),
         Body("<</Type /Annot /Subtype /Link /Rect [0 0 10 10] /A <</S /URI /URI (http://a.example/)>> "
              "/Dest [3 0 R /Fit] /PA <</S /URI /URI (http://old.example/)>> /C [0 0 1]>>"),
         Body("<</Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest (named) /H /P>>"),
         Body("<</S /GoTo /D [3 0 R /XYZ 1 2 3]>>")});
}

TEST(LinkAnnotation, LoadedAsReadAndAnsweredFromTheAction) {
    CAnnotatedDocument file(Links());
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.Count(), 4);
    const struct {
        const char* action;
        // An action wins over a Dest: link 4 answers XYZ from its action, not FitH, and link 6 has
        // no destination because its action is a URI. The named one of link 7 has no kind as long
        // as no document is given to look it up in.
        const char* destination;  // kind of GetDestination
        // Invert stands for a missing H as well as for one of unknown name, such as the /Q of link
        // 5.
        TPDFAnnotHighlightMode mode;
        // Without QuadPoints the answer is made from the rectangle: its four corners,
        // counterclockwise from the lower left.
        const char* quads;
        const char* uri;
    } cases[] = {
        {"GoTo", "XYZ", ePDFAnnotHighlightOutline, "10 10 110 10 110 30 10 30", ""},
        {"GoTo", "XYZ", ePDFAnnotHighlightInvert, "0 0 50 0 50 20 0 20", ""},
        {"URI", nullptr, ePDFAnnotHighlightInvert, "0 0 10 0 10 10 0 10", "http://a.example/"},
        {nullptr, nullptr, ePDFAnnotHighlightPush, "0 0 10 0 10 10 0 10", ""},
    };
    for (int index = 0; index < 4; ++index) {
        const auto& c = cases[index];
        CLinkAnnotation* link = Link(file, index);
        ASSERT_NE(link, nullptr) << index;
        EXPECT_EQ(link->GetType(), CAnnotation::eLink);
        EXPECT_FALSE(link->IsUserModified()) << index;
        // EXPECT_STREQ takes null on either side and matches it with null alone, so the null
        // entries of the table are real expectations.
        EXPECT_STREQ(link->GetAction().GetType(), c.action) << index;
        EXPECT_STREQ(link->GetDestination().GetType(), c.destination) << index;
        EXPECT_EQ(link->GetHighlightMode(), c.mode) << index;
        EXPECT_EQ(Numbers(link->GetQuadPoints()), c.quads) << index;
        // A link without a URI gives an empty text. It is tested before the conversion, since a
        // std::string must not be built from a null pointer.
        const CTextString uri = link->GetAction().GetURI();
        EXPECT_EQ(uri.IsEmpty() ? std::string() : std::string(static_cast<const char*>(uri)), c.uri) << index;
    }
    // Pages are counted from 1 here, and the document is needed to find the number of the page the
    // destination refers to.
    EXPECT_EQ(Link(file, 0)->GetDestination(&file.document).GetPage(&file.document), 1);
    EXPECT_STREQ(Link(file, 2)->GetURIAction().GetType(), "URI");
    EXPECT_EQ(Link(file, 2)->GetColor(), CColor().CreateRgbColor(0, 0, 1));
    EXPECT_FALSE(Link(file, 3)->GetColor());                               // none, so that none is written
    EXPECT_TRUE(Link(file, 3)->GetDestination(&file.document).IsEmpty());  // (named) names nothing

    // Everything stored again and saved: a URI link keeps its stray Dest,
    // and the shared go-to action is unchanged.
    for (int index = 0; index < 4; ++index) {
        // Marks the links as modified without changing anything, so that Store has to write them
        // again from what was loaded.
        Link(file, index)->SetModified(true);
        Link(file, index)->Store(nullptr);
    }
    CAnnotatedDocument saved(file.Written());
    ASSERT_TRUE(saved.opened);
    // Reads the saved entries directly and not through the link class, so that the fallbacks of
    // its getters cannot hide a missing entry.
    const CObjectPtr first = Page(saved)->GetEntry("Annots")->GetAt(0);
    const CObjectPtr second = Page(saved)->GetEntry("Annots")->GetAt(1);
    // Both links must still refer to object 8: storing a link must not give it a copy of the
    // shared action.
    EXPECT_EQ(first->GetEntry("A")->GetObjNumber(), 8);
    EXPECT_EQ(second->GetEntry("A")->GetObjNumber(), 8);
    EXPECT_EQ(first->GetEntry("A")->GetEntry("D")->GetAt(1)->GetName(), std::string("XYZ"));
    EXPECT_NE(first->GetEntry("Dest"), nullptr);
    const CObjectPtr uriLink = Page(saved)->GetEntry("Annots")->GetAt(2);
    EXPECT_EQ(uriLink->GetEntry("A")->GetEntry("URI")->GetStringValue(), CString("http://a.example/"));
    EXPECT_NE(uriLink->GetEntry("Dest"), nullptr);
    EXPECT_NE(uriLink->GetEntry("PA"), nullptr);
    EXPECT_EQ(second->GetEntry("H"), nullptr);  // Invert is the default
    EXPECT_TRUE(Page(saved)->GetEntry("Annots")->GetAt(3)->GetEntry("H")->NameIs("P"));
}

TEST(LinkAnnotation, ActionsAndDestinationsExcludeEachOther) {
    CAnnotatedDocument file(Links());
    ASSERT_TRUE(file.opened);
    // This link starts with a Dest and no action; setting an action has to drop the Dest, both in
    // the answers and in the stored object.
    CLinkAnnotation* own = Link(file, 3);
    own->SetAction(CActionURI::CreateNew(reinterpret_cast<const unsigned short*>(u"http://b.example/")));
    EXPECT_TRUE(own->GetDestination().IsEmpty());
    EXPECT_TRUE(own->IsUserModified());
    PDF::CObject* stored = own->Store(nullptr);
    EXPECT_NE(stored->GetEntry("A"), nullptr);
    EXPECT_EQ(stored->GetEntry("Dest"), nullptr);

    // A destination set on a go-to link goes into a new action: the link
    // that shares the old one keeps it.
    CLinkAnnotation* shared = Link(file, 1);
    const CObjectPtr destination(new CArrayObject());
    destination->Add(Page(file));
    destination->Add(CObjectPtr(new CNameObject("Fit")));
    shared->SetDestination(CDestination(destination));
    EXPECT_STREQ(shared->GetAction().GetType(), "GoTo");
    // Compares the objects themselves: the new action holds this very array and not a copy of it.
    EXPECT_EQ(shared->GetDestination().GetObject().Get(), destination.Get());
    EXPECT_STREQ(Link(file, 0)->GetDestination().GetType(), "XYZ");

    // With a URI action the destination becomes the link's own.
    CLinkAnnotation* uri = Link(file, 2);
    uri->SetDestination(CDestination(destination));
    EXPECT_TRUE(uri->GetAction().IsEmpty());
    EXPECT_EQ(uri->GetDestination().GetObject().Get(), destination.Get());
    // An empty destination removes the one the link has.
    uri->SetDestination(CDestination());
    EXPECT_TRUE(uri->GetDestination().IsEmpty());

    uri->SetHighlightMode("T");
    EXPECT_EQ(uri->GetHighlightMode(), ePDFAnnotHighlightToggle);
    // An unknown name does not keep the Toggle set before but falls back to Invert, as when
    // loading.
    uri->SetHighlightMode("bogus");
    EXPECT_EQ(uri->GetHighlightMode(), ePDFAnnotHighlightInvert);
    // An empty action clears the PA the file had, and the next store takes the entry out.
    uri->SetURIAction(CAction());
    EXPECT_TRUE(uri->GetURIAction().IsEmpty());
    EXPECT_EQ(uri->Store(nullptr)->GetEntry("PA"), nullptr);
}

// GetQuadPoints falls back to the rectangle when a link has none of its own, while
// GetHeldQuadPoints gives just those the link holds. The second is what tells whether a change
// really added or removed them.
TEST(LinkAnnotation, QuadrilateralsAndTransforms) {
    CAnnotatedDocument file(Links());
    ASSERT_TRUE(file.opened);
    CLinkAnnotation* link = Link(file, 0);
    CLinkAnnotation::TQuadPointsBuffer quads;
    link->GetQuadPoints(quads);
    // One quadrilateral comes from the rectangle 10 10 110 30: p3 is the upper right corner and p4
    // the upper left.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].p3.x, 110);
    EXPECT_EQ(quads[0].p4.y, 30);

    // Set from a list, on a loaded link: written at the next store.
    CLinkAnnotation* loaded = Link(file, 3);
    CLinkAnnotation::TQuadPointsBuffer one;
    one.SetSize(1);
    one[0] = ZAZ::CQuadPoints(ZAZ::CPoint(0, 0), ZAZ::CPoint(50, 0), ZAZ::CPoint(50, 20), ZAZ::CPoint(0, 20));
    loaded->SetQuadPoints(one);
    // The rectangle is set around the quadrilateral with a margin of 1 on each side, so 0 to 50
    // becomes -1 to 51.
    EXPECT_EQ(Corners(loaded->GetRect()), "-1 -1 51 21");
    EXPECT_TRUE(loaded->IsModified());
    EXPECT_TRUE(loaded->IsUserModified());
    // Four points of two numbers each for the one quadrilateral.
    EXPECT_EQ(loaded->Store(nullptr)->GetEntry("QuadPoints")->GetSize(), 8);
    loaded->SetQuadPoints(CLinkAnnotation::TQuadPointsBuffer());
    EXPECT_TRUE(loaded->GetHeldQuadPoints().empty());

    // Scaling needs no quadrilaterals, as the rectangle stays exact: 110 * 2 + 5 = 225. A quarter
    // turn stores the turned corners, 110, 30 going to -30, 110, and puts a margin of 1 around
    // them. The shear in the last row is refused and changes nothing.
    const struct {
        ZAZ::CTransformMatrix matrix;
        bool done;
        const char* rect;
        const char* quads;
    } cases[] = {
        {ZAZ::CTransformMatrix(1, 0, 0, 1, 0, 0), true, "10 10 110 30", ""},
        {ZAZ::CTransformMatrix(0, 1, -1, 0, 0, 0), true, "-31 9 -9 111", "-10 10 -10 110 -30 110 -30 10"},
        {ZAZ::CTransformMatrix(2, 0, 0, 2, 5, 5), true, "25 25 225 65", ""},
        {ZAZ::CTransformMatrix(1, 0, 0.5, 1, 0, 0), false, "10 10 110 30", ""},
    };
    for (const auto& c : cases) {
        CAnnotatedDocument fresh(Links());
        ASSERT_TRUE(fresh.opened);
        CLinkAnnotation* turned = Link(fresh, 0);
        EXPECT_EQ(turned->Transform(c.matrix), c.done);
        EXPECT_EQ(Corners(turned->GetRect()), c.rect);
        EXPECT_EQ(Numbers(turned->GetHeldQuadPoints()), c.quads);
        // Unlike SetQuadPoints above, a transform does not count as a change by the user.
        EXPECT_FALSE(turned->IsUserModified());
    }
}

// Links made on a page: one to a destination on it, one to an address.
TEST(LinkAnnotation, LinksMadeOnAPageAreWrittenAndReadBack) {
    // The page starts with an empty Annots array, so the indexes used after reading back are the
    // order of adding.
    CAnnotatedDocument file(Testing::AnnotatedFile("[]", {}));
    ASSERT_TRUE(file.opened);
    const CObjectPtr destination(new CArrayObject());
    destination->Add(Page(file));
    destination->Add(CObjectPtr(new CNameObject("FitH")));
    destination->Add(CObjectPtr(new CRealObject(250)));
    const ZAZ::CObjectPtr<CAnnotation> jump(CAnnotation::Create("Link"));
    jump->SetRect(CRect(10, 10, 60, 30));
    static_cast<CLinkAnnotation&>(*jump).SetDestination(CDestination(destination));
    ASSERT_TRUE(file.Page()->AddAnnot(jump.Get()));
    const ZAZ::CObjectPtr<CAnnotation> address(CAnnotation::Create("Link"));
    address->SetRect(CRect(10, 40, 60, 60));
    static_cast<CLinkAnnotation&>(*address).SetAction(
        CActionURI::CreateNew(reinterpret_cast<const unsigned short*>(u"http://c.example/\u00E9")));
    address->SetHighlightMode(ePDFAnnotHighlightPush);
    ASSERT_TRUE(file.Page()->AddAnnot(address.Get()));
    const std::string written = file.Written();

    CAnnotatedDocument reread(written);
    ASSERT_TRUE(reread.opened);
    ASSERT_EQ(reread.Count(), 2);
    const CDestination target = Link(reread, 0)->GetDestination(&reread.document);
    EXPECT_EQ(target.GetPage(&reread.document), 1);
    EXPECT_STREQ(target.GetType(), "FitH");
    EXPECT_EQ(target.GetTop()->GetRealValue(), 250);
    // The address is written as a URI of plain ASCII: U+00E9 is C3 A9 in UTF-8, and each byte is
    // percent-encoded.
    EXPECT_EQ(std::string(static_cast<const char*>(Link(reread, 1)->GetAction().GetURI())),
              "http://c.example/%C3%A9");
    EXPECT_EQ(Link(reread, 1)->GetHighlightMode(), ePDFAnnotHighlightPush);
    // A second reading by other programs, done where pdfinfo is installed. The checks above do not
    // depend on it.
    if (Testing::Succeeds("pdfinfo -v 2>/dev/null")) {
        const std::string path = ::testing::TempDir() + "made-links.pdf";
        Testing::SaveFile(path, std::vector<unsigned char>(written.begin(), written.end()));
        // The listing gives page number, kind and address in columns, so the spaces are part of
        // the text searched for.
        EXPECT_NE(Testing::Output("pdfinfo -url '" + path + "'")
                      .find("   1  Annotation    http://c.example/%C3%A9"),
                  std::string::npos);
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    }
}

TEST(LinkAnnotation, NewLinksFromTheFactory) {
    const ZAZ::CObjectPtr<CAnnotation> made(CAnnotation::Create("Link"));
    // Must hold before the static cast below, which checks nothing itself.
    ASSERT_TRUE(made->IsLink());
    auto* link = static_cast<CLinkAnnotation*>(made.Get());
    EXPECT_TRUE(link->GetDestination().IsEmpty());
    EXPECT_TRUE(link->GetURIAction().IsEmpty());
    // Given a rectangle, the setter makes one quadrilateral of it, hence eight numbers.
    link->SetQuadPoints(CRect(0, 0, 10, 10));
    EXPECT_EQ(link->GetQuadPoints().size(), 8u);
    // Of no colour, it draws no border.
    EXPECT_TRUE(link->CreateAppearance(eAnnotAPNormal, nullptr, false));
    EXPECT_EQ(link->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
}

}  // namespace
}  // namespace PDF
