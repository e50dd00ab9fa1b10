/*
 * Writes small PDF files in memory, loads the one widget annotation each holds, and compares what
 * it answers with expected values; two tests build widgets or field dictionaries straight from
 * objects instead. FormFile produces the bytes, CAnnotatedDocument opens them and Widget fetches
 * the annotation. A test then reads the field type, flags, highlight mode, actions or appearance
 * states, changes some of them, and calls Store to see what reaches the dictionary. Store rewrites
 * the dictionary of a loaded widget only once the widget is marked modified, so SetModified or a
 * setter has to come before it.
 */
#include "zidive/annotation/pdfwidgetannotation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CAnnotatedDocument;

// The tests count log messages with this text, so it has to follow the wording the library logs;
// with another wording the expected counts of 1 and 3 could not be met.
constexpr const char* kLoop = "Loop in form field hierarchy detected.";

// Object 1 is the catalog (with acroForm as AcroForm when given), 2 the page
// tree, 3 the page with the widget 4 as its only annotation, 5 and 6 forms
// for appearance states; the objects given are numbered from 7.
std::string FormFile(const std::string& widget, const std::vector<std::string>& objects = {},
                     const std::string& acroForm = "") {
    Testing::CPdfBuilder builder;
    builder.Object(
        1, "<</Type /Catalog /Pages 2 0 R" + (acroForm.empty() ? "" : " /AcroForm " + acroForm) + ">>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R]>>");
    builder.Object(4, "<</Type /Annot /Subtype /Widget /Rect [10 10 30 30] " + widget + ">>");
    builder.Stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 0 0 20 20 re f");
    builder.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "");
    // Numbers follow list order, so the first object given is 7 and the second 8. The test strings
    // refer to them by hand, and inserting one in front shifts those references. After the loop
    // the variable is one past the last object, which is what Size needs: two objects leave it at
    // 9.
    int number = 7;
    for (const std::string& body : objects) builder.Object(number++, body);
    builder.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return builder.Text();
}

// Null covers three cases at once: the file did not open, the page does not have exactly one
// annotation, or the annotation is of another class. Callers therefore assert on the result before
// using it, and use it only while the file is alive.
CWidgetAnnotation* Widget(CAnnotatedDocument& file) {
    return file.opened && file.Count() == 1 ? dynamic_cast<CWidgetAnnotation*>(file.Annot(0)) : nullptr;
}

// A null dictionary, a missing entry and a value without a name can all come out as null. The
// local reference to the value ends on return, so callers use the characters while something still
// holds the dictionary.
const char* NameIn(const CObjectPtr& dictionary, const char* key) {
    const CObjectPtr value = dictionary != nullptr ? dictionary->GetEntry(key) : CObjectPtr();
    return value != nullptr ? value->GetName() : nullptr;
}

// The component count is part of the colour: with m_count at 1 this matches what is read from an
// array of one number, such as BG [1].
CColor Gray(double value) {
    CColor color;
    color.m_count = 1;
    color.m_components[0] = value;
    return color;
}

// The dash makes an absent name visible in the compared strings, and avoids building a std::string
// from a null pointer, which is undefined.
std::string Text(const char* name) {
    return name != nullptr ? name : "-";
}

// What a loaded widget answers, as "type loops flags mode stored-H AS": the
// field type, the loop messages of its lookup, the field flags, the highlight
// mode read and written, and the appearance state after the repair (also
// written).
std::string Answers(CWidgetAnnotation& widget) {
    std::string answers;
    {
        // The type is asked first: the operands of + are not sequenced.
        Testing::CLogCapture log;
        const int type = widget.GetFieldType();
        answers = std::to_string(type) + " " + std::to_string(log.Count(kLoop));
    }
    // The log capture has ended with its block, so the loop count covers the type lookup alone.
    // The flags walk the same chain and would otherwise add a message of their own.
    answers += " " + std::to_string(widget.GetFieldFlags());
    // Without this, Store would hand back the dictionary as it was read, and the H and AS entries
    // would show the input rather than what the widget writes.
    widget.SetModified(true);
    const CObjectPtr stored(widget.Store(nullptr));
    return answers + " " + g_aszPDFAnnotHighlightMode[widget.GetHighlightMode()] + " " +
           Text(NameIn(stored, "H")) + " " + Text(widget.GetAppearanceState()) + "/" +
           Text(NameIn(stored, "AS"));
}

