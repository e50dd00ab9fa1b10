#include "zidive/forms/pdfchoicefield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "textform_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CLogCapture;
using Testing::CNewDocument;
using Testing::CUpdatedDocument;
using Testing::FieldNamed;
using Testing::U16;
using Testing::Utf8;
using Testing::W;

constexpr const char* kPair = "/Opt [(a) [(x) (X)]]";
constexpr int kCombo = CWidgetAnnotation::eCombo, kEdit = CWidgetAnnotation::eEdit;

// One page and AcroForm 4 with one field "f" (object 5), a choice field
// merged with its widget, with entries.
std::string ChoiceForm(const std::string& entries) {
    Testing::CPdfBuilder builder("%PDF-1.7\n");
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm 4 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R]>>");
    builder.Object(4, "<</Fields [5 0 R]>>");
    builder.Object(5, "<</T (f) /FT /Ch /Subtype /Widget /Rect [0 0 90 20] /P 3 0 R " + entries + ">>");
    builder.XRefTable("/Size 6 /Root 1 0 R");
    return builder.Text();
}

std::string Text(const unsigned short* text) {
    return text != nullptr ? Utf8(text) : "<null>";
}

// The items as "display/export" joined by spaces, "/" alone without export.
std::string Items(const CChoiceField& field) {
    std::string shown;
    const TChoiceItems& items = field.GetChoiceItems();
    for (int index = 0; index < items.size(); ++index) {
        EXPECT_EQ(items[index]->GetIndex(), index);
        EXPECT_EQ(items[index]->GetChoiceField(), &field);
        const unsigned short* exported = items[index]->GetExportName();
        shown += (index > 0 ? " " : "") + Utf8(items[index]->GetDisplayName()) + "/" +
                 (exported != nullptr ? Utf8(exported) : "");
    }
    return shown;
}

std::vector<int> Chosen(const CListBoxField& field) {
    std::vector<int> positions;
    const TChoiceItems& chosen = field.GetChosenItems();
    for (int index = 0; index < chosen.size(); ++index) positions.push_back(chosen[index]->GetIndex());
    return positions;
}

// The entry of the field's dictionary as a short text: strings in
// parentheses, arrays in brackets, "-" when missing.
std::string Shown(const CObjectPtr& value) {
    if (value == nullptr) return "-";
    if (value->IsString()) return "(" + std::string(value->GetStringValue().ToStringView()) + ")";
    if (value->IsInteger()) return std::to_string(value->GetIntegerValue());
    if (value->IsName()) return std::string("/") + value->GetName();
    std::string shown = "[";
    for (int index = 0; index < value->GetSize(); ++index)
        shown += (index > 0 ? " " : "") + Shown(value->GetAt(index));
    return shown + "]";
}

std::string EntryOf(const CFormField& field, const char* key) {
    return Shown(field.GetObject()->GetEntry(key));
}

TEST(ChoiceField, ItemsComeFromTheOwnOpt) {
    const struct {
        const char* entries;
        const char* items;
    } cases[] = {
        {kPair, "a/ X/x"},
        {"/Opt [[(x) (X) (extra)]]", "/"},
        {"/Opt [5 [(e) 7] [(only)] <FEFF00FC>]", "/ /e / ü/"},
        {"/Opt []", ""},
        {"/Opt (a)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        CUpdatedDocument file(ChoiceForm(c.entries));
        ASSERT_TRUE(file.opened);
        auto* field = FieldNamed<CListBoxField>(file.document, "f");
        ASSERT_NE(field, nullptr) << c.entries;
        EXPECT_EQ(Items(*field), c.items) << c.entries;
        EXPECT_FALSE(field->IsModified());
    }
    CUpdatedDocument file(ChoiceForm(kPair));
    auto* field = FieldNamed<CListBoxField>(file.document, "f");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Utf8(field->GetChoiceItems()[1]->GetValue()), "x");
    EXPECT_EQ(Utf8(field->GetChoiceItems()[0]->GetValue()), "a");
}

