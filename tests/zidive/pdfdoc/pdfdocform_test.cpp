// The form adapter: every form of the PDF files of tests/data read as
// python3-pikepdf reads it, the getters' edge cases, the recorded state and
// context dependency, the form's content generator, and forms painted by the
// content generator with the parameters they depend on (read back by
// pikepdf's content parser).
#include "zidive/pdfdoc/pdfdocform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc_support.h"
#include "pdfdocreadings_support.h"
#include "pdffile_double.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CLogCapture;
using PDF::Testing::CRecordingHandler;
using PDF::Testing::Dict;

// The line shadings.py read prints for the form, found in content whose
// resources are parent.
std::string Describe(CForm& form, const PDF::CObjectPtr& parent) {
    // The box starts with values that a form is unlikely to have, so a GetBoundingBox that leaves
    // it untouched shows in the text.
    ZAZ::CRect box(9, 9, 9, 9);
    form.GetBoundingBox(box);
    DOC::IColorSpace* space = form.GetColorSpace();
    // With false no resources are made, so describing a form does not change it.
    const PDF::CResources* resources = form.GetResources(false);
    // The text is compared as a whole with the script's line, so words, spaces and order must
    // match it exactly. Resources count as the parent's by identity: an equal dictionary at
    // another address is the form's own.
    return "group " + std::to_string(form.IsTransparencyGroup()) + " options " +
           std::to_string(form.GetOptions()) + " bbox " + RectNumbers(box) + " matrix " +
           MatrixNumbers(form.GetMatrix()) + " cs " +
           (space != nullptr ? std::to_string(space->GetComponentsPerPixel()) : "-") + " resources " +
           (static_cast<const PDF::CObjectPtr&>(*resources).Get() == parent.Get() ? "parent" : "own") +
           " content " + Fingerprint(form.GetStream());
}

TEST(FormAdapter, EveryFormReadsAsPikepdfReadsIt) {
    // The expected values come from the script, so without pikepdf there is nothing to compare and
    // the test is skipped.
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    // Counted so that readings without forms cannot pass unnoticed; the floor is checked at the
    // end.
    int forms = 0;
    // One empty dictionary serves as parent for each form, as Describe looks at its identity and
    // not at its entries.
    const PDF::CObjectPtr parent = new PDF::CDictionaryObject();
    for (const auto& [file, objects] : PikepdfReadings()) {
        const ZAZ::CObjectPtr<CDocument> document = OpenBytes(FileBytes(file));
        for (const auto& [number, reading] : objects) {
            // The readings hold other kinds of objects too. Searching backwards from position 0
            // tests just the start of the text.
            if (reading.rfind("form", 0) != 0) continue;
            ++forms;
            const ZAZ::CObjectPtr<CForm> form =
                new CForm(document->GetFile()->GetObject(number, 0).Get(), document.Get(), parent.Get(),
                          CGraphicsState(document.Get()), false);
            EXPECT_EQ("form " + Describe(*form, parent), reading) << file << " " << number;
            // A form that is no group paints straight into its surroundings and so depends on
            // their knockout; a group settles it for itself.
            EXPECT_EQ(form->GetKnockoutDependency(), !form->IsTransparencyGroup());
            EXPECT_EQ(form->IsKnockout(), (form->GetOptions() & DOC::ITransparencyGroup::eKnockout) != 0);
        }
    }
    // Five of shadings.pdf, and those of the other fixtures.
    EXPECT_GE(forms, 50);
}

// A form over a new stream of a new document.
struct CFormFixture {
    // Has to stay before the reference below: members are initialized in the order of declaration,
    // and the reference is taken from this one.
    CNewDocument made;
    CDocument& document = *made.document;

    // The form gets no bounding box, matrix or resources, so the tests see the defaults for them.
    // A null group leaves the Group entry out.
    PDF::CObjectPtr NewForm(const PDF::CObjectPtr& group) {
        const PDF::CObjectPtr object = document.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
        object->SetValueObject(Dict({{"Type", Name("XObject")}, {"Subtype", Name("Form")}}));
        if (group != nullptr) object->AddEntry("Group", group);
        return object;
    }
};

