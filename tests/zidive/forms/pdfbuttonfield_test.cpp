/*
 * Builds small PDF forms in memory, loads them and checks how check box, radio button and push
 * button fields read, repair, change, commit and copy their state. Loading tests run table rows
 * through ButtonForm, open the text as a document, find the field named f with Field, and compare
 * the field object, its dictionary and the captured log records. Tests of new fields and of copies
 * start from BlankPage, and copies need Associate to link the two files first. Changes are made on
 * the field object, and after Commit the tests read V, Opt and the widgets' AS back from the
 * dictionaries.
 */
#include "zidive/forms/pdfbuttonfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CLogCapture;
using Testing::CPdfBuilder;
using Testing::CUpdatedDocument;

// Turns zero-terminated UTF-16 units into UTF-8 so that results compare with plain string
// literals. A null pointer gives an empty string. Units from 0x80 take the two-byte form, which
// reaches up to U+07FF; the texts in these tests stay below that.
std::string Utf8(const unsigned short* text) {
    std::string bytes;
    for (; text != nullptr && *text != 0; ++text) {
        if (*text < 0x80) {
            bytes += static_cast<char>(*text);
        } else {
            // The upper bits go into the lead byte and the lower six into the trail byte. For
            // U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
            bytes += static_cast<char>(0xC0 | (*text >> 6));
            bytes += static_cast<char>(0x80 | (*text & 0x3F));
        }
    }
    return bytes;
}
// Empty text becomes a null pointer, which the overload above turns into an empty string, so the
// field text is converted to a pointer only when it holds something.
std::string Utf8(const TFieldText& text) {
    return Utf8(text.empty() ? nullptr : static_cast<const unsigned short*>(text));
}

// One page (object 3) with the field 10, whose kids 11, 12, … are the
// widgets given, each a dictionary's entries besides its type, parent, page
// and rectangle. "AP:Yes,Off" in a widget gives it normal appearances of
// those names, each the empty form 5.
std::string ButtonForm(const std::string& field, const std::vector<std::string>& widgets,
                       const std::string& header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") {
    CPdfBuilder builder(header);
    std::string kids;
    // The same reference list serves as the page's Annots and the field's Kids, so the widgets are
    // reachable from both sides. Two widgets give "11 0 R 12 0 R ".
    for (std::size_t index = 0; index < widgets.size(); ++index) kids += std::to_string(11 + index) + " 0 R ";
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [10 0 R]>> >>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + kids + "]>>");
    builder.Stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", " ");
    builder.Object(10, "<</T (f) /FT /Btn " + field + " /Kids [" + kids + "]>>");
    int number = 11;
    for (const std::string& widget : widgets) {
        std::string entries = widget;
        // "AP:" has to come last in a widget's text, since everything from it to the end is cut
        // off and read as names. A widget without it gets no AP entry at all.
        const std::size_t at = entries.find("AP:");
        if (at != std::string::npos) {
            std::string names = entries.substr(at + 3), states;
            entries.erase(at);
            // With "Yes,Off" the first pass ends at the comma at 3 and the next starts at 4. There
            // find returns npos, which min cuts to the length 7, so "Off" is taken whole; start
            // then becomes 8, which is past 7, and the loop ends.
            for (std::size_t start = 0; start <= names.size();) {
                const std::size_t comma = std::min(names.find(',', start), names.size());
                states += "/" + names.substr(start, comma - start) + " 5 0 R ";
                start = comma + 1;
            }
            entries += " /AP <</N <<" + states + ">> >>";
        }
        // Widgets stand in a row, 20 units apart and 15 wide, so they don't overlap: object 11
        // covers x from 0 to 15, object 12 from 20 to 35.
        builder.Object(number, "<</Type /Annot /Subtype /Widget /Parent 10 0 R /P 3 0 R /Rect [" +
                                   std::to_string(20 * (number - 11)) + " 0 " +
                                   std::to_string(20 * (number - 11) + 15) + " 15] " + entries + ">>");
        ++number;
    }
    // After the loop number is one more than the last widget's object number, which is what Size
    // must be: two widgets give 13.
    builder.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return builder.Text();
}

// Returns null if the document has no form fields. Callers pass the result to dynamic_cast, which
// yields null both for a missing field and for one of another class, so a single ASSERT_NE covers
// both.
CFormField* Field(CUpdatedDocument& file) {
    CSubForm* root = file.document.GetFormFields(false);
    return root != nullptr ? root->Lookup(reinterpret_cast<const unsigned short*>(u"f")) : nullptr;
}

