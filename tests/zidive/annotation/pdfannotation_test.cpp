/*
 * Checks how annotation objects are made from a subtype name or a dictionary, loaded, changed and
 * stored again. Most cases build a small PDF in memory, whose page is object 3 and whose extra
 * bodies count up from object 4, open it and take the annotations from its page. Two states run
 * through the tests: a modified mark that Store clears, and a user-modified mark that only some
 * setters raise. Store(nullptr) is enough once an annotation has a dictionary, while a new one
 * needs a creator to make it in. Where the saved file matters, the written bytes are opened again
 * and read back.
 */
#include "zidive/annotation/pdfannotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "pdffile_double.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfredactionannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::AnnotatedFile;
using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Form;

// A null subtype leaves the Subtype entry out altogether, which gives the factory a dictionary it
// cannot name. The dictionary gets no object number here, so it stands for a direct one.
CObjectPtr Dictionary(const char* subtype) {
    CObjectPtr dictionary(new CDictionaryObject());
    if (subtype != nullptr) dictionary->AddEntry("Subtype", CObjectPtr(new CNameObject(subtype)));
    return dictionary;
}

// Runs each name through the factory and checks three things: the code, the name kept as given,
// and the C++ class behind it. The lower-case "square" must come out generic, which shows that
// names are matched with their case.
TEST(Annotation, FactoryGivesEverySubtypeItsCodeAndKeepsTheName) {
    struct Case {
        const char* name;
        CAnnotation::TPDFAnnotation code;
    };
    const Case cases[] = {
        {"Text", CAnnotation::eText},
        {"Link", CAnnotation::eLink},
        {"FreeText", CAnnotation::eFreeText},
        {"Line", CAnnotation::eLine},
        {"Square", CAnnotation::eSquare},
        {"Circle", CAnnotation::eCircle},
        {"Polygon", CAnnotation::ePolygon},
        {"PolyLine", CAnnotation::ePolyLine},
        {"Highlight", CAnnotation::eHighlight},
        {"Underline", CAnnotation::eUnderline},
        {"Squiggly", CAnnotation::eSquiggly},
        {"StrikeOut", CAnnotation::eStrikeOut},
        {"Stamp", CAnnotation::eStamp},
        {"Caret", CAnnotation::eCaret},
        {"Ink", CAnnotation::eInk},
        {"Popup", CAnnotation::ePopup},
        {"FileAttachment", CAnnotation::eFileAttachment},
        {"Sound", CAnnotation::eSound},
        {"Movie", CAnnotation::eMovie},
        {"Widget", CAnnotation::eWidget},
        {"Screen", CAnnotation::eScreen},
        {"PrinterMark", CAnnotation::ePrinterMark},
        {"TrapNet", CAnnotation::eTrapNet},
        {"Watermark", CAnnotation::eWatermark},
        {"3D", CAnnotation::e3D},
        {"Redact", CAnnotation::eRedact},
        {"Private", CAnnotation::eGeneric},
        {"square", CAnnotation::eGeneric},
    };
    // The capture has to begin before the loop, because the messages counted further down are
    // those the factory writes while the loop runs.
    Testing::CLogCapture log;
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create(c.name));
        ASSERT_NE(annotation, nullptr) << c.name;
        EXPECT_EQ(annotation->GetType(), c.code) << c.name;
        EXPECT_EQ(annotation->GetSubtype(), c.name);
        // Of the classes of their own the link's, the widget's, the note's,
        // the pop-up's, the file attachment's, the text markups', the
        // redaction's and the stamp's have landed; Caret and Sound
        // are generic markup annotations, every other one is generic so far.
        switch (c.code) {
            case CAnnotation::eLink:
                EXPECT_NE(dynamic_cast<CLinkAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eWidget:
                EXPECT_NE(dynamic_cast<CWidgetAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eText:
                EXPECT_NE(dynamic_cast<CTextAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::ePopup:
                EXPECT_NE(dynamic_cast<CPopupAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eFileAttachment:
                EXPECT_NE(dynamic_cast<CFileAttachmentAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eStamp:
                EXPECT_NE(dynamic_cast<CStampAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eCaret:
            case CAnnotation::eSound:
                EXPECT_NE(dynamic_cast<CGenericMarkupAnnotation*>(annotation.Get()), nullptr) << c.name;
                break;
            case CAnnotation::eSquare:
                EXPECT_NE(dynamic_cast<CSquareAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eCircle:
                EXPECT_NE(dynamic_cast<CCircleAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eLine:
                EXPECT_NE(dynamic_cast<CLineAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::ePolygon:
                EXPECT_NE(dynamic_cast<CPolygonAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::ePolyLine:
                EXPECT_NE(dynamic_cast<CPolyLineAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eInk:
                EXPECT_NE(dynamic_cast<CInkAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eHighlight:
            case CAnnotation::eUnderline:
            case CAnnotation::eSquiggly:
            case CAnnotation::eStrikeOut:
                EXPECT_NE(dynamic_cast<CTextMarkupAnnotation*>(annotation.Get()), nullptr) << c.name;
                break;
            case CAnnotation::eRedact:
                EXPECT_NE(dynamic_cast<CRedactionAnnotation*>(annotation.Get()), nullptr);
                break;
            case CAnnotation::eFreeText:
                EXPECT_NE(dynamic_cast<CFreeTextAnnotation*>(annotation.Get()), nullptr);
                break;
            default:
                // Reached by Movie, Screen, PrinterMark, TrapNet, Watermark, 3D and the two names
                // the factory does not know. A dynamic_cast also succeeds for derived classes, so
                // a class derived from the generic one would still pass here.
                EXPECT_NE(dynamic_cast<CGenericAnnotation*>(annotation.Get()), nullptr) << c.name;
        }
    }
    // Only the names without a class of their own are told.
    EXPECT_EQ(log.Count("Annotation type \"Caret\"."), 1);
    // Each name is created once in the loop, so a told name counts exactly 1. The second "Private"
    // is made only after these counts are taken.
    EXPECT_EQ(log.Count("Annotation type \"Private\"."), 1);
    EXPECT_EQ(log.Count("Annotation type \"Square\"."), 0);
    EXPECT_EQ(log.Count("Annotation type \"Screen\"."), 1);
    // The casts pick the overload, since a bare nullptr would fit more than one. No name, no
    // dictionary and a dictionary without Subtype all give null rather than a generic annotation.
    EXPECT_EQ(CAnnotation::Create(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(CAnnotation::Create(static_cast<PDF::CObject*>(nullptr), static_cast<CPage_new*>(nullptr)),
              nullptr);
    EXPECT_EQ(CAnnotation::Create(Dictionary(nullptr).Get(), static_cast<CDocument*>(nullptr)), nullptr);

    // An unknown name is written back as it stands.
    const CObjectPtr dictionary = Dictionary("Private");
    const ZAZ::CObjectPtr<CAnnotation> unknown(
        CAnnotation::Create(dictionary.Get(), static_cast<CPage_new*>(nullptr)));
    ASSERT_NE(unknown, nullptr);
    unknown->SetFlags(0);
    // Passing no document works because the annotation already has a dictionary; Store must return
    // that same one, not a copy.
    EXPECT_EQ(unknown->Store(nullptr), dictionary.Get());
    EXPECT_TRUE(dictionary->GetEntry("Subtype")->NameIs("Private"));
    // A Subtype that is no name makes nothing.
    const CObjectPtr numbered(new CDictionaryObject());
    numbered->AddEntry("Subtype", CObjectPtr(new CIntegerObject(3)));
    EXPECT_EQ(CAnnotation::Create(numbered.Get(), static_cast<CPage_new*>(nullptr)), nullptr);
}

// Every common entry, read from a numbered and from a direct dictionary.
TEST(Annotation, LoadReadsTheCommonEntries) {
    // The array names object 4 first and holds the circle directly, so the square is annotation 0
    // and the circle annotation 1.
    CAnnotatedDocument file(AnnotatedFile(
        "[4 0 R <</Subtype /Circle /Rect [1 2 3 4]>>]",
        {Body("<</Type /Annot /Subtype /Square /Rect [200 150 100 100] /Contents (note) /NM (n-1)"
              " /M (D:20240102030405Z) /F 6 /AS /On /C [1 0 0] /StructParent 7 /Border [5 5 2]>>")}));
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.Count(), 2);
    CAnnotation* square = file.Annot(0);
    EXPECT_EQ(square->GetType(), CAnnotation::eSquare);
    // The corners are given in reverse order, [200 150 100 100], and come back sorted: x 200 and
    // 100 become right and left, y 150 and 100 become top and bottom.
    const CRect rect = square->GetRect();
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.bottom, 100);
    EXPECT_EQ(rect.right, 200);
    EXPECT_EQ(rect.top, 150);
    EXPECT_EQ(square->GetContents(), "note");
    EXPECT_EQ(square->GetName(), "n-1");
    EXPECT_TRUE(square->GetDate().IsValid());
    // Flags are a bit sum, here 2 + 4.
    EXPECT_EQ(square->GetFlags(), 6);
    EXPECT_STREQ(square->GetAppearanceState(), "On");
    EXPECT_EQ(square->GetColor().m_count, 3);
    EXPECT_EQ(square->GetStructParent(), 7);
    // The width is the third number of the Border array [5 5 2]; the first two are corner radii.
    EXPECT_EQ(square->GetBorder()->m_dWidth, 2);
    EXPECT_EQ(square->GetPage(), file.Page());
    EXPECT_EQ(square->GetDocument(), &file.document);
    // Loading is no user change, and a loaded generic annotation is clean.
    EXPECT_FALSE(square->IsUserModified());
    EXPECT_FALSE(square->IsModified());
    EXPECT_TRUE(square->IsValid());

    CAnnotation* circle = file.Annot(1);
    EXPECT_EQ(circle->GetType(), CAnnotation::eCircle);
    EXPECT_EQ(circle->GetFlags(), 0);  // F absent
    // Absent entries have their own marks: -1 for the structure parent, since 0 is a valid key,
    // and a null pointer for the appearance state.
    EXPECT_EQ(circle->GetStructParent(), -1);
    EXPECT_EQ(circle->GetAppearanceState(), nullptr);
    EXPECT_EQ(circle->GetBorder()->m_dWidth, 1);  // neither Border nor BS
    // A new annotation starts with the print flag, while the circle loaded without F has 0.
    // Defaults for new objects must therefore not leak into loading.
    const ZAZ::CObjectPtr<CAnnotation> fresh(CAnnotation::Create("Circle"));
    EXPECT_EQ(fresh->GetFlags(), CAnnotation::eFlagPrint);
    EXPECT_TRUE(fresh->IsUserModified());
    EXPECT_FALSE(fresh->IsValid());  // on no page
}

// An array gives as many components as it has entries, and the real 0.5 gives a single one. The
// integer 1 and the name /Red are passed over, so the earlier red with 3 components and a first
// value of 1 remains. An empty array is taken and clears the colour to 0 components.
TEST(Annotation, ColourEntryTakesArraysAndRealsOnly) {
    struct Case {
        const char* entry;
        int count;
        double first;
    };
    // The colour before loading is red: an entry that is not taken keeps it.
    const Case cases[] = {
        {"[1 0 0]", 3, 1}, {"[0 0 0 1]", 4, 0}, {"0.5", 1, 0.5}, {"1", 3, 1}, {"/Red", 3, 1}, {"[]", 0, 0},
    };
    for (const Case& c : cases) {
        CAnnotatedDocument file(
            AnnotatedFile("[4 0 R]", {Body(std::string("<</Subtype /Watermark /C ") + c.entry + ">>")}));
        // The annotation is made by name and loaded by hand, not taken from the page, so that it
        // can be given a colour before Load runs.
        const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Watermark"));
        CColor red;
        red.CreateRgbColor(1, 0, 0);
        annotation->SetColor(red);
        const CObjectPtr dictionary = file.Page()->GetObject()->GetEntry("Annots")->GetAt(0);
        annotation->Load(dictionary.Get(), nullptr);
        EXPECT_EQ(annotation->GetColor().m_count, c.count) << c.entry;
        // With the empty array there is no component to compare.
        if (c.count > 0) EXPECT_EQ(annotation->GetColor().m_components[0], c.first) << c.entry;
    }
}

TEST(Annotation, VisibilityFollowsTheFlags) {
    struct Case {
        const char* subtype;
        int flags;
        bool screen;
        bool print;
    };
    // The numbers are sums of the bits of the F entry: 1 invisible, 2 hidden, 4 print, 32 no view,
    // 256 toggle no view. So 36 = 32 + 4 shows on paper only, and 288 = 32 + 256 shows on screen
    // again but lacks the print bit. With 6 = 2 + 4 hidden wins over print. Bit 1 concerns unknown
    // subtypes only, so 5 = 1 + 4 hides Private but not Square.
    const Case cases[] = {
        {"Square", 0, true, false},  {"Square", 4, true, true},    {"Square", 32, false, false},
        {"Square", 36, false, true}, {"Square", 288, true, false}, {"Square", 6, false, false},
        {"Square", 5, true, true},   {"Private", 5, false, false},
    };
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create(c.subtype));
        annotation->SetFlags(c.flags);
        EXPECT_EQ(annotation->IsVisible(false), c.screen) << c.subtype << " " << c.flags;
        EXPECT_EQ(annotation->IsVisible(true), c.print) << c.subtype << " " << c.flags;
    }
}

// The same dictionary gives the same object, found through the document's
// registry only: the dictionary's user data stays as it was.
TEST(Annotation, SameDictionaryGivesTheSameObject) {
    CAnnotatedDocument file(AnnotatedFile("[4 0 R]", {Body("<</Subtype /Square /Rect [0 0 5 5]>>")}));
    ASSERT_TRUE(file.opened);
    CAnnotation* first = file.Annot(0);
    const CObjectPtr dictionary(first->GetObject());
    EXPECT_EQ(dictionary->GetUserData(), nullptr);
    // The registry is keyed by object number, and the square is object 4.
    EXPECT_EQ(file.document.GetSemanticObject(4), first);
    EXPECT_EQ(CAnnotation::Create(dictionary.Get(), file.Page()), first);
    // Reuse on a page marks dirty; through the document it changes nothing.
    EXPECT_TRUE(first->IsModified());
    // Store clears the modified mark, so the next Create, through the document, can be seen not to
    // raise it again.
    first->Store(nullptr);
    EXPECT_EQ(CAnnotation::Create(dictionary.Get(), &file.document), first);
    EXPECT_FALSE(first->IsModified());
    EXPECT_EQ(dictionary->GetUserData(), nullptr);
}

// An Annots entry naming the page itself (or another page) is no annotation:
// it stays in the array, unlisted, and the page tree is untouched.
TEST(Annotation, AnnotsEntryNamingAPageLeavesThePageTreeIntact) {
    CAnnotatedDocument file(AnnotatedFile("[3 0 R 4 0 R]", {Body("<</Subtype /Square /Rect [0 0 5 5]>>")}));
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.Count(), 1);
    EXPECT_EQ(file.Annot(0)->GetObject()->GetObjNumber(), 4);
    // The page dictionary's user data has to remain the document and must not be taken over by an
    // annotation.
    EXPECT_EQ(file.Page()->GetObject()->GetUserData(), &file.document);
    file.Annot(0)->SetFlags(4);
    file.Annot(0)->Store(nullptr);
    // The page is marked modified by hand so that it is written too, and the test covers its
    // Annots array after a save as well as in memory.
    file.Page()->SetModified(true);
    file.Page()->Store(nullptr);
    const std::string written = file.Written();
    // qpdf reads the page tree independently of this library and must still find object 3 as the
    // one page.
    EXPECT_EQ(Testing::QpdfPages(written), std::vector<int>{3});
    CAnnotatedDocument reread(written);
    ASSERT_TRUE(reread.opened);
    EXPECT_EQ(reread.document.GetPageCount(), 1);
    // Both references survive in the stored array although only the square is listed as an
    // annotation.
    EXPECT_EQ(reread.Page()->GetObject()->GetEntry("Annots")->GetSize(), 2);
}

TEST(Annotation, StoreWritesTheCommonEntriesAndNamesNewAnnotations) {
    Testing::CNewDocument created;
    ASSERT_TRUE(created.created);
    struct Case {
        const char* subtype;
        bool named;
    };
    // A new Square or Private gets an NM entry on its first Store; a new Link or Widget does not.
    for (const Case c :
         {Case{"Square", true}, Case{"Link", false}, Case{"Widget", false}, Case{"Private", true}}) {
        const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create(c.subtype));
        const CObjectPtr dictionary(annotation->Store(&created.creator));
        ASSERT_NE(dictionary, nullptr);
        EXPECT_NE(dictionary->GetObjNumber(), 0);
        // Storing also registers the new annotation under the number its dictionary received, so
        // later lookups find this object.
        EXPECT_EQ(created.creator.GetSemanticObject(dictionary->GetObjNumber()), annotation.Get());
        const CObjectPtr name = dictionary->GetEntry("NM");
        EXPECT_EQ(name != nullptr, c.named) << c.subtype;
        // A UUID in text form has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
        if (c.named) EXPECT_EQ(name->GetStringValue().GetLength(), 36);
        // A new annotation: flags 4 and the border 0 0 0; a widget's is a
        // border style of width 0.
        EXPECT_EQ(dictionary->GetEntry("F")->GetIntegerValue(), 4);
        const bool widget = std::string(c.subtype) == "Widget";
        const CObjectPtr border = dictionary->GetEntry(widget ? "BS" : "Border");
        ASSERT_NE(border, nullptr) << c.subtype;
        // The width is the W entry of a border style, but the third element, index 2, of a Border
        // array.
        EXPECT_EQ(widget ? border->GetEntry("W")->GetRealValue() : border->GetAt(2)->GetRealValue(), 0);
        EXPECT_EQ(dictionary->GetEntry("Type"), nullptr);
    }
    // Without a document there is nowhere to make the dictionary.
    const ZAZ::CObjectPtr<CAnnotation> orphan(CAnnotation::Create("Square"));
    EXPECT_EQ(orphan->Store(nullptr), nullptr);

    // An existing dictionary without NM gets none; what the base does not
    // own stays.
    CAnnotatedDocument file(AnnotatedFile("[4 0 R]", {Body("<</Subtype /Square /Rect [0 0 5 5] /IC [1 1 0]"
                                                           " /Contents (x) /F 4>>")}));
    CAnnotation* existing = file.Annot(0);
    // Empty contents and flags of 0 must remove their entries from the dictionary instead of
    // leaving the old "x" and 4 behind. IC is not a common entry and has to survive.
    existing->SetContents(CString());
    existing->SetFlags(0);
    const CObjectPtr dictionary(existing->Store(nullptr));
    EXPECT_EQ(dictionary->GetEntry("NM"), nullptr);
    EXPECT_EQ(dictionary->GetEntry("Contents"), nullptr);
    EXPECT_EQ(dictionary->GetEntry("F"), nullptr);
    EXPECT_NE(dictionary->GetEntry("IC"), nullptr);
    // The body had no P entry; Store adds one that refers to the page, object 3.
    EXPECT_EQ(dictionary->GetEntry("P")->GetObjNumber(), 3);
}

// A direct dictionary is written with its page, or with a numbered Annots
// array that holds it.
TEST(Annotation, ChangesOfADirectAnnotationReachTheUpdate) {
    // The first form puts the array straight into the page, so the change can only be saved by
    // writing the page. The second makes the array object 4, which then has to be written itself.
    // Neither annotation has a number of its own.
    for (const char* annots : {"[<</Subtype /Square /Rect [0 0 5 5]>>]", "4 0 R"}) {
        CAnnotatedDocument file(AnnotatedFile(annots, {Body("[<</Subtype /Square /Rect [0 0 5 5]>>]")}));
        ASSERT_TRUE(file.opened);
        ASSERT_EQ(file.Count(), 1) << annots;
        file.Annot(0)->SetContents("changed");
        file.Annot(0)->Store(nullptr);
        CAnnotatedDocument reread(file.Written());
        ASSERT_TRUE(reread.opened);
        ASSERT_EQ(reread.Count(), 1) << annots;
        EXPECT_EQ(reread.Annot(0)->GetContents(), "changed") << annots;
    }
}

// PDF/A-1 allows an annotation colour only with an RGB output intent.
TEST(Annotation, ColourIsLeftOutOfPdfA1WithoutRgbIntent) {
    const std::string profiles = "/usr/share/color/icc/ghostscript/";
    if (!std::filesystem::exists(profiles + "srgb.icc")) GTEST_SKIP() << "the ICC profiles are missing";
    struct Case {
        TPDFCompliance compliance;
        const char* profile;  // the output intent's, none when null
        bool written;
    };
    // Under ePDFA1b the colour is written only with the sRGB profile; a CMYK intent or none leaves
    // it out. The last two rows show that ePDFA2b and plain PDF 1.7 do not have this limit.
    const Case cases[] = {
        {ePDFA1b, "default_cmyk.icc", false}, {ePDFA1b, nullptr, false}, {ePDFA1b, "srgb.icc", true},
        {ePDFA2b, "default_cmyk.icc", true},  {ePDF17, nullptr, true},
    };
    for (const Case& c : cases) {
        Testing::CNewDocument created(c.compliance);
        ASSERT_TRUE(created.created);
        // The intent has to be set before the annotation is stored, because Store decides whether
        // C goes into the dictionary.
        if (c.profile != nullptr)
            ASSERT_NE(created.creator.SetOutputIntent((profiles + c.profile).c_str()), nullptr);
        const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Square"));
        CColor color;
        color.CreateRgbColor(0, 0, 1);
        annotation->SetColor(color);
        const CObjectPtr dictionary(annotation->Store(&created.creator));
        EXPECT_EQ(dictionary->GetEntry("C") != nullptr, c.written)
            << c.compliance << " " << (c.profile ? c.profile : "");
        // Leaving the entry out concerns the file only: the annotation in memory keeps its three
        // components.
        EXPECT_EQ(annotation->GetColor().m_count, 3);
    }
}

TEST(Annotation, SettersMarkDirtyAndOnlyUserChangesMarkModified) {
    CAnnotatedDocument file(
        AnnotatedFile("[4 0 R]", {Body("<</Subtype /Square /Rect [0 0 5 5] /Contents (a)>>")}));
    CAnnotation* annotation = file.Annot(0);
    // Storing first gives a clean start, so that each mark seen below comes from the setter just
    // before it.
    annotation->Store(nullptr);
    ASSERT_FALSE(annotation->IsModified());
    annotation->SetContents("a");  // equal: nothing
    EXPECT_FALSE(annotation->IsModified());
    // The name and the structure parent are bookkeeping: they need saving but do not count as a
    // user's change.
    annotation->SetName("n");
    EXPECT_TRUE(annotation->IsModified());
    EXPECT_FALSE(annotation->IsUserModified());
    annotation->SetStructParent(3);
    EXPECT_FALSE(annotation->IsUserModified());
    annotation->SetHighlightMode("P");
    EXPECT_EQ(annotation->GetHighlightMode(), ePDFAnnotHighlightPush);
    EXPECT_TRUE(annotation->IsUserModified());
    // An unknown mode falls back to invert and does not keep the push set before.
    annotation->SetHighlightMode("bogus");
    EXPECT_EQ(annotation->GetHighlightMode(), ePDFAnnotHighlightInvert);
    // A date set by the caller stops the tracking for good.
    annotation->SetDate(CDate());
    // This Store clears the modified mark. The new contents raise it again, but the user mark
    // stays down because tracking has ended.
    annotation->Store(nullptr);
    annotation->SetContents("b");
    EXPECT_TRUE(annotation->IsModified());
    EXPECT_FALSE(annotation->IsUserModified());
    EXPECT_FALSE(annotation->IsTracking());
}

// A stand-in for the markup classes to come.
class CMarkup : public CGenericAnnotation {
public:
    // The base is generic and only the IsMarkup override differs, so the dates seen below depend
    // on that answer and not on a concrete markup class.
    CMarkup() : CGenericAnnotation("Square", eSquare) {}
    bool IsMarkup() const override { return true; }
};

TEST(Annotation, ChangedMarkupAttachedToAPageGetsTheTimeUntilADateIsSet) {
    CAnnotatedDocument file(AnnotatedFile("[]", {}));
    ASSERT_TRUE(file.opened);
    const ZAZ::CObjectPtr<CAnnotation> markup(new CMarkup());
    // The change comes before the page is set, because attaching to a page is the step that fills
    // in the date.
    markup->SetContents("changed");
    markup->SetPage(file.Page());
    EXPECT_TRUE(markup->GetDate().IsValid());
    // Only a lower bound is checked, since the date comes from the clock of the machine.
    EXPECT_GE(markup->GetDate().GetYear(), 2024);

    CDate date;
    date = CString("D:20010203");
    const ZAZ::CObjectPtr<CAnnotation> dated(new CMarkup());
    // The caller's date is set before the change and the page, and neither of them may replace
    // 2001 with the current time.
    dated->SetDate(date);
    dated->SetContents("changed");
    dated->SetPage(file.Page());
    EXPECT_EQ(dated->GetDate().GetYear(), 2001);
    // Not a markup annotation: no date.
    const ZAZ::CObjectPtr<CAnnotation> plain(CAnnotation::Create("Watermark"));
    plain->SetPage(file.Page());
    EXPECT_FALSE(plain->GetDate().IsValid());
}

TEST(Annotation, EnsureNameGivesAUuidOnce) {
    const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Square"));
    annotation->EnsureName();
    const std::string name(annotation->GetName().ToStringView());
    // The length is asserted first because the loop indexes up to 23. Hyphens at 8, 13, 18 and 23
    // split the name into groups of 8, 4, 4, 4 and 12 characters.
    ASSERT_EQ(name.size(), 36u);
    for (std::size_t index : {8u, 13u, 18u, 23u}) EXPECT_EQ(name[index], '-');
    EXPECT_TRUE(annotation->IsUserModified());
    // A second call must keep the name, as other objects may already refer to the annotation by
    // it.
    annotation->EnsureName();
    EXPECT_EQ(std::string(annotation->GetName().ToStringView()), name);
    const ZAZ::CObjectPtr<CAnnotation> other(CAnnotation::Create("Square"));
    other->EnsureName();
    EXPECT_NE(std::string(other->GetName().ToStringView()), name);
}

TEST(Annotation, ColourSpaceFollowsTheComponentCount) {
    Testing::CNewDocument created;
    ASSERT_TRUE(created.created);
    const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Square"));
    CColor color;
    // Only the count is set, as the colour space is chosen by the number of components and not by
    // their values.
    color.m_count = 3;
    annotation->SetColor(color);
    EXPECT_EQ(annotation->GetColorSpace(), nullptr);  // no document yet
    // Storing ties the annotation to the creator, which can then supply the device colour spaces.
    annotation->Store(&created.creator);
    struct Case {
        int count;
        CColorSpace* expected;
    };
    // The spaces are compared by pointer, so the creator has to return the same object each time
    // it is asked for one. One, three and four components map to gray, RGB and CMYK; 2 and 5 fit
    // no device space and give null.
    const Case cases[] = {
        {1, created.creator.CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceGray)},
        {2, nullptr},
        {3, created.creator.CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceRGB)},
        {4, created.creator.CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceCMYK)},
        {5, nullptr},
    };
    for (const Case& c : cases) {
        color.m_count = c.count;
        annotation->SetColor(color);
        EXPECT_EQ(annotation->GetColorSpace(), c.expected) << c.count;
        if (c.expected != nullptr) EXPECT_NE(c.expected, nullptr);
    }
}

}  // namespace
}  // namespace PDF
