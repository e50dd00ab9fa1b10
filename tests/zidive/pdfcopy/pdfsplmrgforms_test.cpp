// The form fields of a merge: the output field tree and its renames, fields
// joined and renamed across inputs, page ranges, signatures, unnamed fields,
// default resources whose fonts clash, widgets drawn as in the input, and
// hostile field trees, read back by qpdf, pdftk, pikepdf and pdftoppm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "copier_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "render_support.h"
#include "splmrg_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/pdfcopy/pdfsplmrgfields.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::ReadFileBytes;

constexpr unsigned kFields = CSplMrgCopier::kCopyFormFields | CSplMrgCopier::kCopyUnsignedSignatures;
constexpr unsigned kRename = CSplMrgCopier::kRenameConflictingFields;

std::filesystem::path FormsData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "splmrgforms" / name;
}

std::string Saved(const std::string& bytes, const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-forms-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// A copier whose reports the test reads.
class CFormCopier : public CSplMrgCopier {
public:
    using CSplMrgCopier::CSplMrgCopier;
    void ReportTo(ZAZ::IErrorContext* context) { m_pParent = context; }
};

// Records each report's code and its "field" and "newname" properties.
class CFieldReports : public ZAZ::IErrorContext {
public:
    struct CReport {
        TPDFErrorCode code;
        std::string field, newName;
    };
    std::vector<CReport> reports;

    int Count(TPDFErrorCode code) const {
        return static_cast<int>(std::count_if(reports.begin(), reports.end(),
                                              [code](const CReport& report) { return report.code == code; }));
    }

protected:
    static std::string Text(ZAZ::CContextError* error, const char* name) {
        std::string text;
        if (const ZAZ::CErrorProperty* property = error->GetProperties().Find(name))
            for (const unsigned short* unit = property->GetString(); unit != nullptr && *unit != 0; ++unit)
                text += static_cast<char>(*unit);
        return text;
    }
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnReportError(ZAZ::CContextError* error) override {
        reports.push_back({error->GetErrorCode(), Text(error, "field"), Text(error, "newname")});
        delete error;
    }
    void OnReport(TPDFErrorCode code, va_list) override { reports.push_back({code, "", ""}); }
    void OnAddContextInfo(ZAZ::CContextError*) override {}
};

// Each file's pages first to last (0: to its end) copied in turn with flags;
// the output's bytes, empty when a copy fails.
struct CRangeCopy {
    const char* file;
    int first = 1, last = 0;
};
std::string Merge(const std::vector<CRangeCopy>& copies, unsigned flags, CFieldReports* reports = nullptr) {
    CMerge merge;
    for (const CRangeCopy& copy : copies) {
        CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(FormsData(copy.file)));
        if (input == nullptr) return std::string();
        CFormCopier copier(input, merge.Output(), flags);
        if (reports != nullptr) copier.ReportTo(reports);
        if (!copier.CopyPages(copy.first, copy.last)) return std::string();
    }
    return merge.Close();
}

// qpdf's view of the form: "full name|type|value|page" per widget, sorted.
std::vector<std::string> Widgets(const std::string& bytes) {
    static const char* script = R"(
import json, subprocess, sys
out = subprocess.run(["qpdf", "--json", "--json-key=acroform", sys.argv[1]], capture_output=True, text=True)
for field in json.loads(out.stdout)["acroform"]["fields"]:
    print(field["fullname"], field["fieldtype"], field["value"], field["pageposfrom1"], sep="|")
)";
    std::istringstream lines(Testing::RunPython(script, "'" + Saved(bytes, "widgets.pdf") + "'"));
    std::vector<std::string> widgets;
    for (std::string line; std::getline(lines, line);) widgets.push_back(line);
    std::sort(widgets.begin(), widgets.end());
    return widgets;
}

bool HasOracles() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("qpdf --version");
}

