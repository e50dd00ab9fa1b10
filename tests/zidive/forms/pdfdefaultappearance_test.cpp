#include "zidive/forms/pdfdefaultappearance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document_support.h"
#include "textform_support.h"
#include "tool_support.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/forms/pdftextfield.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CUpdatedDocument;
using Testing::FieldNamed;
using Testing::TextForm;

std::string Text(const CString& text) {
    return std::string(text.ToStringView());
}

CObjectPtr Form(CDocument& document) {
    return document.GetCatalog()->GetEntry("AcroForm");
}

// The BaseFont of the DR font that the DA's Tf names; empty when DR has no
// such font.
std::string FontOfTf(CDocument& document, const std::string& da) {
    const std::size_t slash = da.find('/');
    if (slash == std::string::npos) return "";
    const std::string name = da.substr(slash + 1, da.find(' ', slash) - slash - 1);
    const CObjectPtr font = Form(document)->GetEntry("DR")->GetEntry("Font")->GetEntry(name.c_str());
    return font != nullptr ? font->GetEntry("BaseFont")->GetName() : "";
}

// The document-wide default, with and without a DA of AcroForm: the root and
// every field that inherits answer it, AcroForm's DA is written only when it
// had none, and DR gains Helv beside the fonts it had. The written form
// keeps all of it.
TEST(DefaultAppearance, RootDefaultIsAcroFormsOrHelvetica) {
    const struct {
        const char* form;
        const char* expected;
    } cases[] = {
        {"", "/Helv 0 Tf 0 g"},
        {"/DA (/F1 12 Tf 0 0 1 rg) /DR <</Font <</F1 8 0 R>>>>", "/F1 12 Tf 0 0 1 rg"},
    };
    for (const auto& c : cases) {
        CUpdatedDocument file(TextForm(c.form, "", "", "<</Type /Font /Subtype /Type1 /BaseFont /Courier>>"));
        ASSERT_TRUE(file.opened);
        auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(false));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(Text(root->GetDA()), c.expected) << c.form;
        EXPECT_EQ(Text(FieldNamed<CFormField>(file.document, "group")->GetDA()), c.expected);
        EXPECT_EQ(Text(FieldNamed<CFormField>(file.document, "group.plain")->GetDA()), c.expected);
        EXPECT_EQ(Text(Form(file.document)->GetEntry("DA")->GetStringValue()), c.expected);
        const CObjectPtr fonts = root->GetDR()->GetEntry("Font");
        EXPECT_EQ(fonts->GetEntry("Helv")->GetEntry("BaseFont")->GetName(), std::string("Helvetica"));
        if (std::string(c.form).empty()) {
            EXPECT_EQ(fonts->GetSize(), 1);
        } else {
            EXPECT_EQ(fonts->GetEntry("F1")->GetEntry("BaseFont")->GetName(), std::string("Courier"));
        }

        file.document.SetModified(true);
        CUpdatedDocument reread(file.Written());
        ASSERT_TRUE(reread.opened);
        const CObjectPtr form = Form(reread.document);
        EXPECT_EQ(Text(form->GetEntry("DA")->GetStringValue()), c.expected);
        EXPECT_NE(form->GetEntry("DR")->GetEntry("Font")->GetEntry("Helv"), nullptr);
    }
}

TEST(DefaultAppearance, SetDAKeepsInheritingTheParentsText) {
    CUpdatedDocument file(TextForm("/DA (/Helv 9 Tf 0 g)", "", "/DA (/Helv 7 Tf 1 g)"));
    ASSERT_TRUE(file.opened);
    auto* plain = FieldNamed<CTextField>(file.document, "group.plain");
    ASSERT_NE(plain, nullptr);
    plain->SetDA("/Helv 7 Tf 1 g");
    EXPECT_FALSE(plain->IsModified());
    EXPECT_EQ(plain->GetFontSize(), 0);  // still no DA of its own

    plain->SetDA("/Helv 5 Tf 0 g");
    EXPECT_TRUE(plain->IsModified());
    EXPECT_EQ(plain->GetFontSize(), 5);
    plain->Commit();
    EXPECT_EQ(Text(plain->GetObject()->GetEntry("DA")->GetStringValue()), "/Helv 5 Tf");
}

// A Tf name DR lacks leaves the parsed state without font: a new size takes
// the default font under the name DR gives it, beside the colours read, and
// nothing trails the last operator. Where DR's Helv is a font of the file,
// the default font gets a name of its own.
TEST(DefaultAppearance, NewSizeOfAnUnknownFontTakesTheDefaultFont) {
    const struct {
        const char* form;
        const char* expected;
    } cases[] = {
        {"", "1 0 0 rg /Helv 12 Tf"},
        {"/DR <</Font <</Helv 8 0 R>>>>", ""},
    };
    for (const auto& c : cases) {
        CUpdatedDocument file(TextForm(c.form, "/DA (/Nope 9 Tf 1 0 0 rg)", "",
                                       "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman>>"));
        ASSERT_TRUE(file.opened);
        auto* own = FieldNamed<CTextField>(file.document, "own");
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetFontSize(), 9);
        ASSERT_TRUE(own->SetFontSize(12));
        const std::string da = Text(own->GetDA());
        if (*c.expected != 0) {
            EXPECT_EQ(da, c.expected);
        }
        EXPECT_EQ(da.rfind("1 0 0 rg /", 0), 0u) << da;
        EXPECT_TRUE(da.ends_with(" 12 Tf")) << da;
        EXPECT_EQ(FontOfTf(file.document, da), "Helvetica") << da;
        EXPECT_EQ(own->GetFontSize(), 12);
    }
}

// pikepdf's content parser reads each regenerated DA as the operators the
// state holds, in the writer's order: stroking colour, filling colour, Tf.
TEST(DefaultAppearance, RegeneratedTextParsesAsItsOperators) {
    if (!Testing::Succeeds("/usr/bin/python3 -c 'import pikepdf'")) GTEST_SKIP() << "pikepdf is missing";
    const struct {
        const char* da;
        double size;
        const char* operators;
    } cases[] = {
        {"/Helv 0 Tf 0 g", 12, "Tf Helv 12"},
        {"0 0 1 rg /Helv 9 Tf", 10.5, "rg 0 0 1|Tf Helv 10.5"},
        {"0.5 G 0 0 0 1 k /Helv 9 Tf", 7, "G 0.5|k 0 0 0 1|Tf Helv 7"},
        {"/Nope 3 Tf 1 g", 0.25, "g 1|Tf Helv 0.25"},
        {"", 8, "Tf Helv 8"},
    };
    // The root's DA is none of them, so that each becomes the field's own.
    CUpdatedDocument file(TextForm("/DA (/Helv 1 Tf)"));
    ASSERT_TRUE(file.opened);
    auto* own = FieldNamed<CTextField>(file.document, "own");
    ASSERT_NE(own, nullptr);
    const std::string path = ::testing::TempDir() + "da-" + std::to_string(getpid()) + ".txt";
    std::string expected;
    {
        std::ofstream out(path, std::ios::binary);
        for (const auto& c : cases) {
            own->SetDA(c.da);
            ASSERT_TRUE(own->SetFontSize(c.size)) << c.da;
            out << Text(own->GetDA()) << '\n';
            expected += std::string(c.operators) + '\n';
        }
    }
    const std::string tokens = CVRN_TEST_DATA_DIR + "/forms/tokens.py";
    EXPECT_EQ(Testing::Output("/usr/bin/python3 " + tokens + " " + path), expected);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
