/*
 * Loads small PDF files built in memory, changes their markup annotations and checks both the
 * objects and the dictionaries that Store writes back. Most tests follow the same path: a text
 * file is made, opened as a CAnnotatedDocument, its annotations are taken by index from the first
 * page, and entries are read again after a store. Store is compared with the state of the object,
 * so tests mark an annotation as changed before it or clear the flag to see which setter raises
 * it. The later tests use long reply chains, cycles and streams that unpack to a gigabyte, and
 * bound the objects built, the time and the memory.
 */
#include "zidive/annotation/pdfmarkupannotation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "hang_bound.h"
#include "object/pdfvalueaccess.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;
using Testing::Text;
using Testing::TFileObject;

// Gives null both for a missing annotation and for one that is no markup, such as a pop-up. The
// static cast is valid only after IsMarkup has said yes.
CMarkupAnnotation* Markup(CAnnotatedDocument& file, int index) {
    CAnnotation* annotation = file.Annot(index);
    return annotation != nullptr && annotation->IsMarkup() ? static_cast<CMarkupAnnotation*>(annotation)
                                                           : nullptr;
}

// Copies by count and not up to a zero, so UTF-16 text, in which every second byte of plain
// letters is zero, arrives whole.
CString Bytes(const std::string& text) {
    CString bytes;
    bytes.Copy(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return bytes;
}

// The dictionary of an annotation stored again.
CObjectPtr Restored(CAnnotation& annotation) {
    // Marked as changed first, so that Store writes the entries out anew even when no setter was
    // called.
    annotation.SetModified(true);
    return CObjectPtr(annotation.Store(nullptr));
}

// Null becomes 0, which no object in a file has as its number, so "none" can stand in the tables
// as a plain integer.
int Number(const CObjectPtr& value) {
    return value != nullptr ? value->GetObjNumber() : 0;
}

// The primary note 4 with its pop-up 6; member 5 of its group with its own
// pop-up 7; reply 8; member 9 sharing the primary's pop-up; 10 replying by
// name.
std::string Group() {
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]",
        {Body("<</Type /Annot /Subtype /Text /Rect [0 0 18 20] /T (Alice) /Subj (Topic) /RC (<p>x</p>)"
              " /CreationDate (D:20240102030405Z) /Popup 6 0 R>>"),
         Body("<</Type /Annot /Subtype /Text /Rect [20 0 38 20] /IRT 4 0 R /RT /Group /T (own) /Subj (own)"
              " /Popup 7 0 R>>"),
         Body("<</Type /Annot /Subtype /Popup /Rect [100 100 280 220] /Parent 4 0 R /Open true>>"),
         Body("<</Type /Annot /Subtype /Popup /Rect [100 0 280 120] /Parent 5 0 R>>"),
         Body("<</Type /Annot /Subtype /Text /Rect [40 0 58 20] /IRT 4 0 R /T (Bob)>>"),
         Body("<</Type /Annot /Subtype /Text /Rect [60 0 78 20] /IRT 4 0 R /RT /Group>>"),
         Body("<</Type /Annot /Subtype /Caret /Rect [80 0 90 20] /IRT (nm-1) /RT /Group /T (Eve)>>")});
}

