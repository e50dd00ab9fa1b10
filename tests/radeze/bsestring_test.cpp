/*
 * Pins down the string template for 8-bit and 16-bit units: its storage, lengths, editing,
 * searching, comparing and conversion between widths. Each test builds strings, edits them and
 * compares the result through Text, which copies out as many units as the string claims to have.
 * ExpectTerminated then checks the zero unit behind the text, which callers using the plain
 * pointer depend on. Several tests hold on to that pointer to see whether the text is stored
 * inside the object or in a heap block, and when it moves.
 */
#include "radeze/bsestring.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <utility>

#include "radeze/bseerror.h"

namespace {

using ZAZ::CBasicString;
using String = CBasicString<char>;
using WString = CBasicString<unsigned short>;
// As a count it means as far as the text goes; as a result of Find it means not found.
constexpr unsigned long npos = String::npos;

const unsigned short* W(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Goes by the stored length and not by the terminator, so zero units within the text and a wrong
// length both show up in a comparison.
std::string Text(const String& s) {
    return std::string(static_cast<const char*>(s), s.size());
}
std::u16string Text(const WString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(s)), s.size());
}

// The invariant every listed operation keeps: a terminator at the length,
// inside the reserved units.
template <typename T>
void ExpectTerminated(const CBasicString<T>& s) {
    EXPECT_LE(s.size(), s.GetCapacity());
    EXPECT_EQ(static_cast<const T*>(s)[s.size()], 0);
}

TEST(BasicString, EmptyAndReservedStrings) {
    String empty;
    EXPECT_EQ(empty.size(), 0u);
    // The capacity does not count the terminator: it is 0 here, and yet the pointer leads to a
    // readable zero unit.
    EXPECT_EQ(empty.GetCapacity(), 0u);
    ASSERT_NE(static_cast<const char*>(empty), nullptr);
    EXPECT_EQ(*static_cast<const char*>(empty), 0);

    String reserved(10ul);
    EXPECT_EQ(reserved.GetCapacity(), 10u);
    EXPECT_TRUE(reserved.empty());
    ExpectTerminated(reserved);

    String fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.empty());
}

TEST(BasicString, OutOfRangeIndexGivesAZeroOfThisThread) {
    String s("abc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[2ul], 'c');
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[-1], 0);
    // Index 3 is where the terminator stands, but the reference returned is to m_null and not into
    // the text. A write through s[s.size()] therefore cannot destroy the terminator.
    EXPECT_EQ(&s[3], &String::m_null);
    EXPECT_EQ(&s[-1], &String::m_null);
    const WString w(W(u"xy"));
    EXPECT_EQ(w[1], u'y');
    EXPECT_EQ(&w[2], &WString::m_null);

    s[7] = 'x';  // not allowed, but must not reach another string
    // The 'x' written above went into m_null, which any string of this type shares within the
    // thread. Reading 0 here means that the unit is set back to zero before it is handed out
    // again.
    EXPECT_EQ(String("q")[5], 0);
    EXPECT_EQ(String("q")[-5ul], 0);
    const char* mine = &s[3];
    // The address is compared inside the other thread while this thread is still alive and waiting
    // in get(), so the two units exist at the same time and equal addresses could only mean a
    // shared one.
    EXPECT_TRUE(std::async(std::launch::async, [mine] { return &String("q")[9] != mine; }).get())
        << "each thread has its own";
}

TEST(BasicString, InlineUpToSevenBytesThenPowerOfTwoBlocks) {
    String s("abcdefg");
    const char* inlineText = s;
    EXPECT_EQ(s.GetCapacity(), 7u);
    // Seven characters and the terminator fill the eight inline bytes, so the eighth character
    // forces a heap block. For 16-bit units the limit is three, which is why appending to "abc"
    // below moves that text as well.
    s = "abcdefgh";
    EXPECT_NE(static_cast<const char*>(s), inlineText);  // moved to the heap
    EXPECT_EQ(Text(s), "abcdefgh");
    s.Clear();
    EXPECT_EQ(static_cast<const char*>(s), inlineText);  // back inline
    EXPECT_EQ(s.GetCapacity(), 0u);
    ExpectTerminated(s);

    WString w(W(u"abc"));
    const unsigned short* inlineUnits = w;
    w += u'd';
    EXPECT_NE(static_cast<const unsigned short*>(w), inlineUnits);
    EXPECT_EQ(Text(w), u"abcd");
}