TEST(WidgetAnnotation, FieldAnswersHighlightAndStateRepairOfLoadedWidgets) {
    const std::string boxStates = "/AP <</N <</Yes 5 0 R /Off 6 0 R>> >>";
    // Here the field is object 7, so its V decides the state. A V on the widget itself does not
    // count for a radio button: the case with only its own V ends as Off.
    const std::string radio = "/Parent 7 0 R /AP <</N <</Yes 5 0 R /Off 6 0 R>> >>";
    // These become objects 7 and 8, each naming the other as Parent, so a walk from the widget
    // goes 4, 7, 8 and back to 7.
    const std::vector<std::string> cycle = {"<</Parent 8 0 R /T (A)>>", "<</Parent 7 0 R /T (B)>>"};
    struct Case {
        const char* label;
        std::string widget;
        std::vector<std::string> objects;
        std::string acroForm;
        const char* answers;
    };
    const Case cases[] = {
        {"own FT and Ff",
         "/FT /Tx /Ff 4096 /Parent 7 0 R",
         {"<</FT /Ch /Ff 2 /Kids [4 0 R]>>"},
         "",
         "1 0 4096 I - -/-"},
        {"cycle, FT of AcroForm", "/Parent 7 0 R", cycle, "<</FT /Tx /Ff 3>>", "1 1 3 I - -/-"},
        {"cycle without FT", "/Parent 7 0 R", cycle, "<</Fields []>>", "4 1 0 I - -/-"},
        {"own parent", "/Parent 4 0 R", {}, "", "4 1 0 I - -/-"},
        {"malformed FT and Ff", "/FT (Tx) /Ff /X", {}, "", "4 0 0 I - -/-"},
        {"H P", "/FT /Sig /H /P", {}, "", "3 0 0 P P -/-"},
        {"H I", "/H /I", {}, "", "4 0 0 I - -/-"},
        {"H X", "/H /X", {}, "", "4 0 0 I - -/-"},
        {"H N", "/H /N", {}, "", "4 0 0 N N -/-"},
        {"radio, V Yes",
         radio,
         {"<</FT /Btn /Ff 32768 /V /Yes /Kids [4 0 R]>>"},
         "",
         "0 0 32768 I - Yes/Yes"},
        {"radio, no V", radio, {"<</FT /Btn /Ff 32768 /Kids [4 0 R]>>"}, "", "0 0 32768 I - Off/Off"},
        {"radio, V no state",
         "/Parent 7 0 R /AP <</N <</No 5 0 R /Off 6 0 R>> >>",
         {"<</FT /Btn /Ff 32768 /V /Yes /Kids [4 0 R]>>"},
         "",
         "0 0 32768 I - Off/Off"},
        {"radio, N a stream",
         "/Parent 7 0 R /AP <</N 5 0 R>>",
         {"<</FT /Btn /Ff 32768 /V /Yes /Kids [4 0 R]>>"},
         "",
         "0 0 32768 I - -/-"},
        {"radio, own V only",
         "/V /Yes " + radio,
         {"<</FT /Btn /Ff 32768 /Kids [4 0 R]>>"},
         "",
         "0 0 32768 I - Off/Off"},
        {"check box, stale AS, V a state",
         "/FT /Btn /AS /On /V /Yes " + boxStates,
         {},
         "",
         "0 0 0 I - Yes/Yes"},
        {"check box, stale AS, V no state",
         "/FT /Btn /AS /On /V /On " + boxStates,
         {},
         "",
         "0 0 0 I - On/On"},
        {"check box, no AS, inherited V",
         "/Parent 7 0 R " + boxStates,
         {"<</FT /Btn /V /Maybe /Kids [4 0 R]>>"},
         "",
         "0 0 0 I - Maybe/Maybe"},
        {"check box, AS a state", "/FT /Btn /AS /Off /V /Yes " + boxStates, {}, "", "0 0 0 I - Off/Off"},
        {"check box, V a string", "/FT /Btn /V (Yes) " + boxStates, {}, "", "0 0 0 I - -/-"},
        {"push button", "/FT /Btn /Ff 65536 /V /Yes " + boxStates, {}, "", "0 0 65536 I - -/-"},
        {"text field", "/FT /Tx /V /Yes " + boxStates, {}, "", "1 0 0 I - -/-"},
    };
    for (const Case& c : cases) {
        CAnnotatedDocument file(FormFile(c.widget, c.objects, c.acroForm));
        CWidgetAnnotation* widget = Widget(file);
        ASSERT_NE(widget, nullptr) << c.label;
        // These checks must come before Answers, which marks the widget modified. Loading may
        // settle on another appearance state than the file has, yet must not count as a change.
        EXPECT_FALSE(widget->IsModified()) << c.label;
        EXPECT_FALSE(widget->IsUserModified()) << c.label;
        // Untouched, the widget's dictionary stays as it was read.
        PDF::CObject* object = widget->GetObject();
        EXPECT_EQ(widget->Store(nullptr), object) << c.label;
        EXPECT_FALSE(object->IsDirty()) << c.label;
        EXPECT_EQ(Answers(*widget), c.answers) << c.label;
    }
}

