// Form fields copied one at a time into an output of the assembly layer:
// whole subtrees without widgets, each field once, the form's default
// resources copied and then merged, hostile trees in bounded time, and the
// widgets of pages copied afterwards attached to the fields copied before.
#include "gtl/gtlformfieldcopier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gtl_support.h"
#include "hang_bound.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "pdffile_double.h"
#include "zidive/forms/pdfformfield.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::CLogCapture;
using PDF::Testing::CPdfBuilder;
using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;

std::string Fixture(const char* folder, const char* name) {
    return ReadFileBytes(std::filesystem::path(CVRN_TEST_DATA_DIR) / folder / name);
}

CFormFieldRoot* Root(CDocument& document, bool create) {
    return static_cast<CFormFieldRoot*>(document.PDF::CDocument::GetFormFields(create));
}

// Completes the tree as the C interface does: each top-level field of input
// copied and added to the output's root.
void CopyAllFields(COutputDocument& output, CInputDocument& input) {
    CFormFieldRoot* from = Root(input, false);
    CFormFieldRoot* into = Root(output, true);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(into, nullptr);
    for (int index = 0; index < from->GetChildCount(); ++index) {
        const ZAZ::CObjectPtr<CFormField> field(from->GetChild(index));
        const ZAZ::CObjectPtr<CFormField> copy = output.CopyFormField(&input, field);
        if (copy != nullptr) EXPECT_EQ(into->AddChild(field->GetIdentifier(), copy.Get()), 0);
    }
}

CFormField* Lookup(CFormFieldRoot* root, const char* name) {
    return root->Lookup(TFieldText(CTextString(name)));
}

std::string DA(CFormField* field) {
    return field != nullptr ? std::string(field->GetDA().ToStringView()) : "(none)";
}

// ---- Fields

TEST(GtlFormFieldCopierTest, AFieldIsCopiedOnceWithItsWholeSubtree) {
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(Fixture("gtl", "fields.bin"));
    ASSERT_NE(input, nullptr);
    CopyAllFields(*assembly.Output(), *input);
    CFormFieldRoot* from = Root(*input, false);
    CFormFieldRoot* into = Root(*assembly.Output(), false);
    // The signature field makes no node of the form model, so it is not
    // there to be copied.
    EXPECT_EQ(into->GetChildCount(), from->GetChildCount());
    EXPECT_EQ(Lookup(into, "sign"), nullptr);
    const struct {
        const char* name;
        int type;
        const char* da;
    } fields[] = {
        {"name", eFormGeneralText, "/Helv 12 Tf 0 g"},
        {"code", eFormCombText, "/Helv 0 Tf 0 g"},
        {"agree", eFormCheckBox, "/ZaDb 0 Tf 0 g"},
        {"color", eFormRadioGroup, "/Helv 0 Tf 0 g"},
        {"submit", eFormPushButton, "/Helv 0 Tf 0 g"},
        {"fruits", eFormListBox, "/Helv 0 Tf 0 g"},
        {"city", eFormComboBox, "/Helv 0 Tf 0 g"},
        {"address.street", eFormGeneralText, "/Helv 9 Tf 0 0 1 rg"},
        {"address.zip", eFormGeneralText, "/Helv 7 Tf 0 g"},
        {"address.extra.note", eFormGeneralText, "/Helv 9 Tf 0 0 1 rg"},
        {"address.consent.optin", eFormCheckBox, "/Helv 9 Tf 0 0 1 rg"},
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        CFormField* copy = Lookup(into, field.name);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetFieldType(), field.type);
        EXPECT_EQ(copy->GetFlags(), Lookup(from, field.name)->GetFlags());
        // The effective appearance of the input becomes the copy's own.
        EXPECT_EQ(DA(copy), field.da);
        EXPECT_EQ(static_cast<CTerminalFormField*>(copy)->GetWidgetCount(), 0);
        // Asked again, for a field or one below it, the copier answers the
        // field made the first time.
        const ZAZ::CObjectPtr<CFormField> again =
            assembly.Output()->CopyFormField(input, ZAZ::CObjectPtr<CFormField>(Lookup(from, field.name)));
        EXPECT_EQ(again.Get(), copy);
    }
    EXPECT_EQ(
        assembly.Output()->CopyFormField(input, ZAZ::CObjectPtr<CFormField>(Lookup(from, "address"))).Get(),
        Lookup(into, "address"));
    // A field of the output itself is not copied.
    EXPECT_EQ(assembly.Output()->CopyFormField(input, ZAZ::CObjectPtr<CFormField>(Lookup(into, "name"))),
              nullptr);
    EXPECT_FALSE(assembly.Close().empty());
}

