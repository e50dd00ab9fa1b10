// The form-field tree as qpdf reads the same forms: every terminal field of
// the PDF files of tests/data, of pikepdf forms and of a hyperref form made
// with pdflatex (tests/data/forms/fields.py) has qpdf's fully qualified
// name, flags and widget pages, and the analysis gives each the field type
// ISO 32000-1 assigns to qpdf's type and flags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "python_support.h"
#include "radeze/bsecharset.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/forms/pdftextfield.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "forms" / "fields.py";

// The field types that have a class of their own in the tree; fields of the
// others are compared by their analysis only.
const std::set<int> kTypesInTree = {eFormGeneralText, eFormCombText, eFormPushButton, eFormCheckBox,
                                    eFormRadioGroup,  eFormListBox,  eFormComboBox};

struct TField {
    std::string name;
    int type = 0;
    int flags = 0;
    std::string pages;
};

// The script runs where it lies, as it finds the widget form beside it.
std::string RunScript(const std::string& arguments) {
    return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Utf8(const TFieldText& text) {
    if (text.size() == 0) return std::string();
    std::string bytes(UTF16_to_UTF8(text, ~0ul, nullptr, 0), '\0');
    UTF16_to_UTF8(text, ~0ul, bytes.data(), bytes.size());
    bytes.pop_back();
    return bytes;
}

// fields.py read's lines, by file and field dictionary number.
std::map<std::string, std::map<int, TField>> PeerFields(const std::vector<fs::path>& files) {
    std::string arguments = "read";
    for (const fs::path& file : files) arguments += " '" + file.string() + "'";
    std::istringstream lines(RunScript(arguments));
    std::map<std::string, std::map<int, TField>> fields;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        if (cells.size() == 5) cells.emplace_back();
        if (cells.size() != 6) continue;
        fields[cells[0]][std::stoi(cells[2])] = {cells[1], std::stoi(cells[3]), std::stoi(cells[4]),
                                                 cells[5]};
    }
    return fields;
}

// The position from 1 of the page a widget's P names, 0 for none.
int PagePosition(CDocument& document, CWidgetAnnotation* widget) {
    const CObjectPtr page = widget != nullptr ? widget->GetObject()->GetEntry("P") : CObjectPtr();
    for (int position = 1; page != nullptr && position <= document.GetPageCount(); ++position)
        if (document.GetPage(position)->GetObjNumber() == page->GetObjNumber()) return position;
    return 0;
}

// Every terminal field of the tree, by the number of its dictionary.
std::map<int, TField> TreeFields(CDocument& document, CSubForm& root) {
    std::map<int, TField> fields;
    std::function<void(CSubForm&)> walk = [&](CSubForm& form) {
        for (int index = 0; index < form.GetChildCount(); ++index) {
            CFormField* child = form.GetChild(index);
            if (auto* sub = dynamic_cast<CSubForm*>(child)) {
                walk(*sub);
                continue;
            }
            auto* terminal = dynamic_cast<CTerminalFormField*>(child);
            if (terminal == nullptr) continue;
            TFieldText name;
            terminal->GetFullyQualifiedFieldIdentifier(name);
            TField& field = fields[terminal->GetObject()->GetObjNumber()];
            field = {Utf8(name), terminal->GetFieldType(), terminal->GetFlags(), ""};
            for (int widget = 0; widget < terminal->GetWidgetCount(); ++widget)
                field.pages += (widget > 0 ? "," : "") +
                               std::to_string(PagePosition(document, terminal->GetWidget(widget)));
        }
    };
    walk(root);
    return fields;
}

std::vector<fs::path> FormFiles(const fs::path& made) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(CVRN_TEST_DATA_DIR))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator(made)) files.push_back(entry.path());
    return files;
}

TEST(FormFieldPeer, TreeAndAnalysisAgreeWithQpdf) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "python3-pikepdf or qpdf is not installed";
    const fs::path made = fs::temp_directory_path() / ("cvrn-formpeer-" + std::to_string(getpid()));
    RunScript("make '" + made.string() + "'");
    const auto peer = PeerFields(FormFiles(made));
    ASSERT_TRUE(peer.count((made / "nested.pdf").string()));
    ASSERT_TRUE(peer.count((made / "widgets.pdf").string()));
    int inTree = 0, analysed = 0;
    for (const auto& [file, fields] : peer) {
        SCOPED_TRACE(file);
        Testing::CUpdatedDocument opened(ReadFile(file));
        ASSERT_TRUE(opened.opened);
        auto* root = static_cast<CFormFieldRoot*>(opened.document.GetFormFields(false));
        ASSERT_NE(root, nullptr);
        const std::map<int, TField> tree = TreeFields(opened.document, *root);
        for (const auto& [number, field] : fields) {
            SCOPED_TRACE(field.name + " " + std::to_string(number));
            const CFormFieldAnalyzer analysis(opened.document.GetFile()->GetObject(number, 0));
            EXPECT_EQ(analysis.GetType(), field.type);
            ++analysed;
            // A field without a name of its own at the top of the form is
            // kept in the file, not in the tree, whose nodes are named.
            const bool named = !field.name.empty();
            const auto ours = tree.find(number);
            ASSERT_EQ(ours != tree.end(), named && kTypesInTree.count(field.type) == 1);
            if (ours == tree.end()) continue;
            EXPECT_EQ(ours->second.name, field.name);
            EXPECT_EQ(ours->second.type, field.type);
            EXPECT_EQ(ours->second.flags, field.flags);
            EXPECT_EQ(ours->second.pages, field.pages);
            ++inTree;
        }
        for (const auto& [number, field] : tree) EXPECT_TRUE(fields.count(number)) << field.name;
    }
    EXPECT_GT(inTree, 30);
    EXPECT_GT(analysed, 45);
    fs::remove_all(made);
}