TEST(WidgetAnnotation, ActionsCharacteristicsAndFieldEntriesRoundTrip) {
    // The widget is object 4, its parent 8 and its grandparent 9, while 7 is an action. Each
    // inherited entry sits at a different height: Q and DA on 8, Ff and DV on 9, DR only in
    // AcroForm, which also has a second DA.
    CAnnotatedDocument file(
        FormFile("/H /O /A <</S /URI /URI (http://a.example/)>> /AA <</E 7 0 R /X (no action)>> "
                 "/MK <</R -270 /BG [1] /BC [0 0 1] /CA (Go) /TP 1>> /FT /Tx /T (name) /V (value) /MaxLen 4 "
                 "/Parent 8 0 R",
                 {"<</S /JavaScript /JS (1;)>>", "<</Kids [4 0 R] /DA (/Helv 0 Tf 0 g) /Q 2 /Parent 9 0 R>>",
                  "<</Kids [8 0 R] /Ff 1 /DV (d)>>"},
                 "<</Fields [9 0 R] /DA (/Cour 0 Tf 0 g) /DR <<>> >>"));
    CWidgetAnnotation* widget = Widget(file);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetHighlightMode(), ePDFAnnotHighlightOutline);
    EXPECT_STREQ(widget->GetAction().GetType(), "URI");
    const ZAZ::CBasicMap& actions = widget->GetAdditionalActions();
    ASSERT_EQ(actions.GetCount(), 2);
    const int enter = actions.GetIndex("E", 2);
    ASSERT_GE(enter, 0);
    // The map hands out untyped values, each pointing to a CObjectPtr, hence the cast. The number
    // shows that the entry still leads to the file's object 7.
    EXPECT_EQ((*static_cast<CObjectPtr*>(actions.GetValue(enter)))->GetObjNumber(), 7);
    // An entry that is no dictionary still gives an action over what it holds.
    const int exit = actions.GetIndex("X", 2);
    ASSERT_GE(exit, 0);
    EXPECT_TRUE((*static_cast<CObjectPtr*>(actions.GetValue(exit)))->IsString());

    const ZAZ::CObjectPtr<CAppearanceCharacts>& mk = widget->GetAppearanceCharacts();
    ASSERT_NE(mk, nullptr);
    // The rotation is brought into the range of one turn: -270 + 360 = 90. Only the answer
    // changes, since the stored R is still -270 further down.
    EXPECT_EQ(mk->GetRotation(), 90);
    EXPECT_EQ(mk->GetCaption(), CString("Go"));
    EXPECT_EQ(mk->GetTextPosition(), 1);
    EXPECT_EQ(*mk->GetBackgroundColor(), Gray(1));
    EXPECT_EQ(*mk->GetBorderColor(), CColor().CreateRgbColor(0, 0, 1));

    // Field entries: the widget's own first, then the parent's (it has
    // Kids), the chain and AcroForm for inherited ones.
    EXPECT_EQ(widget->GetFieldAttr("T")->GetStringValue(), CString("name"));
    EXPECT_EQ(widget->GetFieldAttr("Q")->GetIntegerValue(), 2);
    // GetFieldAttr looks at the widget and its direct parent only. Ff is on the grandparent, so
    // this gives null although GetFieldFlags, which climbs the whole chain, answers 1.
    EXPECT_EQ(widget->GetFieldAttr("Ff"), nullptr);
    EXPECT_EQ(widget->GetFieldAttr(nullptr), nullptr);
    const CObjectPtr form = file.document.GetCatalog()->GetEntry("AcroForm");
    // The nearest holder wins: object 8 has a DA, so the Cour one in AcroForm is not reached.
    EXPECT_EQ(widget->GetInheritedAttr("DA", form.Get())->GetStringValue(), CString("/Helv 0 Tf 0 g"));
    EXPECT_EQ(widget->GetInheritedAttr("DV", form.Get())->GetStringValue(), CString("d"));
    EXPECT_NE(widget->GetInheritedAttr("DR", form.Get()), nullptr);
    // The same key is found with the form passed in, so AcroForm is consulted only as the argument
    // given and not looked up by the function.
    EXPECT_EQ(widget->GetInheritedAttr("DR", nullptr), nullptr);
    EXPECT_EQ(widget->GetFieldFlags(), 1);
    EXPECT_TRUE(widget->IsVariableText());

    // Stored again: the actions, MK and field entries are the ones read.
    const CObjectPtr before(widget->GetObject());
    // Taken before Store, so the comparison by pointer below can tell the MK that was read from a
    // rebuilt one with equal contents.
    const CObjectPtr readMK = before->GetEntry("MK");
    widget->SetModified(true);
    const CObjectPtr stored(widget->Store(nullptr));
    // Store writes into the dictionary the widget came from. A new one would leave the page's
    // Annots pointing at the old object.
    ASSERT_EQ(stored.Get(), before.Get());
    EXPECT_STREQ(NameIn(stored, "H"), "O");
    EXPECT_STREQ(NameIn(stored->GetEntry("A"), "S"), "URI");
    EXPECT_EQ(stored->GetEntry("AA")->GetEntry("E")->GetObjNumber(), 7);
    EXPECT_TRUE(stored->GetEntry("AA")->GetEntry("X")->IsString());
    EXPECT_EQ(stored->GetEntry("MK").Get(), readMK.Get());
    EXPECT_EQ(stored->GetEntry("MK")->GetEntry("R")->GetIntegerValue(), -270);
    EXPECT_EQ(stored->GetEntry("MaxLen")->GetIntegerValue(), 4);
    EXPECT_EQ(stored->GetEntry("Parent")->GetObjNumber(), 8);

    // Highlight mode and action changed by the user; Invert is not written.
    widget->SetHighlightMode(ePDFAnnotHighlightInvert);
    // An empty action stands for having none, so the next Store removes the A entry instead of
    // writing an empty dictionary.
    widget->SetAction(CAction());
    EXPECT_TRUE(widget->IsUserModified());
    const CObjectPtr changed(widget->Store(nullptr));
    EXPECT_EQ(changed->GetEntry("H"), nullptr);
    EXPECT_EQ(changed->GetEntry("A"), nullptr);

    // Saved and read again.
    const std::string written = file.Written();
    CAnnotatedDocument reread(written);
    CWidgetAnnotation* again = Widget(reread);
    ASSERT_NE(again, nullptr);
    // The file now has no H at all, and a missing H reads as Invert, so the mode set above
    // survives without being written.
    EXPECT_EQ(again->GetHighlightMode(), ePDFAnnotHighlightInvert);
    EXPECT_TRUE(again->GetAction().IsEmpty());
    EXPECT_EQ(again->GetAdditionalActions().GetCount(), 2);
    EXPECT_EQ(again->GetAppearanceCharacts()->GetRotation(), 90);
    EXPECT_EQ(again->GetFieldType(), CWidgetAnnotation::eFieldText);
}

