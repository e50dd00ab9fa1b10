/*
 * Covers error objects: a code that selects a message template, plus named properties that fill
 * the template's placeholders. Most tests build an error, add properties, format it into a 16-bit
 * buffer and compare the narrowed text. Others pin down the property list itself, cloning and
 * copying, the joining of texts with an inner error's message, and errors that take their text
 * from the operating system. Formatting also changes state, since it marks the properties it
 * places, so its order relative to cloning matters.
 */
#include "radeze/bseerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using ZAZ::CErrnoError;
using ZAZ::CError;
using ZAZ::CErrorProperties;

using U16 = std::basic_string<unsigned short>;

// Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9,
// not 0xFFE9. The text must not be null.
U16 Wide(const char* text) {
    U16 wide;
    for (; *text != 0; ++text) wide.push_back(static_cast<unsigned char>(*text));
    return wide;
}

// Null gives an empty string. Each unit is cut to its low byte, which is enough for the ASCII
// texts compared here.
std::string Narrow(const unsigned short* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) narrow.push_back(static_cast<char>(*text));
    return narrow;
}

std::string Format(ZAZ::IError& error) {
    unsigned short buffer[1024];
    // A result of 0 means that there is no text and the buffer was not written, so reading it
    // would read uninitialised memory.
    if (error.FormatMessage(buffer, 1024) == 0) return "<none>";
    return Narrow(buffer);
}

TEST(ErrorLevel, FollowsTheErrorAndWarningBits) {
    struct Case {
        TPDFErrorCode code;
        int level;
    };
    // The level 2 codes here carry bit 0x80000000 and the level 1 code carries 0x8000 without it.
    // 0x80008000 has both, and the error bit wins.
    for (const Case& c :
         {Case{0, 0}, Case{0x00300030, 0}, Case{0x00418000, 1}, Case{0x80308001, 2}, Case{0x80008000, 2}}) {
        EXPECT_EQ(CError(c.code).GetLevel(), c.level) << std::hex << c.code;
    }
    // The number 2 has neither level bit, yet an operating system error still counts as level 2.
    CErrnoError osError(2);
    osError.GetProperties().Add("File", "x");
    EXPECT_EQ(osError.GetLevel(), 2);
}

TEST(ErrorFormat, TemplatesGetTheirPropertiesSubstituted) {
    struct Case {
        TPDFErrorCode code;
        std::function<void(CErrorProperties&)> fill;
        const char* expected;
    };
    const Case cases[] = {
        {0x00000000, [](CErrorProperties&) {}, "The operation was completed successfully."},
        {0x00418604, [](CErrorProperties& p) { p.Add("key", "Root"); },
         "The key Root is required but missing."},
        {0x00300030, [](CErrorProperties& p) { p.Add("name", Wide("Job").c_str()); },
         "Task 'Job' scheduled."},
        {0x8030001D,
         [](CErrorProperties& p) {
             p.Add("host", "example.org");
             p.Add("port", 80);
         },
         "Failed to establish TCP connection to example.org:80."},
        {0x8030001F,
         [](CErrorProperties& p) {
             p.Add("verb", "GET");
             p.Add("host", "h");
             p.Add("resource", "/r");
         },
         "Failed to send HTTP GET request to http://h/r."},
        {0x0A188011,
         [](CErrorProperties& p) {
             p.Add("n1", 1);
             p.Add("n2", 2LL);
             p.Add("dn", -17);
             // The template ends in "%dp%%)": once the placeholder is replaced, the remaining
             // percent sign finds no closing partner and stays, which gives "50%".
             p.Add("dp", 50);
         },
         "Different file size: 1 <-> 2 (-17 bytes, 50%)."},
        {0x02418A09, [](CErrorProperties& p) { p.Add(CError::g_szPageNo, 3); },
         "The image's resolution on page no. 3 must be in the configured range."},
        {0x80300101, [](CErrorProperties& p) { p.Add("error", true); }, "true"},
        {0x80300101, [](CErrorProperties& p) { p.Add("error", 2.5); }, "2.5"},
        {0x80300101, [](CErrorProperties& p) { p.Add("error", static_cast<const char*>(nullptr)); },
         "(null)"},
        // Placeholders without a property stay literal, both "%" included.
        {0x00410305, [](CErrorProperties&) {}, "The object %obj% is empty (null)."},
        {0x00410305, [](CErrorProperties& p) { p.Add("other", 1); }, "The object %obj% is empty (null)."},
        {0x0A188011, [](CErrorProperties& p) { p.Add("dp", 9); },
         "Different file size: %n1% <-> %n2% (%dn% bytes, 9%)."},
        // "%02x, recovery action %" would be a name of 21 characters: not a placeholder.
        {0x8A040063, [](CErrorProperties& p) { p.Add("02x, recovery action ", "no"); },
         "Error in DCT stream: At marker 0x%02x, recovery action %d."},
        {0x8A04000D, [](CErrorProperties& p) { p.Add("d, caller expects ", "X"); },
         "Error in DCT stream: Wrong JPEG library version: library is Xd."},
    };
    for (const Case& c : cases) {
        CError error(c.code);
        c.fill(error.GetProperties());
        EXPECT_EQ(Format(error), c.expected) << std::hex << c.code;
    }
}

