/*
 * Exercises CStandardExtensions, which records ISO extension declarations under the Extensions
 * entry of a document catalog. The fixture builds a small PDF as text, opens it for reading, lets
 * AddIsoExtension change the objects in memory and compares the outcome in the short form that
 * Declared returns. Dirty flags tell which object took a change: the catalog, the Extensions
 * dictionary or a numbered array. Another test opens a stream for writing, calls Store before
 * closing the file and reads the declarations back. The remaining tests cover the matching rule of
 * IsEqual and documents without a catalog.
 */
#include "zidive/document/pdfextensions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

constexpr ZAZ::CMajorMinorVersion k20{2, 0};

// A declaration's base version and level as "2.0/32001" ("-" for a missing
// level, "?" for a BaseVersion that is no name).
std::string Describe(const CObjectPtr& declaration) {
    // The declaration itself must not be null. A version counts only when it is a name, so the
    // string (2.0) gives "?".
    const CObjectPtr version = declaration->GetEntry("BaseVersion");
    const CObjectPtr level = declaration->GetEntry("ExtensionLevel");
    return std::string(version != nullptr && version->IsName() ? version->GetName() : "?") + "/" +
           (level != nullptr ? std::to_string(level->GetIntegerValue()) : "-");
}

// The members point at each other in a chain, so their order matters: each is constructed after
// the one it points to and destroyed before it. They exist before Open runs, so a test has to call
// Open before it touches m_extensions.
class StandardExtensions : public ::testing::Test {
protected:
    // A file whose catalog (object 1) has the further entries, with the
    // numbered objects given.
    void Open(const std::string& catalogEntries,
              const std::vector<std::pair<int, std::string>>& objects = {}) {
        Testing::CPdfBuilder pdf;
        pdf.Object(1, "<</Type /Catalog" + catalogEntries + ">>");
        for (const auto& [number, body] : objects) pdf.Object(number, body);
        // Size is 10, so the object numbers a test passes have to stay below 10.
        pdf.XRefTable("/Size 10 /Root 1 0 R");
        // A failed ASSERT leaves only this helper; the calling test carries on with a file that is
        // not open.
        ASSERT_TRUE(m_file.Open(Testing::Memory(pdf.Text()), false));
    }

    // The "ISO_" declarations in order.
    std::string Declared() {
        const CObjectPtr extensions = m_extensions.GetExtensions();
        const CObjectPtr iso = extensions != nullptr ? extensions->GetEntry("ISO_") : CObjectPtr();
        // "none" stands for a missing dictionary as well as for a missing entry. Brackets in the
        // result tell an array of one declaration from a declaration stored directly.
        if (iso == nullptr) return "none";
        if (!iso->IsArray()) return Describe(iso);
        std::string text = "[";
        for (int i = 0; i < iso->GetSize(); ++i) text += (i != 0 ? " " : "") + Describe(iso->GetAt(i));
        return text + "]";
    }

    CFile m_file{nullptr};
    CDocument m_document{&m_file};
    CStandardExtensions m_extensions{&m_document};
};

TEST_F(StandardExtensions, KnownExtensionsMakeANumberedDictionary) {
    Open("");
    EXPECT_EQ(m_extensions.GetExtensions(), nullptr);
    m_extensions.AddIsoExtension(eExtension45874);

    const CObjectPtr extensions = m_extensions.GetExtensions();
    ASSERT_NE(extensions, nullptr);
    EXPECT_TRUE(extensions->IsReference());
    EXPECT_TRUE(extensions->IsDirty());
    EXPECT_TRUE(m_file.GetRoot()->IsDirty());
    EXPECT_TRUE(extensions->GetEntry("Type")->NameIs("Extensions"));
    const CObjectPtr declaration = extensions->GetEntry("ISO_");
    std::vector<std::string> keys;
    // Keys are collected in the order of iteration, so the comparison pins that order too, not
    // just the set of keys.
    for (int p = declaration->GetBegin(); p != declaration->GetEnd(); p = declaration->GetNext(p))
        keys.emplace_back(declaration->GetKey(p));
    EXPECT_EQ(keys, (std::vector<std::string>{"BaseVersion", "ExtensionLevel", "ExtensionRevision", "Type",
                                              "URL"}));
    EXPECT_EQ(Describe(declaration), "2.0/32001");
    EXPECT_EQ(declaration->GetEntry("ExtensionRevision")->GetStringValue().ToStringView(), "2021");
    EXPECT_TRUE(declaration->GetEntry("Type")->NameIs("DeveloperExtensions"));
    EXPECT_EQ(declaration->GetEntry("URL")->GetStringValue().ToStringView(),
              "https://www.iso.org/standard/45874.html");
    EXPECT_TRUE(m_extensions.ExistsIsoExtension(k20, 32001));
    EXPECT_FALSE(m_extensions.ExistsIsoExtension(k20, 32002));

    // Declared once only; unknown numbers do nothing.
    m_extensions.AddIsoExtension(eExtension45874);
    m_extensions.AddIsoExtension(static_cast<TPdfStandardExtensions>(12345));
    // Comparing with the pointer taken earlier proves more than equal content: the entry is still
    // the same single dictionary and was not turned into an array.
    EXPECT_EQ(extensions->GetEntry("ISO_"), declaration);

    m_extensions.AddIsoExtension(eExtension45875);
    EXPECT_EQ(Declared(), "[2.0/32001 2.0/32002]");
    EXPECT_EQ(extensions->GetEntry("ISO_")
                  ->GetAt(1)
                  ->GetEntry("ExtensionRevision")
                  ->GetStringValue()
                  .ToStringView(),
              ":2021");
    EXPECT_TRUE(m_extensions.ExistsIsoExtension(k20, 32002));
    // The file opened for reading cannot write the dictionary.
    EXPECT_FALSE(m_extensions.Store());
}