TEST(WidgetAnnotation, AdditionalActionsAreAddedAndAnEmptyMapLeavesAA) {
    CAnnotatedDocument file(FormFile("/AP <</N 5 0 R>>"));
    CWidgetAnnotation* widget = Widget(file);
    ASSERT_NE(widget, nullptr);
    // No actions: an AA put into the dictionary meanwhile stays.
    widget->GetObject()->AddEntry("AA", CObjectPtr(new CDictionaryObject()));
    widget->SetModified(true);
    // An empty action map means there is nothing to write, not that AA is to be deleted. Once the
    // map has entries, Store does write AA, as the later part of this test shows.
    EXPECT_NE(CObjectPtr(widget->Store(nullptr))->GetEntry("AA"), nullptr);

    // The u prefix gives char16_t characters, while CreateNew takes unsigned short; the cast
    // bridges the two types of 16-bit units.
    const CActionURI first =
        CActionURI::CreateNew(reinterpret_cast<const unsigned short*>(u"http://a.example/"));
    const CActionURI second =
        CActionURI::CreateNew(reinterpret_cast<const unsigned short*>(u"http://b.example/"));
    widget->AddAdditionalAction("D", first);
    EXPECT_TRUE(widget->IsModified());
    EXPECT_TRUE(widget->IsUserModified());
    widget->AddAdditionalAction("U", first);
    // The second action for D replaces the first, and the null key on the next call is ignored, so
    // of four calls two entries remain: D and U.
    widget->AddAdditionalAction("D", second);
    widget->AddAdditionalAction(nullptr, second);
    EXPECT_EQ(widget->GetAdditionalActions().GetCount(), 2);
    const CObjectPtr actions = CObjectPtr(widget->Store(nullptr))->GetEntry("AA");
    ASSERT_NE(actions, nullptr);
    // Compared by pointer: AA refers to the very objects the actions hold, not to copies of them.
    EXPECT_EQ(actions->GetEntry("D").Get(), second.GetObject().Get());
    EXPECT_EQ(actions->GetEntry("U").Get(), first.GetObject().Get());
}

