// Generated widget appearances: the shared frame (refusals, MK background,
// border and rotation, the form's repair), what text, choice and button
// fields draw in it, and the calls of the form layer and of flattening that
// hand the work to it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CAnnotatedDocument;

// Object 1 is the catalog (with acroForm as AcroForm when given), 2 the page
// tree, 3 the page with the widget 4 as its only annotation, 5 and 6 forms
// for appearance states, 7 a format script; the objects given are numbered
// from 8. The widget's rectangle is 100 × 20 unless it gives its own.
std::string WidgetFile(const std::string& widget, const std::string& acroForm = "<</DA (/Helv 10 Tf 0 g)>>",
                       const std::vector<std::string>& objects = {}) {
    // The objects 1 to 7 are written for every file, whether or not the widget refers to them, so
    // a case can name 5 0 R, 6 0 R or 7 0 R without adding anything.
    Testing::CPdfBuilder builder;
    builder.Object(
        1, "<</Type /Catalog /Pages 2 0 R" + (acroForm.empty() ? "" : " /AcroForm " + acroForm) + ">>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R]>>");
    // This is a plain substring search, so /Rect anywhere in the widget text, even in a nested
    // dictionary, suppresses the default rectangle. The expected coordinates of cases that give
    // none rest on the size of 100 × 20.
    const std::string rect = widget.find("/Rect") == std::string::npos ? "/Rect [10 10 110 30] " : "";
    builder.Object(4, "<</Type /Annot /Subtype /Widget " + rect + widget + ">>");
    // The content of 5 serves as a marker: a test that still finds this text after the call knows
    // that the old appearance was kept rather than replaced.
    builder.Stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 0 0 20 20 re f");
    builder.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "");
    // The parentheses are escaped for the PDF string, which also holds a line break and a second
    // line. The number format cases therefore expect the call to be recognised with other text
    // following it.
    builder.Object(7, "<</S /JavaScript /JS (AFNumber_Format\\(2, 0, 1, 0, \"\", false\\);\nmore)>>");
    // After the loop number is one past the highest object, which is what Size has to be. Without
    // extra objects it stays 8, for the entries 0 to 7.
    int number = 8;
    for (const std::string& body : objects) builder.Object(number++, body);
    builder.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return builder.Text();
}

// Gives null when the file did not open, when the page does not have exactly one annotation, or
// when that annotation is of another class. Callers assert on the result before using it. The
// pointer comes out of file, so file has to outlive its use.
CWidgetAnnotation* Widget(CAnnotatedDocument& file) {
    return file.opened && file.Count() == 1 ? dynamic_cast<CWidgetAnnotation*>(file.Annot(0)) : nullptr;
}

std::string Content(const CObjectPtr& form) {
    if (form == nullptr) return "<none>";
    const CByteStreamPtr decoded = form->GetDecodedStream();
    return decoded != nullptr ? Testing::ReadAll(decoded.Get()) : "<undecodable>";
}

// One appearance made: the widget entries, the key and state, the answer,
// texts the content holds and texts it must not hold.
struct TAppearanceCase {
    const char* label;
    std::string widget;
    TAnnotAPKey key;
    // The state is null for fields whose appearance has no named states, and Yes or Off for check
    // boxes and radio buttons.
    const char* state;
    // The answer is checked apart from the content, since the two need not agree: a multi-select
    // list answers false and still draws its rows, while a signature answers true and ends with no
    // appearance.
    bool result;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // The last two members have defaults so that most cases can leave them out. They must stay
    // last, because the cases are filled in by position.
    std::string acroForm = "<</DA (/Helv 10 Tf 0 g)>>";
    std::vector<std::string> objects = {};
};