TEST(FormAdapter, GroupsOptionsAndDefaults) {
    CFormFixture f;
    const PDF::CObjectPtr transparency = Name("Transparency");
    struct Case {
        const char* what;
        PDF::CObjectPtr group;
        bool parentKnockout;
        bool isGroup;
        int options;
    } cases[] = {
        {"no group", nullptr, false, false, 0},
        {"no group, knockout parent", nullptr, true, false, 2},
        {"isolated", Dict({{"S", transparency}, {"I", Boolean(true)}, {"K", Boolean(false)}}), true, true, 1},
        {"knockout", Dict({{"S", transparency}, {"K", Boolean(true)}}), false, true, 2},
        {"entries of other types", Dict({{"S", transparency}, {"I", Name("true")}, {"K", Name("true")}}),
         true, true, 0},
        {"other subtype", Dict({{"S", Name("Other")}, {"I", Boolean(true)}}), false, false, 0},
        {"group no dictionary", Name("Transparency"), true, false, 2},
    };
    const PDF::CObjectPtr parent = new PDF::CDictionaryObject();
    for (const Case& c : cases) {
        CForm form(f.NewForm(c.group).Get(), &f.document, parent.Get(), CGraphicsState(&f.document),
                   c.parentKnockout);
        EXPECT_EQ(form.IsTransparencyGroup(), c.isGroup) << c.what;
        EXPECT_EQ(form.GetOptions(), c.options) << c.what;
        EXPECT_EQ(form.GetKnockoutDependency(), !c.isGroup) << c.what;
        // The parent's setting is kept as passed, even for a group whose options ignore it.
        EXPECT_EQ(form.GetParentKnockout(), c.parentKnockout) << c.what;
        EXPECT_EQ(form.GetColorSpace(), nullptr) << c.what;
        EXPECT_TRUE(form.IsColored());
    }

    CForm bare(f.NewForm(nullptr).Get(), &f.document, parent.Get(), CGraphicsState(&f.document), false);
    // Starts at ones, so the zeros expected below have to be written by the call.
    ZAZ::CRect box(1, 1, 1, 1);
    bare.GetBoundingBox(box);
    EXPECT_EQ(RectNumbers(box), "0 0 0 0");
    EXPECT_TRUE(bare.GetMatrix().IsIdentity());
    // The order of these checks matters. Without resources of its own the form answers its
    // parent's; asking with true then makes an empty dictionary and enters it in the form's
    // object, and from then on false finds that one as well.
    EXPECT_EQ(static_cast<const PDF::CObjectPtr&>(*bare.GetResources(false)).Get(), parent.Get());
    const PDF::CObjectPtr own = *bare.GetResources(true);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own.Get(), parent.Get());
    EXPECT_EQ(bare.GetObject()->GetEntry("Resources").Get(), own.Get());
    EXPECT_EQ(own->GetSize(), 0);
    EXPECT_EQ(static_cast<const PDF::CObjectPtr&>(*bare.GetResources(false)).Get(), own.Get());
    // The cast turns the document into the same interface pointer that the form returns, so that
    // equal addresses mean the same object.
    EXPECT_EQ(bare.GetResourceContainer().Get(), static_cast<DOC::IResourceContainer*>(&f.document));

    // The extractor keeps its form counted; the form's empty content ends at
    // once, with no report.
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<CForm> read =
        new CForm(f.NewForm(nullptr).Get(), &f.document, parent.Get(), CGraphicsState(&f.document), false);
    const ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > extractor = read->GetContentExtractor(&handler);
    ASSERT_NE(extractor, nullptr);
    // An operator of kind eNone marks the end of the content.
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::eNone);
    EXPECT_NE(bare.GetResourceExtractor(&handler), nullptr);
    EXPECT_TRUE(handler.m_codes.empty());
    CLogCapture log;
    bare.Finalize();
    EXPECT_EQ(log.Count("TODO: CForm::Finalize"), 1);
}

