/*
 * Drives the interpretation of a content stream: operators are pulled from the base parser, the
 * graphics-state stack and text matrices follow them, and a handler is told of each step. A pass
 * stores the handler, resets, then calls GetNextOperator until an end token; ParseContent does
 * this in one go, ContinueParseContent in slices after BeginParseContent. When the stream runs
 * out, an end phase closes what the content left open before the end is reported. A second,
 * smaller parser reads a glyph procedure for its width, box and use of colour.
 */
#include "pdfdoc/pdfdocinterpreter.h"

#include <time.h>

#include <cstring>
#include <optional>

#include "zidive/file/pdffile.h"
#include "zidive/font/pdfsimplefont.h"

namespace PDFDOC {

namespace {

using TToken = PDF::CScanner::TToken;

constexpr TPDFErrorCode kEndTextMissing = 0x80410513;  // "An end text operator is missing."
constexpr TPDFErrorCode kInvalidOperandCount =
    0x80410503;  // "The operator has an invalid number of operands."

constexpr TToken kTokenET = PDF::CScanner::OperatorToken("ET");
constexpr TToken kTokenQ = PDF::CScanner::OperatorToken("Q");
constexpr TToken kTokenD0 = PDF::CScanner::OperatorToken("d0");
constexpr TToken kTokenD1 = PDF::CScanner::OperatorToken("d1");
constexpr TToken kTokenSh = PDF::CScanner::OperatorToken("sh");
constexpr TToken kTokenDo = PDF::CScanner::OperatorToken("Do");
// The category of the colour operators (CS cs SC SCN sc scn G g RG rg K k).
constexpr std::int32_t kColorCategory = 10;

// Reading the thread's clock costs a system call; the budget is looked at
// after this many operators, a few microseconds of work on real content.
constexpr unsigned kOperatorsPerClockReading = 32;

// The processor time of the calling thread alone: other threads of the
// process must not use up this one's budget.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Ends the loops both at the end of the stream and on a stopped pass; ParseContent compares with
// eTokenEOF afterwards to tell them apart.
bool IsEnd(TToken token) {
    return token == PDF::CScanner::eTokenEOF || token == PDF::CScanner::eTokenInvalid;
}

}  // namespace

CContentStreamParser::CContentStreamParser(PDF::CDocument* document, PDF::IByteStream* stream,
                                           const PDF::CResources& resources, const CGraphicsState* initial,
                                           bool colored, const ZAZ::CTransformMatrix& matrix)
    : CContentParserBase(document, stream),
      m_resources(resources),
      m_stack(document, initial),
      m_bColored(colored) {
    // At the first token from the start, so that a stream never reset reads
    // as ended rather than as an unexpected token.
    CContentParserBase::Reset();
    // Without an initial state the matrix is not applied either; the stack keeps the defaults it
    // was built with.
    if (initial == nullptr) return;
    m_stack.Set(*initial);
    m_stack.ModifyTransform(matrix);
    // Parsing starts with a reset: the content's matrix must outlive it.
    m_stack.KeepAsInitial();
}

CContentStreamParser::~CContentStreamParser() = default;

bool CContentStreamParser::HasData() {
    ZAZ::CBufferedInputStream* input = GetInput();
    // Fill is called only when the buffered window is used up. A positive answer is kept, since a
    // stream read to its end would otherwise look empty to a second pass.
    if (!m_bHasData && input != nullptr)
        m_bHasData = input->GetReadPointer() != input->GetWindowEnd() || input->Fill();
    return m_bHasData;
}

bool CContentStreamParser::ParseContent(IGraphicsOperators* handler, TOption option) {
    m_pHandler = handler;
    m_option = option;
    if (GetInput() == nullptr || !GetInput()->IsValid()) return false;
    if (!HasData()) return true;
    Reset();
    for (;;) {
        const TToken token = GetNextOperator();
        if (IsEnd(token)) return token == PDF::CScanner::eTokenEOF;
    }
}

bool CContentStreamParser::BeginParseContent(IGraphicsOperators* handler, TOption option) {
    m_pHandler = handler;
    m_option = option;
    if (HasData()) Reset();
    return true;
}

bool CContentStreamParser::ContinueParseContent() {
    const std::chrono::nanoseconds start = ThreadCpuTime();
    for (unsigned count = 1;; ++count) {
        if (IsEnd(GetNextOperator())) return true;
        // Counting from 1 puts the first reading after operator 32, the next after 64. A slice can
        // therefore overrun the budget by the operators between two readings.
        if (count % kOperatorsPerClockReading == 0 && ThreadCpuTime() - start > m_timeBudget) return false;
    }
}

void CContentStreamParser::Reset() {
    CContentParserBase::Reset();
    m_stack.Reset();
    // Lets a new pass read the stream again; while this is set, GetNextOperator goes straight to
    // EndStep.
    m_bEndPhase = false;
}

TToken CContentStreamParser::GetNextOperator() {
    if (!m_bEndPhase) {
        const TToken token = CContentParserBase::GetNextOperator();
        // An invalid token also leaves here, so a stopped pass gets no closing steps and the
        // handler's End is not called.
        if (token != PDF::CScanner::eTokenEOF) return token;
        m_bEndPhase = true;
    }
    return EndStep();
}

// Content that ends inside BT with two q open takes four calls: ET, Q, Q, then the end token. Each
// supplied operator is returned like one read from the stream, so callers loop as usual.
TToken CContentStreamParser::EndStep() {
    if (m_bInText) {
        Report(kEndTextMissing);
        m_bInText = false;
        if (m_pHandler != nullptr) m_pHandler->EndText();
        return kTokenET;
    }
    // With two refused levels Restore answers false twice, then true, and the handler hears of one
    // Restore. The loop ends because CanRestore guarantees a saved state below the refused ones.
    if (m_stack.CanRestore()) {
        // Levels refused beyond the stack's depth are uncounted on the way.
        while (!m_stack.Restore()) {
        }
        if (m_pHandler != nullptr) m_pHandler->Restore();
        return kTokenQ;
    }
    if (m_pHandler != nullptr) m_pHandler->End(m_stack);
    return PDF::CScanner::eTokenEOF;
}

void CContentStreamParser::BeginText() {
    m_stack.Use(CGraphicsState::eTextKnockout);
    m_bInText = true;
    if (m_pHandler != nullptr) m_pHandler->BeginText(m_stack.m_bTextKnockout);
    m_textLineMatrix = ZAZ::CTransformMatrix();
    m_textMatrix = ZAZ::CTransformMatrix();
}

void CContentStreamParser::CloseText() {
    m_bInText = false;
    if (m_pHandler != nullptr) m_pHandler->EndText();
}

CGraphicsState::TParam CContentStreamParser::MoveToNextLine() {
    // Taken before GetLeading, which marks the leading as used; otherwise the newly marked part
    // would come out empty.
    const CGraphicsState::TParam before = m_stack.GetUsedButNotSet();
    const double leading = m_stack.GetLeading();
    // Moves the line by (0, -leading) in its own coordinates. With leading 12, c = 0, d = 2 and f
    // = 700, f becomes 676.
    m_textLineMatrix.e -= leading * m_textLineMatrix.c;
    m_textLineMatrix.f -= leading * m_textLineMatrix.d;
    m_textMatrix = m_textLineMatrix;
    return m_stack.GetUsedButNotSet() & ~before;
}

void CContentStreamParser::GetTextFillStrokeClip(bool& fill, bool& stroke, bool& clip) {
    m_stack.GetTextParams();
    const int mode = m_stack.GetTextRenderingMode();
    if (IsType3Font(m_stack.m_textParams.m_pFont)) {
        const PDF::CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
        const bool afterVersion1 = file != nullptr && file->GetVersion().m_nMajor > 1;
        fill = mode != 3 && !(afterVersion1 && mode == 7);
        stroke = false;
        clip = false;
        return;
    }
    // Modes 0, 2, 4 and 6 fill; 1, 2, 5 and 6 stroke, where exactly one of the two low bits is
    // set; 4 to 7 clip. Modes 3 and 7 neither fill nor stroke.
    fill = (mode & 1) == 0;
    stroke = ((mode & 1) != 0) != ((mode & 2) != 0);
    clip = (mode & 4) != 0;
}

bool CContentStreamParser::IsType3Font(PDF::CFont* font) {
    if (font != m_pKindAskedFont) {
        m_pKindAskedFont = font;
        m_bType3Font = dynamic_cast<PDF::CType3Font*>(font) != nullptr;
    }
    return m_bType3Font;
}

PDF::COptionalContentMembership CContentStreamParser::GetCurrentOcmBlock() const {
    return m_blocks.empty() ? PDF::COptionalContentMembership() : m_blocks.back();
}

bool CContentStreamParser::SaveState() {
    // A refused q must not reach the handler, or its saves would outnumber the restores it is told
    // of.
    if (!m_stack.Save()) return false;
    if (m_pHandler != nullptr) m_pHandler->Save();
    return true;
}

bool CContentStreamParser::RestoreState() {
    if (!m_stack.Restore()) return false;
    if (m_pHandler != nullptr) m_pHandler->Restore();
    return true;
}

void CContentStreamParser::BeginMarkedContent(const char* tag, const PDF::CContentOperand* properties,
                                              int count) {
    // Only visibility is inherited. Copying kOpenedBlock as well would make the EMC of a plain
    // inner sequence pop the block of the outer one.
    unsigned char entry = m_visibility.back() & kVisible;
    const bool optional = m_pDocument != nullptr && tag != nullptr && std::strcmp(tag, "OC") == 0 &&
                          count == 1 && properties != nullptr && properties->Name() != nullptr;
    const PDF::CObjectPtr group =
        optional ? m_resources.GetProperties(m_pDocument, properties->Name()) : PDF::CObjectPtr();
    if (group != nullptr) {
        // With 64 blocks open the next one gets no parent, so its own visibility is combined below
        // with that of the block before it, which already reflects the outer ones. The first block
        // has nothing to combine with.
        const bool nested = !m_blocks.empty() && m_blocks.size() < kMaxCombinedBlocks;
        const std::optional<PDF::COptionalContentMembership> parent =
            nested ? std::optional(m_blocks.back()) : std::nullopt;
        m_blocks.push_back(m_pDocument->RetrieveOcmBlock(group, parent));
        PDF::COptionalContentMembership& block = m_blocks.back();
        if (!nested && m_blocks.size() > 1)
            block.visible = block.visible && m_blocks[m_blocks.size() - 2].visible;
        if (!m_bParseAllElements && !block.visible) entry &= ~kVisible;
        entry |= kOpenedBlock;
    }
    // Pushed even when no block was opened, so that each EMC finds the entry of its own sequence.
    m_visibility.push_back(entry);
}

void CContentStreamParser::EndMarkedContent() {
    // The base entry stays when EMC has no partner; IsVisible and BeginMarkedContent read back()
    // without checking.
    if (m_visibility.size() < 2) return;
    if ((m_visibility.back() & kOpenedBlock) != 0 && !m_blocks.empty()) m_blocks.pop_back();
    m_visibility.pop_back();
}

void CContentStreamParser::RequestClip(TPDFFillRule rule) {
    m_bClip = true;
    m_eClipRule = rule;
}

CCharProcTypeParser::CCharProcTypeParser(PDF::CDocument* document, PDF::IByteStream* stream)
    : CContentParserBase(document, stream) {
    Reset();
}

int CCharProcTypeParser::OnOperator(TToken token) {
    const bool metrics = token == kTokenD0 || token == kTokenD1;
    const std::int32_t category = m_iCategory[token - PDF::CScanner::eTokenFirstOperator];
    if (category == kColorCategory || token == kTokenSh || token == kTokenDo) m_bUsesColor = true;
    if (!metrics) return m_nOperands;
    const int needed = token == kTokenD0 ? 2 : 6;
    if (m_nOperands < needed) {
        // Reading goes on, so that a valid d0 or d1 after it still counts.
        Report(kInvalidOperandCount);
        return m_nOperands;
    }
    m_bSeen = true;
    // The topmost operands count: with eight on the stack, d1 takes those from index 2 on. Number
    // 0 is the width, and 2 to 5 are the box corners. A later valid d0 or d1 replaces the values
    // of an earlier one.
    const PDF::CContentOperand* first = &m_pOperands[m_nOperands - needed];
    m_bColored = token == kTokenD0;
    m_dWidth = first[0].Number();
    if (token == kTokenD1) {
        m_box = ZAZ::CRect(first[2].Number(), first[3].Number(), first[4].Number(), first[5].Number());
        m_box.Normalize();
    }
    return needed;
}

bool CCharProcTypeParser::ParseContent(bool& colored, double& width, ZAZ::CRect& bbox,
                                       CContentStreamParser::TOption option) {
    // Starts from the caller's box, so a d0 procedure reported as uncoloured hands the same box
    // back.
    m_box = bbox;
    m_bSeen = false;
    m_bUsesColor = false;
    Reset();
    TToken token;
    // The whole procedure is read, even after d0 or d1, because a colour operator, sh or Do may
    // follow anywhere. The caller's variables are written only after the loop, so a failure leaves
    // them untouched.
    do {
        token = GetNextOperator();
        if (token == PDF::CScanner::eTokenInvalid) return false;
    } while (token != PDF::CScanner::eTokenEOF);
    if (!m_bSeen) return false;
    colored = m_bColored;
    width = m_dWidth;
    if (!m_bColored) {
        bbox = m_box;
    } else if ((option & CContentStreamParser::eUncoloredD0) != 0 && !m_bUsesColor) {
        colored = false;
        bbox = m_box;
    }
    return true;
}

}  // namespace PDFDOC