// The first field brings the input form's DR; a field of another input
// merges that input's DR into it, a font of the same name and another
// program under a new name.
TEST(GtlFormFieldCopierTest, DefaultResourcesAreCopiedThenMerged) {
    CAssembly assembly;
    CInputDocument* first = assembly.AddInput(Fixture("gtl", "fields.bin"));
    CInputDocument* second = assembly.AddInput(Fixture("splmrgforms", "dr_b.pdf"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CopyAllFields(*assembly.Output(), *first);
    const CObjectPtr fonts = Entry(Entry(Entry(assembly.Output()->GetCatalog(), "AcroForm"), "DR"), "Font");
    ASSERT_TRUE(IsDictionary(fonts));
    EXPECT_NE(fonts->GetEntry("Helv"), nullptr);
    EXPECT_NE(fonts->GetEntry("ZaDb"), nullptr);
    CopyAllFields(*assembly.Output(), *second);
    EXPECT_NE(fonts->GetEntry("F1"), nullptr);
    EXPECT_NE(fonts->GetEntry("Helv"), nullptr);
    EXPECT_FALSE(assembly.Close().empty());
}

// ---- Hostile trees

// Two chains of sub forms a and b, each depth levels of named kids, with
// a text field at the end, numbered from 4 on in one run of the
// cross-reference table, so that a chain of 100,000 is written and read at
// once.
std::string Chains(int depth) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R " +
                                        std::to_string(4 + depth + 1) + " 0 R] >> >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"};
    for (const char* name : {"a", "b"}) {
        for (int level = 0; level < depth; ++level) {
            const int number = static_cast<int>(bodies.size()) + 1;
            const std::string parent = level > 0 ? " /Parent " + std::to_string(number - 1) + " 0 R" : "";
            bodies.push_back(std::string("<< /T (") + (level == 0 ? name : "k") + ") /Kids [" +
                             std::to_string(number + 1) + " 0 R]" + parent + " >>");
        }
        bodies.push_back("<< /T (t) /FT /Tx /Parent " + std::to_string(bodies.size()) + " 0 R >>");
    }
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < bodies.size(); ++index) {
        offsets.push_back(text.size());
        text += std::to_string(index + 1) + " 0 obj\n" + bodies[index] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    text += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f\r\n";
    for (const std::size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        text += std::string(10 - digits.size(), '0') + digits + " 00000 n\r\n";
    }
    text += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return text;
}

// A sub form the tree was changed to hold below itself ends the copy of
// that subtree with one report; the rest is copied.
TEST(GtlFormFieldCopierTest, ASubFormBelowItselfEndsItsSubtreeWithOneReport) {
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(Fixture("gtl", "fields.bin"));
    ASSERT_NE(input, nullptr);
    CFormFieldRoot* from = Root(*input, false);
    const ZAZ::CObjectPtr<CFormField> address(Lookup(from, "address"));
    auto* extra = static_cast<CSubForm*>(Lookup(from, "address.extra"));
    address->Unload();
    ASSERT_EQ(extra->AddChild(TFieldText(CTextString("back")), address.Get()), 0);
    CLogCapture log;
    const ZAZ::CObjectPtr<CFormField> copy = assembly.Output()->CopyFormField(input, address);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(log.Count("Loop in form field hierarchy detected."), 1);
    auto* copied = static_cast<CSubForm*>(copy.Get());
    EXPECT_NE(copied->Lookup(TFieldText(CTextString("extra.note"))), nullptr);
    EXPECT_EQ(copied->Lookup(TFieldText(CTextString("extra.back"))), nullptr);
    EXPECT_EQ(Root(*assembly.Output(), true)->AddChild(address->GetIdentifier(), copy.Get()), 0);
    // The input's tree is put back, so that it closes as it opened.
    extra->RemoveChild(address.Get());
    EXPECT_FALSE(assembly.Close().empty());
}

