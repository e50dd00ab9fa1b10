/*
 * Checks that a default-constructed CUuid gives distinct version 4 text, and that one built from a
 * string holds either the upper-case dashed form of its 32 digits or, for any other tested input,
 * nothing.
 */
#include "radeze/bseuuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ZAZ {
namespace {

TEST(UuidTest, RandomUuidsCarryVersionAndVariantAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        CUuid uuid;
        const std::string text(static_cast<const char*>(uuid.GetText()));
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[dash], '-') << text;
        // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth,
        // where the variant's top bits 10 leave just 8, 9, A or B.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(UuidTest, TextIsNormalisedOrRejected) {
    const char* canonical = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0";
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0", canonical},
        {"0F1E2D3C4B5A49788695A4B3C2D1E0F0", canonical},
        {"{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0}", canonical},
        {"0F1E2D3C4B5A49788695A4B3C2D1E0F", ""},    // 31 digits
        {"0F1E2D3C4B5A49788695A4B3C2D1E0F00", ""},  // 33 digits
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        CUuid uuid(c.text);
        EXPECT_STREQ(uuid.GetText(), c.expected) << (c.text ? c.text : "(null)");
        // An empty expected text marks a rejected input, so IsEmpty has to agree with GetText in
        // both directions.
        EXPECT_EQ(uuid.IsEmpty(), *c.expected == 0);
    }
}

}  // namespace
}  // namespace ZAZ
