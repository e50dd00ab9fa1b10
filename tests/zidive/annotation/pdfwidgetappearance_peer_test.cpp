// Generated widget appearances as Debian's tools see them: a form made by
// pikepdf (tests/data/annotation/widgetforms.py) gets every appearance,
// then qpdf checks the file, pdftoppm draws it like its golden image
// (widgetforms.png, made by pdftoppm -r 72 from this test's output and
// inspected), mutool finds each field's text inside its rectangle, and qpdf's
// own generated appearances put the texts it shows in the same rectangles.
// The calls of the form layer and of flattening are each saved as an update
// and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using Testing::CAnnotatedDocument;

const fs::path kData = fs::path(CVRN_TEST_DATA_DIR) / "annotation";

// The process number keeps test runs at the same time apart. Within one process the same name
// gives the same path, so each user writes its file anew and removes it afterwards.
fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() / ("cvrn-widget-" + std::to_string(getpid()) + "-" + name);
}

// A file that cannot be opened gives an empty string, so a missing file shows up only where the
// contents are used.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before a tool
// is started on the path.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Forms(const std::string& arguments) {
    return Testing::RunPython(ReadFile(kData / "widgetforms.py"), arguments);
}

// Field name → where mutool finds its text.
std::map<std::string, std::string> Placed(const fs::path& file) {
    std::map<std::string, std::string> placed;
    std::istringstream lines(Forms("placed '" + file.string() + "'"));
    // Names and places are split at white space, so this relies on field names without blanks. No
    // output gives an empty map, which is why the main test also checks the size.
    for (std::string name, where; lines >> name >> where;) placed[name] = where;
    return placed;
}

// Every appearance the form layer would ask of the widget: each key of
// each state of a check box or radio button, else the normal one.
// With expect, every call must succeed.
void DrawAll(CWidgetAnnotation& widget, bool expect = true) {
    // Push buttons are of the button type too but have no states, so they take the single normal
    // appearance like text and choice fields.
    const bool states = widget.GetFieldType() == CWidgetAnnotation::eFieldButton &&
                        (widget.GetFieldFlags() & CWidgetAnnotation::ePushbutton) == 0;
    if (!states) {
        const bool drawn = widget.CreateAppearance(eAnnotAPNormal, nullptr, false);
        if (expect) {
            EXPECT_TRUE(drawn);
        }
        return;
    }
    // The names are copied first because drawing changes the appearances being walked through.
    // With the states Yes and Off the loops below make four calls: both names for the normal key,
    // then both for the down key. A button without any states gets no call.
    std::vector<std::string> names;
    for (int i = widget.GetAppearanceNamesBegin(); i != widget.GetAppearanceNamesEnd();
         i = widget.GetAppearanceNamesNext(i))
        names.emplace_back(widget.GetAppearanceNamesValue(i));
    for (const TAnnotAPKey key : {eAnnotAPNormal, eAnnotAPDown})
        for (const std::string& name : names) {
            const bool drawn = widget.CreateAppearance(key, name.c_str(), false);
            if (expect) {
                EXPECT_TRUE(drawn) << name;
            }
        }
}

std::string Generated(const std::string& bytes) {
    CAnnotatedDocument file(bytes);
    // A check that ends the test at once needs a void function, so this one records the failure
    // and returns an empty string, which the caller asserts on.
    EXPECT_TRUE(file.opened);
    if (!file.opened) return {};
    for (int index = 0; index < file.Count(); ++index)
        if (auto* widget = dynamic_cast<CWidgetAnnotation*>(file.Annot(index))) DrawAll(*widget);
    // Drawing alone leaves the dictionaries as they were; Store puts the appearances into them and
    // has to run before the file is written.
    for (int index = 0; index < file.Count(); ++index) file.Annot(index)->Store(nullptr);
    // Every appearance made, viewers need not make their own.
    Entry(file.document.GetCatalog(), "AcroForm")->DeleteEntry("NeedAppearances");
    file.document.GetCatalog()->SetDirty(true);
    return file.Written();
}