// A Kids cycle in the file and chains of 100,000 sub forms load cut by the
// form model; the copier cuts a chain at its own depth cap, with one
// report. Counts asserted: the loop and depth reports, each chain's copy
// ending at the copier's depth cap, and the one field added; the time is a
// hang bound only, the speed is bench/zidive/hostile_bench.cpp's
// FormFieldChainCopy.
TEST(GtlFormFieldCopierTest, HostileTreesCopyInBoundedTime) {
    using Clock = std::chrono::steady_clock;
    Clock::duration copying{};
    {
        const auto start = Clock::now();
        CAssembly assembly;
        CPdfBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [12 0 R] >>");
        pdf.Object(10, "<< /T (ring) /Kids [11 0 R] >>");
        pdf.Object(11, "<< /T (back) /Parent 10 0 R /Kids [10 0 R 12 0 R] >>");
        pdf.Object(12, "<< /T (t) /FT /Tx /Subtype /Widget /Rect [0 0 1 1] /P 3 0 R /Parent 11 0 R >>");
        pdf.XRefTable("/Size 13 /Root 1 0 R");
        CInputDocument* input = assembly.AddInput(pdf.Text());
        ASSERT_NE(input, nullptr);
        CLogCapture log;
        CopyAllFields(*assembly.Output(), *input);
        EXPECT_GE(log.Count("Loop in form field hierarchy detected."), 1);
        EXPECT_NE(Lookup(Root(*assembly.Output(), false), "ring.back.t"), nullptr);
        EXPECT_TRUE(Testing::CopyAndAppendAll(*assembly.Output(), input, eAttachWidgets));
        EXPECT_FALSE(assembly.Close().empty());
        copying += Clock::now() - start;
    }
    {
        CAssembly assembly;
        CInputDocument* input = assembly.AddInput(Chains(100000));
        ASSERT_NE(input, nullptr);
        // Loading the chains is the form model's part, timed by its tests.
        CFormFieldRoot* from = Root(*input, false);
        const auto start = Clock::now();
        ASSERT_EQ(from->GetChildCount(), 2);
        CLogCapture log;
        const ZAZ::CObjectPtr<CFormField> copy =
            assembly.Output()->CopyFormField(input, ZAZ::CObjectPtr<CFormField>(from->GetChild(0)));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(log.Count("Form field hierarchy is too deep."), 1);
        int depth = 1;
        for (CFormField* node = copy.Get();
             node->GetFieldType() == eFormSubForm && static_cast<CSubForm*>(node)->GetChildCount() > 0;
             node = static_cast<CSubForm*>(node)->GetChild(0))
            ++depth;
        EXPECT_EQ(depth, CFormFieldCopier::kMaxCopiedFieldDepth);
        EXPECT_EQ(Root(*assembly.Output(), true)->AddChild(from->GetChild(0)->GetIdentifier(), copy.Get()),
                  0);
        EXPECT_FALSE(assembly.Close().empty());
        copying += Clock::now() - start;
    }
    EXPECT_LT(copying, PDF::Testing::kHangBound);
}

// ---- Widgets