// Each call builds its own file, so no case sees what another one changed. A failing ASSERT_NE
// returns from this function only, and the loop in the calling test goes on with the next case.
void Check(const TAppearanceCase& c) {
    CAnnotatedDocument file(WidgetFile(c.widget, c.acroForm, c.objects));
    CWidgetAnnotation* widget = Widget(file);
    ASSERT_NE(widget, nullptr) << c.label;
    EXPECT_EQ(widget->CreateAppearance(c.key, c.state, false), c.result) << c.label;
    // The appearance is read back whatever the answer was, with the same key and state, so that
    // refusals can show whether an old appearance survived or nothing was made.
    const std::string content = Content(widget->GetAppearance(c.key, c.state));
    for (const std::string& part : c.present)
        EXPECT_NE(content.find(part), std::string::npos) << c.label << ": no " << part << " in\n" << content;
    for (const std::string& part : c.absent)
        EXPECT_EQ(content.find(part), std::string::npos) << c.label << ": " << part << " in\n" << content;
}

// A refusal and a removal differ here. Without a field type the answer is false and the old form 5
// stays, whereas the hidden check box and the signature answer true and lose the appearance they
// had.
TEST(WidgetAppearance, FrameRefusesClipsAndPaintsCharacteristics) {
    // Field flags are written as decimal sums: 16781312 is 16777216 for comb plus 4096 for
    // multiline. That pair is refused for the value (abc) but accepted for an empty one, which
    // leaves just the clip. Rich text is refused only when RV is present. A background alone is
    // filled with f, a border alone stroked with S, and both together use B. Later code picks
    // cases by index, so a new one belongs at the end, or the indices must be adjusted.
    const TAppearanceCase cases[] = {
        {"no field type", "/AP <</N 5 0 R>>", eAnnotAPNormal, nullptr, false, {"0 g 0 0 20 20 re f"}, {}},
        {"hidden check box",
         "/FT /Btn /F 2 /AS /Yes /AP <</N <</Yes 5 0 R /Off 6 0 R>> >>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"<none>"},
         {}},
        {"signature", "/FT /Sig /AP <</N 5 0 R>>", eAnnotAPNormal, nullptr, true, {"<none>"}, {}},
        {"comb and multiline",
         "/FT /Tx /Ff 16781312 /V (abc)",
         eAnnotAPNormal,
         nullptr,
         false,
         {"<none>"},
         {}},
        {"rich text",
         "/FT /Tx /Ff 33554432 /V (abc) /RV (<p>abc</p>)",
         eAnnotAPNormal,
         nullptr,
         false,
         {"<none>"},
         {}},
        {"rich text without RV",
         "/FT /Tx /Ff 33554432 /V (abc)",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(abc) Tj"},
         {}},
        {"comb and multiline, empty",
         "/FT /Tx /Ff 16781312 /V ()",
         eAnnotAPNormal,
         nullptr,
         true,
         {"0 0 100 20 re\nW\nn\n"},
         {"Tj"}},
        {"background only",
         "/FT /Tx /V (x) /MK <</BG [1]>>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"0 0 100 20 re\nW\nn\n", "1 g\n0 0 100 20 re\nf\n"},
         {"\nS\n", "\nB\n"}},
        {"background and border",
         "/FT /Tx /V (x) /MK <</BG [1 0 0] /BC [0 0 1]>>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"1 0 0 rg", "0 0 1 RG", "0 0 100 20 re\nB\n"},
         {" w\n"}},
        {"border only",
         "/FT /Tx /V (x) /MK <</BC [0 0 0 1]>>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"0 0 0 1 K", "0 0 100 20 re\nS\n"},
         {}},
        {"radio buttons draw no MK frame",
         "/FT /Btn /Ff 32768 /MK <</BG [1 0 0] /BC [0 0 1]>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {},
         {"1 0 0 rg"}},
        {"multi-select list",
         "/FT /Ch /Ff 2097152 /Opt [(a) (b)]",
         eAnnotAPNormal,
         nullptr,
         false,
         {"(a) Tj"},
         {}},
        {"format action on a combo box",
         "/FT /Ch /Ff 131072 /V (a) /AA <</F 7 0 R>>",
         eAnnotAPNormal,
         nullptr,
         false,
         {"(a) Tj"},
         {}},
        {"format action on a check box",
         "/FT /Btn /AA <</F 7 0 R>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"(4) Tj"},
         {}},
    };
    for (const TAppearanceCase& c : cases) Check(c);

    // The capture is created after the loop and the chosen cases are run once more, so a count of
    // 1 stands for one message from one run. The indices 3, 11 and 12 are the comb with multiline,
    // the multi-select list and the format action on a combo box.
    Testing::CLogCapture log;
    Check(cases[3]);
    EXPECT_EQ(
        log.Count("Failed to create appearance stream for text field Widget annotation, flags=16781312, "
                  "obj=4."),
        1);
    Check(cases[11]);
    EXPECT_EQ(log.Count("Appearance for Widget annotation of type Ch may be faulty because MultiSelect "
                        "field-flag is set."),
              1);
    Check(cases[12]);
    EXPECT_EQ(log.Count("Appearance for Widget annotation of type 2 may be faulty because AA contains F "
                        "(JavaScript formatting action)."),
              1);
}

