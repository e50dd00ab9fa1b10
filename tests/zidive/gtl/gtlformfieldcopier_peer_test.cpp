// Fields copied one by one from the forms of the test data, the tree
// completed and the pages copied after them with their widgets attached,
// read back by the peers: qpdf's reading of the form gives the same fields,
// types, flags, values and default values as the input's, pikepdf finds
// each widget below the output field made from its own, and qpdf checks the
// file clean. The default-appearance copier's strings tokenize in pikepdf
// as the originals do, with the first size scaled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtl/gtlformfieldcopier.h"
#include "gtl_support.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/forms/pdftextfield.h"

namespace PDF::GTL {
namespace {

namespace fs = std::filesystem;
using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;

// The forms of the test data: the copier's own, pikepdf's text forms, the
// split/merge forms (LaTeX's among them) and a page with a field in its
// resources' file.
const char* const kForms[] = {
    "gtl/fields.bin",
    "forms/inherit.bin",
    "forms/hyperref-text.bin",
    "forms/hyperref-buttons.bin",
    "splmrgforms/form.pdf",
    "splmrgforms/form_other.pdf",
    "splmrgforms/clash.pdf",
    "splmrgforms/dr_a.pdf",
    "splmrgforms/dr_b.pdf",
    "splmrgforms/hyperref.bin",
    "doctraverse/resources.pdf",
};

fs::path Data(const char* name) {
    return fs::path(CVRN_TEST_DATA_DIR) / name;
}

std::string Saved(const std::string& bytes, const std::string& name) {
    const fs::path path =
        fs::temp_directory_path() / ("cvrn-fields-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// The input's fields copied one by one, the top-level copies added to the
// output's root, then every page copied with eAttachWidgets.
std::string CopiedForm(const std::string& bytes) {
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(bytes);
    if (input == nullptr) return std::string();
    CSubForm* from = input->PDF::CDocument::GetFormFields(false);
    CSubForm* into = assembly.Output()->PDF::CDocument::GetFormFields(true);
    if (from == nullptr || into == nullptr) return std::string();
    for (int index = 0; index < from->GetChildCount(); ++index) {
        const ZAZ::CObjectPtr<CFormField> field(from->GetChild(index));
        if (const ZAZ::CObjectPtr<CFormField> copy = assembly.Output()->CopyFormField(input, field))
            into->AddChild(field->GetIdentifier(), copy.Get());
    }
    if (!Testing::CopyAndAppendAll(*assembly.Output(), input, eAttachWidgets)) return std::string();
    return assembly.Close();
}

// Prints one line per difference between input and output, then "checked"
// and the number of widgets compared. Fields the form model makes no node of
// (signature fields, fields without name, siblings of one name) are not
// copied: the output must have none of them.
constexpr const char* kCompareForms = R"(
import json, subprocess, sys
import pikepdf

# Values as a reader takes them: a text field without value has the empty
# text, a choice of one item is that item whether in an array or not, and a
# value in a stream is its text (qpdf shows the reference).
def value(pdf, kind, raw):
    if isinstance(raw, str) and raw.endswith(" 0 R"):
        stream = pdf.get_object(int(raw.split()[0]), 0)
        if isinstance(stream, pikepdf.Stream):
            raw = "u:" + stream.read_bytes().decode("latin-1")
    if kind == "/Tx" and raw is None:
        raw = "u:"
    if kind == "/Ch" and isinstance(raw, list) and len(raw) == 1:
        raw = raw[0]
    return json.dumps(raw)

def qpdf_fields(path):
    run = subprocess.run(["qpdf", "--json", "--json-key=acroform", path], capture_output=True)
    # Exit 3: the file read with warnings, such as a LaTeX form's.
    assert run.returncode in (0, 3), run.stderr
    form = json.loads(run.stdout)["acroform"]
    with pikepdf.open(path) as pdf:
        return sorted((f["fullname"], f["fieldtype"], f["fieldflags"], value(pdf, f["fieldtype"], f["value"]),
                       value(pdf, f["fieldtype"], f["defaultvalue"])) for f in form["fields"])

# The form model reads the own /V of a text or choice field only, so a value
# such a field inherits from a sub form does not reach the copy: named apart.
def inherits_value(path, name):
    with pikepdf.open(path) as pdf:
        pending = list(pdf.Root.AcroForm.Fields)
        while pending:
            node = pending.pop()
            if qualified(node) == name:
                return "/V" not in node
            pending.extend(kid for kid in node.get("/Kids", []) if "/T" in kid)
    return False

def qualified(field):
    names, seen = [], set()
    while field is not None and field.objgen not in seen:
        seen.add(field.objgen)
        if "/T" in field:
            names.append(str(field.T))
        field = field.get("/Parent")
    return ".".join(reversed(names))

def widgets(pdf):
    found = []
    for number, page in enumerate(pdf.pages):
        for annotation in page.get("/Annots", []):
            if annotation.get("/Subtype") != "/Widget":
                continue
            field = annotation if "/T" in annotation else annotation.get("/Parent")
            kind = field
            while kind is not None and "/FT" not in kind:
                kind = kind.get("/Parent")
            if kind is not None and kind.FT == "/Sig":
                continue
            found.append((number, qualified(field), field))
    return found

def reachable(pdf):
    seen, pending = set(), list(pdf.Root.AcroForm.get("/Fields", []))
    while pending:
        node = pending.pop()
        if node.objgen in seen:
            continue
        seen.add(node.objgen)
        pending.extend(node.get("/Kids", []))
    return seen

# The names the form model makes no node of: a field without /T, and a name
# that several field dictionaries carry (siblings of one name, or fields on
# pages outside /Fields), of which the model keeps the first in /Fields
# only and reads its value from that one's widgets. They are left out of
# the comparison.
def unmodelled(pdf):
    objects = {}
    for _, name, field in widgets(pdf):
        objects.setdefault(name, set()).add(field.objgen if field is not None else None)
    return {name for name, fields in objects.items() if len(fields) > 1} | {""}

source, copy = sys.argv[1], sys.argv[2]
with pikepdf.open(source) as pdf:
    left_out = unmodelled(pdf)
expected = [f for f in qpdf_fields(source) if f[1] != "/Sig" and f[0] not in left_out]
copied = [f for f in qpdf_fields(copy) if f[0] not in left_out]
for line in sorted(set(expected) ^ set(copied)):
    gap = line[1] in ("/Tx", "/Ch") and inherits_value(source, line[0])
    print("gap" if gap else "field", line)
with pikepdf.open(source) as a, pikepdf.open(copy) as b:
    before = [w for w in widgets(a) if w[1] not in left_out]
    after = [w for w in widgets(b) if w[1] not in left_out]
    if [(n, q) for n, q, _ in before] != [(n, q) for n, q, _ in after]:
        print("widgets", [(n, q) for n, q, _ in before], [(n, q) for n, q, _ in after])
    fields = reachable(b)
    for number, name, field in after:
        if field is None or field.objgen not in fields:
            print("widget of", name, "on page", number, "is below no field of the form")
check = subprocess.run(["qpdf", "--check", copy], capture_output=True, text=True)
if check.returncode != 0 or "WARNING" in check.stdout + check.stderr:
    print("qpdf --check", check.stdout, check.stderr)
print("checked", len(after))
)";

TEST(GtlFormFieldCopierPeerTest, CopiedFieldsReadAsTheInputsWithTheirWidgets) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("qpdf --version")) GTEST_SKIP();
    int widgets = 0, gaps = 0;
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        const std::string copied = CopiedForm(ReadFileBytes(Data(form)));
        ASSERT_FALSE(copied.empty());
        const std::string path = Saved(copied, fs::path(form).filename().string());
        const std::string result =
            PDF::Testing::RunPython(kCompareForms, "'" + Data(form).string() + "' '" + path + "'");
        const std::size_t checked = result.rfind("checked ");
        ASSERT_NE(checked, std::string::npos) << result;
        std::istringstream lines(result.substr(0, checked));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("gap ", 0) == 0)
                ++gaps;
            else
                ADD_FAILURE() << line;
        }
        widgets += std::stoi(result.substr(checked + 8));
        fs::remove(path);
    }
    EXPECT_GT(widgets, 30);
    // The input's value and the copy's empty one of address.extra.note.
    EXPECT_EQ(gaps, 2);
}

