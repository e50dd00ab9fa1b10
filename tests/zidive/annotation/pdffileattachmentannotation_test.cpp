/*
 * Loads a page with two file attachment annotations from a file built in memory, then moves,
 * resizes, renames and draws the second. The steps share that one annotation, so each starts from
 * the rectangle and icon name the step before it left behind. Corners turns rectangles into text
 * in the order left, bottom, right, top.
 */
#include "zidive/annotation/pdffileattachmentannotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;

TEST(FileAttachmentAnnotation, PlacedAndLoaded) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R]", {Body("<</Subtype /FileAttachment /Rect [0 0 10 20] /FS 6 0 R>>"),
                          Body("<</Subtype /FileAttachment /Rect [0 0 10 20] /Name /Paperclip>>"),
                          Body("<</Type /Filespec /F (a.txt)>>")}));
    ASSERT_TRUE(file.opened);
    auto* first = static_cast<CFileAttachmentAnnotation*>(file.Annot(0));
    auto* second = static_cast<CFileAttachmentAnnotation*>(file.Annot(1));
    // A missing Name stays an empty string on loading; the PushPin default appears further down,
    // when a null name is set.
    EXPECT_STREQ(first->GetIconName(), "");
    EXPECT_STREQ(second->GetIconName(), "Paperclip");
    EXPECT_EQ(first->GetFlags(), 0);
    // The document knows the Filespec dictionary as an annotation's, and its
    // user data is left alone.
    const CObjectPtr spec = first->GetAttachedFile();
    ASSERT_NE(spec, nullptr);
    EXPECT_TRUE(file.document.IsAnnotationFileSpec(spec.Get()));
    EXPECT_EQ(spec->GetUserData(), nullptr);

    // The 10 by 20 size is kept whatever rectangle Resize gets: (50, 50, 200, 300) keeps left 50
    // and top 300 and becomes 50 280 60 300. Rows that end where the annotation already is must
    // not mark it modified.
    const struct {
        bool position;
        CRect rect;  // the point is its left and top
        const char* result;
        bool changes;
    } moves[] = {
        {true, CRect(100, 0, 110, 700), "100 680 110 700", true},
        {true, CRect(100, 0, 110, 700), "100 680 110 700", false},
        {false, CRect(50, 50, 200, 300), "50 280 60 300", true},
        {false, CRect(50, 280, 60, 300), "50 280 60 300", false},
        {false, CRect(50, 10, 90, 300), "50 280 60 300", false},
    };
    for (const auto& m : moves) {
        // Cleared for each row, as the flag would otherwise still be set from the row before.
        second->SetModified(false);
        if (m.position)
            second->SetPosition(ZAZ::CPoint(m.rect.left, m.rect.top));
        else
            EXPECT_TRUE(second->Resize(m.rect));
        EXPECT_EQ(Corners(second->GetRect()), m.result);
        EXPECT_EQ(second->IsModified(), m.changes) << m.result;
    }
    second->SetIconName("Tag");
    const CObjectPtr stored(second->Store(nullptr));
    EXPECT_TRUE(NameIs(stored->GetEntry("Name"), "Tag"));
    second->SetIconName(nullptr);
    EXPECT_STREQ(second->GetIconName(), "PushPin");
    // The push pin's icon is 20 wide: the rectangle takes its size.
    EXPECT_TRUE(second->CreateAppearance(eAnnotAPNormal, nullptr, true));
    EXPECT_EQ(Corners(second->GetRect()), "50 280 70 300");
}

}  // namespace
}  // namespace PDF
