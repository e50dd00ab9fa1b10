// Literals hold only text XML 1.0 can carry, so a packet written with any
// text reads back.
#include "cvrnxmp/xmpliteral.h"

#include <gtest/gtest.h>

#include <string>

#include "xmptest_support.h"

namespace XMP {
namespace {

TEST(Literal, TextXmlCannotCarryIsReplaced) {
    const struct {
        std::u16string text;
        std::u16string written;
    } cases[] = {
        {u"a\u0001b\u001Fc", u"a b c"},                  // C0 controls become blanks
        {u"t\tl\nc\r", u"t\tl\nc\r"},                    // but TAB, LF and CR stay
        {u"\uFFFE\uFFFF", u"\uFFFD\uFFFD"},              // non-characters
        {u"x\xD800y\xDC00", u"x\uFFFDy\uFFFD"},          // unpaired surrogates
        {u"\xD83D\xDE00\xD800", u"\xD83D\xDE00\uFFFD"},  // a pair stands
    };
    // The casts only bridge char16_t, which the literals use, and the 16-bit unsigned short of the
    // library's strings.
    for (const auto& c : cases) {
        const auto* text = reinterpret_cast<const unsigned short*>(c.text.c_str());
        const ZAZ::CBasicString<unsigned short> written = ToXmlText(text);
        EXPECT_EQ(
            std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(written))),
            c.written);
    }
    // A null text gives an empty string instead of failing.
    EXPECT_TRUE(ToXmlText(nullptr).empty());
}

// Takes the replacement through a whole round trip: the packet is built, written out, parsed again
// and its title looked up.
TEST(Literal, PacketWithForbiddenCharactersReadsBack) {
    Testing::CSchemaFixture fixture;
    const ZAZ::CObjectPtr<CPacket> packet(new CPacket(fixture.GetUris(), &fixture.findings));
    CMeta* root = packet->GetMetadata();
    XML::CUri* dc = root->GetPredefinedSchema(eSchemaDublinCore);
    // Four units in, four out: T stays, U+0001 becomes a blank, and U+FFFF and the lone surrogate
    // each become U+FFFD.
    const std::u16string title = u"T\u0001\uFFFF\xD800";
    // The setter files the text under x-default, which is why the lookup after reading asks for
    // that language.
    root->SetPropertyAltLang(dc, reinterpret_cast<const unsigned short*>(u"title"),
                             reinterpret_cast<const unsigned short*>(title.c_str()));
    CMeta* read = fixture.Read(Testing::Written(*packet));
    ASSERT_NE(read, nullptr);
    auto* alt = dynamic_cast<CAlt*>(read->GetProperty(read->GetPredefinedSchema(eSchemaDublinCore),
                                                      reinterpret_cast<const unsigned short*>(u"title")));
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(
                  alt->GetTextForLang(reinterpret_cast<const unsigned short*>(u"x-default")))),
              u"T \uFFFD\uFFFD");
}

}  // namespace
}  // namespace XMP