// "/Yes", "(text)" or "-" for a missing entry.
std::string Shown(const CObjectPtr& dictionary, const char* key) {
    const CObjectPtr value = dictionary != nullptr ? dictionary->GetEntry(key) : CObjectPtr();
    if (value == nullptr) return "-";
    if (const char* name = NameOf(value)) return std::string("/") + name;
    if (value->IsString()) return "(" + std::string(value->GetStringValue().ToStringView()) + ")";
    return "?";
}

// Looks in generation 0, the one that the references written by ButtonForm use, such as "11 0 R".
CObjectPtr Object(CDocument& document, int number) {
    return document.GetFile()->GetObject(number, 0);
}

// Each record once, and no other of the kind's records (they all begin
// with prefix).
void ExpectRecords(CLogCapture& log, const char* prefix, const std::vector<const char*>& records,
                   const char* label) {
    for (const char* record : records) EXPECT_EQ(log.Count(record), 1) << label << ": " << record;
    EXPECT_EQ(log.Count(prefix), static_cast<int>(records.size())) << label;
}

TEST(CheckBoxField, LoadsItsStateAndRepairsV) {
    // Each row gives the field's extra entries and its widgets, then the state expected after
    // loading. In "on and off" V is missing, widget 11 shows Yes and widget 12 Off: one widget
    // that is on makes the box checked, V is filled in as /Yes and two records are logged.
    const struct {
        const char* label;
        std::string field;
        std::vector<std::string> widgets;
        bool checked;
        // Raw bytes of the name, after the #xx escapes of PDF names are resolved: /#E9t is the
        // byte 0xE9 followed by t.
        const char* onState;
        // Taken from Opt where it has a string, otherwise from the on-state name. An Opt entry
        // that isn't a string gives an empty export name, not the fallback. The byte 0xE9 of a
        // name that isn't UTF-8 comes out as U+00E9.
        const char* exported;
        const char* value;  // V after the load
        // Appearance state of widget 0 with a leading slash, or "-" where the widget was written
        // without AS.
        const char* firstState;
        // The complete list of records expected under the prefix "Check box field"; an empty list
        // means that the load must stay silent.
        std::vector<const char*> records;
    } cases[] = {
        {"on and off",
         "",
         {"/AS /Yes AP:Yes,Off", "/AS /Off AP:Yes,Off"},
         true,
         "Yes",
         "Yes",
         "/Yes",
         "/Yes",
         {"Check box field has multiple widgets with differing appearance states.",
          "Check box field has inconsistent appearance state."}},
        // Viewers show a box without AS and V off: it stays off and V missing.
        {"no AS, no V", "", {"AP:Yes,Off", "AP:Yes,Off"}, false, "Yes", "Yes", "-", "-", {}},
        {"no AS, V on", "/V /Yes", {"AP:Yes,Off"}, true, "Yes", "Yes", "/Yes", "-", {}},
        {"V off, widgets on",
         "/V /Off",
         {"/AS /Yes AP:Yes,Off"},
         true,
         "Yes",
         "Yes",
         "/Yes",
         "/Yes",
         {"Check box field has inconsistent appearance state."}},
        {"all off, no V",
         "",
         {"/AS /Off AP:Yes,Off", "/AS /Off AP:Yes,Off"},
         false,
         "Yes",
         "Yes",
         "-",
         "/Off",
         {}},
        {"V a string", "/V (Yes)", {"/AS /Yes AP:Yes,Off"}, true, "Yes", "Yes", "(Yes)", "/Yes", {}},
        {"Opt", "/V /1 /Opt [(Accept)]", {"/AS /1 AP:1,Off"}, true, "1", "Accept", "/1", "/1", {}},
        {"Opt no string", "/Opt [1]", {"/AS /Off AP:1,Off"}, false, "1", "", "-", "/Off", {}},
        {"three names",
         "/V /Yes",
         {"/AS /Yes AP:Yes,Off,No"},
         true,
         "Yes",
         "Yes",
         "/Yes",
         "/Yes",
         {"Check box field has 3 named appearances.",
          "Check box field has multiple widgets with differing 'on' state names."}},
        {"lacks off",
         "/V /Yes",
         {"/AS /Yes AP:Yes"},
         true,
         "Yes",
         "Yes",
         "/Yes",
         "/Yes",
         {"Check box field has 1 named appearances.", "Check box field lacks appearances."}},
        {"not UTF-8",
         "/V /#E9t",
         {"/AS /#E9t AP:#E9t,Off"},
         true,
         "\xE9t",
         "\xC3\xA9t",
         "/\xE9t",
         "/\xE9t",
         {"Check box field 'on' state name has non-UTF8 characters."}},
    };
    for (const auto& c : cases) {
        // The capture has to exist before the document is opened, because the records compared
        // below come from the load.
        CLogCapture log;
        CUpdatedDocument file(ButtonForm(c.field, c.widgets));
        ASSERT_TRUE(file.opened) << c.label;
        auto* box = dynamic_cast<CCheckBoxField*>(Field(file));
        ASSERT_NE(box, nullptr) << c.label;
        EXPECT_EQ(box->IsChecked(), c.checked) << c.label;
        // For these loaded boxes, which all have widgets, IsRegular is the opposite of IsChecked.
        // A new box without widgets is neither, as the test of new check boxes shows.
        EXPECT_EQ(box->IsRegular(), !c.checked) << c.label;
        EXPECT_EQ(box->GetOnStateName(), c.onState) << c.label;
        EXPECT_EQ(Utf8(box->GetCheckedExportName()), c.exported) << c.label;
        EXPECT_EQ(Shown(box->GetObject(), "V"), c.value) << c.label;
        const char* first = box->GetWidget(0)->GetAppearanceState();
        // A row with "-" requires a null state only from an unchecked box. If the box is checked,
        // as in "no AS, V on", a state on the widget is accepted too.
        if (std::string(c.firstState) != "-") {
            EXPECT_EQ(std::string("/") + (first != nullptr ? first : "-"), c.firstState) << c.label;
        } else {
            EXPECT_TRUE(first == nullptr || c.checked) << c.label;
        }
        // A V repaired during the load must not count as a change by the user of the field, so the
        // field is still unmodified.
        EXPECT_FALSE(box->IsModified()) << c.label;
        ExpectRecords(log, "Check box field", c.records, c.label);
    }
}