std::optional<Testing::CRaster> Golden(const fs::path& png) {
    const fs::path ppm = TempFile("golden.ppm");
    std::optional<Testing::CRaster> raster;
    // The shell creates the output file even when the conversion fails, so the file is removed
    // either way, and failure is told by the empty optional.
    if (std::system(("pngtopnm '" + png.string() + "' > '" + ppm.string() + "' 2>/dev/null").c_str()) == 0)
        raster = Testing::ReadPPM(ppm);
    fs::remove(ppm);
    return raster;
}

TEST(WidgetAppearancePeer, FormAsQpdfPopplerAndMupdfSeeIt) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("mutool -v") ||
        !Testing::Succeeds("pdftoppm -v") || !Testing::Succeeds("qpdf --version") ||
        !Testing::Succeeds("pngtopnm -version"))
        GTEST_SKIP() << "pikepdf, mutool, pdftoppm, qpdf or netpbm is missing";
    const fs::path made = TempFile("made.pdf"), ours = TempFile("ours.pdf"), theirs = TempFile("qpdf.pdf");
    Forms("make '" + made.string() + "'");
    const std::string written = Generated(ReadFile(made));
    ASSERT_FALSE(written.empty());
    WriteFile(ours, written);
    EXPECT_TRUE(Testing::QpdfAccepts(written));

    const std::optional<Testing::CRaster> drawn = Testing::Render(Testing::TRenderer::ePoppler, written);
    const std::optional<Testing::CRaster> golden = Golden(kData / "widgetforms.png");
    // Keeps a copy of the output where the variable says. It comes before the image checks, so the
    // file is there even when the golden image is missing or no longer fits.
    if (const char* keep = std::getenv("CVRN_KEEP_WIDGET_FORMS")) WriteFile(keep, written);
    ASSERT_TRUE(drawn && golden);
    // Fewer than 2 in 1000 may differ, which leaves room for small drawing differences but not for
    // a missing field.
    EXPECT_LT(Testing::DifferingShare(*drawn, *golden), 0.002);

    const std::map<std::string, std::string> placed = Placed(ours);
    // The loop below would pass on an empty map, so the number of fields is fixed first. A field
    // added to the script needs this count raised.
    EXPECT_EQ(placed.size(), 13u);
    for (const auto& [name, where] : placed) EXPECT_EQ(where, "inside") << name;
    const std::string texts = Testing::Output("mutool draw -q -F text -o - '" + ours.string() + "' 1");
    for (const char* shown : {"Send", "b", "c", "d", "e"})
        EXPECT_NE(texts.find(shown), std::string::npos) << shown;

    // qpdf draws text and choice fields only; what it shows lies where ours
    // does. It shows the raw values of number formats and passwords and no
    // combo option texts, and turns no text by /MK /R: those are listed.
    ASSERT_TRUE(
        Testing::Succeeds("qpdf --generate-appearances '" + made.string() + "' '" + theirs.string() + "'"));
    std::string differing;
    // The comparison goes one way: a field that qpdf places inside its rectangle must be inside in
    // our file too. The others are only collected by name and reported.
    for (const auto& [name, where] : Placed(theirs)) {
        // A field missing from our map is compared as a dash, which fails with its name instead of
        // throwing from at().
        if (where == "inside")
            EXPECT_EQ(placed.count(name) != 0 ? placed.at(name) : "-", "inside") << name;
        else
            differing += (differing.empty() ? "" : " ") + name;
    }
    RecordProperty("qpdf_differs", differing);
    std::printf("qpdf places differently: %s\n", differing.c_str());
    for (const fs::path& path : {made, ours, theirs}) fs::remove(path);
}

// The string values of a file's text fields that hold printable ASCII.
std::vector<std::string> TextValues(CDocument& document) {
    std::vector<std::string> values;
    Testing::ForEachAnnotation(document, [&values](int, int, CAnnotation& annotation) {
        auto* widget = dynamic_cast<CWidgetAnnotation*>(&annotation);
        if (widget == nullptr || widget->GetFieldType() != CWidgetAnnotation::eFieldText) return;
        const std::string value = Testing::Text(StringOf(widget->GetInheritedAttr("V", nullptr)));
        // An empty value must not count, since searching for an empty string succeeds in any text.
        bool printable = !value.empty();
        // Bytes from 0x80 up fail whether char is signed or not: as negative numbers they are
        // below 0x20, as positive ones above 0x7E.
        for (const char c : value) printable = printable && c >= 0x20 && c < 0x7F;
        // Password fields do not show their value, so looking for it in the drawn text would fail.
        if (printable && (widget->GetFieldFlags() & CWidgetAnnotation::ePassword) == 0)
            values.push_back(value);
    });
    return values;
}

