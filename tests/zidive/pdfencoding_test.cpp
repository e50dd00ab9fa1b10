/*
 * Checks the WinAnsi and PDFDoc encodings in both directions, from a byte code to Unicode and from
 * a glyph name or Unicode value back to a code. Decoding goes through UnicodeOf, which reports an
 * unmapped code as 0. Encoding gives -1 when there is no code; EncodeEx wants an exact match,
 * while Encode may fall back to a similar character.
 */
#include "zidive/pdfencoding.h"

#include <gtest/gtest.h>

namespace PDF {
namespace {

// The 0xFFFF filling would show up as the result if a call reported one value without writing it.
unsigned short UnicodeOf(const CSimpleEncoding& encoding, unsigned short code) {
    unsigned short out[2] = {0xFFFF, 0xFFFF};
    return encoding.GetUnicodes(code, out, 2) == 1 ? out[0] : 0;
}

TEST(Encoding, WinAnsiDecodesFreeCodesAsBulletsAndEncodesSpacesAndHyphens) {
    const CSimpleEncoding& win = CEncoding::m_winansi;
    for (unsigned short code : {127, 129, 141, 143, 144, 149, 157})
        EXPECT_EQ(UnicodeOf(win, code), 0x2022) << code;
    EXPECT_EQ(UnicodeOf(win, 160), 0x00A0);
    EXPECT_EQ(UnicodeOf(win, 173), 0x00AD);
    EXPECT_EQ(UnicodeOf(win, 0x80), 0x20AC);
    EXPECT_EQ(UnicodeOf(win, 0x41 + 0x100), 0x0041);  // the low byte counts
    // With no buffer the call only counts: 0 for an unmapped code, 1 for a mapped one.
    EXPECT_EQ(win.GetUnicodes(20, nullptr, 0), 0u);
    EXPECT_EQ(win.GetUnicodes(0x41, nullptr, 0), 1u);

    // Several codes decode to the bullet, but encoding must settle on 149.
    EXPECT_EQ(win.Encode("bullet"), 149);
    EXPECT_EQ(win.EncodeEx(0x2022), 149);
    EXPECT_EQ(win.EncodeEx(0x00A0), 160);
    EXPECT_EQ(win.EncodeEx(0x00AD), 173);
    EXPECT_EQ(win.Encode("space"), 32);
    EXPECT_EQ(win.Encode("hyphen"), 45);
    // 0 is a valid answer, for .notdef and a null name; an unknown name gives -1.
    EXPECT_EQ(win.Encode(".notdef"), 0);
    EXPECT_EQ(win.Encode(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(win.Encode("uni0041"), -1);
    EXPECT_EQ(win.EncodeEx(0x0100), -1);
}

TEST(Encoding, PDFDocTableAndFallbacks) {
    const CSimpleEncoding& doc = CEncoding::m_pdfdoc;
    struct Case {
        unsigned short code, unicode;
    };
    for (const Case& c : {Case{0x18, 0x02D8}, Case{0x1F, 0x02DC}, Case{0x41, 0x41}, Case{0x80, 0x2022},
                          Case{0x8A, 0x2212}, Case{0x93, 0xFB01}, Case{0x9E, 0x017E}, Case{0xA0, 0x20AC},
                          Case{0xE9, 0xE9}, Case{0x7F, 0}, Case{0x9F, 0}, Case{0xAD, 0}, Case{0x09, 0}}) {
        EXPECT_EQ(UnicodeOf(doc, c.code), c.unicode) << c.code;
        // An expected 0 means the code is unmapped, so there is nothing to encode back.
        if (c.unicode != 0) {
            EXPECT_EQ(doc.EncodeEx(c.unicode), c.code) << c.code;
        }
    }
    EXPECT_EQ(doc.EncodeEx(0x0009), -1);
    EXPECT_EQ(doc.EncodeEx(0x00A0), -1);
    // Code 0xA0 is the Euro here, so the no-break space becomes a plain space, 0x20, where
    // EncodeEx refuses it.
    EXPECT_EQ(doc.Encode(static_cast<unsigned short>(0x00A0)), 0x20);
    EXPECT_EQ(doc.Encode(static_cast<unsigned short>(0x00AD)), 0x2D);
    EXPECT_EQ(doc.Encode(static_cast<unsigned short>(0x4E2D)), -1);
    EXPECT_EQ(doc.Encode("Euro"), 0xA0);
}

}  // namespace
}  // namespace PDF