TEST(CheckBoxField, CommitWritesValueOptAndEveryWidgetsState) {
    // The form starts with a single Opt entry for two widgets, so the commit has to extend the
    // array as well as switch the state.
    CUpdatedDocument file(ButtonForm("/V /Off /Opt [(Accept)]", {"/AS /Off AP:1,Off", "/AS /Off AP:1,Off"}));
    ASSERT_TRUE(file.opened);
    auto* box = dynamic_cast<CCheckBoxField*>(Field(file));
    ASSERT_NE(box, nullptr);
    box->SetChecked(true);
    EXPECT_TRUE(box->IsModified());
    // SetChecked marks the field as modified; the dictionaries are compared only after Commit has
    // written them.
    box->Commit();
    const CObjectPtr dictionary = box->GetObject();
    EXPECT_EQ(Shown(dictionary, "V"), "/1");
    const CObjectPtr options = dictionary->GetEntry("Opt");
    ASSERT_TRUE(options != nullptr && options->IsArray());
    // Opt holds one export name per widget, so the single "Accept" read from the file is now there
    // twice.
    ASSERT_EQ(options->GetSize(), 2);
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(options->GetAt(index)->GetStringValue(), CString("Accept"));
    // Read through the document's objects and not through the widgets, which shows that the state
    // reached the AS entries of both dictionaries.
    for (int number : {11, 12}) EXPECT_EQ(Shown(Object(file.document, number), "AS"), "/1") << number;
    EXPECT_EQ(Shown(dictionary, "FT"), "/Btn");
    // The same state again still makes the field commit.
    box->SetChecked(true);
    EXPECT_TRUE(box->IsModified());
    box->SetChecked(false);
    box->Commit();
    // The dictionary pointer fetched before the first commit is used again, so Commit must change
    // that object in place.
    EXPECT_EQ(Shown(dictionary, "V"), "/Off");
    for (int number : {11, 12}) EXPECT_EQ(Shown(Object(file.document, number), "AS"), "/Off") << number;

    // An export name equal to the on-state name drops Opt.
    CUpdatedDocument plain(ButtonForm("/V /Yes /Opt 7", {"/AS /Yes AP:Yes,Off"}));
    auto* other = dynamic_cast<CCheckBoxField*>(Field(plain));
    ASSERT_NE(other, nullptr);
    // The box is on already, but setting the state again still makes Commit write. The malformed
    // Opt 7 gives no export name of its own, so the name stays "Yes" and Opt is removed.
    other->SetChecked(true);
    other->Commit();
    EXPECT_EQ(other->GetObject()->GetEntry("Opt"), nullptr);
}

