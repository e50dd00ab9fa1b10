#include "content/pdfcontentextractor.h"

#include <cstring>
#include <optional>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kNotImplemented = 0x80300050;
constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;
constexpr TPDFErrorCode kFormTooDeep = 0x80410505;

bool IsPatternSpace(const CColorSpace* space) {
    const char* name = space != nullptr ? space->GetName() : nullptr;
    return name != nullptr && std::strcmp(name, "Pattern") == 0;
}

}  // namespace

CContentExtractor::CContentExtractor(CDocument* document, IByteStream* content, const CRect& box, int rotate)
    : CContentParserEx(document, content, box, rotate) {}

CContentExtractor::~CContentExtractor() {
    LeaveAll();
}

bool CContentExtractor::SetExtractAnnotations(bool extract) {
    if (!extract) {
        m_bExtractAnnotations = false;
        return true;
    }
    auto* error = new ZAZ::CError(kNotImplemented);
    error->GetProperties().Add("feature", "annotation extraction");
    ZAZ::IErrorContext::ReportError(this, error);
    return false;
}

void CContentExtractor::LeaveAll() {
    while (!m_stack.empty()) {
        Pop();
        if (m_gsStack.size() > 0) CContentParserEx::OnRestore();
    }
    m_next = TPrepared();
}

void CContentExtractor::Reset(bool pageSetUp) {
    LeaveAll();
    m_gsStack.ShrinkSize(0, true);
    m_gs.Clear();
    CContentParserEx::Reset(pageSetUp);
    m_baseCTM = m_gs.m_ctm;
}

// Reading ---------------------------------------------------------------------

int CContentExtractor::GetNextElement() {
    for (;;) {
        const int token = CContentParserEx::GetNextElement();
        if (m_next.content != nullptr) {
            Push();
            return token;
        }
        if ((token != kEndOfContent && token != kStopped) || m_stack.empty()) return token;
        // The level's content ended: back to the state before it was
        // prepared.
        Pop();
        if (m_gsStack.size() > 0) CContentParserEx::OnRestore();
    }
}

int CContentExtractor::NextOf(int wanted) {
    m_bExtractText = wanted == eText || wanted == eNone;
    m_bExtractImages = wanted == eImage || wanted == eNone;
    m_bExtractPaths = wanted == ePath || wanted == eNone;
    m_current.Clear();
    for (;;) {
        const int token = GetNextElement();
        const int kind = GetObject();
        // Asked for runs alone, a run without glyphs still counts.
        if (wanted == eText && m_current.m_pText != nullptr) return eText;
        if (kind != eNone && (wanted == eNone || kind == wanted)) return kind;
        if (token == kEndOfContent || token == kStopped) return eNone;
    }
}

CText* CContentExtractor::GetNextText(bool take) {
    if (NextOf(eText) != eText) return nullptr;
    CText* run = m_current.m_pText;
    run->m_iMCID = m_current.m_iMCID;
    run->m_bHasMCID = m_current.m_bHasMCID;
    if (take) m_current.m_pText = nullptr;
    return run;
}

CImage* CContentExtractor::GetNextImage() {
    if (NextOf(eImage) != eImage) return nullptr;
    CImage* image = m_current.m_pImage;
    image->SetMCID(m_current.m_bHasMCID ? std::optional<int>(m_current.m_iMCID) : std::nullopt);
    return image;
}

IByteStream* CContentExtractor::GetNextPath() {
    return NextOf(ePath) == ePath ? m_current.m_pPath.Get() : nullptr;
}

int CContentExtractor::GetNextObject() {
    return NextOf(eNone);
}

// Levels ----------------------------------------------------------------------

bool CContentExtractor::Admit(const CObjectPtr& object, const char* name) {
    if (m_next.content != nullptr) return false;
    if (object->IsLocked()) {
        ReportName(kFormContainsItself, name);
        return false;
    }
    if (GetDepth() >= kMaxFormNesting) {
        ReportName(kFormTooDeep, name);
        return false;
    }
    return Charge(kFormInvocationCost);
}

void CContentExtractor::Prepare(const CObjectPtr& object, const CByteStreamPtr& content) {
    CObjectPtr resources = Entry(object, "Resources");
    if (!IsDictionary(resources) && m_pContext != nullptr) resources = m_pContext->m_resources;
    m_next.context.reset(OnCreateContext(m_pDocument, resources, m_pContext));
    m_next.context->m_gs = m_gs;
    m_next.context->m_pObject = object;
    m_next.content = content;
    m_next.form = object;
}

