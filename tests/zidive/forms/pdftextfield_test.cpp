#include "zidive/forms/pdftextfield.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "textform_support.h"
#include "tool_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CLogCapture;
using Testing::CNewDocument;
using Testing::CUpdatedDocument;
using Testing::FieldNamed;
using Testing::TextForm;
using Testing::U16;
using Testing::Utf8;
using Testing::W;

std::filesystem::path Data(const char* relative) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / relative;
}

std::string FileText(const std::filesystem::path& path) {
    const std::vector<unsigned char> bytes = Testing::LoadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string Text(const CString& text) {
    return std::string(text.ToStringView());
}

// The bytes V holds, decoded when it is a stream.
std::string ValueBytes(const CObjectPtr& value) {
    if (value == nullptr) return "";
    if (value->IsString()) return Text(value->GetStringValue());
    return Testing::ReadAll(value->GetDecodedStream().Get());
}

// What the oracle script says of a file's text fields, by name: the value
// by qpdf, pdftk and pikepdf, then MaxLen, Q and DA.
std::map<std::string, std::vector<std::string>> Oracle(const std::filesystem::path& path) {
    std::map<std::string, std::vector<std::string>> fields;
    std::istringstream lines(
        Testing::Output("/usr/bin/python3 " + Data("forms/oracle.py").string() + " '" + path.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns;
        std::istringstream split(line);
        for (std::string column; std::getline(split, column, '\t');) columns.push_back(column);
        if (columns.size() == 7) fields[columns[0]] = {columns.begin() + 1, columns.end()};
    }
    return fields;
}

bool OraclesAreThere() {
    return Testing::Succeeds("/usr/bin/python3 -c 'import pikepdf'") && Testing::Succeeds("qpdf --version") &&
           Testing::Succeeds("pdftk --version");
}

const char* const kFixtures[] = {"forms/hyperref-text.bin", "forms/inherit.bin", "splmrgforms/form.pdf"};

// Every text field of the fixtures reads the value the three readers read
// (a V stream only pikepdf reads), UTF-16 and PDFDocEncoding alike.
TEST(TextField, ValuesAreThoseOtherReadersRead) {
    if (!OraclesAreThere()) GTEST_SKIP() << "pikepdf, qpdf or pdftk is missing";
    for (const char* fixture : kFixtures) {
        const auto oracle = Oracle(Data(fixture));
        ASSERT_FALSE(oracle.empty()) << fixture;
        CUpdatedDocument file(FileText(Data(fixture)));
        ASSERT_TRUE(file.opened) << fixture;
        for (const auto& [name, seen] : oracle) {
            auto* field = FieldNamed<CTextField>(file.document, name.c_str());
            ASSERT_NE(field, nullptr) << fixture << " " << name;
            const std::string text = Utf8(field->GetText());
            for (int reader = 0; reader < 3; ++reader) {
                if (seen[reader] != "-") {
                    EXPECT_EQ(text, seen[reader]) << fixture << " " << name << " " << reader;
                }
            }
            if (seen[2] == "-") {
                EXPECT_EQ(text, "") << name;
            }
        }
    }
}

// Each value is set, with a size, a limit and an alignment on some fields;
// the document is written as an update and read by the three readers, which
// find what was set, and qpdf finds no fault.
TEST(TextField, FilledFormsReadBackWithOtherReaders) {
    if (!OraclesAreThere()) GTEST_SKIP() << "pikepdf, qpdf or pdftk is missing";
    for (const char* fixture : kFixtures) {
        const auto before = Oracle(Data(fixture));
        CUpdatedDocument file(FileText(Data(fixture)));
        ASSERT_TRUE(file.opened) << fixture;
        std::map<std::string, std::string> values;
        int index = 0;
        for (const auto& [name, seen] : before) {
            auto* field = FieldNamed<CTextField>(file.document, name.c_str());
            ASSERT_NE(field, nullptr) << name;
            const std::string value =
                index % 2 == 0 ? "Neu " + std::to_string(index) : "ü😀" + std::to_string(index);
            ASSERT_TRUE(field->SetText(W(U16(value)))) << name;
            values[name] = value;
            if (index % 3 == 0) {
                field->SetMaxLen(12);
                field->SetQuadding(CAnnotation::eQuaddingRight);
                ASSERT_TRUE(field->SetFontSize(11));
            }
            ++index;
        }
        file.document.SetModified(true);
        const std::string path = ::testing::TempDir() + "filled-" + std::to_string(getpid()) + ".pdf";
        std::ofstream(path, std::ios::binary) << file.Written();
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path + "'")) << fixture;
        const auto after = Oracle(path);
        index = 0;
        for (const auto& [name, value] : values) {
            ASSERT_EQ(after.count(name), 1u) << fixture << " " << name;
            const std::vector<std::string>& seen = after.at(name);
            for (int reader = 0; reader < 3; ++reader)
                EXPECT_EQ(seen[reader], value) << name << " " << reader;
            if (index % 3 == 0) {
                EXPECT_EQ(seen[3], "12") << name;
                EXPECT_EQ(seen[4], "2") << name;
                EXPECT_TRUE(seen[5].ends_with(" 11 Tf")) << name << " " << seen[5];
            } else {
                EXPECT_EQ(seen[3], before.at(name)[3]) << name;
                EXPECT_EQ(seen[5], before.at(name)[5]) << name;
            }
            ++index;
        }
        std::filesystem::remove(path);
    }
}