// Condenses a group into one string per button, in button order: "A=x#2" is a button with
// appearance name A, export name x and two widgets. Whole groups can then be compared in one
// expectation.
std::vector<std::string> Names(const CRadioButtonField& group) {
    std::vector<std::string> names;
    for (int index = 0; index < group.GetButtonCount(); ++index) {
        const CRadioButton* button = group.GetButton(index);
        names.push_back(button->GetAppearanceName() + "=" + Utf8(button->GetExportName()) + "#" +
                        std::to_string(button->GetWidgetCount()));
    }
    return names;
}

TEST(RadioButtonField, GathersWidgetsIntoButtonsAndRepairsV) {
    // Without the unison flag each widget gets its own button, even if names repeat: A, B, A give
    // three buttons. With the flag (33587200 is 32768 + 33554432) the widgets of equal name share
    // one, giving A with two widgets and B with one. A widget that shows an on state outranks V:
    // in "first shown wins" V is /A, but widget 11 shows B, so B is chosen and V becomes /B.
    const struct {
        const char* label;
        std::string field;
        std::vector<std::string> widgets;
        std::vector<std::string> buttons;  // name=export#widgets
        // Null if no button is expected to be chosen. That can go with a V that names something:
        // in "no AS, V names no button" V stays /B although the group has only A.
        const char* chosen;
        // V after the load. If the widgets are all off, a V naming a button is reset to /Off, but
        // a missing V is not added.
        const char* value;
        // Compared under the shorter prefix "Radio button", so that the records starting with
        // "Radio button field", "Radio button widget" and "Radio button has" are all counted.
        std::vector<const char*> records;
    } cases[] = {
        {"own buttons",
         "/Ff 32768 /V /Off",
         {"/AS /Off AP:A,Off", "/AS /Off AP:B,Off", "/AS /Off AP:A,Off"},
         {"A=A#1", "B=B#1", "A=A#1"},
         nullptr,
         "/Off",
         {}},
        {"in unison",
         "/Ff 33587200 /V /Off",
         {"/AS /Off AP:A,Off", "/AS /Off AP:B,Off", "/AS /Off AP:A,Off"},
         {"A=A#2", "B=B#1"},
         nullptr,
         "/Off",
         {}},
        {"Opt",
         "/Ff 32768 /Opt [(Yes) (No)] /V /1",
         {"/AS /Off AP:0,Off", "/AS /1 AP:1,Off"},
         {"0=Yes#1", "1=No#1"},
         "1",
         "/1",
         {}},
        {"Opt not a string",
         "/Ff 32768 /Opt [1] /V /Off",
         {"/AS /Off AP:0,Off", "/AS /Off AP:1,Off"},
         {"0=#1", "1=1#1"},
         nullptr,
         "/Off",
         {}},
        {"first shown wins",
         "/Ff 32768 /V /A",
         {"/AS /B AP:B,Off", "/AS /A AP:A,Off"},
         {"B=B#1", "A=A#1"},
         "B",
         "/B",
         {"Radio button field has multiple widgets in differing 'on' state.",
          "Radio button field has inconsistent appearance state."}},
        {"none on, V missing",
         "/Ff 32768",
         {"/AS /Off AP:A,Off", "/AS /Off AP:B,Off"},
         {"A=A#1", "B=B#1"},
         nullptr,
         "-",
         {}},
        {"none on, V names one",
         "/Ff 32768 /V /A",
         {"/AS /Off AP:A,Off", "/AS /Off AP:B,Off"},
         {"A=A#1", "B=B#1"},
         nullptr,
         "/Off",
         {"Radio button field has inconsistent appearance state."}},
        // Without AS the group keeps the value V names.
        {"no AS", "/Ff 32768 /V /B", {"AP:A,Off", "AP:B,Off"}, {"A=A#1", "B=B#1"}, "B", "/B", {}},
        {"no AS, V names no button", "/Ff 32768 /V /B", {"AP:A,Off"}, {"A=A#1"}, nullptr, "/B", {}},
        {"two on names",
         "/Ff 32768 /V /A",
         {"/AS /A AP:A,B,Off"},
         {"A=A#1"},
         "A",
         "/A",
         {"Radio button field has 3 named appearances.",
          "Radio button widget has multiple 'on' state names."}},
        {"differing exports",
         "/Ff 33587200 /Opt [(x) (y)] /V /Off",
         {"/AS /Off AP:A,Off", "/AS /Off AP:A,Off"},
         {"A=x#2"},
         nullptr,
         "/Off",
         {"Radio button has multiple widgets with differing export names"}},
        {"not UTF-8",
         "/Ff 32768 /V /#E9",
         {"/AS /#E9 AP:#E9,Off"},
         {"\xE9=\xC3\xA9#1"},
         "\xE9",
         "/\xE9",
         {"Radio button field's button name has non-UTF8 characters."}},
    };
    for (const auto& c : cases) {
        CLogCapture log;
        CUpdatedDocument file(ButtonForm(c.field, c.widgets));
        ASSERT_TRUE(file.opened) << c.label;
        auto* group = dynamic_cast<CRadioButtonField*>(Field(file));
        ASSERT_NE(group, nullptr) << c.label;
        EXPECT_EQ(Names(*group), c.buttons) << c.label;
        const CRadioButton* chosen = group->GetChosenButton();
        // Both sides fall back to "-", so a missing choice is compared like a name and no null
        // pointer is read.
        EXPECT_EQ(chosen != nullptr ? chosen->GetAppearanceName() : "-", c.chosen != nullptr ? c.chosen : "-")
            << c.label;
        EXPECT_EQ(Shown(group->GetObject(), "V"), c.value) << c.label;
        EXPECT_FALSE(group->IsModified()) << c.label;
        // Widgets carry their button's export name, except where Opt gives widgets of one button
        // different names: the button then keeps the first, x, while the second widget still
        // reports y.
        for (int index = 0; index < group->GetButtonCount(); ++index) {
            const CRadioButton* button = group->GetButton(index);
            for (int widget = 0; widget < button->GetWidgetCount(); ++widget)
                EXPECT_EQ(
                    Utf8(static_cast<const unsigned short*>(button->GetWidget(widget)->GetExportText())),
                    c.label == std::string("differing exports") ? (widget == 0 ? "x" : "y")
                                                                : Utf8(button->GetExportName()))
                    << c.label;
        }
        ExpectRecords(log, "Radio button", c.records, c.label);
    }
}

