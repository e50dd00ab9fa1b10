#include "file/pdfsigplaceholder.h"

#include <gtest/gtest.h>

namespace PDF {
namespace {

TEST(SignaturePlaceholder, ContentsAndByteRangeReadAsOrdinaryButSpecialValues) {
    CObjectPtr contents = new CContentsObject(1234, 3), empty = new CContentsObject(0, 0);
    EXPECT_EQ(contents->GetType(), eString);
    EXPECT_TRUE(contents->IsSpecial());
    const CString& room = contents->GetStringValue();
    ASSERT_EQ(room.GetLength(), 3);
    EXPECT_TRUE(room[0] == 0 && room[1] == 0 && room[2] == 0);
    // Three bytes of room give 2 * 3 hexadecimal digits plus two delimiters, 8 characters; zero
    // bytes still need the delimiters, 2.
    EXPECT_EQ(static_cast<CContentsObject*>(contents.Get())->GetWidth(), 8);
    EXPECT_EQ(static_cast<CContentsObject*>(contents.Get())->GetPosition(), 1234);
    EXPECT_EQ(static_cast<CContentsObject*>(empty.Get())->GetWidth(), 2);

    CObjectPtr range = new CByteRangeObject(contents);
    EXPECT_EQ(range->GetType(), eArray);
    EXPECT_TRUE(range->IsSpecial());
    ASSERT_EQ(range->GetSize(), 4);
    const long long expected[] = {0, 2147483647, 2147483647, 2147483647};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(range->GetAt(i)->Tell(), expected[i]);
    EXPECT_EQ(static_cast<CByteRangeObject*>(range.Get())->GetContents(), contents);

    // A plain string with the same zero bytes is not special, so the mark comes from the class and
    // not from the value.
    EXPECT_FALSE(CObjectPtr(new CStringObject(contents->GetStringValue()))->IsSpecial());
    EXPECT_FALSE(CObjectPtr(new CArrayObject)->IsSpecial());
}

}  // namespace
}  // namespace PDF