// Every /DA string of the forms, one hexadecimal line each.
constexpr const char* kListDA = R"(
import sys
import pikepdf
for path in sys.argv[1:]:
    with pikepdf.open(path) as pdf:
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Dictionary) and isinstance(obj.get("/DA"), pikepdf.String):
                print(bytes(obj.DA).hex())
)";

// Lines of factor, original and copy in hexadecimal; prints each string
// whose tokens differ otherwise than in the first Tf's size, times the
// factor, then "compared" and the count.
constexpr const char* kCompareDA = R"(
import decimal, sys
import pikepdf

def operand(value):
    if isinstance(value, (int, float, decimal.Decimal)):
        return float(value)
    return str(value) if isinstance(value, pikepdf.Name) else repr(value)

def tokens(data):
    pdf = pikepdf.new()
    return [([operand(o) for o in operands], str(op))
            for operands, op in pikepdf.parse_content_stream(pikepdf.Stream(pdf, data))]

count = 0
for line in open(sys.argv[1]):
    factor, original, copy = line.split()
    before, after = tokens(bytes.fromhex(original)), tokens(bytes.fromhex(copy))
    first = next((i for i, (_, op) in enumerate(before) if op == "Tf"), None)
    if first is None or len(before[first][0]) < 2:
        same = original == copy
    else:
        expected = [list(t) for t in before]
        expected[first][0][-1] = round(before[first][0][-1] * float(factor), 6)
        same = len(after) == len(expected) and all(
            a[1] == e[1] and len(a[0]) == len(e[0]) and all(
                (abs(x - y) <= 1e-6 * max(1, abs(y))) if isinstance(y, float) else x == y
                for x, y in zip(a[0], e[0])) for a, e in zip(after, expected))
    if not same:
        print(factor, bytes.fromhex(original), bytes.fromhex(copy))
    count += 1