TEST(RadioButtonField, ChoosingAndCommitting) {
    // 49152 is 32768 + 16384, the radio flag together with NoToggleToOff, which the refusal below
    // depends on.
    CUpdatedDocument file(ButtonForm("/Ff 49152 /V /A", {"/AS /A AP:A,Off", "/AS /Off AP:B,Off"}));
    ASSERT_TRUE(file.opened);
    auto* group = dynamic_cast<CRadioButtonField*>(Field(file));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetButtonCount(), 2);
    CRadioButton* a = group->GetButton(0);
    CRadioButton* b = group->GetButton(1);
    EXPECT_TRUE(a->IsChosen());
    // Choosing the button that is already chosen succeeds but leaves the group unmodified, unlike
    // a check box, where setting the same state marks the field.
    EXPECT_TRUE(group->SetChosenButton(a));
    EXPECT_FALSE(group->IsModified());
    // NoToggleToOff refuses to clear the choice; a button of another group
    // is refused.
    EXPECT_FALSE(group->SetChosenButton(nullptr));
    // Has the same name "A" as the group's first button, so a refusal shows that membership of the
    // group counts and not the name.
    const ZAZ::CObjectPtr<CRadioButton> stranger(new CRadioButton(nullptr, "A", nullptr));
    EXPECT_FALSE(group->SetChosenButton(stranger.Get()));
    EXPECT_TRUE(*stranger != *a || stranger.Get() == a);
    // The two refused calls must leave the earlier choice as it was.
    EXPECT_EQ(group->GetChosenButton(), a);
    EXPECT_TRUE(group->SetChosenButton(b));
    group->Commit();
    EXPECT_EQ(Shown(group->GetObject(), "V"), "/B");
    // Both widgets have to be written: the one that loses the choice goes to Off and the new one
    // takes its own on-state name, not a common one.
    EXPECT_EQ(Shown(Object(file.document, 11), "AS"), "/Off");
    EXPECT_EQ(Shown(Object(file.document, 12), "AS"), "/B");
    // Without the flag the choice clears.
    group->ClearFlag(CWidgetAnnotation::eNoToggleToOff);
    // With the flag gone null is a valid choice, and clearing a group that is already clear also
    // reports success.
    EXPECT_TRUE(group->SetChosenButton(nullptr));
    EXPECT_TRUE(group->SetChosenButton(nullptr));
    group->Commit();
    EXPECT_EQ(Shown(group->GetObject(), "V"), "/Off");
    EXPECT_EQ(Shown(Object(file.document, 12), "AS"), "/Off");
}

