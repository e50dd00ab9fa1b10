// Flattening annotations during a page copy: the annotations of the kinds the
// copy-flags word selects are drawn into the copied page's content, each as
// its normal appearance copied into a form XObject and placed on its
// rectangle.
#include <cstdio>
#include <cstring>
#include <utility>

#include "content/pdfpagechecks.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

// The flattened content goes into this object-stream category, with the
// page objects.
constexpr TObjStmCategory kFlattenedContentCategory = 9;

// The flatten bit that selects an annotation dictionary's kind; 0 for a
// popup, which is never drawn by itself.
unsigned KindBit(const CObjectPtr& dictionary) {
    const CObjectPtr subtype = Entry(dictionary, "Subtype");
    if (NameIs(subtype, "Popup")) return 0;
    if (NameIs(subtype, "Link")) return CSplMrgCopier::kFlattenLinks;
    if (!NameIs(subtype, "Widget")) return CSplMrgCopier::kFlattenAnnotations;
    // A widget without FT is a form field of an unknown type.
    if (!NameIs(GetInheritedAttr("FT", dictionary), "Sig")) return CSplMrgCopier::kFlattenFormFields;
    return IsDictionary(GetInheritedAttr("V", dictionary)) ? CSplMrgCopier::kFlattenSignedSignatures
                                                           : CSplMrgCopier::kFlattenUnsignedSignatures;
}

bool IsTrue(const CObjectPtr& value) {
    return value != nullptr && value->IsBoolean() && value->GetBooleanValue();
}

const char* NameText(const CObjectPtr& value) {
    const char* name = NameOf(value);
    return name != nullptr ? name : "";
}

// Whether the appearance's content paints anything; a stream that does not
// decode paints nothing.
bool Paints(CDocument* document, const CObjectPtr& appearance) {
    const CByteStreamPtr content = appearance->GetDecodedStream();
    if (content == nullptr) return false;
    CContentChecker checker(document, content.Get(), CRect(), 0);
    CParserContext context(document, Entry(appearance, "Resources"));
    checker.ParseContent(&context, false);
    return checker.Paints();
}

void WriteText(ZAZ::CMemoryStream& stream, const char* text) {
    stream.Write(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

}  // namespace

void CSplMrgCopier::ReportAppearanceFailure(CAnnotation& annotation, const CObjectPtr& dictionary,
                                            bool madeStream) {
    const int number = dictionary->GetObjNumber();
    if (annotation.IsWidget()) {
        const char* type = NameText(GetInheritedAttr("FT", dictionary));
        if (madeStream)
            CVRN_LOG_ERROR(
                ZAZ::Logging::sz_Zidive,
                "Created a possibly wrong appearance stream for Widget annotation of type {}, obj Nr {:d}.",
                type, number);
        else
            CVRN_LOG_ERROR(
                ZAZ::Logging::sz_Zidive,
                "Unable to create appearance stream for Widget annotation of type {}, obj Nr {:d}.", type,
                number);
    } else {
        const char* subtype = NameText(Entry(dictionary, "Subtype"));
        if (madeStream)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Created a possibly wrong appearance stream for {} annotation, obj {:d}.", subtype,
                           number);
        else
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Unable to create appearance stream for {} annotation, obj {:d}.", subtype,
                           number);
    }
    ZAZ::IErrorContext::ReportError(GetInputFile(), new ZAZ::CError(kAppearanceNotCreated));
}

// The annotation's normal appearance, made first when it has none or when
// it is a variable-text widget of a form that asks for new appearances;
// null when none results.
CObjectPtr CSplMrgCopier::FlattenedAppearance(CAnnotation& annotation, const CObjectPtr& dictionary) {
    const char* state = annotation.GetAppearanceState();
    CObjectPtr appearance = annotation.GetAppearance(eAnnotAPNormal, state);
    const auto* widget = dynamic_cast<const CWidgetAnnotation*>(&annotation);
    const CObjectPtr form = Entry(GetInputDocument()->GetCatalog(), "AcroForm");
    const bool regenerate =
        widget != nullptr && IsTrue(Entry(form, "NeedAppearances")) && widget->IsVariableText();
    if (appearance != nullptr && appearance->IsStream() && !regenerate) return appearance;
    const bool created = annotation.CreateAppearance(eAnnotAPNormal, state, true);
    appearance = annotation.GetAppearance(eAnnotAPNormal, state);
    const bool stream = appearance != nullptr && appearance->IsStream();
    if (!created && !annotation.IsPopup()) ReportAppearanceFailure(annotation, dictionary, stream);
    return stream ? appearance : CObjectPtr();
}