TEST(FormAdapter, RecordsItsStateAndDependency) {
    CFormFixture f;
    // Two parameters are changed on purpose: a group resets the fill alpha to its initial value,
    // but takes the line width from outside.
    CGraphicsState state(&f.document);
    state.SetFillAlpha(0.5);
    state.SetLineWidth(3);
    const PDF::CObjectPtr group = f.NewForm(Dict({{"S", Name("Transparency")}}));
    const PDF::CObjectPtr plain = f.NewForm(nullptr);
    CForm found(plain.Get(), &f.document, nullptr, state, false);
    CForm grouped(group.Get(), &f.document, nullptr, state, false);
    // The shorter constructor is for a form being made, without a surrounding state. It shares its
    // PDF object with the first form, yet each adapter keeps its own dependency.
    CForm made(plain.Get(), &f.document);

    // A plain form inherits the state as it is, alpha 0.5 included, and has no parameter marked as
    // set. The group has its initial parameters marked, with alpha back at 1, while the width
    // stays 3.
    EXPECT_EQ(found.GetInitialGraphicsState()->GetSetMask(), 0u);
    EXPECT_EQ(found.GetInitialGraphicsState()->m_fill.m_dAlpha, 0.5);
    EXPECT_EQ(grouped.GetInitialGraphicsState()->GetSetMask(), CGraphicsState::eGroupInitial);
    EXPECT_EQ(grouped.GetInitialGraphicsState()->m_fill.m_dAlpha, 1);
    EXPECT_EQ(grouped.GetInitialGraphicsState()->m_strokeShape.m_dLineWidth, 3);

    CLogCapture log;
    // As long as the dependency is unknown, the answer is the widest one, so no parameter is
    // missed. A group leaves out those it starts at initial values, since the surroundings cannot
    // affect them.
    EXPECT_EQ(found.GetContextDependency(), CGraphicsState::eAll);
    EXPECT_EQ(grouped.GetContextDependency(), CGraphicsState::eAll & ~CGraphicsState::eGroupInitial);
    const std::string undetermined = "Context dependency of form xobject (" +
                                     std::to_string(plain->GetObjNumber()) +
                                     " 0 obj) is requested but not yet determined.";
    // The message carries the object number, so the group's report, with another number, is not
    // counted here.
    EXPECT_EQ(log.Count(undetermined), 1);
    // A form being made starts with no dependency and reports nothing, although its object is the
    // one named in the message above.
    EXPECT_EQ(made.GetContextDependency(), 0u);
    found.SetContextDependency(CGraphicsState::eLineWidth);
    EXPECT_EQ(found.GetContextDependency(), CGraphicsState::eLineWidth);
    // Still two, one from the found form and one from the group: once the dependency is set,
    // asking again adds no report.
    EXPECT_EQ(log.Count("is requested but not yet determined"), 2);
}

// The generator of a group takes the transparency parameters at their
// initial values; that of a plain form knows nothing of them, and writes
// them before the first paint. Released, it replaces the form's content.
TEST(FormAdapter, ContentGeneratorWritesTheFormsContent) {
    CFormFixture f;
    const PDF::CObjectPtr square = Dict({{"S", Name("Transparency")}});
    for (const bool isGroup : {true, false}) {
        const PDF::CObjectPtr object = f.NewForm(isGroup ? square : nullptr);
        // Gives the form earlier content, so that the test can tell replacing from appending.
        object->Encode(PDF::Testing::Memory("old").Get(), nullptr, nullptr);
        const ZAZ::CObjectPtr<CForm> form = new CForm(object.Get(), &f.document);
        {
            // The generator lives in a block of its own because its release writes the content;
            // the stream may be read only after the closing brace.
            const auto generator = form->GetContentGenerator(nullptr);
            ZAZ::CPath path;
            // A vertex left at its defaults becomes the move to 0 0 that is looked for in the
            // content.
            ZAZ::CVertex vertex;
            path.Add(vertex);
            DOC::CPaintPathParams params(new CPath(path));
            params.m_fill.m_paint.m_pColorSpace = f.document.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
            // DeviceGray has one component, so the color is given a count of one to match.
            params.m_fill.m_paint.m_color.SetCount(1);
            // The parameters are moved into the operator, which owns them from here; the local
            // variable is not to be used again.
            generator->Append(DOC::COperator(std::make_unique<DOC::CPaintPathParams>(std::move(params))));
        }
        const std::string content = PDF::Testing::ReadAll(form->GetStream().Get());
        // The filter shows that the new content is stored compressed, so it has to be decoded
        // before it is searched.
        EXPECT_EQ(object->GetEntry("Filter")->GetName(), std::string("FlateDecode"));
        EXPECT_EQ(content.find("old"), std::string::npos) << content;
        EXPECT_NE(content.find("0 0 m"), std::string::npos) << content;
        // The gs operator sets an extended graphics state, which is how transparency parameters
        // get into content. It has to appear for the plain form and be absent for the group, hence
        // the comparison with the negated flag.
        EXPECT_EQ(content.find(" gs") != std::string::npos, !isGroup) << content;
    }
}

}  // namespace
}  // namespace PDFDOC
