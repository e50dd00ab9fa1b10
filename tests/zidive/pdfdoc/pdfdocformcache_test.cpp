// The document's cached factories of forms and soft masks met in content,
// over the forms of shadings.pdf and the soft masks of patterns.pdf (both
// made by pikepdf), and its factory of new transparency groups.
#include "pdfdoc/pdfdocformcache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdfdoc_support.h"
#include "pdfdocreadings_support.h"
#include "pdffile_double.h"
#include "render_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocpattern.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CLogCapture;
using PDF::Testing::CRecordingHandler;
using PDF::Testing::Dict;

using TChange = std::function<void(CGraphicsState&)>;

// The entry of category named name in the resources of the first page that
// has such a category.
PDF::CObjectPtr ResourceOf(CDocument& document, const char* category, const char* name) {
    // Pages count from 1, and a null page past the last one ends the search. The first page with
    // the category decides: if name is missing there, later pages are not tried.
    for (int number = 1;; ++number) {
        const ZAZ::CObjectPtr<CPage> page = document.GetPage(number);
        if (page == nullptr) return nullptr;
        const PDF::CObjectPtr entries = (*page->GetResources(false))->GetEntry(category);
        if (entries != nullptr) return entries->GetEntry(name);
    }
}

// An empty change is allowed and leaves the initial state, so cases that vary nothing can pass
// nullptr.
CGraphicsState Changed(CDocument& document, const TChange& change) {
    CGraphicsState state(&document);
    if (change) change(state);
    return state;
}

// The component is written through the pointer SetFillColor returns; the other components stay as
// that call left them.
void SetFillGray(CGraphicsState& state, double gray) {
    state.SetFillColor(nullptr)->m_components[0] = gray;
}

// Doubles as a marker: a case with this value skips SetContextDependency, so its form stays as
// CreateForm made it.
constexpr CGraphicsState::TParam kUndetermined = CGraphicsState::eAll;

// Fm2 is a transparency group, Fm3 a form whose Group has S Other, Fm4 a
// form without Group.
TEST(FormCache, AFormIsReusedWhereTheContextAgreesOnWhatItDependsOn) {
    // The bytes are read once, but the loop opens a new document from them for each case.
    const std::string file = DataFile("pdfdoc/shadings.pdf");
    struct Case {
        const char* what;
        // Key of the form in the XObject resources of shadings.pdf.
        const char* form;
        // kUndetermined: the content was not read.
        CGraphicsState::TParam dependency;
        // Applied to the state of the second request; the first request uses the initial state.
        TChange change;
        // The parent's knockout flag passed with the first and with the second request.
        bool firstKnockout, secondKnockout;
        // Whether the second request must give the very adapter of the first.
        bool same;
    } cases[] = {
        {"outside the dependency", "Fm4", CGraphicsState::eFillColor,
         [](CGraphicsState& s) { s.SetLineWidth(3); }, false, false, true},
        {"inside the dependency", "Fm4", CGraphicsState::eLineWidth,
         [](CGraphicsState& s) { s.SetLineWidth(3); }, false, false, false},
        {"undetermined: any parameter", "Fm4", kUndetermined, [](CGraphicsState& s) { s.SetFillAlpha(0.5); },
         false, false, false},
        {"undetermined group: one it starts anew", "Fm2", kUndetermined,
         [](CGraphicsState& s) { s.SetFillAlpha(0.5); }, false, false, true},
        {"undetermined group: one it inherits", "Fm2", kUndetermined,
         [](CGraphicsState& s) { SetFillGray(s, 0.5); }, false, false, false},
        {"group, other parent knockout", "Fm2", 0, nullptr, false, true, true},
        {"plain form, other parent knockout", "Fm4", 0, nullptr, false, true, false},
        {"plain form, same parent knockout", "Fm4", 0, nullptr, true, true, true},
        {"group of another subtype, other parent knockout", "Fm3", 0, nullptr, true, false, false},
    };
    for (const Case& c : cases) {
        // A new document starts with no cached forms, so an adapter made for an earlier case
        // cannot answer this one.
        const ZAZ::CObjectPtr<CDocument> document = OpenBytes(file);
        const PDF::CObjectPtr object = ResourceOf(*document, "XObject", c.form);
        ASSERT_NE(object, nullptr) << c.form;
        const CGraphicsState initial(document.Get());
        // With no form made yet, this request makes the adapter that the later ones are measured
        // against.
        const ZAZ::CObjectPtr<CForm> first =
            document->CreateForm(object, document.Get(), nullptr, initial, c.firstKnockout, nullptr);
        // Zero is set like any other dependency. It says that the content reads nothing from the
        // context, so in the last four cases the knockout flag alone can keep the two requests
        // apart.
        if (c.dependency != kUndetermined) first->SetContextDependency(c.dependency);
        // With dependency eLineWidth and width 3 the states differ in a parameter the form reads,
        // so a second adapter is due. With dependency eFillColor the same width does not matter
        // and the first is given again.
        const ZAZ::CObjectPtr<CForm> second = document->CreateForm(
            object, document.Get(), nullptr, Changed(*document, c.change), c.secondKnockout, nullptr);
        EXPECT_EQ(first == second, c.same) << c.what;
        // A reused adapter keeps the flag it was made with. For the group Fm2, asked with false
        // and then true, the shared adapter still answers false; the plain form Fm4 with the same
        // flags gets a second adapter that answers true.
        EXPECT_EQ(second->GetParentKnockout(), c.same ? c.firstKnockout : c.secondKnockout) << c.what;
        // The first is still found first where it agrees.
        EXPECT_EQ(document->CreateForm(object, document.Get(), nullptr, initial, c.firstKnockout, nullptr),
                  first)
            << c.what;
        // A null object gives a null form, even in a document that already has cached forms.
        EXPECT_EQ(document->CreateForm(nullptr, document.Get(), nullptr, initial, false, nullptr), nullptr);
    }
}

