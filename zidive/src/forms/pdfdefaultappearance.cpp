#include "zidive/forms/pdfdefaultappearance.h"

#include "annotation/pdfapgenerator.h"
#include "content/pdfcontentgeneratorex.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/content/pdfgraphicsstate.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// The DA a form without one gets.
constexpr const char* kDocumentDA = "/Helv 0 Tf 0 g";
// A DA is a few operators; one block holds it.
constexpr unsigned long kDABlockSize = 8192;

CObjectPtr FormDR(CDocument* document) {
    return document != nullptr ? Entry(Entry(document->GetCatalog(), "AcroForm"), "DR") : CObjectPtr();
}

bool IsFontOfDR(CDocument* document, const CString& name) {
    const CObjectPtr resources = FormDR(document);
    if (resources == nullptr || name.IsEmpty()) return false;
    const std::string key(name.ToStringView());
    return CResources(resources).GetResource("Font", key.c_str()) != nullptr;
}

// Whether a colour is the gray 0 that both colours of a fresh content stream
// start with, which the parser may give in another object of the same
// device space.
bool IsInitialColor(const CGraphicsState& fresh, CColorSpace* space, const CColor& color,
                    const CObjectPtr& pattern) {
    return pattern == nullptr && CompareColorSpace(space, fresh.m_pFillColorSpace) &&
           color == fresh.m_fillColor;
}

// The bytes a fresh content writer emits for the state's font and colours,
// the final line feed dropped and the others made spaces.
CString WrittenState(CDocument* document, const CGraphicsState& state) {
    const auto* root =
        document != nullptr ? static_cast<CFormFieldRoot*>(document->GetFormFields(true)) : nullptr;
    const CObjectPtr resources = root != nullptr ? root->GetDR() : CObjectPtr();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0ul, kDABlockSize));
    {
        CContentGeneratorEx generator(document, resources, stream.Get());
        // Without DR the font would get a name no resource defines.
        if (resources != nullptr) generator.SetFont(state.m_pFont);
        generator.SetFontSize(state.m_dFontSize);
        const CGraphicsState fresh(document);
        const bool fill =
            !IsInitialColor(fresh, state.m_pFillColorSpace, state.m_fillColor, state.m_pFillPattern);
        const bool stroke =
            !IsInitialColor(fresh, state.m_pStrokeColorSpace, state.m_strokeColor, state.m_pStrokePattern);
        if (fill) generator.SetFillColorSpace(state.m_pFillColorSpace);
        if (stroke) generator.SetStrokeColorSpace(state.m_pStrokeColorSpace);
        if (fill) generator.SetFillColor(state.m_fillColor, state.m_pFillPattern);
        if (stroke) generator.SetStrokeColor(state.m_strokeColor, state.m_pStrokePattern);
        generator.UpdateGS(false, false);
        generator.EndStream();
    }
    const long long length = stream->GetLength();
    CString text;
    if (length <= 1) return text;
    text.Alloc(static_cast<int>(length - 1));
    stream->Reset();
    stream->ReadAll(text.GetData(), static_cast<unsigned long>(length - 1));
    for (int index = 0; index < text.GetLength(); ++index)
        if (text.GetData()[index] == '\n') text.GetData()[index] = ' ';
    return text;
}

}  // namespace

CDefaultAppearance::CDefaultAppearance(const CString& text, CDocument* document)
    : m_pText(std::make_unique<CString>(text)), m_pDocument(document) {}

CDefaultAppearance::~CDefaultAppearance() = default;

void CDefaultAppearance::DAtoGS() const {
    if (m_pState != nullptr) return;
    if (m_pText == nullptr || m_pText->IsEmpty()) {
        m_pState = std::make_unique<CGraphicsState>(m_pDocument);
    } else {
        CDAParser parser(m_pDocument, *m_pText);
        parser.Parse();
        m_pState = std::make_unique<CGraphicsState>(parser.m_gs);
        // The parser stands in a standard font for a name DR lacks; the DA
        // itself then has none.
        if (!IsFontOfDR(m_pDocument, parser.GetFontName())) m_pState->m_pFont = nullptr;
    }
    m_pText.reset();
}

void CDefaultAppearance::GStoDA() const {
    if (m_pText != nullptr) return;
    m_pText =
        std::make_unique<CString>(m_pState != nullptr ? WrittenState(m_pDocument, *m_pState) : CString());
    m_pState.reset();
}

const CString& CDefaultAppearance::GetDA() const {
    GStoDA();
    return *m_pText;
}

double CDefaultAppearance::GetFontSize() const {
    DAtoGS();
    return m_pState->m_dFontSize;
}

bool CDefaultAppearance::SetFontSize(double size) {
    DAtoGS();
    if (m_pState->m_pFont == nullptr) {
        m_pState->m_pFont = m_pDocument != nullptr ? m_pDocument->GetDefaultFont() : nullptr;
        if (m_pState->m_pFont == nullptr) return false;
    }
    m_pState->m_dFontSize = size;
    return true;
}

// ------------------------------------------------------------------ fields

CDefaultAppearance& CFormField::NewOwnDA(const CString& text) const {
    return NewOwnDA(std::make_unique<CDefaultAppearance>(text, m_pDocument));
}

CDefaultAppearance& CFormField::NewOwnDA(std::unique_ptr<CDefaultAppearance> da) const {
    m_pDA = std::move(da);
    return *m_pDA;
}

// The walk up is a loop, as a tree from a file may be deep.
CString CFormField::GetDA() const {
    const CFormField* node = this;
    while (node->m_pDA == nullptr && node->m_pParent != nullptr) node = node->m_pParent;
    if (node != this) return node->GetDA();
    if (m_pDA == nullptr) NewOwnDA(CString());
    return m_pDA->GetDA();
}

void CFormField::SetDA(const CString& text) {
    if (m_pDA == nullptr && m_pParent != nullptr && m_pParent->GetDA() == text) return;
    NewOwnDA(text);
    SetModified(true);
}

CString CFormFieldRoot::GetDA() const {
    SetUpDefaultAppearance();
    return GetOwnDA() != nullptr ? GetOwnDA()->GetDA() : CString();
}

CObjectPtr CFormFieldRoot::GetDR() const {
    SetUpDefaultAppearance();
    return Entry(GetObject(), "DR");
}

// AcroForm's DA stays as it is when it has one.
void CFormFieldRoot::SetUpDefaultAppearance() const {
    PDF::CObject* form = GetObject();
    if (GetOwnDA() != nullptr || form == nullptr) return;
    const CObjectPtr da = form->GetEntry("DA");
    if (da != nullptr && da->IsString()) {
        NewOwnDA(da->GetStringValue());
    } else {
        NewOwnDA(kDocumentDA);
        form->AddEntry("DA", new CStringObject(kDocumentDA));
    }
    CObjectPtr resources = form->GetEntry("DR");
    if (!IsDictionary(resources)) {
        resources = new CDictionaryObject();
        form->AddEntry("DR", resources);
    }
    CObjectPtr fonts = resources->GetEntry("Font");
    if (!IsDictionary(fonts)) {
        fonts = new CDictionaryObject();
        resources->AddEntry("Font", fonts);
    }
    if (fonts->GetEntry("Helv") != nullptr) return;
    if (CFont* helvetica = GetDocument() != nullptr ? GetDocument()->GetDefaultFont() : nullptr)
        fonts->AddEntry("Helv", *helvetica);
}

}  // namespace PDF