// What a list box chooses of V and I, in the order it keeps them, with the
// records its load logs. A V array is matched by name where I is missing
// or unusable.
TEST(ChoiceField, ListBoxChoosesThroughVAndI) {
    const struct {
        const char* entries;
        std::vector<int> chosen;
        int notFound;
        int outOfRange;
    } cases[] = {
        {"/V (x)", {1}, 0, 0},
        {"/V (X)", {}, 1, 0},
        {"/V (zz)", {}, 1, 0},
        {"/V [(a) (x)] /I [1 0]", {0, 1}, 0, 0},
        {"/V [(x) (a)] /I [1 0]", {0, 1}, 0, 0},
        // The second I-item matches no element of its own: by name.
        {"/V [(x) (a)] /I [0 0]", {1, 0}, 0, 0},
        {"/V [(x) (a)]", {1, 0}, 0, 0},
        {"/V [(x) (a)] /I 1", {1, 0}, 0, 0},
        {"/V [(x) (a)] /I [1]", {1, 0}, 0, 0},
        {"/V [(a)] /I [5]", {0}, 0, 1},
        {"/V [(a) (zz)] /I [0 -1]", {0}, 1, 1},
        {"/V [(a) (x)] /I [0 (1)]", {0, 1}, 0, 1},
        // I reaches an item through its display name too; by name only the
        // value counts.
        {"/V [(X)] /I [1]", {1}, 0, 0},
        {"/V [(X)]", {}, 1, 0},
        {"/V [(a) (a) (x)]", {0, 1}, 0, 0},
        {"/V /a", {}, 0, 0},
        {"/V 3", {}, 0, 0},
        {"/I [0]", {}, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string entries = std::string(kPair) + " /Ff 2097152 " + c.entries;
        CLogCapture log;
        CUpdatedDocument file(ChoiceForm(entries));
        ASSERT_TRUE(file.opened);
        auto* field = FieldNamed<CListBoxField>(file.document, "f");
        ASSERT_NE(field, nullptr) << c.entries;
        EXPECT_EQ(Chosen(*field), c.chosen) << c.entries;
        EXPECT_EQ(log.Count("Selected item in choice field not found in Opt array."), c.notFound)
            << c.entries;
        EXPECT_EQ(log.Count("Index in I exceeds length of Opt array."), c.outOfRange) << c.entries;
        EXPECT_FALSE(field->IsModified()) << c.entries;
        EXPECT_FALSE(field->NeedsAppearanceCreation()) << c.entries;
    }
}

// Several chosen items without MultiSelect: the flag is set and written by
// the next commit, which also writes V and I as arrays.
TEST(ChoiceField, SeveralChoicesGetMultiSelect) {
    CLogCapture log;
    CUpdatedDocument file(ChoiceForm(std::string(kPair) + " /V [(a) (x)] /TI 1"));
    ASSERT_TRUE(file.opened);
    auto* field = FieldNamed<CListBoxField>(file.document, "f");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(log.Count("but MultiSelect field flag is not set"), 1);
    EXPECT_TRUE(field->FlagIsSet(CWidgetAnnotation::eMultiSelect));
    EXPECT_TRUE(field->IsModified());
    EXPECT_EQ(field->GetTopIndex(), 1);
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "Ff"), "2097152");
    EXPECT_EQ(EntryOf(*field, "V"), "[(a) (x)]");
    EXPECT_EQ(EntryOf(*field, "I"), "[0 1]");
    EXPECT_EQ(EntryOf(*field, "TI"), "1");
    EXPECT_EQ(EntryOf(*field, "Opt"), "[(a) [(x) (X)]]");
    EXPECT_FALSE(field->IsModified());
}