// MK's rotation turns the box and the form back onto the rectangle.
TEST(WidgetAppearance, RotationTurnsTheBox) {
    // A dash in matrix means that the form has no Matrix entry, which is expected for 0 and also
    // for 45, since that is not a multiple of 90. For 90 the box has its sides swapped to 20 ×
    // 100, and the matrix 0 1 -1 0 0 0 takes its corner (20, 100) to (-100, 20). The turned box is
    // thus 100 × 20 again. It needs no offset, because a viewer fits the transformed box onto the
    // annotation's rectangle.
    const struct {
        int rotation;
        const char* bbox;
        const char* matrix;
    } cases[] = {{0, "0 0 100 20", "-"},
                 {90, "0 0 20 100", "0 1 -1 0 0 0"},
                 {180, "0 0 100 20", "-1 0 0 -1 0 0"},
                 {270, "0 0 20 100", "0 -1 1 0 0 0"},
                 {45, "0 0 100 20", "-"}};
    for (const auto& c : cases) {
        CAnnotatedDocument file(WidgetFile("/FT /Tx /V (x) /MK <</R " + std::to_string(c.rotation) + ">>"));
        CWidgetAnnotation* widget = Widget(file);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->CreateAppearance(eAnnotAPNormal, nullptr, false));
        const CObjectPtr form = widget->GetAppearance(eAnnotAPNormal, nullptr);
        CRect box;
        box = Entry(form, "BBox");
        EXPECT_EQ(Testing::Corners(box), c.bbox) << c.rotation;
        const CObjectPtr matrix = Entry(form, "Matrix");
        // Starting from the dash only when there is no matrix lets one comparison cover both a
        // missing entry and wrong numbers.
        std::string numbers = matrix == nullptr ? "-" : "";
        // Rounding to whole numbers hides the tiny remainders that sines and cosines of right
        // angles can leave, and turns a negative zero into 0, so the text compares exactly.
        for (int i = 0; matrix != nullptr && i < matrix->GetSize(); ++i)
            numbers += (i > 0 ? " " : "") + std::to_string(std::lround(matrix->GetAt(i)->GetRealValue()));
        EXPECT_EQ(numbers, c.matrix) << c.rotation;
        EXPECT_TRUE(NameIs(Entry(form, "Subtype"), "Form"));
        EXPECT_TRUE(NameIs(Entry(form, "Filter"), "FlateDecode"));
        EXPECT_EQ(IntegerOf(Entry(form, "FormType")), 1);
    }
}