TEST(BasicString, AppendsReuseTheBlockUntilItIsFull) {
    String s;
    s += "0123456789";  // 11 units: a 32-byte block
    const char* block = s;
    // Adds the 21 letters 'a' to 'u' to the 10 digits. The 31 characters and their terminator then
    // fill the 32 bytes exactly, without the text having moved.
    for (char c = 'a'; static_cast<unsigned long>(s.size()) < 31; ++c) s += c;
    EXPECT_EQ(static_cast<const char*>(s), block);
    EXPECT_EQ(s.GetCapacity(), 31u);
    s.EnsureCapacity(5);  // never shrinks
    EXPECT_EQ(s.GetCapacity(), 31u);
    s.EnsureCapacity(100);
    EXPECT_EQ(s.GetCapacity(), 100u);
    EXPECT_EQ(s.size(), 31u);
    EXPECT_TRUE(s.StartsWith("0123456789abc"));
}

TEST(BasicString, SetAndAssignment) {
    const char* text = "abcdef";
    String s;
    s.Set(text, 3);
    EXPECT_EQ(Text(s), "abc");
    s.Set(text, npos);
    EXPECT_EQ(Text(s), "abcdef");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.empty());
    ExpectTerminated(s);

    String other("0123456789");
    s = other;
    EXPECT_EQ(Text(s), "0123456789");
    s = s;
    EXPECT_EQ(Text(s), "0123456789");
    // Assigning a part of its own text.
    s = static_cast<const char*>(s) + 4;
    EXPECT_EQ(Text(s), "456789");
}

TEST(BasicString, ExplicitCountsKeepZeroUnits) {
    String s;
    // The explicit count carries the text past the zero unit; with npos it would end after "ab".
    s.Set("ab\0cd", 5);
    EXPECT_EQ(s.size(), 5u);
    s += '\0';
    EXPECT_EQ(s.size(), 6u);
    ExpectTerminated(s);
    // Searches and comparisons see the text before the first zero unit.
    EXPECT_EQ(s.Find("cd"), npos);
    EXPECT_TRUE(s == "ab");
}

TEST(BasicString, MovedFromStringsAreEmptyAndTerminated) {
    // One text fits inline and the other needs the heap. A heap block can change hands by its
    // pointer, but inline text has to be copied, so the two moves take different paths.
    for (const char* text : {"short", "a text well beyond the inline area"}) {
        String source(text);
        String target(std::move(source));
        EXPECT_EQ(Text(target), text);
        EXPECT_TRUE(source.empty());
        ExpectTerminated(source);

        String assigned("previous long contents on the heap");
        assigned = std::move(target);
        EXPECT_EQ(Text(assigned), text);
        EXPECT_TRUE(target.empty());
        ExpectTerminated(target);
        target += "reusable";
        EXPECT_EQ(Text(target), "reusable");

        // Moving a string onto itself keeps its text, so the assignment must not empty the source
        // after it has taken it over.
        assigned = std::move(assigned);
        EXPECT_EQ(Text(assigned), text);
    }
}

TEST(BasicString, AppendInsertPrependAndSelfAliasing) {
    String s("bc");
    s.Prepend('a');
    s += 'd';
    // Only "ef" is taken, giving "abcdef". "XYZ" then goes in before 'd', and '>' in front of it
    // all.
    s.Append("efgh", 2);
    s.Insert(3, "XYZ", npos);
    s.Insert(0, '>');
    EXPECT_EQ(Text(s), ">abcXYZdef");
    s.Prepend("<<", npos);
    EXPECT_EQ(Text(s), "<<>abcXYZdef");

    // The own text as the argument, across a reallocation.
    String self("0123456");
    // The seven characters are inline and the doubled text is not, so the argument still refers to
    // the old place while the text moves to the heap.
    self += self;
    EXPECT_EQ(Text(self), "01234560123456");
    // Offset 10 holds "345", which lies behind the insertion point and is itself shifted by three
    // units to make room. It must be saved or followed to its new place, or the wrong characters
    // would be inserted.
    self.Insert(2, static_cast<const char*>(self) + 10, 3);
    EXPECT_EQ(Text(self), "01345234560123456");
    ExpectTerminated(self);

    String a("ab");
    EXPECT_EQ(Text(a + String("cd") + "ef" + 'g'), "abcdefg");
    EXPECT_EQ(Text(a + static_cast<const char*>(nullptr)), "ab");
    a += static_cast<const char*>(nullptr);
    EXPECT_EQ(Text(a), "ab");
}

