/*
 * Reads a page's content as a flat sequence of text runs, images and paths, stepping into form
 * XObjects, coloured tiling patterns and annotation appearances as they come up. A handler that
 * meets such content saves the graphics state and fills m_next through Prepare; GetNextElement
 * then makes it the current level with Push, and at its end Pop and a restore lead back to the
 * outer level. The GetNext methods share NextOf, which chooses what is extracted and reads until a
 * wanted object turns up. When the page's own content ends, its annotations follow through the
 * same levels if asked for.
 */
#include "content/pdfcontentextractor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;
constexpr TPDFErrorCode kFormTooDeep = 0x80410505;
// Units of an appearance state's name as text: names hold at most 127 bytes.
constexpr std::size_t kMaxNameUnits = 256;

bool IsPatternSpace(const CColorSpace* space) {
    const char* name = space != nullptr ? space->GetName() : nullptr;
    return name != nullptr && std::strcmp(name, "Pattern") == 0;
}

}  // namespace

CContentExtractor::CContentExtractor(CDocument* document, IByteStream* content, const CRect& box, int rotate)
    : CContentParserEx(document, content, box, rotate) {}

CContentExtractor::~CContentExtractor() {
    // Levels still open hold a lock on their form and a context that Pop deletes, so they have to
    // be left before the members go.
    LeaveAll();
}

bool CContentExtractor::SetExtractAnnotations(bool extract) {
    m_bExtractAnnotations = extract;
    return true;
}

void CContentExtractor::LeaveAll() {
    while (!m_stack.empty()) {
        Pop();
        // Each level was entered after one save, which Pop leaves on the stack; this restore takes
        // it off.
        if (m_gsStack.size() > 0) CContentParserEx::OnRestore();
    }
    m_next = TPrepared();
}

void CContentExtractor::Reset(bool pageSetUp) {
    // Levels go first, since Pop puts back the outer input, context and saved state that the steps
    // below then reset.
    LeaveAll();
    m_gsStack.ShrinkSize(0, true);
    m_gs.Clear();
    m_iAnnot = 0;
    m_annotationText.clear();
    CContentParserEx::Reset(pageSetUp);
    // Read after the base reset, which may set up the page's transformation. Patterns, appearances
    // and annotation texts are placed relative to it.
    m_baseCTM = m_gs.m_ctm;
}

// Reading ---------------------------------------------------------------------

int CContentExtractor::GetNextElement() {
    for (;;) {
        const int token = CContentParserEx::GetNextElement();
        // A handler has prepared new content during this call. The switch waits until the parser
        // has returned, so the input is not exchanged while an operator is still being handled.
        if (m_next.content != nullptr) {
            Push();
            return token;
        }
        if (token != kEndOfContent && token != kStopped) return token;
        // With no level open this is the end of the page itself. A stop ends the reading without
        // annotations; otherwise each annotation either opens a level or queues its text, and the
        // loop reads on.
        if (m_stack.empty()) {
            // The page's content ended: its annotations follow.
            if (token == kStopped || !m_bExtractAnnotations || !ReadNextAnnotation()) return token;
            continue;
        }
        // The level's content ended: back to the state before it was
        // prepared.
        Pop();
        // The order matters: Pop brings the stack to the depth it had at Push, which includes the
        // save made before Prepare, and this restore undoes that save.
        if (m_gsStack.size() > 0) CContentParserEx::OnRestore();
        if (m_stack.empty()) QueueAnnotationText();
    }
}

int CContentExtractor::NextOf(int wanted) {
    // Kinds that were not asked for are switched off before reading. Asking for eText extracts
    // text alone, and asking for eNone extracts all three kinds.
    m_bExtractText = wanted == eText || wanted == eNone;
    m_bExtractImages = wanted == eImage || wanted == eNone;
    m_bExtractPaths = wanted == ePath || wanted == eNone;
    // Lets go of the object of the previous call, so a pointer returned earlier is valid only
    // until the next call unless the caller took it over.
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
    // With take the caller becomes the owner of the run. Clearing the pointer keeps the next
    // NextOf from releasing it as well.
    if (take) m_current.m_pText = nullptr;
    return run;
}