// A form without DA gets the default and the font it names; one that has
// them keeps them.
TEST(WidgetAppearance, RepairsTheFormsDefaultAppearance) {
    // The cases separate what is added from what is kept. A missing DA is filled in along with
    // Helv, a font dictionary holding only ZaDb gains Helv, and a Helv already there keeps its
    // Courier. A form that has its own DA gets no Helv at all, shown by the dash.
    const struct {
        const char* label;
        std::string acroForm;
        const char* da;
        const char* helv;
    } cases[] = {
        {"empty form", "<<>>", "/Helv 0 Tf 0 g", "Helvetica"},
        {"form with other fonts", "<</DR <</Font <</ZaDb 8 0 R>> >> >>", "/Helv 0 Tf 0 g", "Helvetica"},
        {"form with Helv", "<</DR <</Font <</Helv 8 0 R>> >> >>", "/Helv 0 Tf 0 g", "Courier"},
        {"form with DA", "<</DA (/Cour 9 Tf 0 g)>>", "/Cour 9 Tf 0 g", "-"},
    };
    // This becomes object 8. Its base font is Courier so that an existing Helv can be told from
    // the Helvetica that the repair would add.
    const std::vector<std::string> font = {"<</Type /Font /Subtype /Type1 /BaseFont /Courier>>"};
    for (const auto& c : cases) {
        CAnnotatedDocument file(WidgetFile("/FT /Tx /V (x)", c.acroForm, font));
        CWidgetAnnotation* widget = Widget(file);
        ASSERT_NE(widget, nullptr) << c.label;
        EXPECT_TRUE(widget->CreateAppearance(eAnnotAPNormal, nullptr, false)) << c.label;
        // The form is looked up after the appearance was created, since the repair happens as part
        // of that call.
        const CObjectPtr form = Entry(file.document.GetCatalog(), "AcroForm");
        EXPECT_EQ(Testing::Text(StringOf(Entry(form, "DA"))), c.da) << c.label;
        // In the last case the form has no DR, so this chain of lookups has to end in null instead
        // of failing halfway.
        const CObjectPtr helv = Entry(Entry(Entry(form, "DR"), "Font"), "Helv");
        EXPECT_STREQ(helv != nullptr ? NameOf(Entry(helv, "BaseFont")) : "-", c.helv) << c.label;
        // The repair is written with the update.
        CAnnotatedDocument reopened(file.Written());
        const CObjectPtr written = Entry(reopened.document.GetCatalog(), "AcroForm");
        EXPECT_EQ(Testing::Text(StringOf(Entry(written, "DA"))), c.da) << c.label;
        // Only the presence of Helv is compared after reopening, against what was found in memory.
        // Its base font is not checked a second time.
        EXPECT_EQ(Entry(Entry(Entry(written, "DR"), "Font"), "Helv") != nullptr, helv != nullptr) << c.label;
    }
    // Without a form nothing is repaired, and the default still draws.
    CAnnotatedDocument file(WidgetFile("/FT /Tx /V (x)", ""));
    // The empty acroForm leaves the entry out of the catalog, and the widget has no DA either, so
    // the text can only be drawn with a built-in default.
    ASSERT_NE(Widget(file), nullptr);
    EXPECT_TRUE(Widget(file)->CreateAppearance(eAnnotAPNormal, nullptr, false));
    // Drawing must not create a form as a side effect, which is why the catalog is checked after
    // the call.
    EXPECT_EQ(Entry(file.document.GetCatalog(), "AcroForm"), nullptr);
    EXPECT_NE(Content(Widget(file)->GetAppearance(eAnnotAPNormal, nullptr)).find("(x) Tj"),
              std::string::npos);
}