// Members of a group show the text and subject of the primary note, while plain replies keep their
// own. In the cases, index n is object n + 4; indexes 2 and 3 are the pop-ups and are looked at
// after the loop.
TEST(MarkupAnnotation, GroupsAndRepliesLoadAndStoreTheirShares) {
    Testing::CLogCapture log;
    CAnnotatedDocument file(Group());
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.Count(), 7);
    // Object 5 has (own) for T and Subj, yet shows Alice and Topic and writes neither. Object 9
    // has no pop-up, so it shows the primary's 6 but leaves Popup out. Object 8 is a plain reply,
    // for which RT is not written. Object 10 names an annotation nobody carries: it loses its
    // reply type and is stored as a note of its own with just T.
    const struct {
        int index;
        TPDFAnnotReplyType type;
        const char* label;
        const char* subject;
        int irt;
        int popup;
        const char* written;  // entries a store writes, of IRT RT T Popup RC CreationDate Subj
    } cases[] = {
        {0, ePDFAnnotReplyNone, "Alice", "Topic", 0, 6, "T Popup RC CreationDate Subj"},
        {1, ePDFAnnotReplyGroup, "Alice", "Topic", 4, 7, "IRT RT Popup"},
        {4, ePDFAnnotReplyR, "Bob", "", 4, 0, "IRT T"},
        {5, ePDFAnnotReplyGroup, "Alice", "Topic", 4, 6, "IRT RT"},
        {6, ePDFAnnotReplyNone, "Eve", "", 0, 0, "T"},
    };
    for (const auto& c : cases) {
        CMarkupAnnotation* markup = Markup(file, c.index);
        ASSERT_NE(markup, nullptr) << c.index;
        // Loading, with all the sharing it does, must not count as a change by the user. This is
        // checked before the store below, which sets the flag for modification.
        EXPECT_FALSE(markup->IsUserModified()) << c.index;
        EXPECT_EQ(markup->GetReplyType(), c.type) << c.index;
        EXPECT_EQ(Text(markup->GetTextLabel()), c.label) << c.index;
        EXPECT_EQ(Text(markup->GetSubject()), c.subject) << c.index;
        CAnnotation* irt = markup->GetIrtAnnot();
        EXPECT_EQ(irt != nullptr ? Number(CObjectPtr(irt->GetObject())) : 0, c.irt) << c.index;
        // The note replied to is the page's own object.
        if (irt != nullptr) {
            EXPECT_EQ(irt, file.Annot(0));
        }
        CPopupAnnotation* popup = markup->GetPopupAnnot();
        EXPECT_EQ(popup != nullptr ? Number(CObjectPtr(popup->GetObject())) : 0, c.popup) << c.index;
        const CObjectPtr stored = Restored(*markup);
        std::string written;
        // The keys are tried in this fixed order, so the joined string depends only on which
        // entries exist and not on their order in the dictionary.
        for (const char* key : {"IRT", "RT", "T", "Popup", "RC", "CreationDate", "Subj"})
            if (stored->GetEntry(key) != nullptr) written += (written.empty() ? "" : " ") + std::string(key);
        EXPECT_EQ(written, c.written) << c.index;
    }
    // One message for the whole run: reading the annotation several times and storing it does not
    // repeat the failed search by name.
    EXPECT_EQ(log.Count("Cannot find IRT annotation by name."), 1);
    // Both pop-ups know their parents.
    EXPECT_EQ(static_cast<CPopupAnnotation*>(file.Annot(2))->GetParent(), file.Annot(0));
    EXPECT_EQ(static_cast<CPopupAnnotation*>(file.Annot(3))->GetParent(), file.Annot(1));
}

// The type and the link to the other annotation are kept in step without any document: setting one
// can change the other.
TEST(MarkupAnnotation, ReplyTypeFollowsTheNamesAndTheAnnotationRepliedTo) {
    const ZAZ::CObjectPtr<CMarkupAnnotation> note(new CTextAnnotation());
    const ZAZ::CObjectPtr<CMarkupAnnotation> reply(new CTextAnnotation());
    // The names are told apart by case, so "r" gives a group member and "R" a plain reply, while
    // an unknown name such as "Reply" falls back to a plain reply. A null name means no reply at
    // all.
    const struct {
        const char* name;
        TPDFAnnotReplyType expected;
    } names[] = {{"Group", ePDFAnnotReplyGroup},
                 {"r", ePDFAnnotReplyGroup},
                 {"R", ePDFAnnotReplyR},
                 {"Reply", ePDFAnnotReplyR},
                 {nullptr, ePDFAnnotReplyNone}};
    for (const auto& c : names) {
        reply->SetReplyType(c.name);
        EXPECT_EQ(reply->GetReplyType(), c.expected) << (c.name != nullptr ? c.name : "null");
    }
    EXPECT_EQ(reply->GetReplyTypeStr(), nullptr);
    // The type is none at this point, so being given a note to answer turns it into a plain reply.
    reply->SetIrtAnnot(note.Get());
    EXPECT_EQ(reply->GetReplyType(), ePDFAnnotReplyR);
    EXPECT_STREQ(reply->GetReplyTypeStr(), "R");
    reply->SetReplyType(ePDFAnnotReplyGroup);
    // Setting the same note again leaves a type that was already chosen; only a missing one is
    // filled in.
    reply->SetIrtAnnot(note.Get());
    EXPECT_EQ(reply->GetReplyType(), ePDFAnnotReplyGroup);
    // Without a note to answer there can be no reply type, so the group type set above goes with
    // the link.
    reply->SetIrtAnnot(nullptr);
    EXPECT_EQ(reply->GetReplyType(), ePDFAnnotReplyNone);
    EXPECT_EQ(reply->GetIrtAnnot(), nullptr);
}