CImage* CContentExtractor::GetNextImage() {
    if (NextOf(eImage) != eImage) return nullptr;
    CImage* image = m_current.m_pImage;
    // An image outside marked content gets an empty value, so that an MCID of 0 remains distinct
    // from having none.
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
    // Only one piece of content can wait in m_next, and a second one met before Push is refused.
    // The cost is charged last, so content refused for recursion or depth is not charged.
    if (m_next.content != nullptr) return false;
    if (IsOnStack(object)) {
        ReportName(kFormContainsItself, name);
        return false;
    }
    if (GetDepth() >= kMaxFormNesting) {
        ReportName(kFormTooDeep, name);
        return false;
    }
    return Charge(kFormInvocationCost);
}

// The levels of this extractor, not a lock that another reader may hold,
// tell a form that paints itself.
bool CContentExtractor::IsOnStack(const CObjectPtr& object) const {
    // m_pForm is the form being read and the levels hold those around it. If A paints B and B
    // paints A again, m_pForm is B at that moment and A is found in the stack.
    if (m_pForm.Get() == object.Get()) return true;
    return std::any_of(m_stack.begin(), m_stack.end(),
                       [&object](const TLevel& level) { return level.form.Get() == object.Get(); });
}

void CContentExtractor::Prepare(const CObjectPtr& object, const CByteStreamPtr& content) {
    CObjectPtr resources = Entry(object, "Resources");
    // A form without resources of its own uses those of the content that invokes it.
    if (!IsDictionary(resources) && m_pContext != nullptr) resources = m_pContext->m_resources;
    m_next.context.reset(OnCreateContext(m_pDocument, resources, m_pContext));
    // Push sets this context, and setting a context takes over its state. The form's matrix must
    // therefore already be in m_gs when Prepare is called, or it would be lost.
    m_next.context->m_gs = m_gs;
    m_next.context->m_pObject = object;
    m_next.content = content;
    m_next.form = object;
}

void CContentExtractor::OnInvokeFormXObject(const char* name) {
    const CObjectPtr form =
        m_pContext != nullptr ? m_pContext->m_resources.GetXObject(m_pDocument, name) : CObjectPtr();
    // The checks that can refuse the form all come before OnSave. A save without a level to follow
    // it would never be matched by the restore at a level's end.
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
    // The pattern's resource name is not at hand here, so errors are reported under a fixed word.
    if (!Admit(pattern, "Pattern")) return;
    const CByteStreamPtr content = pattern->GetDecodedStream();
    if (content == nullptr || !content->IsValid()) return;
    CTransformMatrix toPattern;
    const CObjectPtr matrix = Entry(pattern, "Matrix");
    if (IsArray(matrix)) toPattern = matrix;
    // The cell's space is the pattern matrix over the level's default space,
    // whatever the CTM is when the pattern is selected.
    CTransformMatrix inverse = m_gs.m_ctm;
    // OnCTM will multiply by the current CTM, so its inverse is put in to cancel it: the result is
    // the pattern matrix times m_baseCTM. With a CTM that scales by 2 and a pattern matrix that
    // moves by 10, the cell still ends up moved by 10 in the base space and not scaled.
    if (inverse.Invert()) {
        toPattern.RightMultiply(m_baseCTM);
        toPattern.RightMultiply(inverse);
    }
    CContentParserEx::OnSave();
    OnCTM(toPattern);
    Prepare(pattern, content);
}

void CContentExtractor::OnStrokeColor(const CColor& color, const char* pattern) {
    // The base handler first stores the pattern in m_gs. The cell's content is read when the
    // pattern is selected, not when something is painted with it, and selecting it again reads it
    // again.
    CContentParserEx::OnStrokeColor(color, pattern);
    if (IsPatternSpace(m_gs.m_pStrokeColorSpace) && m_gs.m_pStrokePattern != nullptr)
        OnPattern(m_gs.m_pStrokePattern);
}

void CContentExtractor::OnFillColor(const CColor& color, const char* pattern) {
    CContentParserEx::OnFillColor(color, pattern);
    if (IsPatternSpace(m_gs.m_pFillColorSpace) && m_gs.m_pFillPattern != nullptr)
        OnPattern(m_gs.m_pFillPattern);
}

// Annotations -----------------------------------------------------------------

