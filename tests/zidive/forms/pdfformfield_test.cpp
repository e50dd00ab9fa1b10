#include "zidive/forms/pdfformfield.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::CLogCapture;
using Testing::CNewDocument;
using Testing::CPdfBuilder;
using Testing::CUpdatedDocument;
using Testing::Dict;

// A terminal class of its own, as none of the concrete kinds is needed to
// read widgets.
class CPlainTerminal : public CTerminalFormField {
public:
    using CTerminalFormField::CTerminalFormField;
    int GetFieldType() const override { return eFormGeneralText; }
};

std::u16string U(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}
const unsigned short* W(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}
std::string Name(const CFormField* field) {
    TFieldText name;
    field->GetFullyQualifiedFieldIdentifier(name);
    return std::string(name.size() ? static_cast<const unsigned short*>(name) : nullptr,
                       name.size() ? static_cast<const unsigned short*>(name) + name.size() : nullptr);
}

// One page. Fields: sub form a (Ff 4) holding sub form b (holding a text
// field) and a text field; a signature field; a field of unknown type; a
// second "a"; an entry whose T is no string; a field whose widget's page is
// missing. Objects 40 to 46 are fields outside Fields for the terminal
// tests; 30 is a page dictionary that is no page of the document.
std::string Form(const std::string& bExtraKids = "") {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm 4 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(
        3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [41 0 R 43 0 R 46 0 R 22 0 R]>>");
    builder.Object(4, "<</Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 24 0 R] /NeedAppearances true>>");
    builder.Object(5, "<</T (a) /Ff 4 /Kids [20 0 R 21 0 R]>>");
    builder.Object(6, "<</T (sig) /FT /Sig /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R>>");
    builder.Object(7, "<</T (odd) /FT /Xyz /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R>>");
    builder.Object(8, "<</T (a) /Kids [23 0 R]>>");
    builder.Object(9, "<</T /a /FT /Tx /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R>>");
    builder.Object(20, "<</T (b) /Parent 5 0 R /Kids [22 0 R" + bExtraKids + "]>>");
    builder.Object(21, "<</T (c) /FT /Tx /Parent 5 0 R /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R>>");
    builder.Object(22, "<</T (leaf) /FT /Tx /Parent 20 0 R /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R>>");
    builder.Object(23, "<</T (z) /FT /Tx /Parent 8 0 R /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R>>");
    builder.Object(24, "<</T (lost) /FT /Tx /Kids [25 0 R]>>");
    builder.Object(25, "<</Type /Annot /Subtype /Widget /Parent 24 0 R /Rect [0 0 10 10] /P 30 0 R>>");
    builder.Object(30, "<</Type /Page /MediaBox [0 0 10 10]>>");
    builder.Object(40, "<</T (t1) /FT /Tx /Kids [41 0 R 42 0 R 43 0 R]>>");
    builder.Object(41, "<</Type /Annot /Subtype /Widget /Parent 40 0 R /Rect [0 0 10 10] /P 3 0 R>>");
    builder.Object(42, "<</Type /Annot /Subtype /Widget /Parent 40 0 R /Rect [0 0 10 10] /P 30 0 R>>");
    builder.Object(43, "<</Type /Annot /Subtype /Widget /Parent 40 0 R /Rect [0 0 10 10]>>");
    builder.Object(44, "<</T (t2) /FT /Tx /Subtype /Widget /Rect [0 0 10 10]>>");
    builder.Object(45, "<</T (t3) /FT /Tx /Kids []>>");
    builder.Object(46, "<</T (t4) /FT /Tx /Subtype /Widget /Rect [0 0 10 10]>>");
    builder.XRefTable("/Size 47 /Root 1 0 R");
    return builder.Text();
}

std::vector<int> Numbers(const CObjectPtr& array) {
    std::vector<int> numbers;
    for (int index = 0; array != nullptr && index < array->GetSize(); ++index)
        numbers.push_back(array->GetAt(index)->GetObjNumber());
    return numbers;
}

CObjectPtr Object(CDocument& document, int number) {
    return document.GetFile()->GetObject(number, 0);
}

TEST(FormFieldTree, LoadsSubFormsAndKeepsWhatItSkipsInPlace) {
    CLogCapture log;
    CUpdatedDocument file(Form());
    ASSERT_TRUE(file.opened);
    auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(false));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(file.document.HasFormFields());
    // a, and "lost", whose widget lies on no page of the document.
    ASSERT_EQ(root->GetChildCount(), 2);
    CSubForm* a = dynamic_cast<CSubForm*>(root->GetChild(0));
    ASSERT_NE(a, nullptr);
    const auto* lost = dynamic_cast<const CTerminalFormField*>(root->GetChild(1));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(Name(lost), "lost");
    EXPECT_EQ(lost->GetWidgetCount(), 0);
    EXPECT_EQ(a->GetFlags(), 4);
    // b, and the text field c.
    ASSERT_EQ(a->GetChildCount(), 2);
    const CFormField* b = a->GetChild(0);
    EXPECT_EQ(Name(b), "a.b");
    EXPECT_EQ(root->GetSemanticObject(20), b);
    EXPECT_EQ(root->GetSemanticObject(0), nullptr);
    EXPECT_FALSE(root->IsModified() || a->IsModified() || b->IsModified());
    // Entries 1 to 4 of Fields: the signature, the unknown type, the second
    // "a" and the T that is a name.
    for (int index = 1; index <= 4; ++index)
        EXPECT_EQ(log.Count("Skipping top-level form field " + std::to_string(index) + "."), 1) << index;
    EXPECT_EQ(log.Count("Skipping top-level form field 0."), 0);
    EXPECT_EQ(log.Count("Skipping top-level form field 5."), 0);
    EXPECT_EQ(log.Count("Skipping kid"), 0);
    EXPECT_EQ(log.Count("Duplicate form field identifier."), 1);
    EXPECT_EQ(log.Count("Skipping corrupt form field that lacks \"T\"."), 1);

    file.document.SetModified(true);
    CUpdatedDocument reread(file.Written());
    ASSERT_TRUE(reread.opened);
    EXPECT_EQ(Numbers(Object(reread.document, 4)->GetEntry("Fields")), (std::vector<int>{5, 6, 7, 8, 9, 24}));
    EXPECT_EQ(Numbers(Object(reread.document, 5)->GetEntry("Kids")), (std::vector<int>{20, 21}));
    EXPECT_EQ(Numbers(Object(reread.document, 20)->GetEntry("Kids")), (std::vector<int>{22}));
    EXPECT_EQ(Numbers(Object(reread.document, 24)->GetEntry("Kids")), (std::vector<int>{25}));
}