// CA and IT are written back only when they differ from full opacity and from no intent. A CA that
// is no number counts as 1, and an IT that is a string instead of a name counts as absent, so
// neither reaches the stored dictionary.
TEST(MarkupAnnotation, OpacityAndIntentAreWrittenOnlyOffTheirDefaults) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R 7 0 R]", {Body("<</Subtype /Caret /Rect [0 0 1 1] /CA 0.999 /IT /Replace>>"),
                                      Body("<</Subtype /Caret /Rect [0 0 1 1] /CA 1.0 /IT (text)>>"),
                                      Body("<</Subtype /Caret /Rect [0 0 1 1] /CA /Half>>"),
                                      Body("<</Subtype /Caret /Rect [0 0 1 1] /CA 0>>")}));
    ASSERT_TRUE(file.opened);
    const struct {
        double opacity;
        const char* intent;
        const char* writtenCA;
    } cases[] = {
        {0.999, "Replace", "0.999"}, {1.0, nullptr, nullptr}, {1.0, nullptr, nullptr}, {0, nullptr, "0"}};
    for (int index = 0; index < 4; ++index) {
        const auto& c = cases[index];
        CMarkupAnnotation* markup = Markup(file, index);
        ASSERT_NE(markup, nullptr);
        // Compared exactly: 0.999 must not be rounded to the default 1, which would drop it from
        // the file, and 0 is a real opacity and not a missing value.
        EXPECT_EQ(markup->GetOpacity(), c.opacity) << index;
        EXPECT_STREQ(markup->GetIntent(), c.intent) << index;
        const CObjectPtr stored = Restored(*markup);
        const CObjectPtr opacity = stored->GetEntry("CA");
        if (c.writtenCA == nullptr)
            EXPECT_EQ(opacity, nullptr) << index;
        else
            EXPECT_NEAR(opacity->GetRealValue(), std::stod(c.writtenCA), 1e-9) << index;
        EXPECT_EQ(stored->GetEntry("IT") != nullptr, c.intent != nullptr) << index;
    }
}

// Each setter must raise the modified flag only if the text really differs once decoded. The same
// word in UTF-16 with its byte order mark and in single bytes is therefore no change, in either
// direction.
TEST(MarkupAnnotation, TextSettersCompareAsText) {
    const std::string bom("\xFE\xFF", 2);
    // The length is passed because a C string would end at its first byte, which is zero.
    const std::string bob16 = bom + std::string("\0B\0o\0b", 6);
    // "Bob" against "Bobby" catches a comparison that stops at the shorter text, and the last
    // case, Bob against Box in UTF-16, one that looks only at the length or the mark.
    const struct {
        std::string held;
        std::string given;
        bool changes;
    } cases[] = {
        {bob16, "Bob", false},
        {"Bob", bob16, false},
        {"Bob", "Bobby", true},
        {"", "", false},
        {bob16, bom + std::string("\0B\0o\0x", 6), true},
    };
    for (const auto& c : cases) {
        CAnnotatedDocument file(
            Testing::AnnotatedFile("[4 0 R]", {Body("<</Subtype /Caret /Rect [0 0 1 1]>>")}));
        ASSERT_TRUE(file.opened);
        CMarkupAnnotation* markup = Markup(file, 0);
        markup->SetTextLabel(Bytes(c.held));
        markup->SetSubject(Bytes(c.held));
        markup->SetRtString(Bytes(c.held));
        // The three setters above have raised the flag themselves. It is cleared here and again
        // between the setters, so each check sees the effect of one call.
        markup->SetModified(false);
        const CString given = Bytes(c.given);
        markup->SetTextLabel(given);
        EXPECT_EQ(markup->IsModified(), c.changes) << c.given;
        markup->SetModified(false);
        markup->SetSubject(given);
        EXPECT_EQ(markup->IsModified(), c.changes) << c.given;
        markup->SetModified(false);
        markup->SetRtString(given);
        EXPECT_EQ(markup->IsModified(), c.changes) << c.given;
    }
}

