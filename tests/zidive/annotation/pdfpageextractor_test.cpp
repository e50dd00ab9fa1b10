// The page's annotations handed out one at a time, entries that are no
// annotation skipped.
#include "annotation/pdfpageextractor.h"

#include <gtest/gtest.h>

#include <vector>

#include "annotation_support.h"

namespace PDF {
namespace {

TEST(PageExtractor, HandsOutEachAnnotationOnce) {
    // 4 and 6 are annotations; 5 is a number and the last entry is missing.
    Testing::CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R 9 0 R]",
        {Testing::Body("<</Type/Annot/Subtype/Square/Rect[0 0 10 10]>>"), Testing::Body("7"),
         Testing::Body("<</Type/Annot/Subtype/Text/Rect[20 20 30 30]>>")}));
    ASSERT_TRUE(file.opened);
    CPageExtractor page(file.document.GetPage(1));
    for (int round = 0; round < 2; ++round) {
        std::vector<CAnnotation::TPDFAnnotation> types;
        for (CAnnotation* annotation = page.GetFirstAnnotation(); annotation != nullptr;
             annotation = page.GetNextAnnotation())
            types.push_back(annotation->GetType());
        EXPECT_EQ(types,
                  (std::vector<CAnnotation::TPDFAnnotation>{CAnnotation::eSquare, CAnnotation::eText}));
        EXPECT_EQ(page.GetNextAnnotation(), nullptr);
    }
}

}  // namespace
}  // namespace PDF