// qpdf reads the form the same before and after a write that stored the tree.
TEST(FormFieldTree, WrittenFormIsTheOneQpdfReadBefore) {
    if (!Testing::Succeeds("qpdf --version")) GTEST_SKIP() << "qpdf is missing";
    const std::string input = Form();
    CUpdatedDocument file(input);
    ASSERT_TRUE(file.opened);
    ASSERT_TRUE(file.document.HasFormFields());
    file.document.SetModified(true);
    const std::string output = file.Written();
    ASSERT_GT(output.size(), input.size());
    const std::string base = ::testing::TempDir() + "form-" + std::to_string(getpid());
    std::ofstream(base + "-in.pdf", std::ios::binary) << input;
    std::ofstream(base + "-out.pdf", std::ios::binary) << output;
    const std::string json = "qpdf --json --json-key=acroform ";
    const std::string before = Testing::Output(json + base + "-in.pdf");
    EXPECT_NE(before.find("\"fullname\": \"a.b.leaf\""), std::string::npos) << before;
    EXPECT_EQ(Testing::Output(json + base + "-out.pdf"), before);
    EXPECT_TRUE(Testing::Succeeds("qpdf --check " + base + "-out.pdf"));
    std::filesystem::remove(base + "-in.pdf");
    std::filesystem::remove(base + "-out.pdf");
}