void CContentExtractor::OnInvokeFormXObject(const char* name) {
    const CObjectPtr form =
        m_pContext != nullptr ? m_pContext->m_resources.GetXObject(m_pDocument, name) : CObjectPtr();
    if (form == nullptr || !Admit(form, name)) return;
    const CByteStreamPtr content = form->GetDecodedStream();
    if (content == nullptr || !content->IsValid()) return;
    m_bEmpty = false;
    CContentParserEx::OnSave();
    const CObjectPtr matrix = Entry(form, "Matrix");
    if (IsArray(matrix)) {
        CTransformMatrix formMatrix;
        formMatrix = matrix;
        OnCTM(formMatrix);
    }
    Prepare(form, content);
}

void CContentExtractor::OnPattern(const CObjectPtr& pattern) {
    // Only a coloured tiling pattern paints content of its own.
    if (!IsInteger(Entry(pattern, "PatternType")) || Entry(pattern, "PatternType")->GetIntegerValue() != 1 ||
        !IsInteger(Entry(pattern, "PaintType")) || Entry(pattern, "PaintType")->GetIntegerValue() != 1)
        return;
    if (!Admit(pattern, "Pattern")) return;
    const CByteStreamPtr content = pattern->GetDecodedStream();
    if (content == nullptr || !content->IsValid()) return;
    CTransformMatrix toPattern;
    const CObjectPtr matrix = Entry(pattern, "Matrix");
    if (IsArray(matrix)) toPattern = matrix;
    // The cell's space is the pattern matrix over the level's default space,
    // whatever the CTM is when the pattern is selected.
    CTransformMatrix inverse = m_gs.m_ctm;
    if (inverse.Invert()) {
        toPattern.RightMultiply(m_baseCTM);
        toPattern.RightMultiply(inverse);
    }
    CContentParserEx::OnSave();
    OnCTM(toPattern);
    Prepare(pattern, content);
}

void CContentExtractor::OnStrokeColor(const CColor& color, const char* pattern) {
    CContentParserEx::OnStrokeColor(color, pattern);
    if (IsPatternSpace(m_gs.m_pStrokeColorSpace) && m_gs.m_pStrokePattern != nullptr)
        OnPattern(m_gs.m_pStrokePattern);
}

void CContentExtractor::OnFillColor(const CColor& color, const char* pattern) {
    CContentParserEx::OnFillColor(color, pattern);
    if (IsPatternSpace(m_gs.m_pFillColorSpace) && m_gs.m_pFillPattern != nullptr)
        OnPattern(m_gs.m_pFillPattern);
}

void CContentExtractor::Push() {
    TLevel level;
    level.context = m_pContext;
    level.form = std::exchange(m_pForm, m_next.form);
    level.locked = m_bFormLocked;
    level.baseCTM = m_baseCTM;
    level.states = m_gsStack.size();
    level.graphicsObject = m_iGraphicsObject;
    level.pathOpen = m_bPathOpen;
    level.compatibility = m_bCompatibility;
    const CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    level.stream = new ZAZ::CBufferedInputStream(m_next.content, false, kLevelBufferSize);
    level.scanner = std::make_unique<CScanner>(
        level.stream, this, file != nullptr ? file->GetValidateCompliance()->GetCode() : TPDFCompliance(0));
    // The level now holds the input of the content it returns to.
    SwapInput(level.scanner, level.stream);
    m_stack.push_back(std::move(level));
    m_bFormLocked = m_pForm->Lock();
    SetContext(m_next.context.release());
    m_baseCTM = m_gs.m_ctm;
    m_iGraphicsObject = ePageDescription;
    m_bPathOpen = false;
    m_bCompatibility = false;
    EmptyStack();
    GetScanner().SetBegin();
    GetScanner().GetToken();
    m_next = TPrepared();
}

void CContentExtractor::Pop() {
    if (m_stack.empty()) return;
    TLevel level = std::move(m_stack.back());
    m_stack.pop_back();
    // Assigned, not set: setting a context would take over its state.
    delete m_pContext;
    m_pContext = level.context;
    SwapInput(level.scanner, level.stream);
    if (m_bFormLocked) m_pForm->Unlock();
    m_pForm = level.form;
    m_bFormLocked = level.locked;
    m_baseCTM = level.baseCTM;
    m_iGraphicsObject = level.graphicsObject;
    m_bPathOpen = level.pathOpen;
    m_bCompatibility = level.compatibility;
    EmptyStack();
    if (m_gsStack.size() != level.states) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unbalanced save/restore.");
        while (m_gsStack.size() > level.states) CContentParserEx::OnRestore();
    }
}

}  // namespace PDF