CObjectPtr CSplMrgCopier::FlattenAnnotation(CPage page, int index, CTransformMatrix& matrix) {
    // The object is found by its dictionary rather than by index: the
    // page's list of annotation objects leaves out entries it cannot read.
    const CObjectPtr annotations = Entry(page, "Annots");
    const CObjectPtr dictionary = IsArray(annotations) ? annotations->GetAt(index) : CObjectPtr();
    if (NameOf(Entry(dictionary, "Subtype")) == nullptr) return CObjectPtr();
    const unsigned bit = KindBit(dictionary);
    if (bit == 0 || (m_nFlags & bit) == 0) return CObjectPtr();
    CPage_new* companion = GetInputDocument()->GetPageNew(page);
    const ZAZ::CObjectPtr<CAnnotation> annotation(
        companion != nullptr ? CAnnotation::Create(dictionary.Get(), companion) : nullptr);
    if (annotation == nullptr || !annotation->IsVisible(false)) return CObjectPtr();
    const CObjectPtr appearance = FlattenedAppearance(*annotation, dictionary);
    if (appearance == nullptr && bit == kFlattenAnnotations) m_unflattened.push_back(dictionary);
    // An appearance that paints nothing is left out.
    if (appearance == nullptr || !Paints(GetInputDocument(), appearance)) return CObjectPtr();
    CTransformMatrix form;
    CRect placed;
    annotation->apBBox2RectTM(form, matrix, eAnnotAPNormal, annotation->GetAppearanceState(), placed);
    const CObjectPtr copy = Traverse(appearance, g_aFormXObject, false);
    if (copy == nullptr || copy->GetObjNumber() <= 0) return CObjectPtr();
    if (copy->GetEntry("BBox") == nullptr)
        copy->AddEntry("BBox", static_cast<CObjectPtr>(
                                   CRect(0, 0, placed.right - placed.left, placed.top - placed.bottom)));
    copy->AddEntry("Matrix", static_cast<CObjectPtr>(form));
    if (const CObjectPtr key = Entry(dictionary, "StructParent");
        (m_nFlags & kCopyLogicalStructure) != 0 && IsInteger(key)) {
        // The structure element that referred to the annotation refers to
        // the form instead.
        m_pOutput->SetAssociation(m_pInput, dictionary->GetObjNumber(), copy->GetObjNumber());
        if (const CObjectPtr parent = OnCopyStructParent(key->GetIntegerValue(), dictionary);
            parent != nullptr)
            copy->AddEntry("StructParent", parent);
        m_pOutput->RemoveAssociation(m_pInput, dictionary->GetObjNumber());
        m_pOutput->RemoveAssociation(m_pInput, appearance->GetObjNumber());
    }
    copy->Store(true);
    return copy;
}

// The copied content is run in a save and restore pair, and the appearances
// are drawn after its restore.
void CSplMrgCopier::DrawFlattenedAnnotations(int number, const CObjectPtr& source, const CObjectPtr& page) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    if (page->GetEntry("Contents") != nullptr) WriteText(*content, "Q\n");
    if (IsArray(Entry(source, "Annots"))) {
        CObjectPtr resources = page->GetEntry("Resources");
        if (!IsDictionary(resources)) {
            resources = CObjectPtr(new CDictionaryObject());
            page->AddEntry("Resources", resources);
        }
        CResources holder(resources);
        CPage input = GetInputDocument()->GetPage(number);
        const int count = Entry(source, "Annots")->GetSize();
        for (int index = 0; index < count; ++index) {
            CTransformMatrix matrix;
            const CObjectPtr form = FlattenAnnotation(input, index, matrix);
            const char* name = form != nullptr ? holder.AddXObject(GetOutputDocument(), form) : nullptr;
            if (name == nullptr) continue;
            resources->SetDirty(true);
            char line[256];
            std::snprintf(line, sizeof line, "q\n\n%f %f %f %f %f %f cm\n/%s Do\nQ\n", matrix.a, matrix.b,
                          matrix.c, matrix.d, matrix.e, matrix.f, name);
            WriteText(*content, line);
        }
        input.Unload();
    }
    KeepUnflattened(page);
    if (content->GetLength() <= 2) return;
    AppendFlattenedContent(page, content);
}

// Into a new direct /Annots after those copied: a numbered one may have been
// written already.
void CSplMrgCopier::KeepUnflattened(const CObjectPtr& page) {
    if (m_unflattened.empty()) return;
    const CObjectPtr annotations(new CArrayObject());
    if (const CObjectPtr copied = page->GetEntry("Annots"); IsArray(copied))
        for (int index = 0; index < copied->GetSize(); ++index) annotations->Add(copied->GetAt(index));
    struct CRestore {
        CSplMrgCopier& copier;
        CObjectPtr page;
        ~CRestore() { copier.m_pAnnotationPage = page; }
    } restore{*this, std::exchange(m_pAnnotationPage, page)};
    for (const CObjectPtr& annotation : m_unflattened)
        if (const CObjectPtr copy = Traverse(annotation, g_aAnnot, true); copy != nullptr)
            annotations->Add(copy);
    m_unflattened.clear();
    if (annotations->GetSize() > 0) page->AddEntry("Annots", annotations);
}

void CSplMrgCopier::AppendFlattenedContent(const CObjectPtr& page,
                                           const ZAZ::CObjectPtr<ZAZ::CMemoryStream>& data) {
    const CObjectPtr stream = m_pOutput->CreateObject(0, 0, kFlattenedContentCategory);
    data->Reset();
    if (stream == nullptr || !stream->Encode(data.Get(), "FlateDecode", CObjectPtr())) return;
    stream->Store(true);
    if (page->GetEntry("Contents") == nullptr) {
        page->AddEntry("Contents", stream);
        return;
    }
    // The copied content is balanced first: a restore it has no save for
    // would undo the enclosing save, and a save it leaves open would keep
    // its matrix and clip for the appearances.
    CPage copied(page);
    bool changesState = false;
    GetOutputDocument()->SanitizeContent(copied, changesState);
    const CObjectPtr contents = page->GetEntry("Contents");
    const CObjectPtr save = m_pSplMrgOutput->CreateSaveOp();
    if (IsArray(contents)) {
        contents->Insert(0);
        contents->SetAt(0, save);
        contents->Add(stream);
        return;
    }
    const CObjectPtr parts(new CArrayObject());
    parts->Add(save);
    parts->Add(contents);
    parts->Add(stream);
    page->AddEntry("Contents", parts);
}

}  // namespace PDF