// New fields are committed by their constructors: FT, an empty V, Kids and
// the comb's flag and MaxLen (none for negative combs).
TEST(TextField, NewFieldsAreCommittedAtOnce) {
    CNewDocument document;
    ASSERT_TRUE(document.created);
    const struct {
        int combs;
        bool hasMaxLen;
    } cases[] = {{5, true}, {-3, false}, {0, true}};
    for (const auto& c : cases) {
        const ZAZ::CObjectPtr<CCombTextField> comb(new CCombTextField(&document.creator, c.combs));
        const CObjectPtr dictionary = comb->GetObject();
        EXPECT_TRUE(dictionary->GetEntry("FT")->NameIs("Tx"));
        EXPECT_TRUE(dictionary->GetEntry("V")->IsString());
        EXPECT_EQ(ValueBytes(dictionary->GetEntry("V")), "");
        EXPECT_NE(dictionary->GetEntry("Ff")->GetIntegerValue() & CWidgetAnnotation::eComb, 0);
        const CObjectPtr maxLen = dictionary->GetEntry("MaxLen");
        EXPECT_EQ(maxLen != nullptr, c.hasMaxLen) << c.combs;
        if (maxLen != nullptr) {
            EXPECT_EQ(maxLen->GetIntegerValue(), c.combs);
        }
        EXPECT_FALSE(comb->IsModified());
        EXPECT_EQ(comb->GetFieldType(), eFormCombText);
    }
    const ZAZ::CObjectPtr<CGeneralTextField> general(new CGeneralTextField(&document.creator));
    EXPECT_EQ(general->GetObject()->GetEntry("Ff"), nullptr);
    EXPECT_EQ(general->GetObject()->GetEntry("Kids")->GetSize(), 0);
    EXPECT_EQ(general->GetMaxLen(), -1);
    EXPECT_EQ(general->GetFieldType(), eFormGeneralText);
}

// SetText and SetMaxLen in sequence on one field; the limit counts code
// units, and a cut never splits a surrogate pair.
TEST(TextField, TextAndLimitFollowEachOther) {
    CNewDocument document;
    ASSERT_TRUE(document.created);
    enum TStep { eText, eLimit };
    const struct {
        TStep step;
        const char* text;
        int limit;
        bool result;
        const char* expected;
        int expectedLimit;
    } steps[] = {
        {eLimit, nullptr, 5, true, "", 5},       {eText, "abcdef", 0, false, "", 5},
        {eText, "abcde", 0, true, "abcde", 5},   {eLimit, nullptr, 6, true, "abcde", 6},
        {eText, "abcdef", 0, true, "abcdef", 6}, {eLimit, nullptr, -1, true, "abcdef", -1},
        {eLimit, nullptr, 3, true, "abc", 3},    {eLimit, nullptr, -2, true, "abc", 3},
        {eText, "a😀", 0, true, "a😀", 3},         {eText, "a😀b", 0, false, "a😀", 3},
        {eLimit, nullptr, -1, true, "a😀", -1},   {eText, "a😀b", 0, true, "a😀b", -1},
        {eLimit, nullptr, 2, true, "a", 2},      {eText, nullptr, 0, true, "", 2},
    };
    const ZAZ::CObjectPtr<CGeneralTextField> field(new CGeneralTextField(&document.creator));
    int index = 0;
    for (const auto& s : steps) {
        if (s.step == eText) {
            const std::u16string text = s.text != nullptr ? U16(s.text) : std::u16string();
            EXPECT_EQ(field->SetText(s.text != nullptr ? W(text) : nullptr), s.result) << index;
        } else {
            field->SetMaxLen(s.limit);
        }
        EXPECT_EQ(Utf8(field->GetText()), s.expected) << index;
        EXPECT_EQ(field->GetMaxLen(), s.expectedLimit) << index;
        ++index;
    }
    field->SetMaxLen(-1);
    field->Commit();
    EXPECT_EQ(field->GetObject()->GetEntry("MaxLen"), nullptr);
}