// qpdf's terminal fields of a file by qualified name: "name value widgets"
// per line, sorted.
std::string QpdfFieldCounts(const std::string& path) {
    return Testing::RunPython(R"(
import json, subprocess, sys, collections
fields = json.loads(subprocess.run(["qpdf", "--json", "--json-key=acroform", sys.argv[1]],
                                   capture_output=True).stdout)["acroform"]["fields"]
counts = collections.Counter((f["fullname"], f["value"]) for f in fields)
for (name, value), count in sorted(counts.items()): print(name, value, count)
)",
                              "'" + path + "'");
}

// Radio groups whose kids mix widgets with an untitled node holding a
// widget, or with a named field, read as qpdf reads them: the untitled
// node's widget is the group's, and a group with widgets beside a named kid
// is a group of those widgets. Its named kid, a field below a field, has no
// place in the tree, whose terminal fields hold widgets and no fields: it
// stays in the file, in its place among the group's kids. A host that
// chooses a button of the group and saves keeps every field and widget as
// qpdf lists them, the named kid taking the group's new value.
TEST(FormFieldPeer, RadioGroupsOfMixedKidsReadAsQpdfReadsThem) {
    if (!Testing::HasPython("json") || !Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "qpdf is missing";
    const fs::path file = fs::path(CVRN_TEST_DATA_DIR) / "splmrgforms" / "radios.bin";
    EXPECT_EQ(QpdfFieldCounts(file.string()), "bare /Off 1\nr1 /y 2\nr1.one /y 1\nset /b 3\ntyped /t 1\n");
    Testing::CUpdatedDocument opened(ReadFile(file));
    ASSERT_TRUE(opened.opened);
    auto* root = static_cast<CFormFieldRoot*>(opened.document.GetFormFields(false));
    ASSERT_NE(root, nullptr);
    std::string ours;
    std::map<std::string, std::string> kidsBefore;
    const auto kids = [&](const CObjectPtr& node) {
        std::string numbers;
        const CObjectPtr array = node->GetEntry("Kids");
        for (int index = 0; array != nullptr && index < array->GetSize(); ++index)
            numbers += std::to_string(array->GetAt(index)->GetObjNumber()) + " ";
        return numbers;
    };
    for (int index = 0; index < root->GetChildCount(); ++index) {
        auto* field = dynamic_cast<CTerminalFormField*>(root->GetChild(index));
        ASSERT_NE(field, nullptr) << index;
        TFieldText name;
        field->GetFullyQualifiedFieldIdentifier(name);
        EXPECT_EQ(field->GetFieldType(), eFormRadioGroup) << Utf8(name);
        ours += Utf8(name) + " " + std::to_string(field->GetWidgetCount()) + "\n";
        for (int widget = 0; widget < field->GetWidgetCount(); ++widget)
            EXPECT_EQ(root->GetFormFieldFromWidget(field->GetWidget(widget)), field) << Utf8(name);
        kidsBefore[Utf8(name)] = kids(field->GetObject());
    }
    EXPECT_EQ(ours, "set 3\nr1 2\ntyped 1\nbare 1\n");
    auto* group = dynamic_cast<CRadioButtonField*>(root->GetChild(1));
    ASSERT_NE(group, nullptr);
    CRadioButton* last = group->GetButton(group->GetButtonCount() - 1);
    ASSERT_TRUE(last != nullptr && last->GetAppearanceName() == "z");
    ASSERT_TRUE(group->SetChosenButton(last));
    for (int index = 0; index < root->GetChildCount(); ++index) {
        auto* field = dynamic_cast<CTerminalFormField*>(root->GetChild(index));
        TFieldText name;
        field->GetFullyQualifiedFieldIdentifier(name);
        ASSERT_NE(field->Store(), nullptr);
        EXPECT_EQ(kids(field->GetObject()), kidsBefore[Utf8(name)]) << Utf8(name);
    }
    const fs::path saved = fs::temp_directory_path() / ("cvrn-radios-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(saved, std::ios::binary) << opened.Written();
    EXPECT_EQ(QpdfFieldCounts(saved.string()), "bare /Off 1\nr1 /z 2\nr1.one /z 1\nset /b 3\ntyped /t 1\n");
    fs::remove(saved);
}

// Three trees that read as empty before: a node without a name of its own
// holding the named fields (whose names skip it and which inherit its FT, DA
// and V), a named widget on no page holding named fields, and a radio group
// whose two buttons carry the group's own name. Each reads with the widgets
// qpdf lists, and a fill and save keeps every node and widget.
TEST(FormFieldPeer, TreesOfUnnamedNodesNamedWidgetsAndSelfNamedKidsReadAsQpdfReadsThem) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "python3-pikepdf or qpdf is not installed";
    const fs::path made = fs::temp_directory_path() / ("cvrn-formtrees-" + std::to_string(getpid()));
    fs::create_directories(made);
    Testing::RunPython(R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
def form(path, top, make):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    page = pdf.pages[0].obj
    page.Annots = Array()
    def widget(parent, **entries):
        node = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=[10, 10, 90, 30],
                                            P=page, Parent=parent, **entries))
        page.Annots.append(node)
        parent.Kids.append(node)
    node = pdf.make_indirect(Dictionary(Kids=Array(), **top))
    make(pdf, node, widget)
    pdf.Root.AcroForm = Dictionary(Fields=Array([node]), DA=String("/Helv 0 Tf 0 g"))
    pdf.save(sys.argv[1] + "/" + path)
def texts(pdf, node, widget, **entries):
    for name in ("a", "b"):
        widget(node, T=String(name), **entries)
def radios(pdf, node, widget):
    for state in ("one", "two"):
        look = lambda: pdf.make_stream(b"", BBox=[0, 0, 20, 20])
        states = Dictionary(N=Dictionary({"/" + state: look(), "/Off": look()}))
        widget(node, T=String("r"), AP=states, AS=Name("/" + state if state == "one" else "/Off"))
form("unnamed.pdf", dict(FT=Name.Tx, DA=String("/Cour 9 Tf 0 g"), V=String("inh")), texts)
form("widget.pdf", dict(T=String("n"), Subtype=Name.Widget, Rect=[0, 0, 10, 10]),
     lambda pdf, node, widget: texts(pdf, node, widget, FT=Name.Tx))
form("radios.pdf", dict(T=String("r"), FT=Name.Btn, Ff=1 << 15, V=Name.one), radios)
)",
                       "'" + made.string() + "'");
    const struct {
        const char* file;
        const char* qpdfBefore;
        const char* ours;  // qualified name and widgets of each terminal field
        const char16_t* filled;
        const char* qpdfAfter;
    } cases[] = {
        {"unnamed.pdf", "a u:inh 1\nb u:inh 1\n", "a 1\nb 1\n", u"a", "a u:x 1\nb u:inh 1\n"},
        {"widget.pdf", "n.a None 1\nn.b None 1\n", "n.a 1\nn.b 1\n", u"n.a", "n.a u:x 1\nn.b None 1\n"},
        {"radios.pdf", "r.r /one 2\n", "r 2\n", u"r.r", "r.r /two 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = made / c.file;
        EXPECT_EQ(QpdfFieldCounts(path.string()), c.qpdfBefore);
        Testing::CUpdatedDocument opened(ReadFile(path));
        ASSERT_TRUE(opened.opened);
        auto* root = static_cast<CFormFieldRoot*>(opened.document.GetFormFields(false));
        ASSERT_NE(root, nullptr);
        std::string ours;
        for (const auto& [number, field] : TreeFields(opened.document, *root))
            ours += field.name + " " +
                    std::to_string(field.pages.empty()
                                       ? 0
                                       : 1 + std::count(field.pages.begin(), field.pages.end(), ',')) +
                    "\n";
        EXPECT_EQ(ours, c.ours);
        CFormField* filled = root->Lookup(reinterpret_cast<const unsigned short*>(c.filled));
        if (auto* radio = dynamic_cast<CRadioButtonField*>(filled)) {
            ASSERT_EQ(radio->GetButtonCount(), 2);
            ASSERT_TRUE(radio->SetChosenButton(radio->GetButton(1)));
        } else {
            auto* text = dynamic_cast<CGeneralTextField*>(filled);
            ASSERT_NE(text, nullptr);
            ASSERT_TRUE(text->SetText(reinterpret_cast<const unsigned short*>(u"x")));
        }
        if (auto* b = root->Lookup(reinterpret_cast<const unsigned short*>(u"b"))) {
            // What the unnamed node carries reaches its kids.
            const CObjectPtr value = b->GetInheritedAttr("V");
            ASSERT_TRUE(value != nullptr && value->IsString());
            EXPECT_EQ(value->GetStringValue().ToStringView(), "inh");
            EXPECT_EQ(b->GetDA().ToStringView(), "/Cour 9 Tf 0 g");
            EXPECT_EQ(b->GetFieldType(), eFormGeneralText);
        }
        opened.document.SetModified(true);
        const fs::path saved = made / (std::string("saved-") + c.file);
        std::ofstream(saved, std::ios::binary) << opened.Written();
        EXPECT_EQ(QpdfFieldCounts(saved.string()), c.qpdfAfter);
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + saved.string() + "' >/dev/null"));
    }
    fs::remove_all(made);
}

}  // namespace
}  // namespace PDF