// A blank page of a document of the version the header gives, for new
// fields.
std::string BlankPage(const std::string& header) {
    CPdfBuilder builder(header);
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>>");
    builder.XRefTable("/Size 4 /Root 1 0 R");
    return builder.Text();
}

TEST(RadioButtonField, NewGroupsGetButtonsWithOptAndDressedWidgets) {
    // Both versions run through the same steps, since only the border of a new widget is expected
    // to differ between them.
    for (const char* header : {"%PDF-1.7\n", "%PDF-2.0\n"}) {
        CUpdatedDocument file(BlankPage(header));
        ASSERT_TRUE(file.opened);
        const ZAZ::CObjectPtr<CRadioButtonField> group(new CRadioButtonField(&file.document));
        // A new group has V and its flags right after construction, without a Commit.
        EXPECT_EQ(Shown(group->GetObject(), "V"), "/Off");
        EXPECT_EQ(group->GetObject()->GetEntry("Ff")->GetIntegerValue(), 0x8000);
        // The middle text is empty on purpose: such a button must keep its place in Opt as an
        // empty string, or the later entries would move to the wrong button.
        const std::u16string exports[] = {u"North", u"", u"S\u00FCd"};
        std::vector<CRadioButton*> buttons;
        for (const std::u16string& text : exports)
            buttons.push_back(
                group->CreateRadioButton(reinterpret_cast<const unsigned short*>(text.c_str())));
        // New buttons are named after their index, whatever they export. The last literal is split
        // before the d because a hex escape takes in all hex digits that follow, so "\xBCd" would
        // be read as one escape.
        EXPECT_EQ(Names(*group), (std::vector<std::string>{"0=North#0", "1=#0",
                                                           "2=S\xC3\xBC"
                                                           "d#0"}));
        // Opt already has an entry for each of the three buttons although none of them has a
        // widget yet.
        const CObjectPtr options = group->GetObject()->GetEntry("Opt");
        ASSERT_TRUE(options != nullptr && options->GetSize() == 3);
        EXPECT_EQ(options->GetAt(0)->GetStringValue(), CString("North"));
        EXPECT_EQ(options->GetAt(1)->GetStringValue(), CString(""));
        CWidgetAnnotation* widget = buttons[1]->CreateNewWidget(CRect(40, 40, 60, 60));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(buttons[1]->GetWidgetCount(), 1);
        // A widget created through a button is registered with that button and also with the
        // group.
        EXPECT_EQ(group->GetWidgetCount(), 1);
        EXPECT_STREQ(widget->GetAppearanceState(), "Off");
        // A new widget needs an appearance for both of its states, and in the normal as well as
        // the down set; its on state is the button's name "1".
        for (const TAnnotAPKey key : {eAnnotAPNormal, eAnnotAPDown})
            for (const char* state : {"Off", "1"})
                EXPECT_NE(widget->GetAppearance(key, state), nullptr) << state;
        const auto& characteristics = widget->GetAppearanceCharacts();
        ASSERT_NE(characteristics, nullptr);
        // A color of one component is a gray level, so the background is white and the border
        // black.
        EXPECT_EQ(characteristics->GetBackgroundColor()->m_count, 1);
        EXPECT_EQ(characteristics->GetBackgroundColor()->m_components[0], 1.0);
        EXPECT_EQ(characteristics->GetBorderColor()->m_components[0], 0.0);
        const bool old = std::string(header) == "%PDF-1.7\n";
        // A 1.7 document gets an inset border of width 1, a 2.0 document a width of 0 and a style
        // other than inset.
        EXPECT_EQ(widget->GetBorder()->m_dWidth, old ? 1.0 : 0.0) << header;
        const auto* style = dynamic_cast<const CAnnotBorderStyle*>(widget->GetBorder());
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->m_eStyle == ePDFAnnotBorderInset, old) << header;
        EXPECT_TRUE(widget->GetExportText().IsEmpty());
        CWidgetAnnotation* south = buttons[2]->CreateNewWidget(CRect(70, 40, 90, 60));
        ASSERT_NE(south, nullptr);
        EXPECT_EQ(Utf8(static_cast<const unsigned short*>(south->GetExportText())),
                  "S\xC3\xBC"
                  "d");
        // Placed on a page, the widgets show the choice.
        EXPECT_TRUE(group->SetChosenButton(buttons[2]));
        // Button 2 was chosen after its widget was created, and the state is checked once the page
        // is registered. The widget of button 1 has to stay Off.
        group->RegisterPageForWidget(south, nullptr);
        EXPECT_STREQ(south->GetAppearanceState(), "2");
        EXPECT_STREQ(widget->GetAppearanceState(), "Off");
    }
}