// What the form layer and the C interface build on.
TEST(WidgetAnnotation, NewWidgetsOfAFieldAreStoredWithTheirParent) {
    Testing::CNewDocument created;
    ASSERT_TRUE(created.created);
    const CObjectPtr parent(new CDictionaryObject());
    parent->AddEntry("FT", CObjectPtr(new CNameObject("Btn")));
    // Even an empty Kids array is enough for the widget to take field entries from this
    // dictionary, which is how T is found further down.
    parent->AddEntry("Kids", CObjectPtr(new CArrayObject()));
    parent->AddEntry("T", CObjectPtr(new CStringObject(CString("box"))));
    const ZAZ::CObjectPtr<CWidgetAnnotation> widget(new CWidgetAnnotation(parent));
    EXPECT_TRUE(widget->IsWidget());
    EXPECT_EQ(widget->GetType(), CAnnotation::eWidget);
    EXPECT_EQ(widget->GetParent().Get(), parent.Get());
    // No frame until a border is given.
    const auto* border = dynamic_cast<CAnnotBorderStyle*>(widget->GetBorder());
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->m_dWidth, 0);
    EXPECT_EQ(border->m_eStyle, ePDFAnnotBorderSolid);
    // Until stored, the widget has no dictionary to start a walk from.
    EXPECT_EQ(widget->GetFieldType(), CWidgetAnnotation::eFieldOther);
    // This works before the first Store because the widget holds its parent itself, while the type
    // lookup starts from the widget's own dictionary.
    EXPECT_EQ(widget->GetFieldAttr("T")->GetStringValue(), CString("box"));

    const ZAZ::CObjectPtr<CAppearanceCharacts> mk(new CAppearanceCharacts());
    mk->SetBackgroundColor(Gray(1));
    mk->SetBorderColor(CColor().CreateRgbColor(1, 0, 0));
    widget->SetAppearanceCharacts(mk);
    widget->SetRect(CRect(0, 0, 12, 12));
    // A new widget has no dictionary yet, so Store gets a creator to make a numbered object with.
    // The loaded widgets above already have one and are stored with null.
    const CObjectPtr stored(widget->Store(&created.creator));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->GetObjNumber(), 0);
    EXPECT_EQ(stored->GetEntry("Parent").Get(), parent.Get());
    EXPECT_STREQ(NameIn(stored, "Subtype"), "Widget");
    EXPECT_EQ(stored->GetEntry("NM"), nullptr);
    EXPECT_EQ(stored->GetEntry("BS")->GetEntry("W")->GetRealValue(), 0);
    EXPECT_EQ(stored->GetEntry("H"), nullptr);
    EXPECT_EQ(stored->GetEntry("AA"), nullptr);
    const CObjectPtr storedMK = stored->GetEntry("MK");
    ASSERT_NE(storedMK, nullptr);
    // The array length follows the component count of the colour: one number for gray, three for
    // RGB.
    EXPECT_EQ(storedMK->GetEntry("BG")->GetSize(), 1);
    EXPECT_EQ(storedMK->GetEntry("BC")->GetSize(), 3);
    // The same question gave eFieldOther before. Now there is a dictionary whose Parent leads to
    // the FT of the field.
    EXPECT_EQ(widget->GetFieldType(), CWidgetAnnotation::eFieldButton);

    // The form layer commits field entries written into the dictionary;
    // those the dictionary no longer has stay.
    stored->AddEntry("T", CObjectPtr(new CStringObject(CString("own"))));
    widget->UpdateFieldDictFromObject();
    // Removing T and committing again shows that the update adds and replaces entries but never
    // drops one: the widget keeps "own" and puts it back into the dictionary at the next Store.
    stored->DeleteEntry("T");
    stored->AddEntry(
        "Ff", CObjectPtr(new CIntegerObject(CWidgetAnnotation::eRadio | CWidgetAnnotation::eNoToggleToOff)));
    // Rect belongs to the annotation rather than the field, so the commit passes over it and
    // GetFieldAttr finds nothing.
    stored->AddEntry("Rect", CObjectPtr(new CArrayObject()));
    widget->UpdateFieldDictFromObject();
    EXPECT_EQ(widget->GetFieldAttr("T")->GetStringValue(), CString("own"));
    // The two flags together: 0x8000 for radio, the 32768 used in the cases above, plus 0x4000
    // makes 0xC000.
    EXPECT_EQ(widget->GetFieldAttr("Ff")->GetIntegerValue(), 0xC000);
    EXPECT_EQ(widget->GetFieldAttr("Rect"), nullptr);
    EXPECT_NE(widget->GetFieldFlags() & CWidgetAnnotation::eRadio, 0);
    EXPECT_EQ(widget->GetFieldFlags() & CWidgetAnnotation::ePushbutton, 0);

    // Appearance states and their names.
    widget->SetAppearance(eAnnotAPNormal, "Yes", CObjectPtr(new CDictionaryObject()));
    widget->SetAppearance(eAnnotAPNormal, "Off", CObjectPtr(new CDictionaryObject()));
    ASSERT_EQ(widget->GetAppearanceNamesCount(), 2);
    EXPECT_STREQ(widget->GetAppearanceNamesValue(widget->GetAppearanceNamesBegin()), "Yes");
    widget->SetAppearanceState("Yes");
    EXPECT_STREQ(NameIn(CObjectPtr(widget->Store(nullptr)), "AS"), "Yes");
    EXPECT_EQ(stored->GetEntry("T")->GetStringValue(), CString("own"));
    // The creator must know this widget as the object behind the stored number, so that asking by
    // number does not lead to a second widget over the same dictionary.
    EXPECT_EQ(created.creator.GetSemanticObject(stored->GetObjNumber()), widget.Get());
}

