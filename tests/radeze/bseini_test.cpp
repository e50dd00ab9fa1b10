/*
 * Parses INI text held in memory streams and checks lookups, typed reads, edits and the bytes
 * written back. Text goes through Parse into a CIniFile; the tests then query a section by name or
 * compare what Stored collects from Store. Lookups ignore letter case, while stored output shows
 * what is kept: section names in lower case, keys in the case last given. Expected output starts
 * with the UTF-8 byte order mark, which is written even for a file with no sections.
 */
#include "radeze/bseini.h"

#include <gtest/gtest.h>

#include <string>

#include "radeze/bsememorystream.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::ReadRest;
using Testing::TBytes;

// The result points into the argument's own buffer. A literal argument makes a temporary that
// lives to the end of the full expression, long enough for a lookup but not for a pointer kept
// afterwards.
const unsigned short* U(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// The value as text; "<absent>" for null.
std::u16string Value(const unsigned short* value) {
    return value == nullptr ? u"<absent>" : std::u16string(reinterpret_cast<const char16_t*>(value));
}

CObjectPtr<CMemoryStream> Stream(const std::string& bytes) {
    return new CMemoryStream(bytes.data(), bytes.size());
}

CObjectPtr<CIniFile> Parse(const std::string& text) {
    return CIniFile::Create(Stream(text), CTextStream::eDetect);
}

std::string Stored(const CIniFile& file) {
    const CObjectPtr<CMemoryStream> target(new CMemoryStream());
    EXPECT_TRUE(file.Store(target));
    // Goes back to the start, so that ReadRest collects what Store has just written.
    target->Reset();
    const TBytes bytes = ReadRest(target);
    return std::string(bytes.begin(), bytes.end());
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(IniFileTest, LinesAreTakenByTheRules) {
    // Line ends are mixed here, and the last line has none, yet y=2 must still count as an entry.
    const auto file = Parse(
        "orphan=before any section\n"
        "; comment=not an entry\n"
        "[Fonts]\r\n"
        "  \t Arial = arial.ttf \t\n"
        "Empty=   \n"
        "NoEquals\n"
        "a=b=c\n"
        "#hash=value ; kept;\n"
        "=empty key\n"
        "Dup=first\n"
        "DUP=second\n"
        "[ A ] trailing text\n"
        "x=1\n"
        "[Sec\n"
        "y=2");
    for (const char16_t* name : {u"fonts", u"FONTS", u"Fonts"}) ASSERT_NE(file->GetSection(U(name)), nullptr);
    const CIniFile::CSection& fonts = *file->GetSection(U(u"fonts"));
    struct Case {
        std::u16string key, value;
    } const cases[] = {
        {u"ARIAL", u"arial.ttf"}, {u"Empty", u"<absent>"},      {u"NoEquals", u"<absent>"},
        {u"a", u"b=c"},           {u"#hash", u"value ; kept;"}, {u"", u"empty key"},
        {u"dup", u"second"},      {u"orphan", u"<absent>"},     {u"; comment", u"<absent>"},
    };
    // The first "=" splits a line, so a=b=c gives key a and value b=c. Blanks around key and value
    // are dropped, and a blank value reads as null just like a missing key. A ";" inside a value
    // and a "#" before a key are ordinary text.
    for (const Case& c : cases)
        EXPECT_EQ(Value(fonts[U(c.key)]), c.value) << std::string(c.key.begin(), c.key.end());

    // A repeated key keeps its place and takes the letter case last given.
    const auto& entries = fonts.GetEntries();
    // Arial, a, #hash, the empty key and Dup make five: Empty and NoEquals leave no entry, and DUP
    // reuses the place of Dup.
    EXPECT_EQ(entries.GetCount(), 5);
    int last = entries.GetBegin();
    for (int i = last; i != entries.GetEnd(); i = entries.GetNext(i)) last = i;
    EXPECT_EQ(Value(entries.GetKey(last)), u"DUP");

    // A header keeps its spaces; one without "]" leaves the section as it was.
    const CIniFile::CSection* spaced = file->GetSection(U(u" a "));
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(Value((*spaced)[U(u"x")]), u"1");
    EXPECT_EQ(Value((*spaced)[U(u"y")]), u"2");
    EXPECT_EQ(file->GetSection(U(u"A")), nullptr);
    EXPECT_EQ(file->GetSection(U(u"sec")), nullptr);
}

TEST(IniFileTest, RepeatedHeaderReplacesTheSection) {
    const auto file = Parse("[S]\na=1\n[other]\n[s]\nb=2\n");
    const CIniFile::CSection* section = file->GetSection(U(u"S"));
    ASSERT_NE(section, nullptr);
    // The second header differs in letter case alone, so it names the same section and starts it
    // empty.
    EXPECT_EQ((*section)[U(u"a")], nullptr);
    EXPECT_EQ(Value((*section)[U(u"b")]), u"2");
    // The replaced name keeps its place.
    EXPECT_EQ(Stored(*file), kBom + "[s]\nb=2\n[other]\n");
}

TEST(IniFileTest, TypedValues) {
    const auto file = Parse(
        "[v]\nt1=True\nt2=TRUE\nf=false\nyes=yes\none=1\n"
        "i1=42\ni2=-7\ni3=0x1F\ni4=12abc\ni5=abc\n");
    const CIniFile::CSection* v = file->GetSection(U(u"v"));
    ASSERT_NE(v, nullptr);
    struct BoolCase {
        std::u16string key;
        bool expectedWithFalse, expectedWithTrue;
    } const bools[] = {
        {u"t1", true, true},   {u"t2", true, true},   {u"f", false, false},
        {u"yes", false, true}, {u"one", false, true}, {u"absent", false, true},
    };
    // Asking with both defaults tells a parsed value from a fallback: f is false either way, while
    // yes and 1 are not recognised and return the default, as an absent key does.
    for (const BoolCase& c : bools) {
        EXPECT_EQ(v->GetBoolValue(U(c.key), false), c.expectedWithFalse);
        EXPECT_EQ(v->GetBoolValue(U(c.key), true), c.expectedWithTrue);
    }
    struct IntCase {
        std::u16string key;
        int expected;
    } const ints[] = {{u"i1", 42}, {u"i2", -7}, {u"i3", 31}, {u"i4", 12}, {u"i5", 0}, {u"absent", 99}};
    // The absent key gives the default 99, but abc is present and gives 0. 12abc stops at the
    // first letter, and 0x1F is read as hexadecimal: 16 + 15 = 31.
    for (const IntCase& c : ints) EXPECT_EQ(v->GetIntValue(U(c.key), 99), c.expected);
}

TEST(IniFileTest, StoreWritesUtf8AndRoundTrips) {
    const auto file = Parse("[Fonts]\nArial=x\n");
    EXPECT_EQ(Stored(*file), kBom + "[fonts]\nArial=x\n");

    // UTF-16 input with a mark; non-ASCII text survives the trip to UTF-8.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("[\0S\0]\0\n\0K\0=\0\xE4\0\n\0", 16);
    // Eight little-endian units follow the two-byte mark. Their zero bytes are why utf16 is built
    // with explicit lengths.
    const auto wide = CIniFile::Create(Stream(utf16), CTextStream::eDetect);
    const std::string stored = Stored(*wide);
    EXPECT_EQ(stored, kBom + "[s]\nK=\xC3\xA4\n");
    const auto reloaded = Parse(stored);
    // Equal bytes show that the mark is taken as a sign of the encoding and does not slip into the
    // text.
    EXPECT_EQ(Stored(*reloaded), stored);
    EXPECT_EQ(Value((*reloaded->GetSection(U(u"S")))[U(u"k")]), u"\u00E4");
}

TEST(IniFileTest, NamesAndValuesOfAnyLength) {
    const std::string name(50000, 'N'), key(100000, 'k'), value(200000, 'v');
    const std::string text = "[" + name + "]\n" + key + "=" + value + "\n";
    const auto file = Parse(text);
    const CIniFile::CSection* section = file->GetSection(U(std::u16string(name.begin(), name.end())));
    ASSERT_NE(section, nullptr);
    const std::u16string wideKey(key.begin(), key.end());
    EXPECT_EQ(Value((*section)[U(wideKey)]), std::u16string(value.begin(), value.end()));
    // Store writes the section name folded but key and value as given, so the name alone is
    // lowered for the comparison.
    std::string folded = name;
    for (char& c : folded) c = 'n';
    EXPECT_EQ(Stored(*file), kBom + "[" + folded + "]\n" + key + "=" + value + "\n");
}

TEST(IniFileTest, UnreadableStreamGivesAnEmptyFile) {
    // A null stream still yields a file object, one without sections, so its stored form is the
    // mark alone.
    const auto file = CIniFile::Create(nullptr, CTextStream::eDetect);
    ASSERT_TRUE(file);
    EXPECT_EQ(Stored(*file), kBom);
    const auto empty = Parse("");
    EXPECT_EQ(empty->GetSection(U(u"")), nullptr);
    EXPECT_FALSE(file->Store(nullptr));
}

TEST(IniFileTest, EntriesChangedThroughTheSection) {
    const auto file = Parse("[s]\nkey=old\nother=1\n");
    CIniFile::CSection* section = file->GetSection(U(u"s"));
    ASSERT_NE(section, nullptr);
    // The length 3 cuts "newer text" to "new". KEY matches the existing key and takes over its
    // place, and because GetSection hands out the file's own section, the edits show up in Stored.
    section->AddEntry(U(u"KEY"), U(u"newer text"), 3);
    section->AddEntry(U(u"added"), U(u"v"));
    section->Delete(U(u"other"));
    EXPECT_EQ(Value((*section)[U(u"key")]), u"new");
    EXPECT_EQ((*section)[U(u"other")], nullptr);
    EXPECT_EQ(Stored(*file), kBom + "[s]\nKEY=new\nadded=v\n");
}

}  // namespace
}  // namespace ZAZ