// Chosen items are appended, removed and cleared without touching the
// items or the top index; each commit writes V and I from them.
TEST(ChoiceField, ListBoxChoicesAreEditedAndCommitted) {
    CUpdatedDocument file(
        ChoiceForm("/Opt [(p0) (p1) (p2) (p3) (p4) (p5)] /Ff 2097152 /V [(p2) (p5)] /I [2 5] /TI 4"));
    ASSERT_TRUE(file.opened);
    auto* field = FieldNamed<CListBoxField>(file.document, "f");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(Chosen(*field), (std::vector<int>{2, 5}));
    EXPECT_FALSE(field->RemoveChosenItem(-1));
    EXPECT_FALSE(field->RemoveChosenItem(2));
    EXPECT_FALSE(field->IsModified());
    EXPECT_TRUE(field->RemoveChosenItem(0));
    EXPECT_TRUE(field->IsModified() && field->NeedsAppearanceCreation());
    EXPECT_EQ(Chosen(*field), std::vector<int>{5});
    EXPECT_EQ(field->GetChoiceItems().size(), 6);
    EXPECT_EQ(field->GetTopIndex(), 4);
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "[(p5)]");
    EXPECT_EQ(EntryOf(*field, "I"), "[5]");
    EXPECT_EQ(EntryOf(*field, "TI"), "4");

    CChoiceItem* first = field->GetChoiceItems()[0];
    EXPECT_FALSE(field->AppendChosenItem(nullptr));
    EXPECT_FALSE(field->AppendChosenItem(field->GetChoiceItems()[5]));
    EXPECT_FALSE(field->IsModified());
    EXPECT_TRUE(field->AppendChosenItem(first));
    CChoiceItem* added = field->AddNewChoiceItem(W(u"New"), W(u"n"));
    EXPECT_EQ(added->GetIndex(), 6);
    EXPECT_TRUE(field->AppendChosenItem(added));
    // The caller's check: an item of another field is appended, and left
    // out of V and I by the commit.
    const ZAZ::CObjectPtr<CChoiceItem> foreign(new CChoiceItem(nullptr, 1, W(u"p1"), nullptr));
    EXPECT_TRUE(field->AppendChosenItem(foreign.Get()));
    CLogCapture log;
    field->Commit();
    EXPECT_EQ(log.Count("Choice item not found while storing list box field."), 1);
    EXPECT_EQ(EntryOf(*field, "V"), "[(p5) (p0) (n)]");
    EXPECT_EQ(EntryOf(*field, "I"), "[5 0 6]");
    EXPECT_EQ(EntryOf(*field, "Opt"), "[(p0) (p1) (p2) (p3) (p4) (p5) [(n) (New)]]");

    field->ClearChosenItems();
    EXPECT_TRUE(field->IsModified());
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "-");
    EXPECT_EQ(EntryOf(*field, "I"), "-");
    field->ClearChosenItems();
    EXPECT_FALSE(field->IsModified());
}

// Without items a commit removes TI and I and leaves V as it was.
TEST(ChoiceField, ListBoxWithoutItemsKeepsV) {
    CUpdatedDocument file(ChoiceForm("/V (gone) /I [0] /TI 2"));
    ASSERT_TRUE(file.opened);
    auto* field = FieldNamed<CListBoxField>(file.document, "f");
    ASSERT_NE(field, nullptr);
    field->SetModified(true);
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "(gone)");
    EXPECT_EQ(EntryOf(*field, "I"), "-");
    EXPECT_EQ(EntryOf(*field, "TI"), "-");
    EXPECT_EQ(EntryOf(*field, "Opt"), "-");
    EXPECT_EQ(EntryOf(*field, "FT"), "/Ch");
}

// A combo box takes V (or the one string of a V array) as its item or as
// free text; any other V fails the load, and the field stays in the file.
TEST(ChoiceField, ComboBoxLoadsItsValue) {
    const struct {
        const char* value;
        int chosen;  // -1: none; -2: the load fails
        const char* editable;
    } cases[] = {
        {"/V (a)", 0, "<null>"}, {"/V [(a)]", 0, "<null>"}, {"/V (x)", 1, "<null>"},
        {"/V (X)", -1, "X"},     {"/V (free)", -1, "free"}, {"", -1, ""},
        {"/V /a", -2, ""},       {"/V [(a) (x)]", -2, ""},  {"/V []", -2, ""},
        {"/V [/a]", -2, ""},     {"/V 4", -2, ""},
    };
    for (const auto& c : cases) {
        const std::string entries = std::string(kPair) + " /Ff 131072 " + c.value;
        CLogCapture log;
        CUpdatedDocument file(ChoiceForm(entries));
        ASSERT_TRUE(file.opened);
        auto* field = FieldNamed<CComboBoxField>(file.document, "f");
        if (c.chosen == -2) {
            EXPECT_EQ(field, nullptr) << c.value;
            EXPECT_EQ(log.Count("ComboBox flag is set but V does not contain a text string"), 1) << c.value;
            file.document.GetFormFields(false)->Store();
            const CObjectPtr fields = file.document.GetFile()->GetObject(4, 0)->GetEntry("Fields");
            ASSERT_NE(fields, nullptr);
            EXPECT_EQ(fields->GetAt(0)->GetObjNumber(), 5) << c.value;
            continue;
        }
        ASSERT_NE(field, nullptr) << c.value;
        const CChoiceItem* chosen = field->GetChosenItem();
        EXPECT_EQ(chosen != nullptr ? chosen->GetIndex() : -1, c.chosen) << c.value;
        EXPECT_EQ(Text(field->GetEditableItemName()), c.editable) << c.value;
        EXPECT_FALSE(field->IsModified());
    }
}