TEST(CheckBoxField, NewCheckBoxesNameTheirOnStateYes) {
    CUpdatedDocument file(BlankPage("%PDF-1.7\n"));
    ASSERT_TRUE(file.opened);
    const ZAZ::CObjectPtr<CCheckBoxField> box(new CCheckBoxField(&file.document));
    const CObjectPtr dictionary = box->GetObject();
    EXPECT_EQ(Shown(dictionary, "V"), "/Off");
    EXPECT_EQ(Shown(dictionary, "FT"), "/Btn");
    EXPECT_EQ(dictionary->GetEntry("Opt"), nullptr);
    // Without a widget the new box isn't regular; it becomes so once widgets exist, still
    // unchecked.
    EXPECT_FALSE(box->IsRegular());
    CWidgetAnnotation* first = box->CreateNewWidget(CRect(10, 10, 30, 30));
    CWidgetAnnotation* second = box->CreateNewWidget(CRect(40, 10, 60, 30));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(box->GetOnStateName(), "Yes");
    EXPECT_TRUE(box->IsRegular());
    EXPECT_STREQ(first->GetAppearanceState(), "Off");
    for (const TAnnotAPKey key : {eAnnotAPNormal, eAnnotAPDown})
        for (const char* state : {"Off", "Yes"})
            EXPECT_NE(first->GetAppearance(key, state), nullptr) << state;
    box->SetChecked(true);
    box->Commit();
    EXPECT_EQ(Shown(dictionary, "V"), "/Yes");
    // The export name equals the on-state name "Yes", so even a commit doesn't add Opt.
    EXPECT_EQ(dictionary->GetEntry("Opt"), nullptr);
    for (const CWidgetAnnotation* widget : {first, second}) EXPECT_STREQ(widget->GetAppearanceState(), "Yes");
    EXPECT_EQ(Shown(CObjectPtr(first->GetObject()), "AS"), "/Yes");
}

// As the copier does, the files of a copy know each other.
void Associate(CUpdatedDocument& target, CUpdatedDocument& source) {
    target.document.GetFile()->AddInputFile(source.document.GetFile());
    source.document.GetFile()->AddOutputFile(target.document.GetFile());
}