// pikepdf's check that every widget on a page reaches a /Fields element
// along /Parent; "ok" or the first fault.
std::string ParentChains(const std::string& bytes) {
    static const char* script = R"(
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
roots = {field.objgen for field in pdf.Root.AcroForm.Fields}
for page in pdf.pages:
    for annot in page.obj.get("/Annots", []):
        if annot.get("/Subtype") != "/Widget":
            continue
        node, steps = annot, 0
        while "/Parent" in node and steps < 100:
            node, steps = node.Parent, steps + 1
        if node.objgen not in roots:
            print("widget", annot.objgen, "ends outside /Fields")
            sys.exit()
print("ok")
)";
    return Testing::RunPython(script, "'" + Saved(bytes, "chains.pdf") + "'");
}

TEST(SplMrgFormsTest, AFormMergedWithItselfJoinsOrRenamesItsFields) {
    if (!HasOracles()) GTEST_SKIP() << "needs pikepdf and qpdf";
    const struct {
        const char* second;
        unsigned flags;
        std::vector<std::string> widgets;
        int renamed, discarded;
    } cases[] = {
        // Joined: one field per name with the widgets of both copies; the
        // unnamed button stays unnamed, a field of its own in each.
        {"form.pdf",
         kFields,
         {"agree|/Btn|/Yes|1", "agree|/Btn|/Yes|3", "both|/Tx|u:same|1", "both|/Tx|u:same|2",
          "both|/Tx|u:same|3", "both|/Tx|u:same|4", "name|/Tx|u:Ann|1", "name|/Tx|u:Ann|3",
          "unsigned|/Sig|None|1", "unsigned|/Sig|None|3", "|/Btn|None|2", "|/Btn|None|4"},
         0,
         0},
        // The first value stays, the second is reported.
        {"form_other.pdf",
         kFields,
         {"agree|/Btn|/Yes|1", "agree|/Btn|/Yes|3", "both|/Tx|u:same|1", "both|/Tx|u:same|2",
          "both|/Tx|u:same|3", "both|/Tx|u:same|4", "name|/Tx|u:Ann|1", "name|/Tx|u:Ann|3",
          "unsigned|/Sig|None|1", "unsigned|/Sig|None|3", "|/Btn|None|2", "|/Btn|None|4"},
         0,
         1},
        // Never joined: the second copy's fields are renamed.
        {"form.pdf",
         kFields | kRename,
         {"agree[0]|/Btn|/Yes|3", "agree|/Btn|/Yes|1", "both[0]|/Tx|u:same|3", "both[0]|/Tx|u:same|4",
          "both|/Tx|u:same|1", "both|/Tx|u:same|2", "name[0]|/Tx|u:Ann|3", "name|/Tx|u:Ann|1",
          "unsigned[0]|/Sig|None|3", "unsigned|/Sig|None|1", "|/Btn|None|2", "|/Btn|None|4"},
         4,
         0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.second) + " " + std::to_string(test.flags));
        CFieldReports reports;
        const std::string merged = Merge({{"form.pdf"}, {test.second}}, test.flags, &reports);
        ASSERT_FALSE(merged.empty());
        EXPECT_TRUE(Testing::QpdfAccepts(merged));
        EXPECT_EQ(Widgets(merged), test.widgets);
        EXPECT_EQ(ParentChains(merged), "ok\n");
        // The signed field is never placed.
        EXPECT_EQ(reports.Count(CSplMrgCopier::kSignatureNotCopied), 2);
        EXPECT_EQ(reports.Count(CSplMrgCopier::kFieldRenamed), test.renamed);
        EXPECT_EQ(reports.Count(CSplMrgCopier::kFieldValueDiscarded), test.discarded);
        for (const auto& report : reports.reports) {
            if (report.code == CSplMrgCopier::kFieldValueDiscarded) EXPECT_EQ(report.field, "name");
            if (report.code == CSplMrgCopier::kFieldRenamed) EXPECT_EQ(report.newName, report.field + "[0]");
        }
    }
}