print("compared", count)
)";

TEST(GtlFormFieldCopierPeerTest, ScaledDefaultAppearancesTokenizeAsTheOriginals) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP();
    std::string paths;
    for (const char* form : kForms) paths += " '" + Data(form).string() + "'";
    std::istringstream strings(PDF::Testing::RunPython(kListDA, paths));
    std::ostringstream lines;
    int count = 0;
    for (std::string hex; std::getline(strings, hex);) {
        if (hex.empty()) continue;
        CString da;
        std::string bytes;
        for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
        da.Copy(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        for (const double factor : {0.5, 2.0, 3.0}) {
            const CObjectPtr scaled = CDACopier(factor).Copy(da);
            const std::string_view copy = scaled->GetStringValue().ToStringView();
            lines << factor << ' ' << hex << ' ';
            for (const unsigned char c : copy)
                lines << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
            lines << '\n';
            ++count;
        }
    }
    ASSERT_GT(count, 60);
    const std::string path = Saved(lines.str(), "da.txt");
    const std::string result = PDF::Testing::RunPython(kCompareDA, "'" + path + "'");
    EXPECT_EQ(result, "compared " + std::to_string(count) + "\n");
    fs::remove(path);
}

// A widget whose Parent is missing, and a widget and a field merged with its
// widget (below a node without a name) each in the Annots of two pages, with the fields copied and the pages
// after them, filled in the output before it closes: qpdf lists every widget on every page, with the values.
TEST(GtlFormFieldCopierPeerTest, ParentlessAndSharedWidgetsAreKeptByAFilledCopy) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("qpdf --version")) GTEST_SKIP();
    const std::string made = Saved("", "widgets.pdf");
    PDF::Testing::RunPython(R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.new()
for _ in range(2):
    pdf.add_blank_page(page_size=(300, 300))
first, second = (page.obj for page in pdf.pages)
first.Annots, second.Annots = Array(), Array()
def field(name, *pages, parent=True):
    node = pdf.make_indirect(Dictionary(T=String(name), FT=Name.Tx, Kids=Array()))
    widget = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=[10, 10, 90, 30],
                                          P=pages[0]))
    if parent:
        widget.Parent = node
    node.Kids.append(widget)
    for page in pages:
        page.Annots.append(widget)
    return node