TEST(FormFieldTree, LookupFollowsDottedNames) {
    CUpdatedDocument file(Form());
    ASSERT_TRUE(file.opened);
    auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(false));
    ASSERT_NE(root, nullptr);
    CSubForm* a = dynamic_cast<CSubForm*>(root->GetChild(0));
    ASSERT_NE(a, nullptr);
    const ZAZ::CObjectPtr<CPlainTerminal> t(new CPlainTerminal(nullptr, nullptr));
    ASSERT_EQ(root->AddChild(W(u"t"), t.Get()), 0);
    CFormField* b = a->GetChild(0);
    const struct {
        CSubForm* from;
        const char* name;
        CFormField* expected;
    } cases[] = {
        {root, "", root},
        {root, "a", a},
        {root, "a.b", b},
        {a, "a", a},
        {a, "b", b},
        {root, ".a", nullptr},
        {root, "a..b", nullptr},
        {root, "t.x", t.Get()},
        {root, "t..x", t.Get()},
        {root, "x", nullptr},
        {root, "a.x", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.from->Lookup(W(U(c.name))), c.expected) << c.name;
    EXPECT_EQ(root->Lookup(nullptr), root);
}

// A host can nest sub forms far deeper than a file may: looking up,
// committing and letting go of such a tree take no call stack per level.
TEST(FormFieldTree, AHundredThousandLevelsAreLookedUpAndCommitted) {
    constexpr int kLevels = 100000;
    const ZAZ::CObjectPtr<CSubForm> top(new CSubForm(nullptr, CObjectPtr(new CDictionaryObject()).Get()));
    CSubForm* form = top.Get();
    std::u16string name;
    for (int level = 0; level < kLevels; ++level) {
        const ZAZ::CObjectPtr<CSubForm> child(
            new CSubForm(nullptr, CObjectPtr(new CDictionaryObject()).Get()));
        const std::u16string part = U(std::to_string(level).c_str());
        ASSERT_EQ(form->AddChild(W(part), child.Get()), 0);
        form = child.Get();
        name += (level == 0 ? u"" : u".") + part;
    }
    EXPECT_EQ(top->Lookup(W(name)), form);
    EXPECT_EQ(top->Commit(), top->GetObject());
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(form->GetParent()->IsModified());
    EXPECT_NE(form->GetObject()->GetEntry("T"), nullptr);
    EXPECT_EQ(form->GetObject()->GetEntry("Parent").Get(), form->GetParent()->GetObject());
}

// Stored, such a tree of a document's dictionaries gives each level a Kids
// holding the next one alone, and the walk takes no call stack per level.
TEST(FormFieldTree, AHundredThousandLevelsAreStored) {
    constexpr int kLevels = 100000;
    CNewDocument output;
    ASSERT_TRUE(output.created);
    const ZAZ::CObjectPtr<CSubForm> top(new CSubForm(&output.creator));
    std::vector<CSubForm*> forms{top.Get()};
    for (int level = 0; level < kLevels; ++level) {
        const ZAZ::CObjectPtr<CSubForm> child(new CSubForm(&output.creator));
        ASSERT_EQ(forms.back()->AddChild(W(U(std::to_string(level).c_str())), child.Get()), 0);
        forms.push_back(child.Get());
    }
    ASSERT_EQ(top->Store(), top->GetObject());
    int firstWrong = -1;
    for (int level = 0; level < kLevels && firstWrong < 0; ++level) {
        const CObjectPtr kids = forms[level]->GetObject()->GetEntry("Kids");
        const CObjectPtr parent = forms[level + 1]->GetObject()->GetEntry("Parent");
        if (kids == nullptr || kids->GetSize() != 1 || forms[level]->IsModified() ||
            kids->GetAt(0)->GetObjNumber() != forms[level + 1]->GetObject()->GetObjNumber() ||
            parent == nullptr || parent->GetObjNumber() != forms[level]->GetObject()->GetObjNumber())
            firstWrong = level;
    }
    EXPECT_EQ(firstWrong, -1);
    const CObjectPtr deepest = forms.back()->GetObject()->GetEntry("Kids");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->GetSize(), 0);
    EXPECT_FALSE(output.Written().empty());
}