// Adapters move in the index when their content has been read: the first
// made that agrees is given, whatever order the dependencies became known.
TEST(FormCache, TheFirstAgreeingAdapterIsGivenAsDependenciesBecomeKnown) {
    // One document serves the whole test, because each step relies on the adapters and
    // dependencies left by the steps before it.
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile("pdfdoc/shadings.pdf"));
    const PDF::CObjectPtr object = ResourceOf(*document, "XObject", "Fm4");
    // Builds a state from two independent parameters, so a step can change the one a form depends
    // on and keep the other, or the reverse.
    const auto gray = [&](double value, double width) {
        return Changed(*document, [&](CGraphicsState& s) {
            SetFillGray(s, value);
            s.SetLineWidth(width);
        });
    };
    // Object, parent and knockout flag are the same in each request, so the state alone decides
    // which adapter comes back.
    const auto form = [&](const CGraphicsState& state) {
        return document->CreateForm(object, document.Get(), nullptr, state, false, nullptr);
    };
    // The order of these two requests matters: dark is the older adapter, which decides the ties
    // further down.
    const ZAZ::CObjectPtr<CForm> dark = form(gray(0.2, 1));
    const ZAZ::CObjectPtr<CForm> light = form(gray(0.8, 1));
    EXPECT_NE(dark, light);
    // While light is undetermined, a request with an equal state still finds it, past the older
    // dark that disagrees in gray.
    EXPECT_EQ(form(gray(0.8, 1)), light);
    // Light becomes known before the older dark does, so the order of becoming known is the
    // reverse of the order of making.
    light->SetContextDependency(CGraphicsState::eLineWidth);
    // Light now agrees with any colour of line width 1; dark is still
    // undetermined.
    EXPECT_EQ(form(gray(0.5, 1)), light);
    // Both agree here: light because the width is 1, dark because its whole state is equal. Dark
    // was made first and wins.
    EXPECT_EQ(form(gray(0.2, 1)), dark);
    // From here on both adapters depend on the line width alone, and both were made with width 1.
    dark->SetContextDependency(CGraphicsState::eLineWidth);
    // Light was made with exactly this gray, yet dark is given: gray no longer counts, and among
    // those that agree the oldest wins.
    EXPECT_EQ(form(gray(0.8, 1)), dark);
    // Width 2 disagrees with both known adapters, so a third one is made, itself undetermined.
    const ZAZ::CObjectPtr<CForm> wide = form(gray(0.8, 2));
    EXPECT_NE(wide, dark);
    EXPECT_NE(wide, light);
    // Wide has no known dependency yet, so a gray of 0.1 against its 0.8 is enough to ask for a
    // fourth adapter.
    EXPECT_NE(form(gray(0.1, 2)), wide);
    // The fourth adapter does not hide wide from a request equal to the one that made it.
    EXPECT_EQ(form(gray(0.8, 2)), wide);
}