// The form files of the tests, every widget of every page given its
// appearances: qpdf accepts them, pdftoppm draws each page like its golden
// image (widgetgolden/, made by pdftoppm -r 72 from this test's output when
// CVRN_WIDGET_GOLDEN names a folder) and mutool reads each text field's
// value.
TEST(WidgetAppearancePeer, FormFilesOfTheTests) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("mutool -v") ||
        !Testing::Succeeds("pdftoppm -v") || !Testing::Succeeds("pngtopnm -version"))
        GTEST_SKIP() << "pikepdf, mutool, pdftoppm or netpbm is missing";
    const fs::path data = CVRN_TEST_DATA_DIR;
    const fs::path made = TempFile("forms");
    fs::create_directories(made);
    Testing::Output(std::string(Testing::kPython) + " '" + (kData / "widgets.py").string() + "' make '" +
                    made.string() + "'");
    std::vector<fs::path> files = {made / "forms.pdf", data / "doctraverse" / "resources.pdf"};
    for (const char* name : {"clash", "dr_a", "dr_b", "form", "form_other", "orphan"})
        files.push_back(data / "splmrgforms" / (std::string(name) + ".pdf"));
    // When set, each page is also written to that folder as a candidate image. The comparison
    // still uses the images in the test data, so new ones take effect only once copied there.
    const char* golden = std::getenv("CVRN_WIDGET_GOLDEN");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string written;
        int pages = 0;
        std::vector<std::string> values;
        {
            Testing::CUpdatedDocument input(ReadFile(file));
            ASSERT_TRUE(input.opened);
            pages = input.document.GetPageCount();
            // Read before anything is drawn, so the expected texts are those the file came with.
            values = TextValues(input.document);
            Testing::ForEachAnnotation(input.document, [](int, int, CAnnotation& annotation) {
                // These files may hold widgets for which no appearance can be made, so a refused
                // call is no failure here; the checks on the written file decide.
                if (auto* widget = dynamic_cast<CWidgetAnnotation*>(&annotation)) DrawAll(*widget, false);
                annotation.Store(nullptr);
            });
            if (const CObjectPtr form = Entry(input.document.GetCatalog(), "AcroForm")) {
                form->DeleteEntry("NeedAppearances");
                // AcroForm may be an object of its own or lie directly in the catalog. Marking
                // both covers either case, so the removed entry is left out of the saved update.
                form->SetDirty(true);
                input.document.GetCatalog()->SetDirty(true);
            }
            written = input.Written();
        }
        EXPECT_TRUE(Testing::QpdfAccepts(written));
        std::string texts;
        const fs::path ours = TempFile("form.pdf");
        WriteFile(ours, written);
        for (int page = 1; page <= pages; ++page) {
            // The text of all pages is gathered before any value is looked for, because the values
            // were collected for the whole document without their pages.
            texts += Testing::Output("mutool draw -q -F text -o - '" + ours.string() + "' " +
                                     std::to_string(page));
            // Page 1 of form.pdf becomes "form-1", the name of its golden image. With -singlefile,
            // pdftoppm adds no page number of its own, so the names match.
            const std::string stem = file.stem().string() + "-" + std::to_string(page);
            if (golden != nullptr)
                Testing::Succeeds("pdftoppm -r 72 -png -f " + std::to_string(page) + " -l " +
                                  std::to_string(page) + " -singlefile '" + ours.string() + "' '" + golden +
                                  "/" + stem + "'");
            const std::optional<Testing::CRaster> drawn =
                Testing::Render(Testing::TRenderer::ePoppler, written, page);
            const std::optional<Testing::CRaster> expected = Golden(kData / "widgetgolden" / (stem + ".png"));
            ASSERT_TRUE(drawn && expected) << stem;
            EXPECT_LT(Testing::DifferingShare(*drawn, *expected), 0.002) << stem;
        }
        for (const std::string& value : values) EXPECT_NE(texts.find(value), std::string::npos) << value;
        // Every input file uses this same path, so it is cleared before the next turn.
        fs::remove(ours);
    }
    fs::remove_all(made);
}