// The widgets of every page of bytes by the qualified name of their field,
// signature fields left out, and whether each widget's field is a field of
// the form (reached from its Fields).
std::map<std::string, int> WidgetsByField(const std::string& bytes, bool& allInForm) {
    std::map<std::string, int> widgets;
    allInForm = true;
    const CByteStreamPtr stream = PDF::Testing::Memory(bytes);
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(stream.Get(), CTextString(), false)) return widgets;
    CFormFieldRoot* root = Root(document, false);
    for (int number = 1; number <= document.GetPageCount(); ++number) {
        const PDF::CPage page = document.GetPage(number);
        for (int index = 0; index < page.GetAnnotCount(); ++index) {
            CAnnotation* annotation = page.GetAnnot(index);
            if (annotation == nullptr || !annotation->IsWidget()) continue;
            auto* widget = static_cast<CWidgetAnnotation*>(annotation);
            if (widget->GetFieldType() == CWidgetAnnotation::eFieldSignature) continue;
            CFormField* field = root != nullptr ? root->GetFormFieldFromWidget(widget) : nullptr;
            if (field == nullptr) {
                allInForm = false;
                continue;
            }
            TFieldText name;
            field->GetFullyQualifiedFieldIdentifier(name);
            ++widgets[std::string(CTextString(static_cast<const unsigned short*>(name)).ToStringView())];
        }
    }
    return widgets;
}

// Pages copied with eAttachWidgets after their fields: every widget is on
// its page and a widget of the output field made from its input field, as
// many per field as in the input. Copied one at a time or as a range.
TEST(GtlFormFieldCopierTest, WidgetsOfCopiedPagesJoinTheFieldsCopiedBefore) {
    const std::string fixture = Fixture("gtl", "fields.bin");
    bool inputInForm = false;
    const std::map<std::string, int> expected = WidgetsByField(fixture, inputInForm);
    ASSERT_TRUE(inputInForm);
    ASSERT_EQ(expected.size(), 11u);
    for (const bool range : {true, false}) {
        SCOPED_TRACE(range ? "range" : "single pages");
        CAssembly assembly;
        CInputDocument* input = assembly.AddInput(fixture);
        ASSERT_NE(input, nullptr);
        CopyAllFields(*assembly.Output(), *input);
        if (range) {
            ASSERT_TRUE(Testing::CopyAndAppendAll(*assembly.Output(), input, eAttachWidgets));
        } else {
            for (int number = 1; number <= input->GetPageCount(); ++number) {
                CPage source(input->GetPage(number), input, eContentClosed);
                const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CopyPage(source, eAttachWidgets);
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(assembly.Output()->AppendPage(*page));
            }
        }
        bool outputInForm = false;
        EXPECT_EQ(WidgetsByField(assembly.Close(), outputInForm), expected);
        EXPECT_TRUE(outputInForm);
    }
}

// Only widgets of fields copied before are attached: the others are left
// out with a log line naming their field object, and into an output without
// fields no widget is copied at all.
TEST(GtlFormFieldCopierTest, WidgetsOfFieldsNotCopiedAreLeftOut) {
    const std::string fixture = Fixture("gtl", "fields.bin");
    {
        CAssembly assembly;
        CInputDocument* input = assembly.AddInput(fixture);
        ASSERT_NE(input, nullptr);
        CFormField* code = Lookup(Root(*input, false), "code");
        const ZAZ::CObjectPtr<CFormField> name(Lookup(Root(*input, false), "name"));
        const ZAZ::CObjectPtr<CFormField> copy = assembly.Output()->CopyFormField(input, name);
        ASSERT_EQ(Root(*assembly.Output(), true)->AddChild(name->GetIdentifier(), copy.Get()), 0);
        CLogCapture log;
        ASSERT_TRUE(Testing::CopyAndAppendAll(*assembly.Output(), input, eAttachWidgets));
        EXPECT_EQ(log.Count("Output field object not found for input object " +
                            std::to_string(code->GetObject()->GetObjNumber()) + "."),
                  1);
        bool inForm = false;
        EXPECT_EQ(WidgetsByField(assembly.Close(), inForm), (std::map<std::string, int>{{"name", 1}}));
        EXPECT_TRUE(inForm);
    }
    {
        CAssembly assembly;
        CInputDocument* input = assembly.AddInput(fixture);
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(Testing::CopyAndAppendAll(*assembly.Output(), input, eAttachWidgets));
        bool inForm = false;
        EXPECT_TRUE(WidgetsByField(assembly.Close(), inForm).empty());
    }
}

}  // namespace
}  // namespace PDF::GTL