TEST(ErrorFormat, PlacedPropertiesAreMarkedUsed) {
    CError error(0x00418604);
    error.GetProperties().Add("key", "Root");
    error.GetProperties().Add("extra", 5);
    // Called for its side effect: placing a property in the text marks it used, so that the
    // leftovers can be told apart afterwards.
    Format(error);
    EXPECT_TRUE(error.GetProperties().Find("key")->IsUsed());
    EXPECT_FALSE(error.GetProperties().Find("extra")->IsUsed());
}

TEST(ErrorFormat, PlaceholderNamesHoldAtMost19Characters) {
    const std::string name19(19, 'n'), name20(20, 'n');
    CErrorProperties properties;
    properties.Add(name19.c_str(), "A");
    properties.Add(name20.c_str(), "B");
    // Looping over addresses lets the expectation below tell by pointer which of the two names is
    // being tried.
    for (const std::string* name : {&name19, &name20}) {
        const U16 text = Wide(("<%" + *name + "%>").c_str());
        unsigned short buffer[64];
        CError::FormatTemplate(text.c_str(), properties, buffer, 64);
        EXPECT_EQ(Narrow(buffer), name == &name19 ? "<A>" : "<%" + name20 + "%>");
    }
    // A percent sign with no partner is ordinary text. The result counts the terminator: 9
    // characters plus 1 make 10.
    const U16 unterminated = Wide("100% sure");
    unsigned short buffer[64];
    EXPECT_EQ(CError::FormatTemplate(unterminated.c_str(), properties, buffer, 64), 10u);
    EXPECT_EQ(Narrow(buffer), "100% sure");

    // Two adjacent percent signs are no escape for a single one; they enclose a name of length
    // zero.
    properties.Add("", "E");
    const U16 empty = Wide("a%%b");
    CError::FormatTemplate(empty.c_str(), properties, buffer, 64);
    EXPECT_EQ(Narrow(buffer), "aEb") << "an empty name is looked up like any other";
}

TEST(ErrorFormat, SmallBufferCutsAndNullBufferMeasures) {
    CError error(0x00418604);  // "The key %key% is required but missing."
    error.GetProperties().Add("key", "Root");
    error.GetProperties().Add("unused", "123456");
    // The capacity includes the terminator, so 10 units hold the 9 characters of "The key R", and
    // the cut falls inside the substituted value.
    unsigned short buffer[10];
    EXPECT_EQ(error.FormatMessage(buffer, 10), 10u);
    EXPECT_EQ(Narrow(buffer), "The key R");
    // With room for one unit, nothing but the terminator fits, and the result is 1. That differs
    // from 0, which stands for no template.
    unsigned short one[1] = {'x'};
    EXPECT_EQ(error.FormatMessage(one, 1), 1u);
    EXPECT_EQ(one[0], 0);

    const unsigned long full = std::strlen("The key Root is required but missing.") + 1;
    const unsigned long bound = error.FormatMessage(nullptr, 0);
    EXPECT_GE(bound, full);
    // The measure is an upper bound, because the placeholder is not subtracted: 38 + 1 + 4 + 6 =
    // 49, while the finished text needs 37 + 1 = 38. It is fit for sizing a buffer, not for
    // telling the length of the text.
    EXPECT_EQ(bound, std::strlen("The key %key% is required but missing.") + 1 + 4 + 6)
        << "every property's text counts, named or not";
}

TEST(ErrorFormat, CodeWithoutTemplateGivesNothing) {
    CError error(0x80FFFFFE);
    unsigned short buffer[8] = {'u', 0};
    EXPECT_EQ(error.FormatMessage(buffer, 8), 0u);
    EXPECT_EQ(buffer[0], 'u') << "the buffer is left untouched";
    EXPECT_EQ(error.FormatMessage(nullptr, 0), 0u);
    EXPECT_EQ(CError::GetTemplate(0x80FFFFFE), nullptr);
    EXPECT_EQ(Narrow(CError::GetTemplate(0x80308001)), "Memory allocation error.");
}