// Radio groups whose kids mix widgets with fields, with an untitled node or
// a merged field and widget, whose field dictionary says it is a widget, or
// whose one widget has no appearance: every widget of the page arrives, in
// its field, and /Annots holds each of them, as qpdf reads the input; the
// merged field below the group that qpdf lists as "r1.one" arrives too.
TEST(SplMrgFormsTest, EveryWidgetOfARadioGroupTravelsWithItsPage) {
    if (!HasOracles()) GTEST_SKIP() << "needs pikepdf and qpdf";
    const std::string output = Merge({{"radios.bin"}}, kFields);
    ASSERT_FALSE(output.empty());
    const std::vector<std::string> widgets = Widgets(output);
    EXPECT_EQ(widgets, Widgets(ReadFileBytes(FormsData("radios.bin"))));
    EXPECT_EQ(std::count(widgets.begin(), widgets.end(), "r1.one|/Btn|/y|1"), 1);
    EXPECT_EQ(ParentChains(output), "ok\n");
    EXPECT_EQ(Testing::RunPython(
                  "import pikepdf, sys\n"
                  "pdf = pikepdf.open(sys.argv[1])\n"
                  "annots = pdf.pages[0].obj.Annots\n"
                  "print(len(annots), sum(1 for a in annots if not isinstance(a, pikepdf.Dictionary)))\n",
                  "'" + Saved(output, "radios.pdf") + "'"),
              "8 0\n");
}

TEST(SplMrgFormsTest, RangesTypesAndActionsOfTheCopiedFields) {
    if (!HasOracles()) GTEST_SKIP() << "needs pikepdf and qpdf";
    const struct {
        std::vector<CRangeCopy> copies;
        std::vector<std::string> widgets;
        int renamed;
    } cases[] = {
        // Only the widgets of the range's pages come along.
        {{{"form.pdf", 1, 1}},
         {"agree|/Btn|/Yes|1", "both|/Tx|u:same|1", "name|/Tx|u:Ann|1", "unsigned|/Sig|None|1"},
         0},
        // A check box of a text field's name gets a name of its own.
        {{{"form.pdf", 1, 1}, {"clash.pdf"}},
         {"agree|/Btn|/Yes|1", "both|/Tx|u:same|1", "name[0]|/Btn|/Off|2", "name|/Tx|u:Ann|1",
          "unsigned|/Sig|None|1"},
         1},
        // A field that no form lists is found from its widget.
        {{{"orphan.pdf"}}, {"lost|/Tx|u:found|1"}, 0},
    };
    for (const auto& test : cases) {
        CFieldReports reports;
        const std::string merged = Merge(test.copies, kFields, &reports);
        ASSERT_FALSE(merged.empty());
        EXPECT_TRUE(Testing::QpdfAccepts(merged));
        EXPECT_EQ(Widgets(merged), test.widgets);
        EXPECT_EQ(reports.Count(CSplMrgCopier::kFieldRenamed), test.renamed);
    }
    // The button's Hide action names "agree" by its qualified name.
    const std::string merged = Merge({{"form.pdf"}}, kFields);
    static const char* script = R"(
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
for annot in pdf.pages[1].Annots:
    if "/A" in annot:
        print(annot.A.S, str(annot.A.T))
)";
    EXPECT_EQ(Testing::RunPython(script, "'" + Saved(merged, "hide.pdf") + "'"), "/Hide agree\n");
}

// pikepdf's list of the named fields under /Fields, each with the number
// of its widgets that the pages hold, sorted.
std::string ListedFields(const std::string& bytes) {
    static const char* script = R"(
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
shown = {annot.objgen for page in pdf.pages for annot in page.obj.get("/Annots", [])}
names, nodes = [], list(pdf.Root.AcroForm.get("/Fields", []))
while nodes:
    node = nodes.pop()
    kids = list(node.get("/Kids", []))
    nodes += kids
    widgets = [node] if "/Subtype" in node else [kid for kid in kids if "/T" not in kid]
    if "/T" in node:
        names.append("%s:%d" % (node.T, sum(w.objgen in shown for w in widgets)))
print(" ".join(sorted(names)))
)";
    return Testing::RunPython(script, "'" + Saved(bytes, "listed.pdf") + "'");
}