bool CContentExtractor::ReadNextAnnotation() {
    // The annotations come from the page held by this kind of context; under any other context
    // there are none to read.
    const auto* context = dynamic_cast<const CExtractorContext*>(m_pContext);
    if (context == nullptr) return false;
    const CPage& page = context->m_page;
    for (const int count = page.GetAnnotCount(); m_iAnnot < count;) {
        // Held while it is read: generating its appearance may change the list.
        const ZAZ::CObjectPtr<CAnnotation> annotation(page.GetAnnot(m_iAnnot++));
        if (annotation == nullptr) continue;
        if (m_bIgnoreOptionalContent && !annotation->IsVisible(false)) continue;
        ReadAnnotation(*annotation);
        return true;
    }
    return false;
}

void CContentExtractor::ReadAnnotation(CAnnotation& annotation) {
    const char* state = annotation.GetAppearanceState();
    CObjectPtr appearance = annotation.GetAppearance(eAnnotAPNormal, state);
    const CObjectPtr catalog = m_pDocument != nullptr ? m_pDocument->GetCatalog() : CObjectPtr();
    const CObjectPtr needAppearances = Entry(Entry(catalog, "AcroForm"), "NeedAppearances");
    // The widget test comes first because the cast after it is valid only for widgets. A stale
    // appearance is one for variable text while the form asks for new appearances; it is generated
    // again even though one exists, and the old one stays in use if that fails.
    const bool stale =
        annotation.IsWidget() && static_cast<CWidgetAnnotation&>(annotation).IsVariableText() &&
        needAppearances != nullptr && needAppearances->IsBoolean() && needAppearances->GetBooleanValue();
    if ((appearance == nullptr || stale) && MayGenerateAppearance(annotation) &&
        annotation.CreateAppearance(eAnnotAPNormal, state, true))
        appearance = annotation.GetAppearance(eAnnotAPNormal, state);
    const bool stream = appearance != nullptr && appearance->IsStream();
    m_annotationRect = annotation.GetRect();
    m_annotationText.clear();
    // The name of the appearance state is taken as text even when an appearance is drawn. A
    // widget's value is used only if there is no state name and no stream, since a stream would
    // normally show the value already.
    if (state != nullptr && *state != 0) {
        unsigned short name[kMaxNameUnits] = {0};
        CName::Name2UTF16(name, kMaxNameUnits, state);
        m_annotationText = reinterpret_cast<const char16_t*>(name);
    } else if (annotation.IsWidget() && !stream) {
        const CObjectPtr value = static_cast<CWidgetAnnotation&>(annotation).GetInheritedAttr("V", nullptr);
        if (value != nullptr && value->IsString()) {
            CTextString text;
            text = value->GetStringValue();
            if (const unsigned short* units = text; units != nullptr)
                m_annotationText = reinterpret_cast<const char16_t*>(units);
        }
    }
    if (stream) EnterAppearance(annotation, appearance);
    // Read in place, the appearance queues the text when it ends.
    if (m_stack.empty()) QueueAnnotationText();
}

// Only where what is extracted may show in it: paths in every drawn kind,
// text in free texts, stamps and widgets.
bool CContentExtractor::MayGenerateAppearance(const CAnnotation& annotation) const {
    // A request for images alone generates nothing for free texts, stamps and widgets, but still
    // does for file attachments, sounds and movies. Types that come after eWidget in the
    // enumeration are generated for any request.
    switch (annotation.GetType()) {
        case CAnnotation::eFreeText:
        case CAnnotation::eStamp:
        case CAnnotation::eWidget:
            return m_bExtractPaths || m_bExtractText;
        case CAnnotation::ePopup:
            return false;
        case CAnnotation::eGeneric:
        case CAnnotation::eFileAttachment:
        case CAnnotation::eSound:
        case CAnnotation::eMovie:
            return true;
        default:
            return annotation.GetType() > CAnnotation::eWidget || m_bExtractPaths;
    }
}