TEST(WidgetAnnotation, InheritedAttributesOfAChainAndVariableText) {
    // The static lookup needs neither a file nor a widget. The chain is leaf, middle, root with FT
    // only on the root, two steps up, and the fallback plays the part of AcroForm.
    const CObjectPtr root(new CDictionaryObject());
    root->AddEntry("FT", CObjectPtr(new CNameObject("Ch")));
    const CObjectPtr middle(new CDictionaryObject());
    middle->AddEntry("Parent", root);
    const CObjectPtr leaf(new CDictionaryObject());
    leaf->AddEntry("Parent", middle);
    const CObjectPtr fallback(new CDictionaryObject());
    fallback->AddEntry("DA", CObjectPtr(new CStringObject(CString("f"))));
    fallback->AddEntry("FT", CObjectPtr(new CNameObject("Tx")));
    // The chain goes before the fallback, so Ch wins over Tx. With a null start there is no chain
    // and the fallback's Tx is the answer, while a null key gives null even with a fallback.
    EXPECT_STREQ(CWidgetAnnotation::GetInheritedAttr(leaf.Get(), "FT", fallback.Get())->GetName(), "Ch");
    EXPECT_EQ(CWidgetAnnotation::GetInheritedAttr(leaf.Get(), "DA", fallback.Get())->GetStringValue(),
              CString("f"));
    EXPECT_EQ(CWidgetAnnotation::GetInheritedAttr(leaf.Get(), "DA", nullptr), nullptr);
    EXPECT_STREQ(CWidgetAnnotation::GetInheritedAttr(nullptr, "FT", fallback.Get())->GetName(), "Tx");
    EXPECT_EQ(CWidgetAnnotation::GetInheritedAttr(leaf.Get(), nullptr, fallback.Get()), nullptr);

    // The last two cases pin down the match: Text merely begins like a known type, and (Tx) is a
    // string rather than a name, so neither counts as variable text.
    const struct {
        const char* type;
        int flags;
        bool variable;
    } cases[] = {{"/Tx", 0, true},    {"/Ch", CWidgetAnnotation::eCombo, true},
                 {"/Btn", 0, false},  {"/Sig", 0, false},
                 {"/Text", 0, false}, {"(Tx)", 0, false}};
    for (const auto& c : cases) {
        CAnnotatedDocument file(FormFile(std::string("/FT ") + c.type + " /Ff " + std::to_string(c.flags)));
        CWidgetAnnotation* widget = Widget(file);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->IsVariableText(), c.variable) << c.type;
        EXPECT_EQ(widget->GetFieldFlags(), c.flags) << c.type;
    }
}