// The free text and the chosen item exclude each other; the Edit flag
// guards the free text.
TEST(ChoiceField, ComboBoxChoiceAndFreeText) {
    CUpdatedDocument file(ChoiceForm(std::string(kPair) + " /Ff 131072 /V (free)"));
    ASSERT_TRUE(file.opened);
    auto* field = FieldNamed<CComboBoxField>(file.document, "f");
    ASSERT_NE(field, nullptr);
    field->SetEditableItemName(W(u"typed"));
    EXPECT_EQ(Text(field->GetEditableItemName()), "free");
    EXPECT_FALSE(field->IsModified() || field->NeedsAppearanceCreation());
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "(free)");

    field->SetEditableItem(true);
    EXPECT_EQ(field->GetFlags(), kCombo | kEdit);
    EXPECT_TRUE(field->IsModified());
    field->Commit();
    field->SetEditableItemName(W(u"free"));
    EXPECT_FALSE(field->IsModified());
    field->SetEditableItemName(W(u"typed"));
    EXPECT_TRUE(field->IsModified() && field->NeedsAppearanceCreation());
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "(typed)");

    CChoiceItem* second = field->GetChoiceItems()[1];
    EXPECT_TRUE(field->SetChosenItem(second));
    EXPECT_EQ(field->GetEditableItemName(), nullptr);
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "(x)");
    // Choosing the free text again drops the item, even for the same text.
    field->SetEditableItemName(nullptr);
    EXPECT_EQ(field->GetChosenItem(), nullptr);
    EXPECT_EQ(Text(field->GetEditableItemName()), "");
    EXPECT_TRUE(field->IsModified());
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "-");

    const ZAZ::CObjectPtr<CChoiceItem> foreign(new CChoiceItem(field, 1, W(u"X"), W(u"x")));
    EXPECT_FALSE(field->SetChosenItem(foreign.Get()));
    EXPECT_TRUE(field->SetChosenItem(second));
    field->SetEditableItem(false);
    EXPECT_EQ(field->GetFlags(), kCombo);
    EXPECT_EQ(field->GetChosenItem(), second);
    EXPECT_TRUE(field->SetChosenItem(nullptr));
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "V"), "-");
}

// Item names mark the field when they change; equality is the field and
// the index; the three membership calls keep the item's own members only.
TEST(ChoiceField, ItemsMarkTheirField) {
    CUpdatedDocument file(ChoiceForm(kPair));
    ASSERT_TRUE(file.opened);
    auto* field = FieldNamed<CListBoxField>(file.document, "f");
    ASSERT_NE(field, nullptr);
    CChoiceItem* item = field->GetChoiceItems()[0];
    item->SetDisplayName(W(u"a"));
    item->SetExportName(nullptr);
    EXPECT_FALSE(field->IsModified());
    item->SetExportName(W(u"e"));
    EXPECT_TRUE(field->IsModified() && field->NeedsAppearanceCreation());
    EXPECT_EQ(Utf8(item->GetValue()), "e");
    field->Commit();
    EXPECT_EQ(EntryOf(*field, "Opt"), "[[(e) (a)] [(x) (X)]]");

    CChoiceItem twin(field, 0, W(u"other"), nullptr);
    const CChoiceItem detached(nullptr, 0, nullptr, nullptr);
    EXPECT_TRUE(twin == *item);
    EXPECT_FALSE(detached == CChoiceItem(nullptr, 0, nullptr, nullptr));
    EXPECT_STREQ(Text(detached.GetDisplayName()).c_str(), "");
    EXPECT_EQ(detached.GetExportName(), nullptr);
    EXPECT_FALSE(twin.AddToChoiceField(field, 3));
    twin.RemoveFromChoiceField();
    EXPECT_EQ(twin.GetChoiceField(), nullptr);
    EXPECT_EQ(twin.GetIndex(), -1);
    EXPECT_TRUE(twin.AddToChoiceField(field, 3));
    twin.ShiftIndex(-5);
    EXPECT_EQ(twin.GetIndex(), 0);
    twin.ShiftIndex(std::numeric_limits<int>::max());
    twin.ShiftIndex(7);
    EXPECT_EQ(twin.GetIndex(), std::numeric_limits<int>::max());
    EXPECT_EQ(field->GetChoiceItems().size(), 2);
}

