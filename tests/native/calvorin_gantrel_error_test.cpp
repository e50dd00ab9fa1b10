#include "calvorin_gantrel_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MapErrorCodeTest, MapsTheTableExactlyAndEverythingElseToGeneric) {
    const struct {
        TPDFErrorCode core;
        TQlx_ErrorCode expected;
    } cases[] = {
        {0x8030001F, 24},
        {0x80300020, 24},
        {0x80300022, 24},
        {0x80301018, 24},
        {0x80300052, 3},
        {0x80300060, 4},
        {0x80300061, 4},
        {0x80300062, 4},
        {0x80300101, 1},
        {0x80300103, 3},
        {0x80300104, 4},
        {0x80300105, 5},
        {0x8030010F, 15},
        {0x80300110, 16},
        {0x80300111, 17},
        {0x80300113, 19},
        {0x80300116, 22},
        {0x8030FFFE, 6},
        {0x8041011D, 15},
        {0x83410612, 18},
        // Neighbours of listed codes are not in the table.
        {0x80300021, 10},
        {0x80300023, 10},
        {0x80300063, 10},
        {0x8030FFFF, 10},
        {0x83410546, 10},
        {0x80300102, 10},
        {0, 10},
        {0x00008001, 10},
    };
    for (const auto& c : cases) EXPECT_EQ(MapErrorCode(c.core), c.expected) << std::hex << c.core;
}

// A core error whose message is a number of 'x' characters.
class CLongError : public ZAZ::IError {
public:
    explicit CLongError(unsigned long length) : m_length(length) {}
    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override {
        if (buffer == nullptr) return m_length + 1;
        if (size < m_length + 1) return 0;
        for (unsigned long i = 0; i < m_length; ++i) buffer[i] = 'x';
        buffer[m_length] = 0;
        return m_length + 1;
    }
    int GetLevel() const override { return ZAZ::kLevelError; }
    CLongError* Clone() const override { return new CLongError(m_length); }

private:
    unsigned long m_length;
};

unsigned long MessageLength(CAPIError& error) {
    return error.FormatMessage(nullptr, 0);
}

TEST(CAPIErrorTest, TakesACoreMessageOnlyWhenItFitsItsBuffer) {
    CLongError fits(511), tooLong(512);
    CAPIError taken(10, &fits), dropped(10, &tooLong), none(3, static_cast<ZAZ::IError*>(nullptr));
    EXPECT_EQ(MessageLength(taken), 512u);
    EXPECT_EQ(MessageLength(dropped), std::string("A generic error occurred.").size() + 1);
    EXPECT_EQ(MessageLength(none), std::string("An illegal argument was passed").size() + 1);
}

TEST(CAPIErrorTest, CloneKeepsCodeAndText) {
    const unsigned short text[] = {'o', 'w', 'n', 0};
    CAPIError error(17, text);
    std::unique_ptr<CAPIError> copy(error.Clone());
    unsigned short buffer[8] = {};
    EXPECT_EQ(copy->GetCode(), 17);
    EXPECT_EQ(copy->FormatMessage(buffer, 8), 4u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer)), u"own");
    EXPECT_EQ(copy->GetLevel(), ZAZ::kLevelError);
}

}  // namespace