// ------------------------------------------------------------ hand-overs

// Object 1 is the catalog with AcroForm (NeedAppearances when need), 3 the
// page; the widgets given are objects 4 on, the form's fields.
std::string HandOverFile(const std::vector<std::string>& widgets, bool need = false) {
    Testing::CPdfBuilder builder;
    std::string annots;
    // The same list serves as Fields and Annots, making each widget a field and its annotation in
    // one. Three widgets give "4 0 R 5 0 R 6 0 R ", and the 4 must agree with the number the
    // widgets start from below.
    for (std::size_t i = 0; i < widgets.size(); ++i) annots += std::to_string(4 + i) + " 0 R ";
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [" + annots +
                          "] /DA (/Helv 0 Tf 0 g)" + (need ? " /NeedAppearances true" : "") + ">> >>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + annots + "]>>");
    int number = 4;
    for (const std::string& widget : widgets)
        builder.Object(number++, "<</Type /Annot /Subtype /Widget /F 4 " + widget + ">>");
    builder.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return builder.Text();
}

// Null stands for a file that did not open, an index past the last annotation, or an annotation
// that is no widget.
CWidgetAnnotation* WidgetAt(CAnnotatedDocument& file, int index) {
    return file.opened && index < file.Count() ? dynamic_cast<CWidgetAnnotation*>(file.Annot(index))
                                               : nullptr;
}

// Storing comes first, since changes held by the annotations reach the file only through their
// dictionaries.
std::string Saved(CAnnotatedDocument& file) {
    for (int index = 0; index < file.Count(); ++index) file.Annot(index)->Store(nullptr);
    return file.Written();
}

std::string PopplerText(const std::string& bytes) {
    const fs::path path = TempFile("handover.pdf");
    WriteFile(path, bytes);
    const std::string text = Testing::Output("pdftotext -q '" + path.string() + "' -");
    fs::remove(path);
    return text;
}

// The form layer's four calls for a new check box or radio button.
TEST(WidgetAppearanceHandOver, NewCheckBoxesAndRadioButtonsGetTheirFourAppearances) {
    // The flag 32768 makes the second a radio button. Neither widget has an AP, so the appearances
    // found later were all made by the calls below.
    for (const char* widget : {"/FT /Btn /Rect [10 10 30 30] /AS /Off /BS <</W 1>>",
                               "/FT /Btn /Ff 32768 /Rect [40 10 60 30] /AS /Off /BS <</W 1 /S /I>>"}) {
        std::string written;
        {
            CAnnotatedDocument file(HandOverFile({widget}));
            CWidgetAnnotation* button = WidgetAt(file, 0);
            ASSERT_NE(button, nullptr);
            for (const TAnnotAPKey key : {eAnnotAPNormal, eAnnotAPDown})
                for (const char* state : {"Off", "Yes"})
                    EXPECT_TRUE(button->CreateAppearanceForNewWidget(key, state)) << widget;
            written = Saved(file);
        }
        EXPECT_TRUE(Testing::QpdfAccepts(written)) << widget;
        // The saved bytes are opened afresh, so the lookups show what was written and not what the
        // first widget still held in memory.
        CAnnotatedDocument reopened(written);
        CWidgetAnnotation* button = WidgetAt(reopened, 0);
        ASSERT_NE(button, nullptr);
        for (const TAnnotAPKey key : {eAnnotAPNormal, eAnnotAPDown})
            for (const char* state : {"Off", "Yes"})
                EXPECT_NE(button->GetAppearance(key, state), nullptr) << widget << " " << key << " " << state;
    }
}