TEST(BasicString, RemovingAndReplacing) {
    struct Case {
        const char* name;
        void (*edit)(String&);
        const char* input;
        const char* expected;
    };
    // Trim keeps the given range and CutOut removes it: Trim(2, 2) leaves "cd" of "abcdef", while
    // CutOut(1, 2) leaves "adef". Counts reaching past the end are cut to what is there. Vertical
    // tab and form feed do not count as whitespace here, although the standard isspace accepts
    // them.
    const Case cases[] = {
        {"Trim from 2", [](String& s) { s.Trim(2, npos); }, "abcdef", "cdef"},
        {"Trim from 2 to 2", [](String& s) { s.Trim(2, 2); }, "abcdef", "cd"},
        {"Trim longer max", [](String& s) { s.Trim(1, 99); }, "abc", "bc"},
        {"CutOut past end", [](String& s) { s.CutOut(4, 10); }, "abcdef", "abcd"},
        {"CutOut middle", [](String& s) { s.CutOut(1, 2); }, "abcdef", "adef"},
        {"Replace longer", [](String& s) { s.Replace(1, 2, "XYZ"); }, "abcd", "aXYZd"},
        {"Replace empty", [](String& s) { s.Replace(1, 2, ""); }, "abcd", "ad"},
        {"Replace same", [](String& s) { s.Replace(0, 2, "XY"); }, "abcd", "XYcd"},
        {"TrimWhitespace", [](String& s) { s.TrimWhitespace(); }, " \t x y \r\n", "x y"},
        {"TrimWhitespace only", [](String& s) { s.TrimWhitespace(); }, "   ", ""},
        {"TrimWhitespace keeps vt", [](String& s) { s.TrimWhitespace(); }, "\vx\f", "\vx\f"},
        {"RemoveAll", [](String& s) { s.RemoveAllWhitespaceChars(); }, " a\tb\nc\rd e ", "abcde"},
        {"ToLower", [](String& s) { s.ToLower(); }, "AbC\xC0\xD7", "abc\xE0\xF7"},
    };
    for (const Case& c : cases) {
        String s(c.input);
        c.edit(s);
        EXPECT_EQ(Text(s), c.expected) << c.name;
        ExpectTerminated(s);
    }

    // A hexadecimal escape takes in every hex digit that follows it, so the character after 03A3
    // has to be something like 'X' to stay a character of its own.
    WString w(W(u" \x03A3X "));
    w.TrimWhitespace();
    w.ToLower();
    EXPECT_EQ(Text(w), u"\x03C3x");
}

TEST(BasicString, FindAndTests) {
    struct Case {
        const char* text;
        const char* sub;
        unsigned long start;
        unsigned long expected;
    };
    // An empty search text is found at the start position itself, as long as that is not past the
    // end. A start equal to the length, as in the last case, is allowed but leaves nothing to
    // match.
    const Case cases[] = {
        {"abcdef", "", 3, 3},     {"abcdef", "z", 0, npos},       {"abcabc", "bc", 0, 1},
        {"abcabc", "bc", 2, 4},   {"abcabc", "abcabcd", 0, npos}, {"", "", 0, 0},
        {"abcabc", "c", 6, npos},
    };
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub;
        // The adapters widen both texts, so the 16-bit search has to give the same positions as
        // the 8-bit one for the whole table.
        ZAZ::CStringAdapter<char, unsigned short> w(c.text);
        ZAZ::CStringAdapter<char, unsigned short> sub(c.sub);
        EXPECT_EQ(w.Find(sub, c.start), c.expected) << c.text << " / " << c.sub << " (16-bit)";
    }

    String s("abcdef");
    EXPECT_EQ(s.Find('d', 0), 3u);
    EXPECT_EQ(s.Find('a', 1), npos);
    EXPECT_EQ(s.Find('\0', 0), 6u);  // the 8-bit search finds the terminator
    EXPECT_EQ(WString(W(u"abc")).Find(static_cast<unsigned short>(0), 0), npos);
    EXPECT_TRUE(s.Contains("cde"));
    EXPECT_FALSE(s.Contains("ce"));

    EXPECT_TRUE(s.StartsWith("abc"));
    EXPECT_TRUE(s.StartsWith(""));
    EXPECT_FALSE(s.StartsWith("abcdefg"));
    EXPECT_TRUE(s.StartsWith(String("abcdef")));
    EXPECT_TRUE(s.EndsWith("def"));
    EXPECT_TRUE(s.EndsWith(""));
    EXPECT_FALSE(s.EndsWith("abcdefg"));
    EXPECT_FALSE(s.EndsWith("dex"));
    EXPECT_TRUE(s.EndsWith(String("abcdef")));
    EXPECT_TRUE(WString(W(u"name.pdf")).EndsWith(W(u".pdf")));
}