// From 32768 encoded bytes on V becomes a Flate stream, but only from PDF
// 1.5 on; the written value reads back the same either way.
TEST(TextField, LongValuesBecomeStreamsFromPdf15) {
    const struct {
        const char* version;
        int length;
        bool stream;
    } cases[] = {
        {"1.7", 40000, true},  {"1.4", 40000, false}, {"1.7", 32767, false},
        {"1.4", 32767, false}, {"1.7", 32768, true},
    };
    for (const auto& c : cases) {
        CUpdatedDocument file(TextForm("", "", "", "", c.version));
        ASSERT_TRUE(file.opened);
        auto* own = FieldNamed<CTextField>(file.document, "own");
        ASSERT_NE(own, nullptr);
        const std::string value(static_cast<std::size_t>(c.length), 'x');
        ASSERT_TRUE(own->SetText(W(U16(value))));
        own->Commit();
        const CObjectPtr written = own->GetObject()->GetEntry("V");
        EXPECT_EQ(written->IsStream(), c.stream) << c.version << " " << c.length;
        if (c.stream) {
            EXPECT_TRUE(written->GetEntry("Filter")->NameIs("FlateDecode"));
        }
        EXPECT_EQ(ValueBytes(written), value);

        file.document.SetModified(true);
        CUpdatedDocument reread(file.Written());
        ASSERT_TRUE(reread.opened);
        auto* again = FieldNamed<CTextField>(reread.document, "own");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Utf8(again->GetText()), value) << c.version << " " << c.length;
    }
}

// Q 0 is written where the field would inherit another Q, and removed where
// nothing else is inherited.
TEST(TextField, LeftAlignmentOverridesAnInheritedOne) {
    const struct {
        const char* form;
        const char* own;
        const char* field;
        int loaded;
        bool written;
    } cases[] = {
        {"/Q 1", "", "own", 1, true},
        {"", "/Q 2", "own", 2, false},
        {"/Q 1", "", "group.plain", 1, true},
    };
    for (const auto& c : cases) {
        CUpdatedDocument file(TextForm(c.form, c.own));
        ASSERT_TRUE(file.opened);
        auto* field = FieldNamed<CTextField>(file.document, c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetQuadding(), c.loaded);
        field->SetQuadding(CAnnotation::eQuaddingLeft);
        field->Commit();
        const CObjectPtr q = field->GetObject()->GetEntry("Q");
        EXPECT_EQ(q != nullptr, c.written) << c.form << c.own;
        if (q != nullptr) {
            EXPECT_EQ(q->GetIntegerValue(), 0);
        }
    }
}

// The size is that of the field's own DA; a field that inherits gets one
// only for a size above 0, from the initial state rather than the
// inherited DA. Non-finite and negative sizes are refused.
TEST(TextField, FontSizeIsThatOfTheOwnDA) {
    CUpdatedDocument file(TextForm("/DA (1 g /Helv 9 Tf)", "/DA (/Helv 7 Tf 0 g)"));
    ASSERT_TRUE(file.opened);
    auto* plain = FieldNamed<CTextField>(file.document, "group.plain");
    auto* own = FieldNamed<CTextField>(file.document, "own");
    ASSERT_TRUE(plain != nullptr && own != nullptr);
    EXPECT_EQ(plain->GetFontSize(), 0);
    EXPECT_EQ(own->GetFontSize(), 7);
    for (const double size : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(own->SetFontSize(size)) << size;
        EXPECT_FALSE(plain->SetFontSize(size)) << size;
    }
    EXPECT_TRUE(plain->SetFontSize(0));
    EXPECT_FALSE(plain->IsModified() || own->IsModified());
    EXPECT_FALSE(plain->NeedsAppearanceCreation());
    EXPECT_EQ(own->GetFontSize(), 7);

    EXPECT_TRUE(plain->SetFontSize(10));
    EXPECT_TRUE(plain->IsModified() && plain->NeedsAppearanceCreation());
    EXPECT_EQ(plain->GetFontSize(), 10);
    plain->Commit();
    EXPECT_EQ(Text(plain->GetObject()->GetEntry("DA")->GetStringValue()), "/Helv 10 Tf");
}