// GS0 of patterns.pdf sets the mask Alpha without TR, GS1 Luminosity with
// an exponential TR; both over one transparency group.
TEST(FormCache, ASoftMaskIsReusedUnderANearMatrixWhereTheContextAgrees) {
    // All cases share this document, so masks made by earlier cases are still candidates for later
    // ones.
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile("pdfdoc/patterns.pdf"));
    const PDF::CObjectPtr alpha = ResourceOf(*document, "ExtGState", "GS0")->GetEntry("SMask");
    const PDF::CObjectPtr luminosity = ResourceOf(*document, "ExtGState", "GS1")->GetEntry("SMask");
    ASSERT_NE(alpha, nullptr);
    // Direct copies of GS0's mask: equal content, and content that differs.
    const auto direct = [&](const char* subtype) {
        // Each call builds a new dictionary, so two results can be equal in content without being
        // one object. G is the same object in all of them, which leaves S as the difference.
        return Dict({{"Type", Name("Mask")}, {"S", Name(subtype)}, {"G", alpha->GetEntry("G")}});
    };
    const ZAZ::CTransformMatrix identity;
    struct Case {
        const char* what;
        // The mask dictionaries of the two requests. They may be one object, equal copies or
        // different ones.
        PDF::CObjectPtr first, second;
        // Matrix of the second request; the first uses the identity.
        ZAZ::CTransformMatrix matrix;
        TChange change;
        bool same;
    } cases[] = {
        {"the same", alpha, alpha, identity, nullptr, true},
        {"matrix 0.0005 apart", alpha, alpha, ZAZ::CTransformMatrix(1, 0, 0, 1.0005, 0, 0), nullptr, true},
        {"matrix 0.002 apart", alpha, alpha, ZAZ::CTransformMatrix(1, 0, 0, 1, 0.002, 0), nullptr, false},
        {"a parameter the group starts anew", alpha, alpha, identity,
         [](CGraphicsState& s) { s.SetStrokeAlpha(0.5); }, true},
        {"a parameter the group inherits", alpha, alpha, identity,
         [](CGraphicsState& s) { s.SetLineWidth(2); }, false},
        {"equal direct dictionaries", direct("Alpha"), direct("Alpha"), identity, nullptr, true},
        {"direct dictionaries that differ", direct("Alpha"), direct("Luminosity"), identity, nullptr, false},
        {"two numbered dictionaries", alpha, luminosity, identity, nullptr, false},
    };
    // The first request of each case and the checks after the loop use this unchanged state.
    const CGraphicsState initial(document.Get());
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<CSoftMask> first =
            document->CreateSoftMask(c.first, identity, document.Get(), nullptr, initial, nullptr);
        // An entry that is off by 0.0005 still counts as the same matrix, one that is off by 0.002
        // does not, so the tolerance lies between the two. One case varies a scale and the other
        // an offset.
        const ZAZ::CObjectPtr<CSoftMask> second = document->CreateSoftMask(
            c.second, c.matrix, document.Get(), nullptr, Changed(*document, c.change), nullptr);
        // Two null masks would compare equal and pass as reuse, so both must exist before they are
        // compared.
        ASSERT_TRUE(first != nullptr && second != nullptr) << c.what;
        EXPECT_EQ(first == second, c.same) << c.what;
        // A reused mask answers the matrix it was made with: asked with 1.0005 it still gives the
        // identity. A new one answers the matrix of its own request.
        EXPECT_EQ(MatrixNumbers(second->GetMatrix()), MatrixNumbers(c.same ? identity : c.matrix)) << c.what;
    }

    // GS1's mask has a TR entry, so the adapter must offer a transfer function of the type found
    // there.
    const ZAZ::CObjectPtr<CSoftMask> withTransfer =
        document->CreateSoftMask(luminosity, identity, document.Get(), nullptr, initial, nullptr);
    EXPECT_NE(dynamic_cast<DOC::IExponentialFunction*>(withTransfer->GetTransferFunction()), nullptr);
    EXPECT_EQ(withTransfer->GetSubtype(), DOC::ISoftMask::eLuminosity);
    // The mask takes its group from the same cache that serves content: asking for G directly,
    // with the same state and knockout false, gives the same adapter.
    EXPECT_EQ(
        withTransfer->GetGroup(),
        document->CreateForm(luminosity->GetEntry("G"), document.Get(), nullptr, initial, false, nullptr)
            .Get());
}