// New widgets get generated appearances only as check boxes and radio
// buttons with a state; any other field is left alone.
TEST(WidgetAnnotation, AppearancesForNewWidgetsAreMadeForCheckBoxesAndRadioButtons) {
    const struct {
        const char* widget;
        const char* state;
        bool made;
    } cases[] = {{"/FT /Btn", "Yes", true},
                 {"/FT /Btn /Ff 32768", "Off", true},
                 {"/FT /Btn", nullptr, false},
                 {"/FT /Btn /Ff 65536", "Yes", false},
                 {"/FT /Tx", "Yes", false}};
    for (const auto& c : cases) {
        CAnnotatedDocument file(FormFile(c.widget));
        CWidgetAnnotation* widget = Widget(file);
        ASSERT_NE(widget, nullptr);
        // None of these widgets has an AP, so an appearance found afterwards comes from this call.
        // The result, the modified flag and the appearance have to agree; a refusal must leave the
        // widget untouched.
        EXPECT_EQ(widget->CreateAppearanceForNewWidget(eAnnotAPNormal, c.state), c.made) << c.widget;
        EXPECT_EQ(widget->IsModified(), c.made) << c.widget;
        EXPECT_EQ(widget->GetAppearance(eAnnotAPNormal, c.state) != nullptr, c.made) << c.widget;
    }
    const ZAZ::CObjectPtr<CAnnotation> made(CAnnotation::Create("Widget"));
    ASSERT_TRUE(made->IsWidget());
    EXPECT_EQ(static_cast<CWidgetAnnotation&>(*made).GetParent(), nullptr);
}

// A Parent chain far deeper than any form, and one that loops, each end
// their walk with one message.
TEST(WidgetAnnotation, HostileParentChainsEndTheWalk) {
    // Link n is object 7 + n and points to 8 + n, so the last one is object 100006, the only one
    // with an FT.
    constexpr int kChain = 100000;
    std::vector<std::string> chain;
    chain.reserve(kChain);
    for (int link = 0; link < kChain - 1; ++link)
        chain.push_back("<</Parent " + std::to_string(8 + link) + " 0 R>>");
    chain.push_back("<</FT /Tx>>");
    const std::vector<std::string> loop = {"<</Parent 8 0 R>>", "<</Parent 9 0 R>>", "<</Parent 7 0 R>>"};
    const struct {
        const char* label;
        const std::vector<std::string>& objects;
    } cases[] = {{"deep", chain}, {"loop", loop}};
    for (const auto& c : cases) {
        CAnnotatedDocument file(FormFile("/Parent 7 0 R", c.objects, "<</FT /Ch>>"));
        const auto start = std::chrono::steady_clock::now();
        CWidgetAnnotation* widget = Widget(file);
        ASSERT_NE(widget, nullptr) << c.label;
        // Capturing starts after the widget is loaded, so messages from loading stay out of the
        // counts.
        Testing::CLogCapture log;
        // Choice is the FT of AcroForm. The walk gives up on the deep chain before reaching the Tx
        // at its end and falls back, just as it does for the loop of 7, 8 and 9.
        EXPECT_EQ(widget->GetFieldType(), CWidgetAnnotation::eFieldChoice) << c.label;
        EXPECT_EQ(log.Count(kLoop), 1) << c.label;
        widget->GetFieldFlags();
        widget->GetInheritedAttr("V", nullptr);
        // One message for each of the three lookups: the type, the flags and V. The count goes on
        // from the 1 checked above.
        EXPECT_EQ(log.Count(kLoop), 3) << c.label;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The time is recorded and printed but not checked, so a slow machine does not fail the
        // test.
        RecordProperty(std::string(c.label) + "_ms", std::to_string(ms));
        std::printf("%s chain: load and three lookups in %.1f ms\n", c.label, ms);
    }
}

}  // namespace
}  // namespace PDF