TEST(WidgetAppearance, TextAndChoiceFieldsShowTheirValues) {
    // The box is 40 high with a 10 point font, and the rows come out 11.56 high inside a margin of
    // 1. The first row starts at 40 - 1 - 11.56 = 27.44 and the second at 15.88. The highlights
    // are 100 - 2 = 98 wide.
    const std::string listBox = "/FT /Ch /Rect [0 0 100 40] /DA (/Helv 10 Tf 0 g) ";
    // Six options are more than the box can show. The inner height of 38 holds 3.3 rows of 11.56,
    // so a to d are drawn, the last one cut by the clip, and e is not. With DA size 0 the font
    // becomes 12 and only a to c fit.
    const std::string sixOptions = "/Opt [(a) (b) (c) (d) (e) (f)] ";
    // The UTF-16 password has five plain letters and one surrogate pair, seven code units but six
    // characters, hence six stars and not seven. The parent's DA of size 7 wins over the form's
    // size 10. In the list boxes with TI 2 the first row is c: I [3] marks d at 15.88 although V
    // names c, while V [(c) (f)] against I [0] marks c at 27.44 and f three rows lower, at 27.44 -
    // 34.68 = -7.24. A top index of -5 starts at a, and one of 1000000 at the last option, c.
    const TAppearanceCase cases[] = {
        {"number format",
         "/FT /Tx /V (1234.5) /AA <</F 7 0 R>>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"/Tx BMC\n", "(1,234.50) Tj", "EMC"},
         {}},
        {"negative in red",
         "/FT /Tx /V (-3) /AA <</F 7 0 R>>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"1 0 0 rg", "(3.00) Tj"},
         {"(-3"}},
        {"positive in black",
         "/FT /Tx /V (3) /AA <</F 7 0 R>>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"0 0 0 rg", "(3.00) Tj"},
         {"1 0 0 rg"}},
        {"other script",
         "/FT /Tx /V (3) /AA <</F <</S /JavaScript /JS (AFDate_FormatEx\\(\"dd\"\\))>> >>",
         eAnnotAPNormal,
         nullptr,
         false,
         {"(3) Tj"},
         {}},
        {"empty script",
         "/FT /Tx /V (3) /AA <</F <</S /JavaScript /JS ()>> >>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(3) Tj"},
         {}},
        {"no script action",
         "/FT /Tx /V (3) /AA <</F <</S /URI /URI (x)>> >>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(3) Tj"},
         {}},
        {"password",
         "/FT /Tx /Ff 8192 /V (secret)",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(******) Tj"},
         {"secret"}},
        {"password in UTF-16",
         "/FT /Tx /Ff 8192 /V <FEFF00730065006300720065D83DDE00>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(******) Tj"},
         {"*******"}},
        {"comb",
         "/FT /Tx /Ff 16777216 /MaxLen 5 /V (abc)",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(a) Tj", "(b) Tj", "(c) Tj"},
         {"(abc)"}},
        {"comb without MaxLen",
         "/FT /Tx /Ff 16777216 /Q 2 /V (abc)",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(abc) Tj"},
         {}},
        {"inherited value and DA",
         "/FT /Tx /Parent 8 0 R",
         eAnnotAPNormal,
         nullptr,
         true,
         {"/F0 7 Tf", "(kid) Tj"},
         {},
         "<</DA (/Helv 10 Tf 0 g)>>",
         {"<</V (kid) /DA (/Helv 7 Tf 0 g)>>"}},
        {"empty value", "/FT /Tx /V ()", eAnnotAPNormal, nullptr, true, {}, {"BMC"}},
        {"combo with option pairs",
         "/FT /Ch /Ff 131072 /V (b) /Opt [(a) [(b) (Bravo)]]",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(Bravo) Tj"},
         {}},
        {"combo with value array",
         "/FT /Ch /Ff 131072 /V [(b) (a)] /Opt [[(b) (Bravo)]]",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(Bravo) Tj"},
         {}},
        {"combo with empty value array",
         "/FT /Ch /Ff 131072 /V [] /Opt [[(b) (Bravo)]]",
         eAnnotAPNormal,
         nullptr,
         true,
         {},
         {"Tj"}},
        {"combo without option",
         "/FT /Ch /Ff 131072 /V (zulu) /Opt [[(b) (Bravo)]]",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(zulu) Tj"},
         {}},
        {"list box rows",
         listBox + sixOptions,
         eAnnotAPNormal,
         nullptr,
         true,
         {"(a) Tj", "(d) Tj", "2 29.51 Td"},
         {"(e) Tj", " re\nf\n"}},
        {"list box from its top index",
         listBox + "/Opt [(a) (b) (c)] /TI 1",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(b) Tj", "(c) Tj"},
         {"(a) Tj"}},
        {"list box selected by I",
         listBox + sixOptions + "/TI 2 /I [3] /V (c)",
         eAnnotAPNormal,
         nullptr,
         true,
         {"0.6 0.757 0.855 rg", "1 15.88 98 11.56 re\nf\n"},
         {"1 27.44 98 11.56 re"}},
        {"list box selected by V",
         listBox + sixOptions + "/TI 2 /I [0] /V [(c) (f)]",
         eAnnotAPNormal,
         nullptr,
         true,
         {"1 27.44 98 11.56 re\n1 -7.24 98 11.56 re\nf\n"},
         {"1 15.88"}},
        {"list box selected by export value",
         listBox + "/Opt [[(x) (Xray)] [(y) (Yankee)]] /V (y)",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(Xray) Tj", "1 15.88 98 11.56 re\nf\n"},
         {}},
        {"list box with DA size 0",
         "/FT /Ch /Rect [0 0 100 40] /DA (/Helv 0 Tf 0 g) " + sixOptions,
         eAnnotAPNormal,
         nullptr,
         true,
         {"/F0 12 Tf", "(c) Tj"},
         {"(d) Tj"}},
        {"list box without Opt", listBox, eAnnotAPNormal, nullptr, true, {"0 0 100 40 re\nW\nn\n"}, {"Tj"}},
        // A top index from the file is kept among the options.
        {"list box with TI -5",
         listBox + "/Opt [(a) (b) (c)] /TI -5",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(a) Tj", "(c) Tj"},
         {}},
        {"list box with TI 10^6",
         listBox + "/Opt [(a) (b) (c)] /TI 1000000",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(c) Tj"},
         {"(a) Tj", "(b) Tj"}},
    };
    for (const TAppearanceCase& c : cases) Check(c);

    // Index 3 is the script that is not a number format, whose value is still drawn unformatted.
    // Index 22 is the list box without Opt, which answers true and leaves only the clip, so the
    // log is the one place where the missing entry shows.
    Testing::CLogCapture log;
    Check(cases[3]);
    EXPECT_EQ(log.Count("Unable to perform JavaScript formatting action for Widget annotation."), 1);
    Check(cases[22]);
    EXPECT_EQ(log.Count("Failed to create appearance for list box field: missing Opt."), 1);
}