TEST(ErrorProperties, FirstValueWinsAndKindsGiveTheirTexts) {
    CErrorProperties properties;
    properties.Add("n", -17);
    // The name is already taken, so this value is dropped and the five Add calls leave four
    // properties.
    properties.Add("n", "later");
    // The smallest 64-bit value has to be computed, because 9223372036854775808 does not fit a
    // long long before the minus sign is applied.
    properties.Add("big", -9223372036854775807LL - 1);
    properties.Add("yes", true);
    properties.Add("real", -2.75);
    EXPECT_EQ(properties.GetCount(), 4);
    EXPECT_EQ(Narrow(properties.Find("n")->GetString()), "-17");
    EXPECT_EQ(properties.Find("n")->GetInteger(), -17);
    EXPECT_EQ(Narrow(properties.Find("big")->GetString()), "-9223372036854775808");
    EXPECT_EQ(Narrow(properties.Find("yes")->GetString()), "true");
    EXPECT_EQ(properties.Find("yes")->GetInteger(), 1);
    EXPECT_EQ(Narrow(properties.Find("real")->GetString()), "-2.75");
    // Conversion to an integer cuts towards zero, so -2.75 gives -2 and not -3.
    EXPECT_EQ(properties.Find("real")->GetInteger(), -2);
    EXPECT_EQ(properties.Find("missing"), nullptr);

    ZAZ::CPtrErrorProperty pointer(reinterpret_cast<void*>(0x1234));
    // Searching for the digits alone leaves the pointer's text free to carry a prefix or leading
    // zeros.
    EXPECT_NE(Narrow(pointer.GetString()).find("1234"), std::string::npos);
    EXPECT_EQ(pointer.GetInteger(), 0x1234);

    std::vector<std::string> names;
    // Indexes come from GetBegin and GetNext and are not counted up by hand; the walk gives the
    // names in the order they were added.
    for (int i = properties.GetBegin(); i != properties.GetEnd(); i = properties.GetNext(i)) {
        names.emplace_back(properties.GetName(i));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"n", "big", "yes", "real"}));
}

TEST(ErrorProperties, SetReplacesInPlaceAndRemoveDeletes) {
    CErrorProperties properties;
    properties.Add("a", 1);
    properties.Add("b", 2);
    // The test does not delete the objects passed to Set, so the list has to take them over. The
    // new value keeps the old one's place in the order.
    properties.Set("a", new ZAZ::CIntErrorProperty(10));
    // Setting a name that is not there yet appends it.
    properties.Set("c", new ZAZ::CIntErrorProperty(3));
    EXPECT_TRUE(properties.Remove("b"));
    EXPECT_FALSE(properties.Remove("b"));
    // A null name is accepted and simply removes nothing.
    EXPECT_FALSE(properties.Remove(nullptr));
    std::vector<std::string> rows;
    for (int i = properties.GetBegin(); i != properties.GetEnd(); i = properties.GetNext(i))
        rows.push_back(std::string(properties.GetName(i)) + "=" +
                       Narrow(properties.GetProperty(i)->GetString()));
    EXPECT_EQ(rows, (std::vector<std::string>{"a=10", "c=3"}));
}

TEST(ErrorClone, CopiesPropertiesWithTheirUsedFlagsExceptStrings) {
    CError error(0x0A188011);
    error.GetProperties().Add("n1", "one");
    error.GetProperties().Add("n2", 2);
    error.GetProperties().Add("dn", true);
    error.GetProperties().Add("dp", 0.5);
    // Formatting before the clone is made sets the used flag on all four properties, so the checks
    // below show which kinds carry it over.
    Format(error);
    std::unique_ptr<CError> clone(error.Clone());
    EXPECT_EQ(clone->GetErrorCode(), error.GetErrorCode());
    EXPECT_NE(clone->GetProperties().Find("n1"), error.GetProperties().Find("n1"));
    EXPECT_FALSE(clone->GetProperties().Find("n1")->IsUsed()) << "string clones start unused";
    EXPECT_TRUE(clone->GetProperties().Find("n2")->IsUsed());
    EXPECT_TRUE(clone->GetProperties().Find("dn")->IsUsed());
    EXPECT_TRUE(clone->GetProperties().Find("dp")->IsUsed());
    // Changing the original after cloning shows that the two lists are separate.
    error.GetProperties().Add("late", 1);
    EXPECT_EQ(clone->GetProperties().Find("late"), nullptr);
    EXPECT_EQ(Format(*clone), "Different file size: one <-> 2 (true bytes, 0.5%).");

    CError copy = error;  // thrown by value elsewhere
    // The five are n1, n2, dn, dp and the late one. Assigning the clone below replaces the list
    // instead of merging into it, which brings the count back to 4.
    EXPECT_EQ(copy.GetProperties().GetCount(), 5);
    copy = *clone;
    EXPECT_EQ(copy.GetProperties().GetCount(), 4);

    CErrnoError osError(2);
    osError.GetProperties().Add("File", "a.pdf");
    // Clone has to return the derived type here, or this pointer could not be initialised; the
    // copy therefore keeps its operating system behaviour.
    std::unique_ptr<CErrnoError> osClone(osError.Clone());
    EXPECT_EQ(osClone->GetErrorCode(), 2u);
    EXPECT_NE(osClone->GetProperties().Find("File"), nullptr);
}