TEST(FormFieldTree, AddChildAnswersItsCodes) {
    CUpdatedDocument file(Form());
    ASSERT_TRUE(file.opened);
    auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(false));
    ASSERT_NE(root, nullptr);
    CLogCapture log;
    CSubForm* a = dynamic_cast<CSubForm*>(root->GetChild(0));
    const ZAZ::CObjectPtr<CSubForm> x(new CSubForm(nullptr, nullptr));
    EXPECT_EQ(root->AddChild(nullptr, x.Get()), 3);
    EXPECT_EQ(root->AddChild(W(u"x"), nullptr), 3);
    EXPECT_EQ(root->AddChild(W(u"a"), x.Get()), 1);
    EXPECT_EQ(root->AddChild(W(u"x.y"), x.Get()), 2);
    EXPECT_EQ(root->AddChild(W(u""), x.Get()), 2);
    // a and lost.
    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->AddChild(W(u"x"), x.Get()), 0);
    EXPECT_EQ(x->GetParent(), root);
    EXPECT_TRUE(x->IsModified() && root->IsModified());
    EXPECT_EQ(Name(x.Get()), "x");
    // Removed, the child keeps its parent until it is unloaded.
    root->RemoveChild(x.Get());
    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(a->AddChild(W(u"x"), x.Get()), 2);
    x->Unload();
    EXPECT_EQ(a->AddChild(W(u"x"), x.Get()), 0);
    EXPECT_EQ(Name(x.Get()), "a.x");
    EXPECT_EQ(log.Count("Duplicate form field identifier."), 1);
    EXPECT_EQ(log.Count("Form field already has a parent."), 3);
}

TEST(FormFieldTree, CommitWritesOnlyWhatDiffersFromTheInheritedEntries) {
    CUpdatedDocument file(Form());
    ASSERT_TRUE(file.opened);
    auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(false));
    ASSERT_NE(root, nullptr);
    CSubForm* a = dynamic_cast<CSubForm*>(root->GetChild(0));
    CFormField* b = a->GetChild(0);
    // b inherits Ff 4 from a.
    EXPECT_EQ(b->GetFlags(), 4);
    b->SetDisplayName(W(u"Bee"));
    b->Commit();
    const CObjectPtr dictionary = b->GetObject();
    EXPECT_EQ(dictionary->GetEntry("Ff"), nullptr);
    EXPECT_EQ(dictionary->GetEntry("Parent")->GetObjNumber(), 5);
    EXPECT_EQ(dictionary->GetEntry("TU")->GetStringValue(), CString("Bee"));
    EXPECT_FALSE(b->IsModified());
    b->SetFlag(CWidgetAnnotation::eReadOnly);
    b->SetFlag(CWidgetAnnotation::eReadOnly);
    b->ClearFlag(CWidgetAnnotation::eRequired);
    EXPECT_EQ(b->GetFlags(), 5);
    b->Commit();
    EXPECT_EQ(dictionary->GetEntry("Ff")->GetIntegerValue(), 5);
    // A top-level node commits no Parent.
    a->SetExportName(W(u"A"));
    a->Commit();
    EXPECT_EQ(a->GetObject()->GetEntry("Parent"), nullptr);
    EXPECT_EQ(a->GetObject()->GetEntry("TM")->GetStringValue(), CString("A"));
}