// The size lives in the field's own DA, by the text field's rule: no size
// for an inherited DA, 0 writes nothing there, and negative and non-finite
// sizes are refused.
TEST(ChoiceField, FontSizeIsThatOfTheOwnDA) {
    for (const char* flags : {"", "/Ff 131072"}) {
        CUpdatedDocument file(ChoiceForm(std::string(kPair) + flags));
        ASSERT_TRUE(file.opened);
        auto* field = dynamic_cast<CChoiceField*>(file.document.GetFormFields(false)->Lookup(W(u"f")));
        ASSERT_NE(field, nullptr) << flags;
        EXPECT_EQ(field->GetFontSize(), 0);
        EXPECT_TRUE(field->SetFontSize(0));
        for (const double size : {-1.0, -std::numeric_limits<double>::infinity(), std::nan(""),
                                  std::numeric_limits<double>::infinity()})
            EXPECT_FALSE(field->SetFontSize(size)) << size;
        EXPECT_FALSE(field->IsModified());
        field->SetModified(true);
        field->Commit();
        EXPECT_EQ(EntryOf(*field, "DA"), "-");
        EXPECT_TRUE(field->SetFontSize(9));
        EXPECT_EQ(field->GetFontSize(), 9);
        EXPECT_TRUE(field->NeedsAppearanceCreation());
        field->Commit();
        EXPECT_EQ(EntryOf(*field, "DA"), "(/Helv 9 Tf)");
    }
}

// New fields commit at once; copies take the items and the choice into
// another document's output object of the source, a list box starting at
// the first item.
TEST(ChoiceField, NewFieldsAndCopies) {
    CNewDocument document;
    ASSERT_TRUE(document.created);
    const ZAZ::CObjectPtr<CListBoxField> list(new CListBoxField(&document.creator));
    EXPECT_EQ(EntryOf(*list, "FT"), "/Ch");
    EXPECT_EQ(EntryOf(*list, "Opt"), "-");
    EXPECT_EQ(EntryOf(*list, "Ff"), "-");
    EXPECT_FALSE(list->IsModified());
    EXPECT_EQ(list->GetFieldType(), eFormListBox);
    const ZAZ::CObjectPtr<CComboBoxField> combo(new CComboBoxField(&document.creator));
    EXPECT_EQ(EntryOf(*combo, "Ff"), "131072");
    EXPECT_EQ(EntryOf(*combo, "V"), "-");
    EXPECT_EQ(combo->GetFieldType(), eFormComboBox);

    const struct {
        const char* entries;
        const char* value;
    } cases[] = {
        {"/Ff 2097152 /V [(x) (a)] /TI 1", "[(x) (a)]"},
        {"/Ff 131072 /V (x)", "(x)"},
        {"/Ff 131072 /V (free)", "(free)"},
    };
    for (const auto& c : cases) {
        CUpdatedDocument file(ChoiceForm(std::string(kPair) + c.entries));
        ASSERT_TRUE(file.opened);
        CNewDocument output;
        ASSERT_TRUE(output.created);
        output.creator.GetFile()->AddInputFile(file.document.GetFile());
        file.document.GetFile()->AddOutputFile(output.creator.GetFile());
        CFormField* source = file.document.GetFormFields(false)->Lookup(W(u"f"));
        ZAZ::CObjectPtr<CChoiceField> copy;
        if (auto* box = dynamic_cast<CListBoxField*>(source)) {
            EXPECT_EQ(box->GetTopIndex(), 1);
            const ZAZ::CObjectPtr<CListBoxField> listCopy(new CListBoxField(&output.creator, *box));
            EXPECT_EQ(Chosen(*listCopy), (std::vector<int>{1, 0}));
            EXPECT_EQ(listCopy->GetChosenItems()[0]->GetChoiceField(), listCopy.Get());
            EXPECT_EQ(listCopy->GetTopIndex(), 0);
            copy = listCopy.Get();
        } else {
            auto* comboSource = dynamic_cast<CComboBoxField*>(source);
            ASSERT_NE(comboSource, nullptr) << c.entries;
            copy = new CComboBoxField(&output.creator, *comboSource);
        }
        EXPECT_EQ(Items(*copy), "a/ X/x") << c.entries;
        EXPECT_FALSE(copy->IsModified());
        EXPECT_EQ(output.creator.GetFile()->GetOutputObject(file.document.GetFile(), 5).Get(),
                  CObjectPtr(copy->GetObject()).Get());
        EXPECT_EQ(EntryOf(*copy, "V"), c.value) << c.entries;
        EXPECT_EQ(EntryOf(*copy, "Opt"), "[(a) [(x) (X)]]") << c.entries;
        EXPECT_EQ(EntryOf(*copy, "TI"), "-") << c.entries;
    }
}

}  // namespace
}  // namespace PDF
