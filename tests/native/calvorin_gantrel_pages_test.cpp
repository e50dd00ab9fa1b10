// The page functions refuse what a page cannot take: a rotation that is no
// quarter turn and a size that is not finite or has no area answer 3 and
// leave the page as it was.
#include <gtest/gtest.h>

#include <limits>

#include "calvorin_gantrel_c.h"

namespace {

TEST(PageFunctions, RefusedChangesLeaveThePageAsItWas) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    TQlxSys_StreamDescriptor memory;
    ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&memory));
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    ASSERT_NE(document, nullptr);
    const TQlxGeomReal_Size letter = {612, 792};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &letter);
    ASSERT_NE(page, nullptr);
    for (const int angle : {45, -1, 91, std::numeric_limits<int>::max()}) {
        EXPECT_FALSE(QlxPdf_Page_Rotate(page, angle)) << angle;
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    EXPECT_EQ(QlxPdf_Page_GetRotation(page), 0);
    const TQlxGeomReal_Rectangle refused[] = {
        {kNaN, 0, 100, 100}, {0, 0, kInf, 100}, {0, -kInf, 100, 100}, {0, 0, 0, 100}, {10, 10, 100, 10}};
    for (const TQlxGeomReal_Rectangle& box : refused) {
        EXPECT_FALSE(QlxPdf_Page_UpdateSize(page, &box));
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    TQlxGeomReal_Size size;
    ASSERT_TRUE(QlxPdf_Page_GetSize(page, &size));
    EXPECT_EQ(size.width, 612);
    EXPECT_EQ(size.height, 792);
    // Corners given the other way round are taken.
    const TQlxGeomReal_Rectangle turned = {600, 700, 100, 200};
    EXPECT_TRUE(QlxPdf_Page_UpdateSize(page, &turned));
    ASSERT_TRUE(QlxPdf_Page_GetSize(page, &size));
    EXPECT_EQ(size.width, 500);
    EXPECT_EQ(size.height, 500);
    Qlx_Release(page);
    // Closing gives back the document's reference.
    EXPECT_TRUE(QlxPdf_Document_Close(document));
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

}  // namespace
