/*
 * Checks text notes in three stages: as newly made, as loaded from a file and as placed on rotated
 * pages. Setters change the object, and Store carries the changes to its dictionary, but for a
 * loaded note only once it counts as modified. The tests therefore compare the getters with the
 * dictionary before and after Store.
 */
#include "zidive/annotation/pdftextannotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;

TEST(TextAnnotation, NewNotesNeitherZoomNorTurn) {
    CAnnotatedDocument file(Testing::AnnotatedFile("[]", {}));
    ASSERT_TRUE(file.opened);
    const ZAZ::CObjectPtr<CTextAnnotation> note(new CTextAnnotation());
    // 28 is 4 + 8 + 16: print, no zoom and no rotate.
    EXPECT_EQ(note->GetFlags(), 28);
    EXPECT_STREQ(note->GetIconName(), "Note");
    ASSERT_TRUE(file.Page()->AddAnnot(note.Get()));
    const CObjectPtr stored(note->GetObject());
    EXPECT_EQ(stored->GetEntry("F")->GetIntegerValue(), 28);
    for (const char* key : {"Name", "Open", "State", "StateModel"})
        EXPECT_EQ(stored->GetEntry(key), nullptr) << key;
    // Clearing the mark first shows that SetIconName sets it, even when given null.
    note->SetModified(false);
    note->SetIconName(nullptr);
    EXPECT_TRUE(note->IsModified());
    note->SetIconName("Help");
    note->SetOpen(true);
    note->SetState(CString("Accepted"));
    note->SetStateModel(CString("Review"));
    note->Store(nullptr);
    EXPECT_TRUE(NameIs(stored->GetEntry("Name"), "Help"));
    EXPECT_TRUE(stored->GetEntry("Open")->GetBooleanValue());
    EXPECT_EQ(stored->GetEntry("State")->GetStringValue(), CString("Accepted"));
    EXPECT_EQ(stored->GetEntry("StateModel")->GetStringValue(), CString("Review"));
}

TEST(TextAnnotation, LoadKeepsTheFileUntilChanged) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R]",
        {Body("<</Subtype /Text /Rect [0 0 18 20] /F 4 /Name 5 /Open 1>>"),
         Body("<</Subtype /Text /Rect [0 0 18 20] /Name /Comment /Open true /State (S)>>")}));
    ASSERT_TRUE(file.opened);
    auto* odd = static_cast<CTextAnnotation*>(file.Annot(0));
    auto* comment = static_cast<CTextAnnotation*>(file.Annot(1));
    // Name is a number and Open is not a boolean, so both fall back to their defaults instead of
    // failing the load.
    EXPECT_STREQ(odd->GetIconName(), "Note");
    EXPECT_FALSE(odd->IsOpen());
    // The getter already adds the no-zoom and no-rotate bits to the file's 4, yet this does not
    // count as a change.
    EXPECT_EQ(odd->GetFlags(), 28);
    EXPECT_FALSE(odd->IsModified());
    // Not changed, so the dictionary stays as read.
    const CObjectPtr dictionary(odd->Store(nullptr));
    EXPECT_EQ(dictionary->GetEntry("F")->GetIntegerValue(), 4);
    odd->SetModified(true);
    odd->Store(nullptr);
    // The unusable Name is dropped, and the default icon is not written in its place.
    EXPECT_EQ(dictionary->GetEntry("Name"), nullptr);
    EXPECT_EQ(dictionary->GetEntry("F")->GetIntegerValue(), 28);
    EXPECT_STREQ(comment->GetIconName(), "Comment");
    EXPECT_TRUE(comment->IsOpen());
    EXPECT_EQ(comment->GetState(), CString("S"));
}

TEST(TextAnnotation, PlacedByAPointOnEveryRotation) {
    // The icon keeps its size, 18 by 20 for Note and 20 by 18 for Comment. Resize only picks where
    // its upper left corner goes: the corner of the given rectangle that is at the top left as the
    // page is viewed. At 90 degrees that is (100, 200), giving 100 180 118 200. Rotations wrap, so
    // -90 acts as 270 and 450 as 90.
    const struct {
        int rotate;
        const char* icon;
        const char* position;  // SetPosition(100, 700)
        const char* resized;   // Resize(100 200 300 400)
    } cases[] = {
        {0, "Note", "100 680 118 700", "100 380 118 400"},
        {90, "Note", "100 680 118 700", "100 180 118 200"},
        {180, "Note", "100 680 118 700", "300 180 318 200"},
        {270, "Note", "100 680 118 700", "300 380 318 400"},
        {-90, "Note", "100 680 118 700", "300 380 318 400"},
        {450, "Note", "100 680 118 700", "100 180 118 200"},
        {0, "Comment", "100 682 120 700", "100 382 120 400"},
        {90, "Comment", "100 682 120 700", "100 182 120 200"},
    };
    for (const auto& c : cases) {
        CAnnotatedDocument file(
            Testing::AnnotatedFile("[4 0 R]", {Body("<</Subtype /Text /Rect [0 0 18 20]>>")}, c.rotate));
        ASSERT_TRUE(file.opened);
        auto* note = static_cast<CTextAnnotation*>(file.Annot(0));
        note->SetIconName(c.icon);
        note->SetPosition(ZAZ::CPoint(100, 700));
        EXPECT_EQ(Corners(note->GetRect()), c.position) << c.rotate << c.icon;
        EXPECT_TRUE(note->Resize(CRect(100, 200, 300, 400)));
        EXPECT_EQ(Corners(note->GetRect()), c.resized) << c.rotate << c.icon;
        // The icon fits the placed rectangle, which stays.
        EXPECT_TRUE(note->CreateAppearance(eAnnotAPNormal, nullptr, true));
        EXPECT_EQ(Corners(note->GetRect()), c.resized) << c.rotate << c.icon;
    }
}

}  // namespace
}  // namespace PDF