// Placed as viewers place an appearance: its box, turned by its Matrix,
// scaled and moved onto the rectangle, in the page's default space.
void CContentExtractor::EnterAppearance(const CAnnotation& annotation, const CObjectPtr& appearance) {
    const CByteStreamPtr content = appearance->GetDecodedStream();
    if (content == nullptr || !content->IsValid() || !Admit(appearance, "AP")) return;
    const CRect rect = annotation.GetRect();
    const double width = rect.right - rect.left, height = rect.top - rect.bottom;
    // Without a usable BBox the box is as large as the rectangle, so that, with no Matrix either,
    // the scale is 1.
    CRect box(0, 0, width, height);
    if (const CObjectPtr bbox = Entry(appearance, "BBox"); IsArray(bbox) && bbox->GetSize() == 4) box = bbox;
    CTransformMatrix matrix;
    if (const CObjectPtr entry = Entry(appearance, "Matrix"); IsArray(entry) && entry->GetSize() == 6)
        matrix = entry;
    ZAZ::CRect turned(box.left, box.bottom, box.right, box.top);
    matrix.ZAZ::CTransformMatrix::Transform(turned);
    const double turnedWidth = turned.right - turned.left, turnedHeight = turned.top - turned.bottom;
    // Take a rectangle from (100, 200) to (200, 250) and a box from (0, 0) to (50, 50) with no
    // Matrix. Then sx is 100 / 50 = 2, sy is 50 / 50 = 1 and the offset is (100, 200), so the
    // corner (50, 50) lands on (200, 250). An empty side gives a scale of 0 and avoids a division
    // by zero.
    const double sx = turnedWidth > 0 ? width / turnedWidth : 0,
                 sy = turnedHeight > 0 ? height / turnedHeight : 0;
    CTransformMatrix placed(sx, 0, 0, sy, rect.left - turned.left * sx, rect.bottom - turned.bottom * sy);
    placed.LeftMultiply(matrix);
    CContentParserEx::OnSave();
    // An appearance does not inherit what the page's content left in the graphics state. It starts
    // from a cleared state in the page's base space, and the save above brings the old state back
    // afterwards.
    m_gs.Clear();
    m_gs.m_ctm = m_baseCTM;
    OnCTM(placed);
    Prepare(appearance, content);
    // Pushed at once, as this runs between two elements and no operator is in progress.
    Push();
}

// A run of no font and no metrics, which only carries the text.
void CContentExtractor::QueueAnnotationText() {
    // Taking the text out leaves the member empty, so it is queued once. The call made after an
    // ordinary form of the page has ended finds nothing and returns.
    const std::u16string text = std::exchange(m_annotationText, std::u16string());
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), CText::kMaxGlyphs));
    if (length == 0) return;
    auto run = std::make_unique<CText>(nullptr);
    if (!run->Alloc(length)) return;
    std::copy_n(text.data(), length, run->m_pText.get());
    run->m_pText[length] = 0;
    run->m_ctm = m_baseCTM;
    // Puts the start of the text at the lower left corner of the annotation's rectangle, in the
    // page's base space.
    run->m_textMatrix = CTransformMatrix(1, 0, 0, 1, m_annotationRect.left, m_annotationRect.bottom);
    CContentFifo::CFifoEntry* entry = m_fifo.ShiftIn();
    entry->m_gs = m_gs;
    entry->m_gs.m_pFont = m_pDocument != nullptr ? m_pDocument->GetDefaultFont() : nullptr;
    entry->m_pText = run.release();
}

void CContentExtractor::Push() {
    TLevel level;
    level.context = m_pContext;
    // From here on m_pForm is the form being entered and the level remembers the one around it,
    // which is what IsOnStack searches.
    level.form = std::exchange(m_pForm, m_next.form);
    level.locked = m_bFormLocked;
    level.baseCTM = m_baseCTM;
    // Taken after the save that preceded Prepare, so Pop can undo surplus saves of the inner
    // content without touching that one.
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
    // The result is kept because Pop may unlock only a lock that was obtained here.
    m_bFormLocked = m_pForm->Lock();
    SetContext(m_next.context.release());
    // The CTM now includes the form's matrix, so patterns inside the form are placed relative to
    // the form's own space.
    m_baseCTM = m_gs.m_ctm;
    m_iGraphicsObject = ePageDescription;
    m_bPathOpen = false;
    m_bCompatibility = false;
    EmptyStack();
    GetScanner().SetBegin();
    GetScanner().GetToken();
    // An m_next left filled would make GetNextElement enter the same content again.
    m_next = TPrepared();
}

void CContentExtractor::Pop() {
    if (m_stack.empty()) return;
    TLevel level = std::move(m_stack.back());
    m_stack.pop_back();
    // Assigned, not set: setting a context would take over its state.
    delete m_pContext;
    m_pContext = level.context;
    // The second exchange gives the outer input back to the parser; the finished one ends up in
    // level and goes with it.
    SwapInput(level.scanner, level.stream);
    // Must come before m_pForm is replaced, since the lock belongs to the form being left.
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