// Here 32001 arrives second and must go in front of the 32002 already present, whereas the test
// before appended.
TEST_F(StandardExtensions, OrderDoesNotDependOnTheOrderOfCalls) {
    Open("");
    m_extensions.AddIsoExtension(eExtension45875);
    m_extensions.AddIsoExtension(eExtension45874);
    EXPECT_EQ(Declared(), "[2.0/32001 2.0/32002]");
}

// iso is PDF source for the value of the ISO_ entry, either one dictionary or an array; expected
// is the text Declared returns after 2.0/32001 was added.
struct InsertCase {
    const char* iso;
    const char* expected;
};

class StandardExtensionsInsert : public StandardExtensions,
                                 public ::testing::WithParamInterface<InsertCase> {};

TEST_P(StandardExtensionsInsert, KeepsDeclarationsOrderedByVersionAndLevel) {
    Open(std::string(" /Extensions <</ISO_ ") + GetParam().iso + ">>");
    m_extensions.AddIsoExtension(eExtension45874);
    EXPECT_EQ(Declared(), GetParam().expected);
    // The change lies inside the catalog's direct value.
    EXPECT_TRUE(m_file.GetRoot()->IsDirty());
    // Store succeeds although the file is open for reading, because this dictionary is direct and
    // belongs to the catalog. With the numbered dictionary of the first test it fails.
    EXPECT_TRUE(m_extensions.Store());
}

// A single dictionary becomes an array as soon as a second declaration joins it. Versions are
// compared before levels, so 3.0/1 stays behind 2.0/32001, and a missing level sorts before a
// given one. Versions that cannot be read, such as (2.0) or /x.y, stay in front whatever their
// level: ?/40000 precedes 2.0/32001.
INSTANTIATE_TEST_SUITE_P(
    Existing, StandardExtensionsInsert,
    ::testing::Values(InsertCase{"<</BaseVersion /1.7 /ExtensionLevel 8>>", "[1.7/8 2.0/32001]"},
                      InsertCase{"<</BaseVersion /2.0 /ExtensionLevel 32002>>", "[2.0/32001 2.0/32002]"},
                      InsertCase{"<</BaseVersion (2.0) /ExtensionLevel 40000>>", "[?/40000 2.0/32001]"},
                      InsertCase{"<</BaseVersion /2.0>>", "[2.0/- 2.0/32001]"},
                      InsertCase{"[<</BaseVersion /1.7>> <</BaseVersion /2.0 /ExtensionLevel 32002>>]",
                                 "[1.7/- 2.0/32001 2.0/32002]"},
                      InsertCase{"[<</BaseVersion /x.y>> <</BaseVersion /3.0 /ExtensionLevel 1>>]",
                                 "[x.y/- 2.0/32001 3.0/1]"},
                      InsertCase{"[<</BaseVersion /2.0 /ExtensionLevel 5>>]", "[2.0/5 2.0/32001]"}));

TEST_F(StandardExtensions, NumberedPartsAreMarkedThemselves) {
    Open(" /Extensions 2 0 R",
         {{2, "<</ISO_ 3 0 R>>"}, {3, "[<</BaseVersion /2.0 /ExtensionLevel 32002>>]"}});
    m_extensions.AddIsoExtension(eExtension45874);
    EXPECT_EQ(Declared(), "[2.0/32001 2.0/32002]");
    // The numbered array changed and is written now (this file cannot);
    // the dictionary and the catalog that hold it did not change.
    EXPECT_TRUE(m_file.GetObject(3, 0)->IsDirty());
    EXPECT_FALSE(m_file.GetObject(2, 0)->IsDirty());
    EXPECT_FALSE(m_file.GetRoot()->IsDirty());

    // This overload takes version and level directly. The level -1 is written out as a number,
    // hence "1.4/-1" and not "1.4/-", and version 1.4 puts the entry first.
    m_extensions.AddIsoExtension(0, {1, 4}, -1, "x");
    EXPECT_EQ(Declared(), "[1.4/-1 2.0/32001 2.0/32002]");
}