TEST(FormFieldTree, EmptyRootStoresNothing) {
    CLogCapture log;
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    builder.XRefTable("/Size 3 /Root 1 0 R");
    CUpdatedDocument file(builder.Text());
    ASSERT_TRUE(file.opened);
    auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(true));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(log.Count("Document has AcroForm but no Fields."), 1);
    EXPECT_EQ(root->Store(), nullptr);
    EXPECT_FALSE(root->GetNeedAppearances());
    EXPECT_FALSE(file.document.HasFormFields());
}

TEST(TerminalFormField, LoadsItsWidgetsWithTheirPages) {
    CUpdatedDocument file(Form());
    ASSERT_TRUE(file.opened);
    auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(false));
    ASSERT_NE(root, nullptr);
    // The tree's own load has records of these kinds too.
    CLogCapture log;
    const struct {
        int number;
        bool loads;
        int widgets;
        const char* record;
    } cases[] = {
        // 42's page is no page of the document; 43 lacks P until the repair.
        {40, true, 2, "Dropping form field widget that belongs to non-existing page."},
        // A merged widget on no page leaves its field loaded, without a
        // widget object: the field is written back as it was read.
        {44, true, 0, "Form field is merged with widget that does not belong to any page."},
        // A field without widgets keeps its value: it loads.
        {45, true, 0, "Terminal form field has no widgets."},
        {46, true, 1, nullptr},
    };
    for (const auto& c : cases) {
        const ZAZ::CObjectPtr<CPlainTerminal> field(
            new CPlainTerminal(root, Object(file.document, c.number)));
        EXPECT_EQ(field->Load(), c.loads) << c.number;
        EXPECT_EQ(field->GetWidgetCount(), c.widgets) << c.number;
        if (c.record != nullptr) {
            EXPECT_EQ(log.Count(c.record), 1) << c.record;
        }
        if (!c.loads) {
            field->Unload();
            root->RemoveObjectMapping(c.number);
            continue;
        }
        EXPECT_EQ(field->IsMergedWithWidget(), c.number == 44 || c.number == 46);
        EXPECT_TRUE(field->NeedsAppearanceCreation());
        EXPECT_EQ(field->GetWidget(-1), nullptr);
        EXPECT_EQ(field->GetWidget(c.widgets), nullptr);
        EXPECT_EQ(field->GetPageCount(), c.widgets);
        if (c.widgets > 0) {
            EXPECT_EQ(root->GetFormFieldFromWidget(field->GetWidget(0)), field.Get());
        }
    }
    // The repair gave 43 its page, and runs once.
    EXPECT_EQ(Object(file.document, 43)->GetEntry("P")->GetObjNumber(), 3);
    Object(file.document, 43)->DeleteEntry("P");
    root->RepairPEntryInAnnotations();
    EXPECT_EQ(Object(file.document, 43)->GetEntry("P"), nullptr);

    // The dropped widget keeps its place when Kids is written anew.
    auto* t1 = dynamic_cast<CTerminalFormField*>(root->Lookup(W(u"t1")));
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t1->Store(), nullptr);
    EXPECT_EQ(Numbers(Object(file.document, 40)->GetEntry("Kids")), (std::vector<int>{41, 42, 43}));
}