// Only a change of the Multiline bit alone, on a general field, asks for
// new appearances.
TEST(TextField, MultilineAsksGeneralFieldsForNewAppearances) {
    using F = CWidgetAnnotation;
    const char* const general = "";
    const char* const comb = "/Ff 16777216 /MaxLen 4";
    const char* const multiline = "/Ff 4096";
    const struct {
        const char* own;
        void (*change)(CTextField&);
        bool expected;
    } cases[] = {
        {general, [](CTextField& f) { f.SetFlag(F::eMultiline); }, true},
        {comb, [](CTextField& f) { f.SetFlag(F::eMultiline); }, false},
        {general, [](CTextField& f) { f.SetFlag(F::ePassword); }, false},
        {general, [](CTextField& f) { f.SetFlag(static_cast<F::TFieldFlag>(F::eMultiline | F::ePassword)); },
         false},
        {general, [](CTextField& f) { f.SetFlags(F::eMultiline | F::ePassword); }, true},
        {general, [](CTextField& f) { f.SetFlags(F::ePassword); }, false},
        {general, [](CTextField& f) { f.ClearFlag(F::eMultiline); }, false},
        {multiline, [](CTextField& f) { f.ClearFlag(F::eMultiline); }, true},
        {multiline, [](CTextField& f) { f.SetFlags(F::eMultiline | F::eReadOnly); }, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        CUpdatedDocument file(TextForm("", c.own));
        ASSERT_TRUE(file.opened);
        auto* field = FieldNamed<CTextField>(file.document, "own");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetFieldType(), c.own == comb ? eFormCombText : eFormGeneralText);
        EXPECT_FALSE(field->NeedsAppearanceCreation());
        c.change(*field);
        EXPECT_EQ(field->NeedsAppearanceCreation(), c.expected) << index++;
    }
}

// A copy into another document takes the text, limit, alignment and flags,
// commits them into the output object of the source's dictionary, and
// needs appearances, as a new field does.
TEST(TextField, CopiesTakeTheValuesIntoAnotherDocument) {
    CUpdatedDocument file(TextForm("/Q 1", "/V (ab) /MaxLen 9 /Ff 16777216", "", "", "1.7"));
    ASSERT_TRUE(file.opened);
    auto* source = FieldNamed<CCombTextField>(file.document, "own");
    ASSERT_NE(source, nullptr);
    CNewDocument document;
    ASSERT_TRUE(document.created);
    // As the copier does before it copies fields.
    document.creator.GetFile()->AddInputFile(file.document.GetFile());
    file.document.GetFile()->AddOutputFile(document.creator.GetFile());
    const ZAZ::CObjectPtr<CCombTextField> copy(new CCombTextField(&document.creator, *source));
    EXPECT_EQ(Utf8(copy->GetText()), "ab");
    EXPECT_EQ(copy->GetMaxLen(), 9);
    EXPECT_EQ(copy->GetQuadding(), CAnnotation::eQuaddingCentered);
    EXPECT_TRUE(copy->FlagIsSet(CWidgetAnnotation::eComb));
    EXPECT_TRUE(copy->NeedsAppearanceCreation());
    EXPECT_FALSE(copy->IsModified());
    const CObjectPtr dictionary = copy->GetObject();
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(document.creator.GetFile()->GetOutputObject(file.document.GetFile(), 7).Get(),
              dictionary.Get());
    EXPECT_EQ(ValueBytes(dictionary->GetEntry("V")), "ab");
    EXPECT_EQ(dictionary->GetEntry("MaxLen")->GetIntegerValue(), 9);
    EXPECT_EQ(dictionary->GetEntry("Q")->GetIntegerValue(), 1);
    EXPECT_TRUE(dictionary->GetEntry("FT")->NameIs("Tx"));
    const ZAZ::CObjectPtr<CGeneralTextField> fresh(new CGeneralTextField(&document.creator));
    EXPECT_TRUE(fresh->NeedsAppearanceCreation());
}

// A V stream that decodes past the bound loads as an empty text and is
// left in the file as it was by a commit of other changes, until SetText
// replaces it.
TEST(TextField, OversizedValueStreamIsBoundedAndKept) {
    const std::string bomb =
        Testing::Deflated(std::string(static_cast<std::size_t>(CTextField::kMaxValueBytes) + 1, 'z'));
    ASSERT_FALSE(bomb.empty());
    const std::string stream = "<</Filter /FlateDecode /Length " + std::to_string(bomb.size()) +
                               ">>\nstream\n" + bomb + "\nendstream";
    CLogCapture log;
    CUpdatedDocument file(TextForm("", "/V 8 0 R", "", stream));
    ASSERT_TRUE(file.opened);
    auto* own = FieldNamed<CTextField>(file.document, "own");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Utf8(own->GetText()), "");
    EXPECT_EQ(log.Count("Text field value is larger than"), 1);
    own->SetMaxLen(4);
    own->Commit();
    EXPECT_EQ(own->GetObject()->GetEntry("V")->GetObjNumber(), 8);
    EXPECT_TRUE(own->SetText(nullptr));
    own->Commit();
    EXPECT_TRUE(own->GetObject()->GetEntry("V")->IsString());
    EXPECT_EQ(ValueBytes(own->GetObject()->GetEntry("V")), "");
}

}  // namespace
}  // namespace PDF
