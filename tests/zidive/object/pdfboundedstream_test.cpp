#include "zidive/object/pdfboundedstream.h"

#include <gtest/gtest.h>

#include <string>

#include "stream_support.h"

namespace PDF {
namespace {

using Testing::Memory;
using Testing::ReadAll;

// Data up to the limit read whole and told by their length; data beyond it
// cut at the limit, the length not told and the excess remembered, again
// after a reset. A chunk that reads up to the limit exactly is no excess.
TEST(BoundedStream, ReadsUpToTheLimitAndTellsWhetherTheDataWentOn) {
    struct TCase {
        std::string data;
        long long limit;
        std::string read;
        long long length;
        bool exceeded;
    };
    const TCase cases[] = {
        {"", 4, "", 0, false},          {"abc", 4, "abc", 3, false},   {"abcd", 4, "abcd", 4, false},
        {"abcde", 4, "abcd", -1, true}, {"abcdefgh", 0, "", -1, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.data + " limit " + std::to_string(test.limit));
        const ZAZ::CObjectPtr<CBoundedStream> bounded(new CBoundedStream(Memory(test.data), test.limit));
        EXPECT_EQ(bounded->GetLength(), test.length);
        EXPECT_FALSE(bounded->IsSeekable());
        EXPECT_EQ(ReadAll(bounded), test.read);
        EXPECT_EQ(bounded->Exceeded(), test.exceeded);
        ASSERT_TRUE(bounded->Reset());
        EXPECT_EQ(ReadAll(bounded), test.read);
        EXPECT_EQ(bounded->Exceeded(), test.exceeded);
    }
}

TEST(BoundedStream, WithoutSourceReadsNothing) {
    const ZAZ::CObjectPtr<CBoundedStream> bounded(new CBoundedStream(nullptr, 4));
    EXPECT_EQ(ReadAll(bounded), "");
    EXPECT_FALSE(bounded->Exceeded());
    EXPECT_FALSE(bounded->Reset());
}

}  // namespace
}  // namespace PDF