TEST(SplMrgFormsTest, RemovedFieldsLeaveNoEntryInTheForm) {
    if (!HasOracles()) GTEST_SKIP() << "needs pikepdf and qpdf";
    const struct {
        unsigned flags;
        const char* listed;
    } cases[] = {
        {kFields, "agree:1 both:1 name:1 unsigned:1\n"},
        {CSplMrgCopier::kCopyFormFields, "agree:1 both:1 name:1\n"},
        {CSplMrgCopier::kCopyUnsignedSignatures, "unsigned:1\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.flags);
        const std::string merged = Merge({{"form.pdf", 1, 1}}, test.flags);
        ASSERT_FALSE(merged.empty());
        EXPECT_EQ(ListedFields(merged), test.listed);
    }
}

TEST(SplMrgFormsTest, pdftkReadsTheMergedFields) {
    if (!Testing::Succeeds("pdftk --version")) GTEST_SKIP() << "needs pdftk";
    const std::string merged = Merge({{"form.pdf"}, {"form_other.pdf"}, {"hyperref.bin"}}, kFields);
    ASSERT_FALSE(merged.empty());
    const std::string fields = Testing::Output("pdftk '" + Saved(merged, "pdftk.pdf") +
                                               "' dump_data_fields_utf8 | grep -a FieldName:");
    for (const char* name : {"name", "agree", "both", "unsigned", "city", "member", "colour", "send"})
        EXPECT_NE(fields.find(std::string("FieldName: ") + name + "\n"), std::string::npos) << name;
    EXPECT_EQ(fields.find("FieldName: signed\n"), std::string::npos);
}

TEST(SplMrgFormsTest, CopiedWidgetsDrawAsInTheirInput) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler)) GTEST_SKIP() << "needs pdftoppm";
    // Page 2 of form.pdf, which holds no signed signature: that one is
    // never copied. Each form alone, as one asking for new appearances
    // would have the others' drawn anew too.
    const CRangeCopy copies[] = {{"form.pdf", 2, 2}, {"hyperref.bin"}, {"dr_a.pdf"}, {"dr_b.pdf"}};
    for (const CRangeCopy& copy : copies) {
        SCOPED_TRACE(copy.file);
        const std::string merged = Merge({copy}, kFields);
        ASSERT_FALSE(merged.empty());
        const auto expected =
            Testing::Render(Testing::TRenderer::ePoppler, ReadFileBytes(FormsData(copy.file)), copy.first);
        const auto drawn = Testing::Render(Testing::TRenderer::ePoppler, merged, 1);
        ASSERT_TRUE(expected && drawn);
        EXPECT_LE(Testing::DifferingShare(*expected, *drawn), 0.005);
    }
}

TEST(SplMrgFormsTest, ClashingDefaultFontsAreBothKeptAndNamedByTheirFields) {
    if (!HasOracles()) GTEST_SKIP() << "needs pikepdf and qpdf";
    const std::string merged = Merge({{"dr_a.pdf"}, {"dr_b.pdf"}}, kFields | kRename);
    ASSERT_FALSE(merged.empty());
    EXPECT_TRUE(Testing::QpdfAccepts(merged));
    // Each field's /DA names the font of its own input.
    static const char* script = R"(
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
fonts = pdf.Root.AcroForm.DR.Font
for field in pdf.Root.AcroForm.Fields:
    name = str(field.DA).split()[0]
    print(str(field.T), fonts[name].BaseFont)
)";
    EXPECT_EQ(Testing::RunPython(script, "'" + Saved(merged, "dr.pdf") + "'"),
              "a /DejaVuSans\na[0] /DejaVuSerif\n");
}