// A page with its crop box and one caret whose rectangle's top is given.
std::string CropFile(const std::string& crop, double top) {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(
        3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [" + crop + "] /Annots [4 0 R]>>");
    builder.Object(4, "<</Type /Annot /Subtype /Caret /Rect [10 " + std::to_string(top - 10) + " 20 " +
                          std::to_string(top) + "]>>");
    builder.XRefTable("/Size 5 /Root 1 0 R");
    return builder.Text();
}

// A new pop-up is 180 wide and 120 high, ends 10 inside the crop box on the right and has its top
// 20 above the annotation's.
TEST(MarkupAnnotation, NewPopupsSitAtTheRightEdgeOfTheCropBox) {
    // For a top of 700 that gives 602 - 180 = 422 and 720 - 120 = 600. A top of 780 would reach
    // 800, so it is held at 792 - 10 = 782. In the box only 100 high, 70 - 120 would be below the
    // page: the bottom is raised to 10 and the top goes to 130, past the box, because the bottom
    // limit wins. The last box starts at 100, and its right edge 500 gives 490.
    const struct {
        const char* crop;
        double top;
        const char* rect;
    } cases[] = {
        {"0 0 612 792", 700, "422 600 602 720"},
        {"0 0 612 792", 780, "422 662 602 782"},
        {"0 0 612 100", 50, "422 10 602 130"},
        {"100 100 500 700", 300, "310 200 490 320"},
    };
    for (const auto& c : cases) {
        CAnnotatedDocument file(CropFile(c.crop, c.top));
        ASSERT_TRUE(file.opened);
        CMarkupAnnotation* caret = Markup(file, 0);
        ASSERT_NE(caret, nullptr);
        EXPECT_EQ(caret->GetPopupAnnot(), nullptr);
        CPopupAnnotation* popup = caret->CreatePopupAnnot(true);
        ASSERT_NE(popup, nullptr) << c.crop;
        EXPECT_EQ(Corners(popup->GetRect()), c.rect) << c.crop << " " << c.top;
        // 28 is 4 + 8 + 16, the PDF annotation flags for print, no zoom and no rotate.
        EXPECT_EQ(popup->GetFlags(), 28);
        EXPECT_TRUE(popup->IsOpen());
        EXPECT_FALSE(popup->IsUserModified());
        EXPECT_EQ(popup->GetParent(), caret);
        // Asked again, the annotation returns the pop-up it has. The argument false does not close
        // it, as the Open entry below shows, and the page does not get a third annotation.
        EXPECT_EQ(caret->CreatePopupAnnot(false), popup);
        ASSERT_EQ(file.Count(), 2);
        EXPECT_EQ(file.Annot(1), popup);
        const CObjectPtr stored(caret->Store(nullptr));
        // The two dictionaries must refer to each other by the very same objects, not by copies,
        // or a viewer would lose the link in one direction.
        EXPECT_EQ(stored->GetEntry("Popup").Get(), popup->GetObject());
        const CObjectPtr own(popup->GetObject());
        EXPECT_EQ(own->GetEntry("Parent").Get(), stored.Get());
        EXPECT_TRUE(own->GetEntry("Open")->GetBooleanValue());
        EXPECT_EQ(own->GetEntry("F")->GetIntegerValue(), 28);
    }
    // Without page nothing is made.
    const ZAZ::CObjectPtr<CMarkupAnnotation> loose(new CTextAnnotation());
    EXPECT_EQ(loose->CreatePopupAnnot(true), nullptr);
}

TEST(MarkupAnnotation, PopupsMoveToAnotherParentAndAreDeleted) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R]", {Body("<</Subtype /Text /Rect [0 0 18 20] /Popup 6 0 R>>"),
                                Body("<</Subtype /Text /Rect [20 0 38 20]>>"),
                                Body("<</Subtype /Popup /Rect [100 100 280 220] /Parent 4 0 R>>")}));
    ASSERT_TRUE(file.opened);
    CMarkupAnnotation* first = Markup(file, 0);
    CMarkupAnnotation* second = Markup(file, 1);
    auto* popup = static_cast<CPopupAnnotation*>(file.Annot(2));
    ASSERT_EQ(popup->GetParent(), first);
    // One call changes three annotations: the old parent loses the pop-up, the new one gains it,
    // and both are marked so that their next store writes the Popup entry accordingly.
    popup->SetParent(second);
    EXPECT_EQ(first->GetPopupAnnot(), nullptr);
    EXPECT_EQ(second->GetPopupAnnot(), popup);
    EXPECT_TRUE(first->IsUserModified());
    EXPECT_TRUE(second->IsUserModified());
    first->Store(nullptr);
    second->Store(nullptr);
    EXPECT_EQ(CObjectPtr(first->GetObject())->GetEntry("Popup"), nullptr);
    EXPECT_EQ(CObjectPtr(second->GetObject())->GetEntry("Popup").Get(), popup->GetObject());
    EXPECT_EQ(CObjectPtr(popup->GetObject())->GetEntry("Parent").Get(), second->GetObject());

    // Taken before the deletion, after which the pop-up must not be used any more.
    const int popupNumber = Number(CObjectPtr(popup->GetObject()));
    second->DeletePopupAnnot();
    EXPECT_EQ(second->GetPopupAnnot(), nullptr);
    ASSERT_EQ(file.Count(), 2);
    second->Store(nullptr);
    EXPECT_EQ(CObjectPtr(second->GetObject())->GetEntry("Popup"), nullptr);
    // The page's own array is searched as well as the count of objects, since an entry left in
    // Annots would bring the pop-up back when the file is opened again.
    const CObjectPtr annots = CObjectPtr(file.Page()->GetObject())->GetEntry("Annots");
    for (int index = 0; index < annots->GetSize(); ++index)
        EXPECT_NE(Number(annots->GetAt(index)), popupNumber);

    // A pop-up taken off the page behind its parent's back leaves the parent
    // its dictionary.
    CPopupAnnotation* made = first->CreatePopupAnnot(false);
    ASSERT_NE(made, nullptr);
    // Holds the dictionary past the deletion of the pop-up, so that it can be compared with what
    // the parent stores.
    const CObjectPtr dictionary(made->GetObject());
    file.Page()->DeleteAnnot(made);
    EXPECT_EQ(first->GetPopupAnnot(), nullptr);
    first->SetModified(true);
    EXPECT_EQ(CObjectPtr(first->Store(nullptr))->GetEntry("Popup"), dictionary);
}