// The form layer changes a field's value, then asks for its appearance.
TEST(WidgetAppearanceHandOver, AValueChangeShowsTheNewValue) {
    std::string written;
    {
        CAnnotatedDocument file(HandOverFile({"/FT /Tx /T (name) /Rect [10 200 200 220] /V (Old value)"}));
        CWidgetAnnotation* field = WidgetAt(file, 0);
        ASSERT_NE(field, nullptr);
        // The old value is drawn first, so the second call has an appearance to replace. Otherwise
        // the test could not show that the old text goes away.
        ASSERT_TRUE(field->CreateAppearance(eAnnotAPNormal, nullptr, false));
        field->GetObject()->AddEntry("V", CObjectPtr(new CStringObject(CString("New value"))));
        // The widget keeps field entries of its own, separate from the dictionary. This commits
        // the new V to them; without it the widget would go on with the old value and Store could
        // write that back.
        field->UpdateFieldDictFromObject();
        field->SetModified(true);
        ASSERT_TRUE(field->CreateAppearance(eAnnotAPNormal, nullptr, false));
        written = Saved(file);
    }
    EXPECT_TRUE(Testing::QpdfAccepts(written));
    if (Testing::Succeeds("pdftotext -v")) {
        const std::string text = PopplerText(written);
        EXPECT_NE(text.find("New value"), std::string::npos) << text;
        // The new text alone is not enough: an appearance drawn on top of the old one would still
        // show both.
        EXPECT_EQ(text.find("Old value"), std::string::npos) << text;
    }
}

// Flattening under NeedAppearances regenerates the variable-text widgets
// and leaves the others.
TEST(WidgetAppearanceHandOver, FlatteningRegeneratesVariableTextUnderNeedAppearances) {
    std::string written;
    {
        // In order, a text field, a combo box and a check box. The Opt pair gives the value c the
        // display text Chosen, so the drawn text tells whether the option was looked up.
        CAnnotatedDocument file(
            HandOverFile({"/FT /Tx /Rect [10 200 200 220] /V (Flattened text)",
                          "/FT /Ch /Ff 131072 /Rect [10 160 200 180] /V (c) /Opt [[(c) (Chosen)]]",
                          "/FT /Btn /Rect [10 120 30 140] /AS /Off"},
                         true));
        ASSERT_EQ(file.Count(), 3);
        const CObjectPtr form = Entry(file.document.GetCatalog(), "AcroForm");
        ASSERT_TRUE(Entry(form, "NeedAppearances")->GetBooleanValue());
        for (int index = 0; index < file.Count(); ++index) {
            CWidgetAnnotation* widget = WidgetAt(file, index);
            ASSERT_NE(widget, nullptr);
            if (widget->IsVariableText()) {
                EXPECT_TRUE(widget->CreateAppearance(eAnnotAPNormal, nullptr, false));
            }
        }
        // The check box is no variable text, so the loop passed it by and its Off state still has
        // no appearance.
        EXPECT_EQ(WidgetAt(file, 2)->GetAppearance(eAnnotAPNormal, "Off"), nullptr);
        written = Saved(file);
    }
    EXPECT_TRUE(Testing::QpdfAccepts(written));
    CAnnotatedDocument reopened(written);
    ASSERT_EQ(reopened.Count(), 3);
    // In the order of the first two widgets, as the loop uses one index for both. The combo box
    // must show Chosen and not its value c.
    const std::string shown[] = {"(Flattened text) Tj", "(Chosen) Tj"};
    for (int index = 0; index < 2; ++index) {
        const CObjectPtr appearance = WidgetAt(reopened, index)->GetAppearance(eAnnotAPNormal, nullptr);
        ASSERT_NE(appearance, nullptr);
        // Looks for the operator that shows the text in the decoded stream, so this part needs no
        // outside tool; pdftotext then confirms it when present.
        EXPECT_NE(Testing::ReadAll(appearance->GetDecodedStream().Get()).find(shown[index]),
                  std::string::npos);
    }
    if (Testing::Succeeds("pdftotext -v")) {
        const std::string text = PopplerText(written);
        EXPECT_NE(text.find("Flattened text"), std::string::npos) << text;
        EXPECT_NE(text.find("Chosen"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace PDF