TEST(ErrorJoin, TextsJoinAndAnInnerMessageFollowsABlank) {
    // The texts are joined into the single property "error", and the template of 0x80300101
    // consists of that placeholder alone.
    CError plain(0x80300101, "error", {"Cannot open ", "a.pdf"});
    EXPECT_EQ(Format(plain), "Cannot open a.pdf");

    CError success(0);
    CError withSuccess(0x80300101, "error", {"Cannot open ", "a.pdf"}, &success);
    EXPECT_EQ(Format(withSuccess), "Cannot open a.pdf") << "an inner error of code 0 is ignored";

    CError inner(0x00418604);
    inner.GetProperties().Add("key", "Root");
    // The inner error is a local that is used again further down, so the constructor may read its
    // message but must not take ownership of it.
    CError withInner(0x80300101, "error", {"Cannot open ", "a.pdf"}, &inner);
    EXPECT_EQ(Format(withInner), "Cannot open a.pdf The key Root is required but missing.");

    CError smallPointer(0x80300101, "error", {"y"}, reinterpret_cast<ZAZ::IError*>(16));
    EXPECT_EQ(Format(smallPointer), "y") << "an inner pointer below 4096 is absent";

    CError silent(0x80FFFFFE);
    CError withSilent(0x80300101, "error", {"x"}, &silent);
    // The blank is thus added because an inner error is present, before it is known whether that
    // error has any text.
    EXPECT_EQ(Format(withSilent), "x ") << "an inner error without a text leaves the blank";

    const U16 a = Wide("wide "), b = Wide("text");
    CError wide(0x80300101, "error", {a.c_str(), b.c_str()}, &inner);
    EXPECT_EQ(Format(wide), "wide text The key Root is required but missing.");

    CError pair(0x8030001D, "host", "h", "port", 8080);
    EXPECT_EQ(Format(pair), "Failed to establish TCP connection to h:8080.");
    // The temporary string dies at the end of this statement and formatting comes later, so the
    // property must hold its own copy of the text.
    CError single(0x00418604, "key", Wide("Pages").c_str());
    EXPECT_EQ(Format(single), "The key Pages is required but missing.");
}

TEST(ErrnoError, GivesTheSystemTextWhateverItsProperties) {
    CErrnoError error(ENOENT);
    error.GetProperties().Add("File", "a.pdf");
    EXPECT_EQ(Format(error), std::strerror(ENOENT));
    unsigned short small[4];
    EXPECT_EQ(error.FormatMessage(small, 4), 4u);
    EXPECT_EQ(Narrow(small), std::string(std::strerror(ENOENT), 3)) << "cut and terminated";
    // This measure is exact: the text of the "File" property is not counted, unlike in the bound
    // that CError gives.
    EXPECT_EQ(error.FormatMessage(nullptr, 0), std::strlen(std::strerror(ENOENT)) + 1);

    // For a number without a system text the result is 0, the same answer as for a code without a
    // template.
    CErrnoError unknown(30000);
    EXPECT_EQ(Format(unknown), "<none>");
}

TEST(MemoryAllocateError, IsOneStaticErrorWithoutProperties) {
    CError* error = CError::GetMemoryAllocateError();
    EXPECT_EQ(error, CError::m_pErrorMemoryAllocate);
    EXPECT_EQ(error->GetErrorCode(), 0x80308001u);
    EXPECT_EQ(error->GetLevel(), 2);
    EXPECT_EQ(error->GetProperties().GetCount(), 0);
    EXPECT_EQ(Format(*error), "Memory allocation error.");
    try {
        // What is thrown is a pointer to the one shared object, so a handler catches it by pointer
        // and must not delete it.
        ZAZ::ThrowMemoryAllocateError();
    } catch (const CError* thrown) {
        EXPECT_EQ(thrown, error);
    }
}

}  // namespace