TEST(MarkupAnnotation, CreationDateSwitchesTrackingOn) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R]", {Body("<</Subtype /Caret /Rect [0 0 1 1] /CreationDate (D:20200101000000Z)>>")}));
    ASSERT_TRUE(file.opened);
    CMarkupAnnotation* markup = Markup(file, 0);
    ASSERT_NE(markup->GetCreationDate(), nullptr);
    EXPECT_EQ(markup->GetCreationDate()->GetYear(), 2020);
    // An empty date switches tracking off, which gives the creation date below something to switch
    // on.
    markup->SetDate(CDate());
    EXPECT_FALSE(markup->IsTracking());
    CDate date;
    date = CString("D:20250607080910Z");
    markup->SetCreationDate(date);
    EXPECT_TRUE(markup->IsTracking());
    EXPECT_TRUE(markup->IsUserModified());
    // Attached to a page, the changed annotation gets the current time.
    markup->SetPage(file.Page());
    EXPECT_TRUE(markup->GetDate().IsValid());
    // A string that cannot be read as a date clears the creation date that was held instead of
    // keeping the old one.
    markup->SetCreationDate(CObjectPtr(new CStringObject(CString("no date"))));
    EXPECT_EQ(markup->GetCreationDate(), nullptr);
}

// The rectangle 10 10 30 50 has its centre at 20,30 and measures 20 by 40. Going from scale 1,1 to
// 2,0.5 makes it 40 by 20, hence 0 20 40 40. The shift by 7,7 in the new matrix moves nothing.
TEST(MarkupAnnotation, RescalingKeepsTheCentre) {
    CAnnotatedDocument file(
        Testing::AnnotatedFile("[4 0 R]", {Body("<</Subtype /Caret /Rect [10 10 30 50]>>")}));
    ASSERT_TRUE(file.opened);
    CMarkupAnnotation* markup = Markup(file, 0);
    markup->SetModified(false);
    markup->SetMinimumBoundingRectangle(ZAZ::CRect(0, 0, 10, 10), ZAZ::CTransformMatrix(1, 0, 0, 1, 0, 0),
                                        ZAZ::CTransformMatrix(2, 0, 0, 0.5, 7, 7));
    EXPECT_EQ(Corners(markup->GetRect()), "0 20 40 40");
    // Fitting the rectangle to a new scale is not an edit, so it must not lead to the annotation
    // being written.
    EXPECT_FALSE(markup->IsModified());
}

// ------------------------------------------------------------- colour rewrite

std::string Decoded(const CObjectPtr& stream) {
    return stream != nullptr ? Testing::ReadAll(stream->GetDecodedStream().Get()) : std::string();
}

struct TColorCase {
    const char* content;
    const char* rewritten;  // null: the appearance stays
};