TEST(BasicString, Comparison) {
    // The first differing unit decides, not the length; the length counts only when one text
    // begins with the other, as with "ab" and "abc".
    EXPECT_FALSE(String("b") < String("aa"));
    EXPECT_TRUE(String("aa") < String("b"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_TRUE(String("abc") <= String("abc"));
    EXPECT_TRUE(String("abc") >= String("abc"));
    EXPECT_TRUE(String("abd") > String("abc"));
    EXPECT_TRUE(String("a\xE9") > String("az"));  // units compare unsigned
    EXPECT_TRUE(WString(W(u"\xE9")) > WString(W(u"z")));
    // Read as signed 16-bit values, 0xFFFF would be -1 and the order would turn round.
    EXPECT_TRUE(WString(W(u"\xFFFF")) > WString(W(u"\x7FFF")));

    EXPECT_TRUE(String("abc") == String("abc"));
    EXPECT_TRUE(String("abc") != String("abd"));
    EXPECT_TRUE(String("abc") != String("ab"));
    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_TRUE(String("abc") != "abcd");
    EXPECT_TRUE(String("abc") < "abd");
    EXPECT_TRUE(String("abc") > "ab");
    EXPECT_TRUE(String("abc") <= "abc");
    EXPECT_TRUE(String("\xE9") > "z");
    EXPECT_TRUE(WString(W(u"abc")) == W(u"abc"));
    EXPECT_TRUE(WString(W(u"abc")) < W(u"abd"));
}

TEST(BasicString, CopyTo) {
    String s("abc");
    // Without a buffer the call returns the units needed, terminator included: 3 + 1. A buffer of
    // 3 is then refused with 0 and left untouched, so a caller never gets a shortened copy.
    EXPECT_EQ(s.CopyTo(nullptr, 0), 4u);
    char buffer[8] = "zzzzzzz";
    EXPECT_EQ(s.CopyTo(buffer, 3), 0u);
    EXPECT_STREQ(buffer, "zzzzzzz");
    EXPECT_EQ(s.CopyTo(buffer, 4), 4u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(BasicString, DirectFillThenAdjustLength) {
    String s;
    s.EnsureCapacity(20);
    // Space must be reserved before the pointer is taken, since growing may move the text. Writing
    // through the pointer does not update the length; AdjustLength(npos) finds it from the
    // terminator, 15 here, and AdjustLength(6) then cuts the text to "filled".
    char* units = s;
    std::strcpy(units, "filled directly");
    s.AdjustLength(npos);
    EXPECT_EQ(Text(s), "filled directly");
    s.AdjustLength(6);
    EXPECT_EQ(s.size(), 6u);
}

TEST(BasicString, PositionsBeyondTheTextAreClamped) {
    String s("abc");
    s.CutOut(10, 2);
    // Position 5 becomes 3, the end of the text, where there is nothing to remove, so this appends
    // 'x' and gives "abcx". The insertion at 99 likewise becomes an append.
    s.Replace(5, 1, "x");
    s.Insert(99, "yz", npos);
    EXPECT_EQ(Text(s), "abcxyz");
    s.Trim(50, npos);
    EXPECT_TRUE(s.empty());
    ExpectTerminated(s);
    // Find does not clamp its start: 4 lies past the length of 3, so not even an empty text is
    // found there.
    EXPECT_EQ(String("abc").Find("", 4), npos);
    EXPECT_EQ(String("abc").Find('c', 4), npos);
}

TEST(BasicString, ImpossibleSizesThrowTheOutOfMemoryErrorAndKeepTheText) {
    // The counts given to Append and Insert are far larger than the one-character source, so the
    // size has to be refused before anything is copied.
    const std::function<void(String&)> edits[] = {
        [](String& s) { s.EnsureCapacity(npos); },
        [](String& s) { s.Append("x", npos - 1); },  // the sum must not wrap round
        [](String& s) { s.Insert(1, "x", npos / 2); },
    };
    for (const auto& edit : edits) {
        String s("text beyond the inline area");
        unsigned long capacity = s.GetCapacity();
        try {
            edit(s);
            ADD_FAILURE() << "no throw";
        } catch (const ZAZ::CError* error) {
            // The error is thrown as a pointer to a shared object, so it is recognised by its
            // address and not deleted here.
            EXPECT_EQ(error, ZAZ::CError::GetMemoryAllocateError());
        }
        EXPECT_EQ(Text(s), "text beyond the inline area");
        EXPECT_EQ(s.GetCapacity(), capacity);
    }
    EXPECT_THROW(String{npos}, const ZAZ::CError*);
}

TEST(StringAdapter, ConvertsBetweenWidths) {
    ZAZ::CStringAdapter<char, unsigned short> wide("ascii text");
    EXPECT_EQ(Text(wide), u"ascii text");
    ExpectTerminated(wide);
    ZAZ::CStringAdapter<unsigned short, char> narrow(W(u"back again"));
    EXPECT_EQ(Text(narrow), "back again");
    ExpectTerminated(narrow);

    // A null text converts to an empty string that is still terminated, in both directions.
    ZAZ::CStringAdapter<char, unsigned short> nullWide(nullptr);
    EXPECT_TRUE(nullWide.empty());
    ExpectTerminated(nullWide);
    ZAZ::CStringAdapter<unsigned short, char> nullNarrow(nullptr);
    EXPECT_TRUE(nullNarrow.empty());
}

}  // namespace