TEST(FormFieldAnalyzer, TypesFollowTheDictionaryAndWhatItInherits) {
    CLogCapture log;
    auto name = [](const char* text) { return CObjectPtr(new CNameObject(text)); };
    auto number = [](int value) { return CObjectPtr(new CIntegerObject(value)); };
    auto text = [](const char* value) { return CObjectPtr(new CStringObject(CString(value))); };
    auto state = [&](const char* on) { return Dict({{"AP", Dict({{"N", Dict({{on, number(0)}})}})}}); };
    const struct {
        const char* label;
        CObjectPtr dictionary;
        int type;
    } cases[] = {
        {"Fields", Dict({{"Fields", Array({})}}), eFormNotAField},
        {"named kids", Dict({{"Kids", Array({Dict({{"T", text("k")}})})}}), eFormSubForm},
        {"kid T no string", Dict({{"FT", name("Tx")}, {"Kids", Array({Dict({{"T", name("k")}})})}}),
         eFormGeneralText},
        {"widget with named kids",
         Dict({{"Subtype", name("Widget")}, {"FT", name("Tx")}, {"Kids", Array({Dict({{"T", text("k")}})})}}),
         eFormSubForm},
        {"kids named as the node",
         Dict({{"T", text("r")},
               {"FT", name("Btn")},
               {"Ff", number(0x8000)},
               {"Kids", Array({Dict({{"T", text("r")}, {"Subtype", name("Widget")}})})}}),
         eFormRadioGroup},
        {"named kids below a nameless node",
         Dict({{"Kids", Array({Dict({{"Kids", Array({Dict({{"T", text("k")}})})}})})}}), eFormSubForm},
        {"inherited comb", Dict({{"Parent", Dict({{"FT", name("Tx")}, {"Ff", number(0x1000000)}})}}),
         eFormCombText},
        {"push button", Dict({{"FT", name("Btn")}, {"Ff", number(0x10000)}}), eFormPushButton},
        {"radio flag", Dict({{"FT", name("Btn")}, {"Ff", number(0x8000)}}), eFormRadioGroup},
        {"one kid", Dict({{"FT", name("Btn")}, {"Kids", Array({state("On")})}}), eFormCheckBox},
        {"equal states", Dict({{"FT", name("Btn")}, {"Kids", Array({state("On"), state("On")})}}),
         eFormCheckBox},
        {"differing states", Dict({{"FT", name("Btn")}, {"Kids", Array({state("A"), state("B")})}}),
         eFormRadioGroup},
        {"first kid without AP",
         Dict({{"FT", name("Btn")}, {"Kids", Array({Dict({}), state("A"), state("B")})}}), eFormCheckBox},
        {"list box", Dict({{"FT", name("Ch")}}), eFormListBox},
        {"combo box", Dict({{"FT", name("Ch")}, {"Ff", number(0x20000)}}), eFormComboBox},
        {"signature", Dict({{"FT", name("Sig")}}), eFormUnknown},
        {"no FT", Dict({{"T", text("x")}}), eFormUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(CFormFieldAnalyzer(c.dictionary).GetType(), c.type) << c.label;
    EXPECT_EQ(log.Count("Radio button field has missing Radio flag."), 1);

    // Create: no record for Fields, one for signatures, one for a T that is
    // no string.
    EXPECT_EQ(CFormField::Create(nullptr, Dict({{"T", text("f")}, {"Fields", Array({})}})), nullptr);
    EXPECT_EQ(CFormField::Create(nullptr, Dict({{"T", text("s")}, {"FT", name("Sig")}})), nullptr);
    EXPECT_EQ(CFormField::Create(nullptr, Dict({{"T", number(1)}, {"FT", name("Tx")}})), nullptr);
    EXPECT_EQ(log.Count("Skipping form field of unknown type or signature field"), 1);
    EXPECT_EQ(log.Count("Skipping corrupt form field that lacks \"T\"."), 1);
}

// Trees from files that loop, share kids or go very deep load each node once,
// with the loader's own stack, and are written again.
// Two sub forms at each of `levels` levels, each holding both of the next
// level, with the text field x below the last; `left` and `right` open the
// two dictionaries of a level.
std::string Lattice(int levels, const std::string& left, const std::string& right) {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [10 0 R 11 0 R]>> >>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    for (int level = 0; level < levels; ++level) {
        const int next = 10 + 2 * (level + 1);
        const std::string kids = level + 1 < levels ? "/Kids [" + std::to_string(next) + " 0 R " +
                                                          std::to_string(next + 1) + " 0 R]"
                                                    : "/Kids [3 0 R]";
        builder.Object(10 + 2 * level, "<<" + left + kids + ">>");
        builder.Object(11 + 2 * level, "<<" + right + kids + ">>");
    }
    builder.Object(3, "<</T (x) /FT /Tx>>");
    builder.XRefTable("/Size " + std::to_string(10 + 2 * levels) + " /Root 1 0 R");
    return builder.Text();
}

TEST(FormFieldTree, HostileTreesLoadEachNodeOnce) {
    const auto loads = [](const std::string& bytes, int expectedNodes) {
        CUpdatedDocument file(bytes);
        ASSERT_TRUE(file.opened);
        auto* root = static_cast<CFormFieldRoot*>(file.document.GetFormFields(false));
        ASSERT_NE(root, nullptr);
        int nodes = 0;
        std::vector<CSubForm*> pending{root};
        while (!pending.empty()) {
            CSubForm* node = pending.back();
            pending.pop_back();
            for (int index = 0; index < node->GetChildCount(); ++index) {
                ++nodes;
                if (auto* sub = dynamic_cast<CSubForm*>(node->GetChild(index))) pending.push_back(sub);
            }
        }
        EXPECT_EQ(nodes, expectedNodes);
        file.document.SetModified(true);
        EXPECT_FALSE(file.Written().empty());
    };
    // A kid naming an ancestor: a, b and c below it, leaf below b, and lost;
    // b's extra kid is a again.
    {
        CLogCapture log;
        loads(Form(" 5 0 R"), 5);
        EXPECT_EQ(log.Count("Loop in form field hierarchy detected."), 1);
    }
    // A Parent loop seen by the analyser: the field has no FT of its own.
    {
        CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [3 0 R]>> >>");
        builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
        builder.Object(3, "<</T (x) /Parent 4 0 R>>");
        builder.Object(4, "<</Parent 3 0 R>>");
        builder.XRefTable("/Size 5 /Root 1 0 R");
        CLogCapture log;
        loads(builder.Text(), 0);
        EXPECT_EQ(log.Count("Loop in form field hierarchy detected."), 1);
    }
    // A chain 100,000 sub forms deep, read to the depth bound.
    {
        constexpr int kDepth = 100000;
        CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [10 0 R]>> >>");
        builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
        for (int level = 0; level < kDepth; ++level)
            builder.Object(10 + level, "<</T (n) /Kids [" + std::to_string(11 + level) + " 0 R]>>");
        builder.Object(10 + kDepth, "<</T (n) /FT /Tx>>");
        builder.XRefTable("/Size " + std::to_string(11 + kDepth) + " /Root 1 0 R");
        CLogCapture log;
        loads(builder.Text(), kMaxFormDepth);
        EXPECT_EQ(log.Count("Form field hierarchy is too deep."), 1);
    }
    // 30 levels of two sub forms each holding both of the next level: 2^30
    // paths, 60 nodes and the text field x below the last level, once. Without
    // names the sub forms are unnamed, each looked for a field below it once
    // per dictionary, not once per path.
    constexpr int kLevels = 30;
    for (const auto& [left, right] : {std::pair{"/T (l) ", "/T (r) "}, std::pair{"", ""}}) {
        SCOPED_TRACE(*left == 0 ? "unnamed" : "named");
        loads(Lattice(kLevels, left, right), 2 * kLevels + 1);
    }
    // Unnamed nodes holding each other and a field: each loads once.
    {
        CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [3 0 R]>> >>");
        builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
        builder.Object(3, "<</Kids [4 0 R]>>");
        builder.Object(4, "<</Kids [3 0 R 5 0 R]>>");
        builder.Object(5, "<</T (a) /FT /Tx>>");
        builder.XRefTable("/Size 6 /Root 1 0 R");
        CLogCapture log;
        loads(builder.Text(), 3);
        EXPECT_EQ(log.Count("Loop in form field hierarchy detected."), 1);
    }
}

}  // namespace
}  // namespace PDF