// The old colour is C, 1 0 0. Where the content sets exactly this colour, a new stream is made
// with the new one; where it does not, the old stream stays and a message names the annotation.
TEST(MarkupAnnotation, ColorChangesRewriteTheSettingsOfTheOldColour) {
    // A red of 0.1 is another colour, and the digits inside a string or a comment are no
    // operators, so these three stay. In the fifth case, 0.5 1 0 0 rg has four operands and is
    // left alone although it ends like a match. In the last, operands split by extra spaces and a
    // line break still match and are written with single spaces, and scn is treated like RG.
    const TColorCase cases[] = {
        {"1 0 0 RG 2 w 0 0 10 10 re S", "0 0 1 RG 2 w 0 0 10 10 re S"},
        {"0.1 0 0 RG 2 w 0 0 10 10 re S", nullptr},
        {"BT (1 0 0 RG) Tj ET", nullptr},
        {"% 1 0 0 RG\n0 0 10 10 re S", nullptr},
        {"1 0 0 RG 1 0 0 rg 0 0 5 5 re B 0.5 1 0 0 rg", "0 0 1 RG 0 0 1 rg 0 0 5 5 re B 0.5 1 0 0 rg"},
        {"q /P0 gs 1  0\n0 RG 1 0 0 scn Q", "q /P0 gs 0 0 1 RG 0 0 1 scn Q"},
    };
    for (const TColorCase& c : cases) {
        Testing::CLogCapture log;
        CAnnotatedDocument file(Testing::AnnotatedFile(
            "[4 0 R]",
            {Body("<</Subtype /Caret /Rect [0 0 10 10] /C [1 0 0] /AP <</N 5 0 R>>>>"),
             {"/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources <<>>", c.content, true}}));
        ASSERT_TRUE(file.opened);
        CMarkupAnnotation* markup = Markup(file, 0);
        // Held from before the change, so that a stream left in place can be told from an equal
        // new one by comparing the objects.
        const CObjectPtr old = markup->GetAppearance(eAnnotAPNormal, nullptr);
        CColor blue;
        blue.CreateRgbColor(0, 0, 1);
        markup->SetColor(blue);
        EXPECT_EQ(markup->GetColor(), blue);
        const CObjectPtr now = markup->GetAppearance(eAnnotAPNormal, nullptr);
        if (c.rewritten == nullptr) {
            EXPECT_EQ(now, old) << c.content;
            EXPECT_EQ(log.Count("Failed to adjust appearance stream of annotation: 4."), 1) << c.content;
            continue;
        }
        // A changed appearance must be a new stream object. The entries that describe the form,
        // BBox and Resources, have to be carried over or the drawing would lose its frame and its
        // names; a Length from the old stream would not fit the new bytes and must not be.
        ASSERT_NE(now, old) << c.content;
        EXPECT_EQ(Decoded(now), c.rewritten);
        EXPECT_TRUE(NameIs(now->GetEntry("Filter"), "FlateDecode"));
        EXPECT_NE(now->GetEntry("BBox"), nullptr);
        EXPECT_NE(now->GetEntry("Resources"), nullptr);
        EXPECT_EQ(now->GetEntry("Length"), nullptr);
        EXPECT_GE(log.Count("Color operator replacement: "), 1);
    }
}

// The table maps each way of setting the old colour, as text with its operator, to the same
// operator family for the new one.
TEST(MarkupAnnotation, ColorTablesCoverEveryOperatorOfTheOldColour) {
    CColor gray, red, mid;
    // One component, left at its starting value 0, makes this a black in gray.
    gray.m_count = 1;
    red.CreateRgbColor(1, 0, 0);
    mid.CreateRgbColor(0.5, 0.5, 0.5);
    ZAZ::CStringMap<char*> table;
    AddReplacements(table, gray, red);
    EXPECT_STREQ(table["0 g"], "1 0 0 rg");
    EXPECT_STREQ(table["0 G"], "1 0 0 RG");
    EXPECT_STREQ(table["0 scn"], "1 0 0 scn");
    // One component gives the gray operators and the general sc and scn kinds, each for fill and
    // stroke: six keys.
    EXPECT_EQ(table.GetCount(), 6);
    ZAZ::CStringMap<char*> grays;
    AddReplacements(grays, mid, red);
    EXPECT_STREQ(grays["0.5 0.5 0.5 rg"], "1 0 0 rg");
    EXPECT_STREQ(grays["0.5 g"], "1 0 0 rg");
    // Three equal components can also be written as one gray, so 0.5 0.5 0.5 adds its own six keys
    // and six more for 0.5. An RGB red has unequal parts and would have no gray form.
    EXPECT_EQ(grays.GetCount(), 12);
    CColor none;
    ZAZ::CStringMap<char*> empty;
    AddReplacements(empty, none, red);
    EXPECT_EQ(empty.GetCount(), 0);
}

