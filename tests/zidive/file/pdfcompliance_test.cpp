/*
 * Checks the conversions between a compliance code and its part, level, version, key text and
 * display name, and the rules for merging documents of different compliance. The first two tests
 * build CCompliance from a code, from a part and level pair or from a version and compare what the
 * getters derive. The merge test runs a table of target and content pairs through the two query
 * methods and then through the merge itself. The last test covers the key tables in 8-bit and
 * 16-bit characters, which must agree entry by entry.
 */
#include "zidive/file/pdfcompliance.h"

#include <gtest/gtest.h>

#include <string>

#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

using Level = CCompliance::TPDFAConfLevel;

// ConvertCompliance fills the string passed in; a code it does not know gives "unk" and not an
// empty key.
std::string Key(TPDFCompliance code) {
    std::string key;
    CFile::ConvertCompliance(code, key);
    return key;
}

// With false the name goes into an empty string here; the last test passes true and gets the name
// added behind the text already present.
std::string DisplayName(const CCompliance& compliance) {
    std::string text;
    compliance.GetDisplayName(text, false);
    return text;
}

TEST(Compliance, CodesDeriveTheirPartLevelVersionAndNames) {
    struct Case {
        TPDFCompliance code;
        bool pdfa;
        int part;
        Level level;
        ZAZ::CMajorMinorVersion version;
        const char* key;
        const char* name;
    };
    // An unknown code is kept as it is by GetCode, while everything derived from it falls back: no
    // part, no level, version 0.0, key "unk" and an empty display name.
    const Case cases[] = {
        {ePDF10, false, 0, CCompliance::eLevelNone, {1, 0}, "pdf1.0", "PDF 1.0"},
        {ePDF15, false, 0, CCompliance::eLevelNone, {1, 5}, "pdf1.5", "PDF 1.5"},
        {ePDF20, false, 0, CCompliance::eLevelNone, {2, 0}, "pdf2.0", "PDF 2.0"},
        {ePDFA1b, true, 1, CCompliance::eLevelB, {1, 4}, "pdfa-1b", "PDF/A-1b"},
        {ePDFA1a, true, 1, CCompliance::eLevelA, {1, 4}, "pdfa-1a", "PDF/A-1a"},
        {ePDFA2u, true, 2, CCompliance::eLevelU, {1, 7}, "pdfa-2u", "PDF/A-2u"},
        {ePDFA3a, true, 3, CCompliance::eLevelA, {1, 7}, "pdfa-3a", "PDF/A-3a"},
        {0x1800, false, 0, CCompliance::eLevelNone, {0, 0}, "unk", ""},
        {0x1704, false, 0, CCompliance::eLevelNone, {0, 0}, "unk", ""},
        {0x1721, false, 0, CCompliance::eLevelNone, {0, 0}, "unk", ""},
        {ePDFUnknown, false, 0, CCompliance::eLevelNone, {0, 0}, "unk", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const CCompliance compliance(c.code);
        EXPECT_EQ(compliance.GetCode(), c.code);
        EXPECT_EQ(compliance.IsPDFA(), c.pdfa);
        EXPECT_EQ(compliance.GetPart(), c.part);
        EXPECT_EQ(compliance.GetLevel(), c.level);
        EXPECT_EQ(compliance.GetVersion(), c.version);
        EXPECT_EQ(Key(c.code), c.key);
        EXPECT_EQ(DisplayName(compliance), c.name);
        // Several unknown codes share the key "unk", so it cannot lead back to one code; the way
        // back is checked for the named rows.
        if (std::string(c.key) != "unk") {
            EXPECT_EQ(CFile::ConvertCompliance(c.key), c.code);
        }
    }
}

TEST(Compliance, PartAndLevelPairsAndVersions) {
    EXPECT_EQ(CCompliance(1, CCompliance::eLevelB).GetCode(), ePDFA1b);
    // A pair must exist as a whole: level U is accepted for parts 2 and 3 but not for part 1, and
    // a part without a level gives no code either.
    EXPECT_EQ(CCompliance(1, CCompliance::eLevelU).GetCode(), ePDFUnknown);
    EXPECT_EQ(CCompliance(2, CCompliance::eLevelA).GetCode(), ePDFA2a);
    EXPECT_EQ(CCompliance(3, CCompliance::eLevelU).GetCode(), ePDFA3u);
    EXPECT_EQ(CCompliance(4, CCompliance::eLevelB).GetCode(), ePDFUnknown);
    EXPECT_EQ(CCompliance(2, CCompliance::eLevelNone).GetCode(), ePDFUnknown);

    EXPECT_EQ(CCompliance(ZAZ::CMajorMinorVersion(1, 6)).GetCode(), ePDF16);
    EXPECT_EQ(CCompliance(ZAZ::CMajorMinorVersion(2, 0)).GetCode(), ePDF20);
    // A version without a code is not remembered: 1.8 comes back as the default version.
    const CCompliance future(ZAZ::CMajorMinorVersion(1, 8));
    EXPECT_EQ(future.GetCode(), ePDFUnknown);
    EXPECT_EQ(future.GetVersion(), ZAZ::CMajorMinorVersion());

    // PDF/A-1b stands for version 1.4, so a minimum of 1.5 turns it into plain PDF 1.5 and the
    // PDF/A claim is lost. PDF/A-2b stands for 1.7, so a minimum of 1.4 changes nothing.
    CCompliance raised(ePDFA1b);
    raised.SetMinimalVersion({1, 5});
    EXPECT_EQ(raised.GetCode(), ePDF15);
    EXPECT_FALSE(raised.IsPDFA());
    CCompliance kept(ePDFA2b);
    kept.SetMinimalVersion({1, 4});
    EXPECT_EQ(kept.GetCode(), ePDFA2b);
}

TEST(Compliance, MergeRulesOnATableOfLevels) {
    struct Case {
        TPDFCompliance target, content;
        bool canMerge, compatible;
        TPDFCompliance merged;
    };
    // The order of a pair matters: 2b takes in 2u and stays 2b, while 3u with 2b content drops to
    // 3b. Part 1 does not mix with part 2: 1b with 2b becomes plain 1.7, the higher version of the
    // two. PDF 2.0 and 1.7 are incompatible in both directions, yet the merge still yields 2.0.
    const Case cases[] = {
        {ePDFA2b, ePDFA2u, true, true, ePDFA2b},    {ePDFA2b, ePDFA2a, true, true, ePDFA2b},
        {ePDFA2b, ePDFA3b, false, true, ePDFA3b},   {ePDFA3u, ePDFA2a, true, true, ePDFA3u},
        {ePDFA3u, ePDFA2b, false, true, ePDFA3b},   {ePDFA1a, ePDFA1b, false, true, ePDFA1b},
        {ePDFA1b, ePDFA2b, false, true, ePDF17},    {ePDFA2b, ePDFA1a, false, true, ePDF17},
        {ePDFA1b, ePDF15, false, true, ePDF15},     {ePDFA2u, ePDF17, false, true, ePDF17},
        {ePDF17, ePDF14, true, true, ePDF17},       {ePDF17, ePDFA1b, true, true, ePDF17},
        {ePDF14, ePDF17, false, true, ePDF17},      {ePDF17, ePDF20, false, false, ePDF20},
        {ePDF20, ePDF17, false, false, ePDF20},     {ePDFUnknown, ePDFA2u, true, true, ePDFA2u},
        {ePDF17, ePDFUnknown, false, true, ePDF17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Key(c.target) + " <- " + Key(c.content));
        const CCompliance target(c.target), content(c.content);
        EXPECT_EQ(target.CanMergeWith(content), c.canMerge);
        EXPECT_EQ(target.IsCompatibleWith(content), c.compatible);
        // The merge changes its object, so it works on a copy. It is run even where CanMergeWith
        // is false, because it must then lower or raise the result as the table says.
        CCompliance merged = target;
        merged.MergeCompliance(content);
        EXPECT_EQ(merged.GetCode(), c.merged);
        EXPECT_EQ(merged.IsPDFA(), CCompliance(c.merged).IsPDFA());
    }
}

TEST(Compliance, KeysAreExactAndComeInBothWidths) {
    // Case, a missing level and a surplus character each make a key unknown, and so does a null
    // pointer.
    EXPECT_EQ(CFile::ConvertCompliance("PDFA-1B"), ePDFUnknown);
    EXPECT_EQ(CFile::ConvertCompliance("pdfa-1"), ePDFUnknown);
    EXPECT_EQ(CFile::ConvertCompliance("pdfa-1bb"), ePDFUnknown);
    EXPECT_EQ(CFile::ConvertCompliance(static_cast<const char*>(nullptr)), ePDFUnknown);
    const unsigned short wide[] = {'p', 'd', 'f', 'a', '-', '3', 'u', 0};
    EXPECT_EQ(CFile::ConvertCompliance(wide), ePDFA3u);

    // The two tables are parallel: the same index must hold the same code in both, which the loop
    // relies on.
    const TComplianceStr<char>* narrow = nullptr;
    const TComplianceStr<unsigned short>* utf16 = nullptr;
    ASSERT_EQ(GetComplianceStrs(&narrow), 17);
    ASSERT_EQ(GetComplianceStrs(&utf16), 17);
    EXPECT_STREQ(narrow[9].key, "pdfa-1a");
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(utf16[i].code, narrow[i].code);
        EXPECT_EQ(CFile::ConvertCompliance(utf16[i].key), narrow[i].code);
    }

    const unsigned short unknown[] = {'u', 'n', 'k', 0};
    ZAZ::CBasicString<unsigned short> text;
    CFile::ConvertCompliance(0x1800, text);
    EXPECT_TRUE(text == unknown);
    std::string name = "Level: ";
    CCompliance(ePDFA2u).GetDisplayName(name, true);
    EXPECT_EQ(name, "Level: PDF/A-2u");
}

}  // namespace
}  // namespace PDF