// Copies attach the copied widgets: a check box shows its state on them, a
// group gives each to the button of its on-state name that takes it.
TEST(RadioButtonField, CopiedWidgetsJoinTheMatchingButton) {
    for (const bool unison : {false, true}) {
        // Two widgets share the name A, so the flag decides whether the source has the buttons A,
        // A, B or just A, B.
        CUpdatedDocument source(ButtonForm(unison ? "/Ff 33587200 /V /A" : "/Ff 32768 /V /A",
                                           {"/AS /A AP:A,Off", "/AS /Off AP:A,Off", "/AS /Off AP:B,Off"}));
        ASSERT_TRUE(source.opened);
        auto* original = dynamic_cast<CRadioButtonField*>(Field(source));
        ASSERT_NE(original, nullptr);
        CUpdatedDocument target(BlankPage("%PDF-1.7\n"));
        ASSERT_TRUE(target.opened);
        Associate(target, source);
        const ZAZ::CObjectPtr<CRadioButtonField> copy(new CRadioButtonField(&target.document, *original));
        // The copy takes over the buttons, their names and the choice, but no widgets; those are
        // added one by one below.
        EXPECT_EQ(Names(*copy), unison ? (std::vector<std::string>{"A=A#0", "B=B#0"})
                                       : (std::vector<std::string>{"A=A#0", "A=A#0", "B=B#0"}));
        ASSERT_NE(copy->GetChosenButton(), nullptr);
        EXPECT_EQ(copy->GetChosenButton()->GetAppearanceName(), "A");
        EXPECT_EQ(Shown(copy->GetObject(), "V"), "/A");
        ASSERT_NE(copy->GetObject()->GetEntry("Opt"), nullptr);

        // Created after the copy, so that the counts below cover only the widgets being added.
        CLogCapture log;
        // Makes a widget with a normal appearance for each listed name, sets its export text and
        // shown state, then adds it to the copy and rebuilds Opt. The widget is returned in a
        // smart pointer so that its state can still be examined after AddWidget.
        auto copied = [&](const char* states, const char* exported, const char* shown) {
            const ZAZ::CObjectPtr<CWidgetAnnotation> widget(new CWidgetAnnotation(copy->GetObject()));
            for (std::string names = states; !names.empty();) {
                const std::size_t comma = std::min(names.find(','), names.size());
                widget->SetAppearance(eAnnotAPNormal, names.substr(0, comma).c_str(),
                                      Object(source.document, 5));
                // The min keeps the count within the string. "A,Off" loses two characters and
                // leaves "Off"; after that the whole rest goes and the loop ends.
                names.erase(0, std::min(comma + 1, names.size()));
            }
            widget->SetExportText(CTextString(exported));
            widget->SetAppearanceState(shown);
            copy->AddWidget(widget.Get(), nullptr);
            copy->RecreateOptArray();
            return widget;
        };
        // Two on-state names leave no single button to match, so the widget is refused and the
        // group stays empty.
        copied("A,B,Off", "A", "A");
        EXPECT_EQ(log.Count("Invalid radio button widget."), 1);
        EXPECT_EQ(copy->GetWidgetCount(), 0);
        // The chosen button's widget shows it; the second A goes to the
        // first A without widgets (without the flag) or joins it (with).
        const auto first = copied("Off,A", "A", "Off");
        EXPECT_STREQ(first->GetAppearanceState(), "A");
        const auto second = copied("A,Off", "A", "A");
        EXPECT_EQ(copy->GetButton(0)->GetWidgetCount(), unison ? 2 : 1);
        if (!unison) {
            EXPECT_EQ(copy->GetButton(1)->GetWidgetCount(), 1);
            // The widget came in showing A but belongs to the second A button, which isn't chosen,
            // so the group turns it Off.
            EXPECT_STREQ(second->GetAppearanceState(), "Off");
        }
        // The export text "other" differs from that of button B. Without the flag the widget is
        // not assigned, although that button still has no widgets; in unison it joins by name.
        copied("B,Off", "other", "B");
        EXPECT_EQ(log.Count("Failed to assign copied widget to radio button."), unison ? 0 : 1);
        EXPECT_EQ(copy->GetWidgetCount(), unison ? 3 : 2);
        const CObjectPtr options = copy->GetObject()->GetEntry("Opt");
        ASSERT_NE(options, nullptr);
        // Opt follows the widgets that were accepted, not the buttons: three entries in unison,
        // otherwise two.
        EXPECT_EQ(options->GetSize(), copy->GetWidgetCount());
    }
}

TEST(CheckBoxField, CopiesKeepTheStateAndShowItOnCopiedWidgets) {
    CUpdatedDocument source(ButtonForm("/V /1 /Opt [(Accept)]", {"/AS /1 AP:1,Off"}));
    auto* original = dynamic_cast<CCheckBoxField*>(Field(source));
    ASSERT_NE(original, nullptr);
    CUpdatedDocument target(BlankPage("%PDF-1.7\n"));
    Associate(target, source);
    const ZAZ::CObjectPtr<CCheckBoxField> copy(new CCheckBoxField(&target.document, *original));
    EXPECT_TRUE(copy->IsChecked());
    EXPECT_EQ(Utf8(copy->GetCheckedExportName()), "Accept");
    EXPECT_EQ(Shown(copy->GetObject(), "V"), "/1");
    const ZAZ::CObjectPtr<CWidgetAnnotation> widget(new CWidgetAnnotation(copy->GetObject()));
    // The widget deliberately starts with the wrong state, so the "1" expected below can only come
    // from adding it to the checked copy.
    widget->SetAppearanceState("Off");
    copy->AddWidget(widget.Get(), nullptr);
    EXPECT_STREQ(widget->GetAppearanceState(), "1");
    EXPECT_EQ(copy->GetWidgetCount(), 1);
    // Push buttons copy as buttons without value.
    CUpdatedDocument pushed(ButtonForm("/Ff 65536", {"AP:N"}));
    auto* push = dynamic_cast<CPushButtonField*>(Field(pushed));
    ASSERT_NE(push, nullptr);
    // The target is already linked to the first source; a second input file is added for the push
    // button.
    Associate(target, pushed);
    EXPECT_FALSE(push->IsModified());
    const ZAZ::CObjectPtr<CPushButtonField> pushCopy(new CPushButtonField(&target.document, *push));
    EXPECT_EQ(Shown(pushCopy->GetObject(), "FT"), "/Btn");
    // 0x10000 is the 65536 written into the source form, so the flag that makes the field a push
    // button is carried over.
    EXPECT_EQ(pushCopy->GetFlags(), 0x10000);
}

}  // namespace
}  // namespace PDF