// Without a C entry there is no old colour to look for in the content, so only the colour itself
// is set and the same stream stays.
TEST(MarkupAnnotation, ColorWithoutPreviousColourLeavesTheAppearance) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R]", {Body("<</Subtype /Caret /Rect [0 0 10 10] /AP <</N 5 0 R>>>>"), Testing::Form()}));
    ASSERT_TRUE(file.opened);
    CMarkupAnnotation* markup = Markup(file, 0);
    const CObjectPtr old = markup->GetAppearance(eAnnotAPNormal, nullptr);
    CColor red;
    markup->SetColor(red.CreateRgbColor(1, 0, 0));
    EXPECT_EQ(markup->GetAppearance(eAnnotAPNormal, nullptr), old);
}

// ---------------------------------------------------------- hostile files

// Notes 4 onwards, each replying (under key) to the next and the last to the
// first; the page lists the first listed of them.
std::string ReplyChain(int count, int listed, const std::string& key = "IRT") {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    std::string annots = "[";
    for (int n = 0; n < listed; ++n) annots += std::to_string(4 + n) + " 0 R ";
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots " + annots + "]>>");
    // The remainder closes the ring: with three notes 4 answers 5, 5 answers 6 and 6 answers 4,
    // and a single note answers itself. All are group members, so each one would take its text
    // from the next if loading followed the links. A key other than IRT gives a file of the same
    // shape without replies.
    for (int n = 0; n < count; ++n)
        builder.Object(4 + n, "<</Type /Annot /Subtype /Text /Rect [0 0 18 20] /P 3 0 R /" + key + " " +
                                  std::to_string(4 + (n + 1) % count) + " 0 R /RT /Group /T (n)>>");
    builder.XRefTable("/Size " + std::to_string(4 + count) + " /Root 1 0 R");
    return builder.Text();
}

// The annotations the document has built over objects 4 to 4 + count - 1,
// the notes of ReplyChain.
int BuiltNotes(const CDocument& document, int count) {
    int built = 0;
    for (int number = 4; number < 4 + count; ++number)
        if (document.GetSemanticObject(number) != nullptr) ++built;
    return built;
}

// The notes built to load the annotations of the file's page.
int LoadedNotes(const std::string& bytes, int count) {
    CAnnotatedDocument file(bytes);
    EXPECT_TRUE(file.opened);
    // Called for its effect: counting the annotations makes the page load them.
    file.Count();
    return BuiltNotes(file.document, count);
}

// Counts asserted: the notes built by the load, the listed ones alone (a
// chain's replies are built as they are asked for), and then each note of a
// walk once; the time is a hang bound only, the speed is
// bench/zidive/hostile_bench.cpp's ReplyChainLoad.
TEST(MarkupAnnotation, LongReplyChainsAndCyclesLoadAtOnce) {
    constexpr int kChain = 100000;
    const struct {
        int count;
        int listed;
        const char* what;
    } cases[] = {{kChain, 1, "chain"}, {2, 2, "cycle of two"}, {1, 1, "reply to itself"}};
    for (const auto& c : cases) {
        {
            CAnnotatedDocument file(ReplyChain(c.count, c.listed));
            ASSERT_TRUE(file.opened);
            // Started after the file is opened, so the reading of its many objects is not part of
            // the bound.
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(file.Count(), c.listed) << c.what;
            CMarkupAnnotation* first = Markup(file, 0);
            EXPECT_EQ(first->GetReplyType(), ePDFAnnotReplyGroup);
            // Asking the first note for its reply type may build the one it answers, hence one
            // more than listed. The chain may have 2 of its 100000 notes here, the cycle of two
            // both, and the note answering itself just 1.
            EXPECT_LE(BuiltNotes(file.document, c.count), std::min(c.count, c.listed + 1)) << c.what;
            EXPECT_TRUE(PDF::Testing::BeforeHangBound(start)) << c.what;
            // Walked to the end, the chain comes back to the first note; the
            // notes no page lists are let go of one by one at the close.
            CAnnotation* at = first;
            // As many steps as there are notes lead exactly once round the ring. A link that comes
            // back null ends the loop early and fails the comparison below.
            for (int step = 0; step < c.count && at != nullptr; ++step)
                at = static_cast<CMarkupAnnotation*>(at)->GetIrtAnnot();
            EXPECT_EQ(at, first) << c.what;
            EXPECT_EQ(BuiltNotes(file.document, c.count), c.count) << c.what;
            EXPECT_NE(first->Store(nullptr), nullptr);
        }
    }
    // Every note of the chain listed: the replies add nothing to what loading
    // so many annotations costs anyway, each note built once.
    EXPECT_EQ(LoadedNotes(ReplyChain(kChain, kChain), kChain), kChain);
    // The same file without replies gives the number to compare with: the links must not cause any
    // further note to be built.
    EXPECT_EQ(LoadedNotes(ReplyChain(kChain, kChain, "NoReply"), kChain), kChain);
}