TEST(SplMrgFormsTest, WidgetsLoadedAsAnnotationsKeepTheirState) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(FormsData("form.pdf")));
    ASSERT_NE(input, nullptr);
    const CObjectPtr annots = input->GetPageTree()->GetPage(1)->GetEntry("Annots");
    ASSERT_TRUE(annots != nullptr && annots->IsArray());
    std::vector<ZAZ::CObjectPtr<CAnnotation>> loaded;
    std::vector<void*> slots;
    for (int index = 0; index < annots->GetSize(); ++index) {
        const CObjectPtr widget = annots->GetAt(index);
        loaded.emplace_back(CAnnotation::Create(widget.Get(), input));
        ASSERT_NE(loaded.back(), nullptr);
        slots.push_back(widget->GetUserData());
    }
    CFormCopier copier(input, merge.Output(), kFields);
    ASSERT_TRUE(copier.CopyPages(1, 0));
    for (int index = 0; index < annots->GetSize(); ++index) {
        const CObjectPtr widget = annots->GetAt(index);
        EXPECT_EQ(widget->GetUserData(), slots[index]);
        EXPECT_EQ(CAnnotation::Create(widget.Get(), input), loaded[index].Get());
    }
    EXPECT_FALSE(merge.Close().empty());
}

TEST(SplMrgFormsTest, HostileFieldTreesEndAtOnce) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("cvrn-hostile-forms-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    ASSERT_TRUE(Testing::Succeeds(std::string(Testing::kPython) + " '" + FormsData("make.py").string() +
                                  "' hostile '" + directory.string() + "'"));
    const struct {
        const char* file;
        int fields;
    } cases[] = {{"doubling.pdf", 1}, {"deep.pdf", 0}, {"parentloop.pdf", 0}, {"samenamed.pdf", 100000}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(directory / test.file));
        ASSERT_NE(input, nullptr);
        const auto start = std::chrono::steady_clock::now();
        CFormCopier copier(input, merge.Output(), kFields | kRename);
        EXPECT_TRUE(copier.CopyPages(1, 0));
        const std::string merged = merge.Close();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        std::cout << test.file << ": "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms\n";
        Testing::COpenedCopy copy(merged);
        ASSERT_TRUE(copy.opened);
        const CObjectPtr fields = Entry(Entry(copy.Catalog(), "AcroForm"), "Fields");
        EXPECT_EQ(fields != nullptr ? fields->GetSize() : 0, test.fields);
    }
    std::filesystem::remove_all(directory);
}

// ---- The records

CObjectPtr Field(CFile& file, const char* type, bool widget) {
    const CObjectPtr dictionary = file.CreateObject(0, 0, 9);
    dictionary->SetValueObject(CObjectPtr(new CDictionaryObject()));
    if (type != nullptr) dictionary->AddEntry("FT", CObjectPtr(new CNameObject(type)));
    if (widget) {
        dictionary->AddEntry("Subtype", CObjectPtr(new CNameObject("Widget")));
        dictionary->AddEntry("Rect", CObjectPtr(new CArrayObject()));
    }
    return dictionary;
}

std::string Utf8(const CTextString& text) {
    std::string bytes;
    for (const unsigned short* unit = text; unit != nullptr && *unit != 0; ++unit)
        bytes += static_cast<char>(*unit);
    return bytes;
}