TEST(WidgetAppearance, ButtonsDrawTheirStates) {
    // With a border of width 1 the fill covers the whole 12 × 12 box. The stroke runs along its
    // middle, half a unit inside, as 0.5 0.5 11 11, and the mark is clipped to what the border
    // leaves free, 1 1 10 10.
    const std::string box = "/FT /Btn /Rect [0 0 12 12] /BS <</W 1 /S /S>> ";
    // The rectangle is deliberately not square: the circle is centred at 10 5 and its radius of 5
    // is half the shorter side, so a mix-up of width and height would show.
    const std::string radio = "/FT /Btn /Ff 32768 /Rect [0 0 20 10] ";
    // The dot of a radio button starts at 1.5 0, its inner border at 3.5 0 and its outer circle at
    // 5 0, so these texts tell which parts were drawn. Off drops the dot alone. An MK without BC
    // drops the inner border of a solid button. A check box whose on state is On gets no mark when
    // asked for Yes. Read-only fields answer true without drawing: the check box keeps form 5, the
    // radio button has none. That radio case gives Ff twice and relies on the second one, 32769,
    // being used.
    const TAppearanceCase cases[] = {
        {"check box",
         box,
         eAnnotAPNormal,
         "Yes",
         true,
         {"1 g\n0 0 12 12 re\nf\n0.5 0.5 11 11 re\nS\n", "1 1 10 10 re\nW\nn\n", "(4) Tj"},
         {}},
        {"check box off", box, eAnnotAPNormal, "Off", true, {"0.5 0.5 11 11 re\nS\n"}, {"Tj", "n\n1 1"}},
        {"check box pressed", box, eAnnotAPDown, "Yes", true, {"0.753 g\n0 0 12 12 re\nf\n"}, {}},
        {"check box caption",
         box + "/MK <</CA (8)>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"(8) Tj"},
         {"0.5 0.5 11 11 re"}},
        {"check box with another on state",
         box + "/AP <</N <</On 5 0 R /Off 6 0 R>> >>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"0.5 0.5 11 11 re\nS\n"},
         {"Tj"}},
        {"check box without width",
         "/FT /Btn /Rect [0 0 12 12] /BS <</W 0>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"(4) Tj"},
         {"re\nS\n"}},
        {"beveled check box with MK",
         "/FT /Btn /Rect [0 0 12 12] /BS <</S /B>> /MK <<>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"0.5 0.5 11 11 re\nS\n"},
         {}},
        {"check box rollover", box, eAnnotAPRollover, "Yes", false, {"<none>"}, {}},
        {"read-only check box",
         box + "/Ff 1 /AP <</N <</Yes 5 0 R>> >>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"0 g 0 0 20 20 re f"},
         {}},
        {"radio",
         radio + "/BS <</W 1 /S /S>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"1 0 0 1 10 5 cm", "5 0 m", "0.502 G", "0.7071 0.7071 -0.7071 0.7071 10 5 cm", "3.5 0 m", "0.753 G",
          "-3.5 0 m", "0 g", "1.5 0 m"},
         {}},
        {"radio off",
         radio + "/BS <</W 1 /S /S>>",
         eAnnotAPNormal,
         "Off",
         true,
         {"5 0 m", "3.5 0 m"},
         {"1.5 0 m"}},
        {"radio pressed",
         radio + "/BS <</W 1 /S /S>>",
         eAnnotAPDown,
         "Yes",
         true,
         {"0.749 0.251 0.251 rg", "1 G"},
         {"0.502 G"}},
        {"beveled radio without width",
         radio + "/BS <</W 0 /S /B>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"3.5 0 m", "1.5 0 m"},
         {}},
        {"solid radio without width",
         radio + "/BS <</W 0 /S /S>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"1.5 0 m"},
         {"3.5 0 m"}},
        {"radio with MK but no BC",
         radio + "/BS <</W 1 /S /S>> /MK <<>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"1.5 0 m"},
         {"3.5 0 m"}},
        {"radio with BC",
         radio + "/BS <</W 1 /S /S>> /MK <</BC [0]>>",
         eAnnotAPNormal,
         "Yes",
         true,
         {"3.5 0 m"},
         {}},
        {"radio without state", radio, eAnnotAPNormal, nullptr, false, {"<none>"}, {}},
        {"radio rollover", radio, eAnnotAPRollover, "Yes", false, {"<none>"}, {}},
        {"read-only radio", radio + "/Ff 32769", eAnnotAPNormal, "Yes", true, {"<none>"}, {}},
        {"push button",
         "/FT /Btn /Ff 65536 /MK <</CA (Send)>>",
         eAnnotAPNormal,
         nullptr,
         true,
         {"(Send) Tj"},
         {"BMC"}},
        {"push button without MK", "/FT /Btn /Ff 65536", eAnnotAPNormal, nullptr, true, {"W\nn\n"}, {"Tj"}},
        {"push button with icon only",
         "/FT /Btn /Ff 65536 /MK <</I 5 0 R>>",
         eAnnotAPNormal,
         nullptr,
         false,
         {"<none>"},
         {}},
    };
    for (const TAppearanceCase& c : cases) Check(c);

    Testing::CLogCapture log;
    // These are the check box rollover, the radio button without a state, the radio button
    // rollover and the push button with only an icon. All four answer false and leave no
    // appearance. Each logs a message of its own, so one capture can serve them together.
    for (const int index : {7, 16, 17, 21}) Check(cases[index]);
    EXPECT_EQ(log.Count("Creation of rollover appearance stream for check box not supported, obj=4."), 1);
    EXPECT_EQ(
        log.Count("Appearance stream for radio button cannot be created without appearance state, obj=4"), 1);
    EXPECT_EQ(log.Count("Creation of rollover appearance stream for radio button not supported, obj=4."), 1);
    EXPECT_EQ(log.Count("Failed to create appearance stream for button Widget annotation because of icon, "
                        "flags=65536, obj=4."),
              1);
}

}  // namespace
}  // namespace PDF