TEST(FormCache, MasksWithoutATransparencyGroupAreNone) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile("pdfdoc/shadings.pdf"));
    const PDF::CObjectPtr group = ResourceOf(*document, "XObject", "Fm2");
    // The handler goes into each request below, so a report made for a refused mask would show up
    // in it.
    CRecordingHandler handler;
    struct Case {
        const char* what;
        PDF::CObjectPtr mask;
        // Whether a mask adapter is expected at all.
        bool made;
        // Whether that adapter must have a transfer function; without an adapter this is not
        // looked at.
        bool transfer;
    } cases[] = {
        {"no G", Dict({{"S", Name("Alpha")}}), false, false},
        {"G a plain form", Dict({{"S", Name("Alpha")}, {"G", ResourceOf(*document, "XObject", "Fm4")}}),
         false, false},
        {"G of another subtype", Dict({{"S", Name("Alpha")}, {"G", ResourceOf(*document, "XObject", "Fm3")}}),
         false, false},
        {"no dictionary", Name("None"), false, false},
        {"TR Identity", Dict({{"S", Name("Alpha")}, {"G", group}, {"TR", Name("Identity")}}), true, false},
    };
    for (const Case& c : cases) {
        // The second round asks again with the same object, so a refusal must stay a refusal and a
        // mask already made must answer alike.
        for (int round = 0; round < 2; ++round) {
            const ZAZ::CObjectPtr<CSoftMask> mask =
                document->CreateSoftMask(c.mask, ZAZ::CTransformMatrix(), document.Get(), nullptr,
                                         CGraphicsState(document.Get()), &handler);
            EXPECT_EQ(mask != nullptr, c.made) << c.what;
            // TR Identity reaches this check: the mask is made, but the name Identity counts as
            // having no function.
            if (mask != nullptr) {
                EXPECT_EQ(mask->GetTransferFunction() != nullptr, c.transfer) << c.what;
            }
        }
    }
    // Masks refused here are refused silently: ten requests, eight of them without a mask, leave
    // no code.
    EXPECT_TRUE(handler.m_codes.empty());
}

// ------------------------------------------------------------ new groups