TEST(SplMrgFormsTest, NewNamesGoOnFromTheHighestSuffixOrJoinAFieldOfTheType) {
    CMerge merge;
    CFile& file = *merge.Output()->GetFile();
    CFormFieldArray level;
    const CObjectPtr text(new CNameObject("Tx")), button(new CNameObject("Btn"));
    const auto add = [&](const char* name, const char* type) {
        const CTextString partial(name);
        level.Add(new CFormFieldSplMrg(Field(file, type, false).Get(), &partial));
    };
    const auto renamed = [&](const char* name, CObject* type) {
        CTextString partial(name);
        EXPECT_TRUE(GetNewFieldName(partial, &level, type));
        return Utf8(partial);
    };
    EXPECT_EQ(renamed("a", nullptr), "a[0]");
    add("a", "Tx");
    add("a[0]", "Btn");
    EXPECT_EQ(renamed("a", text.Get()), "a[1]");
    EXPECT_EQ(renamed("a", button.Get()), "a[0]");
    EXPECT_EQ(renamed("a", nullptr), "a[1]");
    add("a[7]", "Tx");
    EXPECT_EQ(renamed("a", nullptr), "a[8]");
    EXPECT_EQ(renamed("a", text.Get()), "a[7]");
    // A record with kid records takes no widgets, so it is joined no more.
    const CTextString kid("k");
    level.FindFormField(CTextString("a[7]"))
        ->GetKids()
        ->Add(new CFormFieldSplMrg(Field(file, "Tx", false).Get(), &kid));
    EXPECT_EQ(renamed("a", text.Get()), "a[8]");
    // The suffix is written in the name's own encoding.
    const unsigned short units[] = {0xE9, 't', 0xE9, 0x4E00, 0};
    const unsigned short suffixed[] = {0xE9, 't', 0xE9, 0x4E00, '[', '0', ']', 0};
    CTextString unicode(units);
    ASSERT_TRUE(unicode.IsUnicode());
    GetNewFieldName(unicode, &level, nullptr);
    EXPECT_TRUE(unicode.IsUnicode());
    EXPECT_EQ(unicode, CTextString(suffixed));
    // Names whose bytes decode to no text stay apart, and the first suffix
    // makes a new one: with one key for all of them every candidate up to
    // the bound was taken.
    CTextString undecodable, other;
    undecodable = CString("\x7f\xb1");
    other = CString("\x7f\xb2");
    ASSERT_TRUE(Utf8(undecodable).empty());
    level.Add(new CFormFieldSplMrg(Field(file, "Sig", false).Get(), &undecodable));
    EXPECT_EQ(level.FindFormField(other), nullptr);
    EXPECT_NE(level.FindFormField(undecodable), nullptr);
    CTextString renamedUndecodable(undecodable);
    EXPECT_TRUE(GetNewFieldName(renamedUndecodable, &level, nullptr));
    EXPECT_EQ(renamedUndecodable.ToStringView(), "\x7f\xb1[0]");
    level.Clear();
}

TEST(SplMrgFormsTest, ASecondWidgetSplitsAMergedFieldAndWidget) {
    CMerge merge;
    CFile& file = *merge.Output()->GetFile();
    const CTextString name("a");
    const CObjectPtr merged = Field(file, "Tx", true);
    merged->AddEntry("V", CObjectPtr(new CStringObject(CString("v"))));
    ZAZ::CObjectPtr<CFormFieldSplMrg> record(new CFormFieldSplMrg(merged.Get(), &name));
    ASSERT_TRUE(record->IsWidget());
    const CObjectPtr second = Field(file, nullptr, true);
    ASSERT_TRUE(record->AddWidget(second.Get()));
    const CObjectPtr field(record->GetObject());
    EXPECT_NE(field, merged);
    EXPECT_FALSE(record->IsWidget());
    EXPECT_STREQ(record->GetFieldType(), "Tx");
    EXPECT_EQ(merged->GetEntry("FT"), nullptr);
    EXPECT_EQ(merged->GetEntry("V"), nullptr);
    EXPECT_NE(merged->GetEntry("Rect"), nullptr);
    const CObjectPtr kids = field->GetEntry("Kids");
    ASSERT_TRUE(kids != nullptr && kids->GetSize() == 2);
    EXPECT_EQ(kids->GetAt(0), merged);
    EXPECT_EQ(kids->GetAt(1), second);
    EXPECT_EQ(merged->GetEntry("Parent"), field);
    EXPECT_EQ(second->GetEntry("Parent"), field);
    EXPECT_TRUE(merged->IsLocked() && second->IsLocked() && field->IsLocked());
    // A record with kid records takes widgets beside them, as a radio group
    // whose kids are widgets and a named field does.
    const CTextString kid("k");
    record->GetKids()->Add(new CFormFieldSplMrg(Field(file, "Tx", false).Get(), &kid));
    EXPECT_TRUE(record->AddWidget(Field(file, nullptr, true).Get()));
    EXPECT_EQ(kids->GetSize(), 3);
}