// Notes on no page that reply to each other hold each other only one way.
TEST(MarkupAnnotation, RepliesOnNoPageToEachOtherAreLetGoOf) {
    CAnnotatedDocument file(ReplyChain(2, 0));
    ASSERT_TRUE(file.opened);
    // Declared after the document, so it is let go of before the document closes. No page holds
    // these notes, which leaves this pointer as the only outside hold on the pair.
    const ZAZ::CObjectPtr<CAnnotation> first(
        CAnnotation::Create(file.document.GetFile()->GetObject(4, 0).Get(), &file.document));
    ASSERT_NE(first, nullptr);
    CAnnotation* second = static_cast<CMarkupAnnotation*>(first.Get())->GetIrtAnnot();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<CMarkupAnnotation*>(second)->GetIrtAnnot(), first.Get());
}

// A Flate stream of size zero bytes.
std::string Bomb(unsigned long long size) {
    // Deflates in pieces, so that a gigabyte of zeros is never in memory; packed at level 9 it
    // comes to about a megabyte.
    z_stream zlib{};
    EXPECT_EQ(deflateInit(&zlib, 9), Z_OK);
    const std::vector<unsigned char> zeros(1 << 20);
    std::vector<unsigned char> out(1 << 16);
    std::string compressed;
    // The input is refilled only once zlib has used up the last piece, and the loop goes on until
    // nothing is left to hand over or to take in.
    for (unsigned long long left = size; left > 0 || zlib.avail_in > 0;) {
        if (zlib.avail_in == 0) {
            const auto piece = static_cast<unsigned>(std::min<unsigned long long>(left, zeros.size()));
            zlib.next_in = const_cast<unsigned char*>(zeros.data());
            zlib.avail_in = piece;
            left -= piece;
        }
        zlib.next_out = out.data();
        zlib.avail_out = static_cast<unsigned>(out.size());
        deflate(&zlib, Z_NO_FLUSH);
        compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - zlib.avail_out);
    }
    int result = Z_OK;
    // One call may fill the output buffer before everything is flushed, so Z_FINISH is repeated
    // until zlib reports the end of the stream. Stopping earlier would leave a stream cut short.
    while (result != Z_STREAM_END) {
        zlib.next_out = out.data();
        zlib.avail_out = static_cast<unsigned>(out.size());
        result = deflate(&zlib, Z_FINISH);
        compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - zlib.avail_out);
    }
    deflateEnd(&zlib);
    return compressed;
}

// The highest memory use of the process so far, which Linux gives in kilobytes. It never falls, so
// only its growth between two calls says something.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Rich text whose stream unpacks to too much is dropped as a whole, with one message, while the
// rest of the annotation loads as usual.
TEST(MarkupAnnotation, RichTextBombsAreNotRead) {
    Testing::CLogCapture log;
    const std::string bomb = Bomb(1ULL << 30);
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 6 0 R]", {Body("<</Subtype /Caret /Rect [0 0 1 1] /RC 5 0 R /T (kept)>>"),
                          {"/Filter /FlateDecode", bomb, true},
                          Body("<</Subtype /Caret /Rect [0 0 1 1] /RC 7 0 R>>"),
                          {"/Filter /FlateDecode", Bomb(1000), true}}));
    ASSERT_TRUE(file.opened);
    // Taken after the streams are packed and the file is opened, but before the first annotation
    // is asked for, because loading it is what would unpack the text.
    const long before = PeakKilobytes();
    CMarkupAnnotation* bombed = Markup(file, 0);
    ASSERT_NE(bombed, nullptr);
    RecordProperty("peak growth kB", std::to_string(PeakKilobytes() - before));
    // 100 << 10 kilobytes are 100 megabytes, a tenth of what the stream would unpack to, so
    // reading it whole could not stay below this.
    EXPECT_LT(PeakKilobytes() - before, 100L << 10);
    EXPECT_EQ(bombed->GetRtString().GetLength(), 0);
    EXPECT_EQ(Text(bombed->GetTextLabel()), "kept");
    EXPECT_EQ(log.Count("Rich text of annotation 4 is too long; it is not read."), 1);
    // The second stream is packed the same way but gives only 1000 bytes, and is read in full: it
    // is the unpacked size that counts, not the filter or the fact that the text is a stream.
    EXPECT_EQ(Markup(file, 1)->GetRtString().GetLength(), 1000);
}

}  // namespace
}  // namespace PDF