TEST(NewGroups, TheGroupDictionaryHoldsWhatWasAskedFor) {
    // The second document exists to supply a colour space that does not belong to the first.
    CNewDocument made, other;
    CDocument& document = *made.document;
    PDF::CColorSpace* rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    PDF::CColorSpace* foreign = other.document->CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    // A corner below zero and unequal sides make a lost sign or swapped coordinates visible.
    const ZAZ::CRect box(-5, 0, 50, 40);
    const ZAZ::CTransformMatrix shifted(1, 0, 0, 1, 10, 5);
    struct Case {
        const char* what;
        // Bit 1 asks for an isolated group and writes I, bit 2 for knockout and writes K; 3 asks
        // for both.
        int options;
        // Null leaves CS out of the dictionary.
        DOC::IColorSpace* space;
        ZAZ::CTransformMatrix matrix;
        const char* entries;  // of Group, in order
        // Whether one kNotImplemented report is expected; the group is made all the same.
        bool reported;
    } cases[] = {
        {"options 0", 0, nullptr, ZAZ::CTransformMatrix(), "S", false},
        {"isolated", 1, nullptr, shifted, "S I", false},
        {"knockout", 2, rgb, ZAZ::CTransformMatrix(), "S CS K", false},
        {"options 3", 3, rgb, shifted, "S CS I K", false},
        {"a space of another document", 0, foreign, ZAZ::CTransformMatrix(), "S", true},
    };
    for (const Case& c : cases) {
        CRecordingHandler handler;
        // Declared after the handler, the guard is destroyed before it, so the handler still
        // exists as long as the guard does.
        ZAZ::CErrorContextPlugGuard plugged(document.GetErrorContextPlug().Get(), &handler);
        const ZAZ::CObjectPtr<DOC::ITransparencyGroup> group = document.CreateTransparencyGroup(
            box, c.matrix, c.space, DOC::ITransparencyGroup::TOption(c.options));
        ASSERT_NE(group, nullptr) << c.what;
        // The cast to a reference throws if the group is not a CForm, so no null check is needed
        // after it.
        auto& form = dynamic_cast<CForm&>(*group);
        const PDF::CObjectPtr dictionary = form.GetObject()->GetEntry("Group");
        std::string entries;
        // Joins the keys in stored order with single blanks, so the comparison also fixes the
        // order. Options 3 with rgb give S CS I K.
        for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
            entries += std::string(entries.empty() ? "" : " ") + dictionary->GetKey(p);
        EXPECT_EQ(entries, c.entries) << c.what;
        // The vector holds one code or none, so a second report would fail as well.
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>(c.reported ? 1 : 0, kNotImplemented)) << c.what;
        // A group without content yet answers what it was made with.
        ZAZ::CRect read;
        group->GetBoundingBox(read);
        EXPECT_EQ(RectNumbers(read), RectNumbers(box)) << c.what;
        EXPECT_EQ(MatrixNumbers(group->GetMatrix()), MatrixNumbers(c.matrix)) << c.what;
        // The identity is the default and is not written; the shifted matrix has to be.
        EXPECT_EQ(form.GetObject()->GetEntry("Matrix") != nullptr, !c.matrix.IsIdentity()) << c.what;
        EXPECT_EQ(group->GetOptions(), c.options) << c.what;
        EXPECT_TRUE(form.IsTransparencyGroup()) << c.what;
        EXPECT_EQ(form.GetObject()->GetEntry("FormType")->GetIntegerValue(), 1) << c.what;
        // A number other than 0 shows that the group is an indirect object, which other objects
        // can refer to.
        EXPECT_NE(form.GetObject()->GetObjNumber(), 0) << c.what;
        // Capturing starts after the group is made, so the count covers what asking for the
        // dependency logs. The new group must answer 0 without such a message.
        CLogCapture log;
        EXPECT_EQ(form.GetContextDependency(), 0U) << c.what;
        EXPECT_EQ(log.Count("Context dependency"), 0) << c.what;
    }
}

// ------------------------------------------------------------ the document

TEST(AdapterDocumentFinalize, WritesTheSharedGlyphResourcesOnceAndOnlyThem) {
    // Without glyph procedures: nothing at all.
    CNewDocument plain;
    plain.document->AppendNewPage(ZAZ::CRect(0, 0, 10, 10))->Finalize();
    // Measured after the page is finalized, so any byte added later comes from finalizing the
    // document.
    const long long before = plain.output->GetLength();
    plain.document->Finalize();
    EXPECT_EQ(plain.output->GetLength(), before);
    // The finalized document can still be read: its page comes back through the extractor.
    EXPECT_EQ(plain.document->GetPageExtractor(nullptr)->GetNext()->GetRotate(), 0);

    CNewDocument empty;
    // Without pages the first GetNext already gives null.
    EXPECT_EQ(empty.document->GetPageExtractor(nullptr)->GetNext(), nullptr);

    // Shared glyph resources still locked at Close (as Type 3 fonts leave
    // them, and a caller that never finalizes) are written with what they
    // reference; the page names them.
    for (const bool finalize : {true, false}) {
        CNewDocument made;
        CDocument& document = *made.document;
        // This indirect object is the one looked up again by number in the written file.
        const PDF::CObjectPtr resources = document.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
        const PDF::CObjectPtr shared = Dict({{"ProcSet", Name("PDF")}});
        resources->SetValueObject(shared);
        // The test never unlocks the object, so its writing is left to Finalize or Close.
        resources->Lock();
        document.GetDocumentResources() = resources;
        const ZAZ::CObjectPtr<DOC::IPage> page = document.AppendNewPage(ZAZ::CRect(0, 0, 10, 10));
        (*dynamic_cast<CPage&>(*page).GetResources(true))->AddEntry("Properties", resources);
        // The page refers to the shared object while that is still locked and its value not yet
        // final.
        page->Finalize();
        if (finalize) {
            // The second call must change nothing harmful: the file is still read back and
            // accepted by qpdf below.
            document.Finalize();
            document.Finalize();
        }
        // Taken before Close, since the lookup after reopening needs the number.
        const int number = resources->GetObjNumber();
        const std::string written = made.Close();
        const ZAZ::CObjectPtr<CDocument> reread = OpenBytes(written);
        const PDF::CObjectPtr back = reread->GetFile()->GetObject(number, 0);
        ASSERT_TRUE(back != nullptr && back->IsDictionary()) << finalize;
        EXPECT_TRUE(back->GetEntry("ProcSet")->NameIs("PDF")) << finalize;
        EXPECT_TRUE(PDF::Testing::QpdfAccepts(written)) << finalize;
    }
}