TEST_F(StandardExtensions, NumberedDictionaryWithASingleDeclaration) {
    Open(" /Extensions 2 0 R", {{2, "<</ISO_ <</BaseVersion /2.0 /ExtensionLevel 32002>> >>"}});
    m_extensions.AddIsoExtension(eExtension45874);
    EXPECT_EQ(Declared(), "[2.0/32001 2.0/32002]");
    // The ISO_ value is direct here, so replacing it by an array changes object 2 itself, unlike
    // the test above where the array had its own number.
    EXPECT_TRUE(m_file.GetObject(2, 0)->IsDirty());
    EXPECT_FALSE(m_file.GetRoot()->IsDirty());
}

TEST(StandardExtensionsWritten, ReadBackFromTheUpdatedFile) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog>>");
    pdf.XRefTable("/Size 2 /Root 1 0 R");
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream = new ZAZ::CMemoryStream();
    stream->Write(reinterpret_cast<const unsigned char*>(pdf.Text().data()),
                  static_cast<unsigned long>(pdf.Text().size()));
    // Writing left the position at the end; the stream is rewound before the file is parsed, and
    // again before it is read back.
    stream->Reset();
    {
        CFile file(nullptr);
        ASSERT_TRUE(file.Open(stream.Get(), true));
        CDocument document(&file);
        CStandardExtensions extensions(&document);
        extensions.AddIsoExtension(eExtension45875);
        extensions.AddIsoExtension(eExtension45874);
        EXPECT_TRUE(extensions.Store());
        // Storing clears the dirty flag, so the dictionary no longer counts as changed when the
        // file is closed.
        EXPECT_FALSE(extensions.GetExtensions()->IsDirty());
        ASSERT_TRUE(file.Close());
    }
    stream->Reset();
    CFile reread(nullptr);
    ASSERT_TRUE(reread.Open(Testing::Memory(Testing::ReadAll(stream.Get())), false));
    CDocument document(&reread);
    CStandardExtensions extensions(&document);
    ASSERT_NE(extensions.GetExtensions(), nullptr);
    EXPECT_TRUE(extensions.GetExtensions()->IsReference());
    EXPECT_TRUE(extensions.ExistsIsoExtension(k20, 32001));
    EXPECT_TRUE(extensions.ExistsIsoExtension(k20, 32002));
    // The declarations were added in descending order, so finding 32001 first shows that the
    // sorted order reached the file.
    EXPECT_EQ(Describe(extensions.GetExtensions()->GetEntry("ISO_")->GetAt(0)), "2.0/32001");
}

TEST(StandardExtensionsMatch, BaseVersionAndLevelMustBothMatch) {
    const auto declaration = [](const char* text) {
        Testing::CFakeFile file;
        return Testing::ParseText(text, &file);
    };
    const CObjectPtr without = declaration("<</BaseVersion /2.0>>");
    // A level of -1 asks for a declaration without ExtensionLevel. It is no wildcard: it does not
    // match level 32001 below, and level 0 does not match a missing one.
    EXPECT_TRUE(CStandardExtensions::IsEqual(without, k20, -1));
    EXPECT_FALSE(CStandardExtensions::IsEqual(without, k20, 0));
    EXPECT_FALSE(CStandardExtensions::IsEqual(without, {2, 1}, -1));
    const CObjectPtr with = declaration("<</BaseVersion /2.0 /ExtensionLevel 32001>>");
    EXPECT_TRUE(CStandardExtensions::IsEqual(with, k20, 32001));
    EXPECT_FALSE(CStandardExtensions::IsEqual(with, k20, -1));
    // None of these has a level that could spoil the match with -1, so each is refused for its
    // version alone: a string, no minor number, a letter, a sign, no version at all, and a value
    // that is no dictionary.
    for (const char* unreadable : {"<</BaseVersion (2.0)>>", "<</BaseVersion /2>>", "<</BaseVersion /2.x>>",
                                   "<</BaseVersion /-2.0>>", "<</ExtensionLevel -1>>", "5"})
        EXPECT_FALSE(CStandardExtensions::IsEqual(declaration(unreadable), k20, -1)) << unreadable;
    EXPECT_FALSE(CStandardExtensions::IsEqual(nullptr, k20, -1));
}

TEST(StandardExtensionsWithoutCatalog, ChangeNothing) {
    CDocument empty(nullptr);
    CStandardExtensions extensions(&empty);
    extensions.AddIsoExtension(eExtension45874);
    EXPECT_EQ(extensions.GetExtensions(), nullptr);
    EXPECT_FALSE(extensions.ExistsIsoExtension(k20, 32001));
    // With nothing added there is nothing to write, and Store reports success. The same holds for
    // the null document below.
    EXPECT_TRUE(extensions.Store());
    CStandardExtensions none(nullptr);
    none.AddIsoExtension(eExtension45875);
    EXPECT_TRUE(none.Store());
}

}  // namespace
}  // namespace PDF