TEST(SplMrgFormsTest, QualifiedNamesSkipUnnamedNodesAndEndAtALoop) {
    CMerge merge;
    CFile& file = *merge.Output()->GetFile();
    const CObjectPtr a = Field(file, nullptr, false), b = Field(file, nullptr, false),
                     widget = Field(file, nullptr, true);
    a->AddEntry("T", CObjectPtr(new CStringObject(CString("a"))));
    b->AddEntry("T", CObjectPtr(new CStringObject(CString("b"))));
    b->AddEntry("Parent", a);
    widget->AddEntry("Parent", b);
    ZAZ::CBasicString<unsigned short> name;
    ASSERT_TRUE(GetQualifiedFieldName(name, widget.Get()));
    EXPECT_EQ(Utf8(CTextString(static_cast<const unsigned short*>(name))), "a.b");
    a->AddEntry("Parent", widget);
    ASSERT_TRUE(GetQualifiedFieldName(name, widget.Get()));
    EXPECT_EQ(Utf8(CTextString(static_cast<const unsigned short*>(name))), "a.b");
    EXPECT_FALSE(GetQualifiedFieldName(name, Field(file, nullptr, false).Get()));
}

// Widgets that no field's Kids reach: in a file without a field tree, one
// names the page tree as its Parent, one a form XObject, one nothing, and a
// radio button names a group that does not list it. Each is copied with its
// page, as an annotation without that Parent.
TEST(SplMrgFormsTest, WidgetsNoFieldReachesAreCopiedAsAnnotations) {
    if (!HasOracles()) GTEST_SKIP() << "needs pikepdf and qpdf";
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R 6 0 R 8 0 R] >>");
    const std::string widget = " /Type /Annot /Subtype /Widget /FT /Tx /AP << /N 7 0 R >> ";
    pdf.Object(4, "<<" + widget + "/Rect [10 10 60 30] /T (a) /V (one) /Parent 2 0 R >>");
    pdf.Object(5, "<<" + widget + "/Rect [10 40 60 60] /T (b) /V (two) /Parent 7 0 R >>");
    pdf.Object(6, "<<" + widget + "/Rect [10 70 60 90] /T (c) /V (three) >>");
    pdf.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 50 20]", "0 0 1 rg 0 0 50 20 re f");
    pdf.Object(8,
               "<< /Type /Annot /Subtype /Widget /Rect [10 100 30 120] /Parent 9 0 R /AS /On "
               "/AP << /N << /On 7 0 R /Off 7 0 R >> >> >>");
    pdf.Object(9, "<< /FT /Btn /Ff 49152 /T (group) /V /On /Kids [] >>");
    pdf.XRefTable("/Size 10 /Root 1 0 R");
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(pdf.Text());
    ASSERT_NE(input, nullptr);
    CFormCopier copier(input, merge.Output(), kFields);
    ASSERT_TRUE(copier.CopyPages(1, 0));
    const std::string output = merge.Close();
    const std::string path = Saved(output, "unreached.pdf");
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    EXPECT_EQ(Testing::RunPython(
                  "import pikepdf, sys\n"
                  "pdf = pikepdf.open(sys.argv[1])\n"
                  "annots = pdf.pages[0].obj.Annots\n"
                  "print(len(pdf.pages), [str(a.Subtype) for a in annots],\n"
                  "      [str(a.get('/V', '')) for a in annots], sum('/Parent' in a for a in annots))\n",
                  "'" + path + "'"),
              "1 ['/Widget', '/Widget', '/Widget', '/Widget'] ['one', 'two', 'three', ''] 0\n");
}

}  // namespace
}  // namespace PDF