// Cached adapters a caller still holds when the document goes answer as
// adapters without objects; ASan and LSan see each released once.
TEST(AdapterDocumentRelease, AdaptersKeptPastTheDocumentAnswerTheirFailureValues) {
    // Not const, because the test drops this reference in the middle.
    ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile("pdfdoc/patterns.pdf"));
    const CGraphicsState state(document.Get());
    const PDF::CObjectPtr maskObject = ResourceOf(*document, "ExtGState", "GS1")->GetEntry("SMask");
    ZAZ::CObjectPtr<CSoftMask> mask = document->CreateSoftMask(maskObject, ZAZ::CTransformMatrix(),
                                                               document.Get(), nullptr, state, nullptr);
    // Reached through the mask, then held by a pointer of its own, so form and mask are both kept
    // beyond the document.
    ZAZ::CObjectPtr<CForm> form = mask->GetForm();
    ZAZ::CObjectPtr<DOC::IPattern> pattern =
        document->CreatePattern(ResourceOf(*document, "Pattern", "P0"), document.Get(), state, nullptr);
    ASSERT_TRUE(mask != nullptr && form != nullptr && pattern != nullptr);
    // Gives up the document while mask, form and pattern are still held. From here on the calls
    // must not reach into it.
    document = nullptr;

    EXPECT_EQ(form->GetDocument(), nullptr);
    EXPECT_EQ(form->GetObject(), nullptr);
    EXPECT_FALSE(form->OnIsValid());
    EXPECT_EQ(form->GetStream(), nullptr);
    EXPECT_EQ(form->GetContentGenerator(nullptr), nullptr);
    EXPECT_EQ(form->GetContentExtractor(nullptr), nullptr);
    EXPECT_EQ(form->GetResourceContainer(), nullptr);
    EXPECT_EQ(form->GetColorSpace(), nullptr);
    const auto content = PDF::Testing::Memory(std::string("0 g"));
    // Valid content is offered, so the refusal can come from nothing but the lost document.
    EXPECT_FALSE(form->SetContent(content.Get()));
    // There is no result to compare; the call has to return without touching the released
    // document.
    form->SetContextDependency(CGraphicsState::eFillColor);
    EXPECT_EQ(mask->GetObject(), nullptr);
    // GS1's mask is Luminosity, so eAlpha here is the failure value and not what the dictionary
    // said.
    EXPECT_EQ(mask->GetSubtype(), DOC::ISoftMask::eAlpha);
    mask->Finalize();
    auto& tiling = dynamic_cast<CPattern&>(*pattern);
    EXPECT_EQ(tiling.GetDocument(), nullptr);
    EXPECT_EQ(tiling.GetObject(), nullptr);
    // As with the mask, finalizing an adapter that has lost its objects must simply return.
    pattern->Finalize();
    EXPECT_EQ(dynamic_cast<DOC::ITilingPattern&>(*pattern).GetContentExtractor(nullptr), nullptr);
}

}  // namespace
}  // namespace PDFDOC
