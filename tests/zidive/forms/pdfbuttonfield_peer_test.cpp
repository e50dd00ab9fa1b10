// Button fields against the tools: the values qpdf and pdftk read, the
// entries pikepdf reads and what pdftoppm draws, for a form pikepdf made
// (tests/data/forms/buttons.py) and for new fields on a blank page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/forms/pdfbuttonfield.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CUpdatedDocument;

// The script takes a command first: make and edges write a form, set changes one field, values
// prints what qpdf and pdftk read, and read prints V and the AS entries.
const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "forms" / "buttons.py";

// Asks for versions only to learn whether each tool can be run. The tests compare the tools with
// one another, so one missing tool skips them all.
bool HasTools() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("qpdf --version") &&
           Testing::Succeeds("pdftk --version") && Testing::Succeeds("pdftoppm -v");
}

// Gives each test an empty place for its files, named after the process id, and the helpers to run
// the script and to move bytes between files and strings. The folder is made before each test and
// removed after it, so no test sees the files of another.
class ButtonFieldPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasTools()) GTEST_SKIP() << "pikepdf, qpdf, pdftk or pdftoppm is missing";
        m_folder = fs::temp_directory_path() / ("cvrn-buttons-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped the test. m_folder is still empty then, and there
        // is nothing to remove.
        if (!m_folder.empty()) fs::remove_all(m_folder);
    }

    // Returns what the script prints. The commands make, edges and set print nothing when they
    // succeed, so the tests assert an empty result for them.
    std::string Script(const std::string& arguments) {
        return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
    }
    std::string Path(const std::string& name) { return (m_folder / name).string(); }
    // The string carries raw PDF bytes, zero bytes included, so it is copied by its range and not
    // as a C string.
    void Save(const std::string& name, const std::string& bytes) {
        Testing::SaveFile(Path(name), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    std::string Load(const std::string& name) {
        const std::vector<unsigned char> bytes = Testing::LoadFile(Path(name));
        return std::string(bytes.begin(), bytes.end());
    }

    fs::path m_folder;
};

// Does not create a form: a document without one gives null, and so does a name that Lookup does
// not find. ValueOf accepts that null, because dynamic_cast passes it on and the result is an
// empty string.
CFormField* Lookup(CDocument& document, const char16_t* name) {
    CSubForm* root = document.GetFormFields(false);
    return root != nullptr ? root->Lookup(reinterpret_cast<const unsigned short*>(name)) : nullptr;
}

// The value a check box or radio group writes: its on-state name or Off,
// the V a group keeps after the load. Empty for other fields.
std::string ValueOf(CFormField* field) {
    if (auto* box = dynamic_cast<CCheckBoxField*>(field))
        return box->IsChecked() ? box->GetOnStateName() : "Off";
    auto* group = dynamic_cast<CRadioButtonField*>(field);
    if (group == nullptr) return std::string();
    const CRadioButton* chosen = group->GetChosenButton();
    const CObjectPtr value = group->GetObject()->GetEntry("V");
    // A missing V, or one that is not a name, counts as Off.
    const char* name = value != nullptr && value->IsName() ? NameOf(value) : nullptr;
    // The chosen button is the one V names.
    EXPECT_TRUE(chosen == nullptr || (name != nullptr && chosen->GetAppearanceName() == name));
    return name != nullptr ? name : "Off";
}

// Lines "name qpdf pdftk" of the script: each field's value by both tools.
std::map<std::string, std::string> ToolValues(const std::string& lines) {
    // Words are split at white space, so field names and values must not contain any. Both tools
    // print a dash for a missing value. The map holds qpdf's answer first: a line of tick, Yes,
    // Yes gives tick the value "Yes Yes".
    std::map<std::string, std::string> values;
    std::istringstream in(lines);
    std::string name, qpdf, pdftk;
    while (in >> name >> qpdf >> pdftk) values[name] = qpdf + " " + pdftk;
    return values;
}

// The buttons of the pikepdf form, of hyperref's \CheckBox and radio
// \ChoiceMenu and of the other forms of the tests.
TEST_F(ButtonFieldPeer, LoadedValuesAreTheTools) {
    ASSERT_TRUE(Script("make '" + Path("made.pdf") + "'").empty());
    const fs::path data(CVRN_TEST_DATA_DIR);
    // The number is how many check boxes and radio groups each file holds. It is compared at the
    // end, so a file whose buttons were not found cannot pass with nothing compared.
    const std::vector<std::pair<std::string, int>> files = {
        {Path("made.pdf"), 3},
        {(data / "forms" / "hyperref-buttons.bin").string(), 3},
        {(data / "splmrgforms" / "form.pdf").string(), 1},
        {(data / "doctraverse" / "resources.pdf").string(), 1},
    };
    for (const auto& [path, buttons] : files) {
        const std::map<std::string, std::string> tools = ToolValues(Script("values '" + path + "'"));
        const std::vector<unsigned char> bytes = Testing::LoadFile(path);
        CUpdatedDocument file(std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(file.opened) << path;
        int compared = 0;
        for (const auto& [name, expected] : tools) {
            // Widens byte by byte, which is right for ASCII names only.
            const std::u16string wide(name.begin(), name.end());
            const std::string ours = ValueOf(Lookup(file.document, wide.c_str()));
            // Empty means a field that is neither a check box nor a radio group; its value is not
            // compared.
            if (ours.empty()) continue;
            ++compared;
            // The tools give "-" for a box without V, which is off.
            EXPECT_TRUE(expected == ours + " " + ours || (ours == "Off" && expected == "- -"))
                << path << " " << name << ": " << ours << " against " << expected;
        }
        EXPECT_EQ(compared, buttons) << path;
    }
}

// The edge cases of check boxes and radio groups, each a field of a form
// pikepdf made: loaded and saved, V and every AS are what the load's repairs
// give, qpdf and pdftk read the values we read (pdftk an Opt entry where
// there is Opt), and the saved file loads with nothing left to repair.
TEST_F(ButtonFieldPeer, EdgeCasesAreSavedAsTheLoadRepairsThem) {
    ASSERT_TRUE(Script("edges '" + Path("edges.pdf") + "'").empty());
    // In read, V comes first and then the AS of each widget, with a dash for a missing entry and
    // parentheses around a string. So "Yes Yes Off" is V Yes, with the first widget on and the
    // second off.
    const struct {
        const char* name;
        const char* read;  // pikepdf's V and AS after the save
        const char* value;
        const char* pdftk;  // null: the value
    } cases[] = {
        {"onoff", "Yes Yes Off", "Yes", nullptr},
        {"bare", "- -", "Off", "-"},
        {"voff", "Yes Yes", "Yes", nullptr},
        {"alloff", "- Off Off", "Off", "-"},
        {"vstring", "(Yes) Yes", "Yes", nullptr},
        {"accept", "0 0", "0", "Accept"},
        // pikepdf writes the names sorted: No is the first on state, and
        // wins over the Yes the widget shows.
        {"three", "No No", "No", nullptr},
        {"own", "Off Off Off Off", "Off", nullptr},
        {"unison", "A A Off A", "A", nullptr},
        {"yesno", "1 Off 1", "1", "No"},
        {"firstwins", "B B A", "B", nullptr},
        {"noneon", "Off Off Off", "Off", nullptr},
        {"noas", "B - -", "B", nullptr},
    };
    std::string saved;
    {
        CUpdatedDocument file(Load("edges.pdf"));
        ASSERT_TRUE(file.opened);
        for (const auto& c : cases) {
            const std::u16string wide(c.name, c.name + std::char_traits<char>::length(c.name));
            EXPECT_EQ(ValueOf(Lookup(file.document, wide.c_str())), c.value) << c.name;
        }
        // No field was set, so every difference between edges.pdf and saved.pdf comes from the
        // load and the save.
        file.document.SetModified(true);
        saved = file.Written();
    }
    Save("saved.pdf", saved);
    std::map<std::string, std::string> read;
    std::istringstream lines(Script("read '" + Path("saved.pdf") + "'"));
    for (std::string line; std::getline(lines, line);)
        read[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    std::map<std::string, std::string> tools = ToolValues(Script("values '" + Path("saved.pdf") + "'"));
    // The capture starts after the first load, whose repairs may log, so the count below covers
    // the second load alone.
    Testing::CLogCapture log;
    CUpdatedDocument again(saved);
    ASSERT_TRUE(again.opened);
    for (const auto& c : cases) {
        EXPECT_EQ(read[c.name], c.read) << c.name;
        // An Off with a pdftk entry marks a field without V, for which qpdf prints a dash: bare
        // expects "- -". An Off without that entry is a V that really says Off, so own expects
        // "Off Off". For accept, qpdf gives 0 and pdftk the Opt text Accept.
        const std::string qpdf = std::string(c.value) == "Off" && c.pdftk != nullptr ? "-" : c.value;
        EXPECT_EQ(tools[c.name], qpdf + " " + (c.pdftk != nullptr ? c.pdftk : c.value)) << c.name;
        const std::u16string wide(c.name, c.name + std::char_traits<char>::length(c.name));
        EXPECT_EQ(ValueOf(Lookup(again.document, wide.c_str())), c.value) << c.name;
    }
    EXPECT_EQ(log.Count("inconsistent appearance state"), 0);
}

// A box without AS and V stays as it was through a load and a save.
TEST_F(ButtonFieldPeer, ASaveKeepsWhatTheLoadFound) {
    ASSERT_TRUE(Script("make '" + Path("in.pdf") + "'").empty());
    CUpdatedDocument file(Load("in.pdf"));
    ASSERT_TRUE(file.opened);
    auto* bare = dynamic_cast<CCheckBoxField*>(Lookup(file.document, u"bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->IsChecked());
    file.document.SetModified(true);
    Save("saved.pdf", file.Written());
    const std::string before = Script("read '" + Path("in.pdf") + "'");
    // Makes sure that the input really holds a box without V and AS; otherwise the comparison
    // below would prove nothing about it.
    EXPECT_NE(before.find("bare - -"), std::string::npos) << before;
    EXPECT_EQ(Script("read '" + Path("saved.pdf") + "'"), before);
}

TEST_F(ButtonFieldPeer, SetStatesAreWrittenAsPikepdfWritesThemAndDrawnAlike) {
    ASSERT_TRUE(Script("make '" + Path("in.pdf") + "'").empty());
    const std::string input = Load("in.pdf");
    const struct {
        const char16_t* field;
        const char* state;
    } cases[] = {{u"tick", "Yes"}, {u"bare", "Yes"}, {u"group", "A"},
                 {u"group", "B"},  {u"group", "C"},  {u"group", "Off"}};
    for (const auto& c : cases) {
        const std::string name(c.field, c.field + std::char_traits<char16_t>::length(c.field));
        const std::string label = name + " " + c.state;
        // Every case starts again from the same input bytes, so group is set from its loaded state
        // and not from that of the case before.
        CUpdatedDocument file(input);
        ASSERT_TRUE(file.opened);
        CFormField* field = Lookup(file.document, c.field);
        if (auto* box = dynamic_cast<CCheckBoxField*>(field)) {
            box->SetChecked(std::string(c.state) != "Off");
        } else {
            auto* group = dynamic_cast<CRadioButtonField*>(field);
            ASSERT_NE(group, nullptr) << label;
            // For Off no button is expected to match, and null then clears the choice.
            // SetChosenButton must report success for that as well.
            CRadioButton* chosen = nullptr;
            for (int index = 0; index < group->GetButtonCount(); ++index)
                if (group->GetButton(index)->GetAppearanceName() == c.state) chosen = group->GetButton(index);
            EXPECT_TRUE(group->SetChosenButton(chosen)) << label;
        }
        file.document.SetModified(true);
        const std::string written = file.Written();
        Save("ours.pdf", written);
        // pikepdf makes the same change to the same input; its file is the reference for the
        // entries and for the drawing.
        ASSERT_TRUE(
            Script("set '" + Path("in.pdf") + "' '" + Path("theirs.pdf") + "' " + name + " " + c.state)
                .empty());
        EXPECT_EQ(ToolValues(Script("values '" + Path("ours.pdf") + "'"))[name],
                  std::string(c.state) + " " + c.state)
            << label;
        EXPECT_EQ(Script("read '" + Path("ours.pdf") + "'"), Script("read '" + Path("theirs.pdf") + "'"))
            << label;
        const auto ours = Testing::Render(Testing::TRenderer::ePoppler, written);
        const auto theirs = Testing::Render(Testing::TRenderer::ePoppler, Load("theirs.pdf"));
        ASSERT_TRUE(ours && theirs) << label;
        // Both files are drawn by the same renderer, so not a single pixel may differ.
        EXPECT_EQ(Testing::DifferingShare(*ours, *theirs), 0.0) << label;
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + Path("ours.pdf") + "'")) << label;
    }
}

// Whether the centre of the rectangle (points on a page 100 high, drawn at
// 72 dpi) holds ink.
bool InkAtCentre(const Testing::CRaster& raster, const CRect& rect) {
    // At 72 dpi one point is one pixel, and y is flipped because rows count from the top: the
    // rectangle 10, 40, 30, 60 gives pixel 20, 50. One dark pixel in the 5 by 5 block around it is
    // enough. The centre must lie at least two pixels inside the page.
    const int x = static_cast<int>((rect.left + rect.right) / 2),
              y = static_cast<int>(100 - (rect.bottom + rect.top) / 2);
    int dark = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) dark += raster.At(x + dx, y + dy)[0] < 128;
    return dark > 0;
}

TEST_F(ButtonFieldPeer, NewFieldsShowTheirMarkInTheChosenWidgetOnly) {
    Testing::CPdfBuilder builder("%PDF-1.7\n");
    // The smallest document that will do: one page of 200 by 100 points without a form. The height
    // must stay 100, because InkAtCentre flips y with it.
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>>");
    builder.XRefTable("/Size 4 /Root 1 0 R");
    const CRect boxRect(10, 40, 30, 60),
        groupRects[] = {CRect(60, 40, 80, 60), CRect(100, 40, 120, 60), CRect(140, 40, 160, 60)};
    CUpdatedDocument file(builder.Text());
    ASSERT_TRUE(file.opened);
    CSubForm* root = file.document.GetFormFields(true);
    ASSERT_NE(root, nullptr);
    CPage_new* page = file.document.GetPageNew(file.document.GetPage(1));
    ASSERT_NE(page, nullptr);
    const ZAZ::CObjectPtr<CCheckBoxField> box(new CCheckBoxField(&file.document));
    // AddChild answers 0 on success.
    ASSERT_EQ(root->AddChild(reinterpret_cast<const unsigned short*>(u"box"), box.Get()), 0);
    CWidgetAnnotation* boxWidget = box->CreateNewWidget(boxRect);
    ASSERT_NE(boxWidget, nullptr);
    ASSERT_TRUE(page->AddAnnot(boxWidget));
    // The widget is added to the page first and then registered with the field. Here the state is
    // set last, when the widget already exists.
    box->RegisterPageForWidget(boxWidget, page);
    box->SetChecked(true);
    const ZAZ::CObjectPtr<CRadioButtonField> group(new CRadioButtonField(&file.document));
    ASSERT_EQ(root->AddChild(reinterpret_cast<const unsigned short*>(u"group"), group.Get()), 0);
    std::vector<CRadioButton*> buttons;
    for (const char16_t* text : {u"one", u"two", u"three"})
        buttons.push_back(group->CreateRadioButton(reinterpret_cast<const unsigned short*>(text)));
    // The choice is made before any button has a widget, the reverse of the check box above. The
    // widgets created below have to pick up the state from the group.
    ASSERT_TRUE(group->SetChosenButton(buttons[1]));
    for (int index = 0; index < 3; ++index) {
        CWidgetAnnotation* widget = buttons[index]->CreateNewWidget(groupRects[index]);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(page->AddAnnot(widget));
        group->RegisterPageForWidget(widget, page);
    }
    file.document.SetModified(true);
    const std::string written = file.Written();
    Save("new.pdf", written);
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + Path("new.pdf") + "'"));
    const std::map<std::string, std::string> values = ToolValues(Script("values '" + Path("new.pdf") + "'"));
    // No state name was given to the box, so Yes is the name a new check box uses.
    EXPECT_EQ(values.at("box"), "Yes Yes");
    // pdftk gives the export value Opt holds for the button.
    EXPECT_EQ(values.at("group"), "1 two");
    // The drawing is checked apart from the values, since a field can hold the right V while its
    // widgets show something else.
    const auto raster = Testing::Render(Testing::TRenderer::ePoppler, written);
    ASSERT_TRUE(raster);
    EXPECT_TRUE(InkAtCentre(*raster, boxRect));
    // Buttons one and three are drawn too, but their centres must stay empty; only index 1, the
    // chosen button, may show a mark.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(InkAtCentre(*raster, groupRects[index]), index == 1) << index;
}

}  // namespace
}  // namespace PDF