merged = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=[10, 40, 90, 60], P=first,
                                      T=String("m"), FT=Name.Tx))
first.Annots.append(merged)
second.Annots.append(merged)
group = pdf.make_indirect(Dictionary(FT=Name.Tx, Kids=Array([merged])))
merged.Parent = group
fields = [field("p", first, parent=False), field("s", first, second), field("t", second), group]
pdf.Root.AcroForm = Dictionary(Fields=Array(fields))
pdf.save(sys.argv[1])
)",
                            "'" + made + "'");
    const char* const kWidgets = R"(
import json, subprocess, sys
form = json.loads(subprocess.run(["qpdf", "--json", "--json-key=acroform", sys.argv[1]],
                                 capture_output=True).stdout)["acroform"]
for line in sorted("%s %d %s" % (f["fullname"], f["pageposfrom1"], f["value"]) for f in form["fields"]):
    print(line)
)";
    EXPECT_EQ(PDF::Testing::RunPython(kWidgets, "'" + made + "'"),
              "m 1 None\nm 2 None\np 1 None\ns 1 None\ns 2 None\nt 2 None\n");
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(ReadFileBytes(made));
    ASSERT_NE(input, nullptr);
    CSubForm* from = input->PDF::CDocument::GetFormFields(false);
    CSubForm* into = assembly.Output()->PDF::CDocument::GetFormFields(true);
    ASSERT_TRUE(from != nullptr && into != nullptr);
    for (int index = 0; index < from->GetChildCount(); ++index) {
        const ZAZ::CObjectPtr<CFormField> field(from->GetChild(index));
        const ZAZ::CObjectPtr<CFormField> copy = assembly.Output()->CopyFormField(input, field);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(into->AddChild(field->GetIdentifier(), copy.Get()), 0);
    }
    ASSERT_TRUE(Testing::CopyAndAppendAll(*assembly.Output(), input, eAttachWidgets));
    // Nothing of the input is to be written, so that it closes cleanly.
    EXPECT_FALSE(input->GetFile()->IsModified());
    const std::pair<const char16_t*, int> widgets[] = {{u"p", 1}, {u"s", 2}, {u"t", 1}, {u"m", 2}};
    for (const auto& [name, count] : widgets) {
        auto* field =
            dynamic_cast<CGeneralTextField*>(into->Lookup(reinterpret_cast<const unsigned short*>(name)));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetWidgetCount(), count);
        ASSERT_TRUE(field->SetText(reinterpret_cast<const unsigned short*>(u"x")));
    }
    const std::string path = Saved(assembly.Close(), "filled.pdf");
    EXPECT_EQ(PDF::Testing::RunPython(kWidgets, "'" + path + "'"),
              "m 1 u:x\nm 2 u:x\np 1 u:x\ns 1 u:x\ns 2 u:x\nt 2 u:x\n");
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    fs::remove(made);
    fs::remove(path);
}

}  // namespace
}  // namespace PDF::GTL
