/*
 * Carries errors and notices from the place where they arise, up a chain of parent contexts, to a
 * handler. An error is a heap object whose ownership moves with it: each context adds its
 * information and passes it on, and the handler at the end records the code, applies the
 * threshold, then prints, keeps or deletes it. A notice is just a code with arguments that fill
 * the template of that code, and it skips recording and threshold. The guard classes at the end
 * change a handler or plug for one scope and undo the change in their destructors, so they must be
 * nested.
 */
#include "radeze/bseerrorhandling.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kLastSystemErrorNumber = 0x7FFF;
// Operating-system error numbers are wanted under every threshold below this.
constexpr std::uint32_t kSystemErrorThresholdLimit = 0xEFFFFFFFu;
constexpr std::uint32_t kErrorFlag = 0x80000000u;
constexpr size_t kNoticeSize = 1024;

// Zero is left out, so a success code is handled like the codes above 0x7FFF and not as a system
// error.
bool IsSystemErrorNumber(TPDFErrorCode code) {
    return code >= 1 && code <= kLastSystemErrorNumber;
}

char LevelLetter(int level) {
    return level == 2 ? 'E' : level == 1 ? 'W' : 'I';
}

const char16_t* AsUtf16(const unsigned short* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// The text must not be null, because building the view measures it up to its terminator.
bool EndsWithLineFeed(const unsigned short* text) {
    const std::u16string_view view = AsUtf16(text);
    return !view.empty() && view.back() == u'\n';
}

// UTF-16 text in the process's multibyte encoding; empty when it cannot be
// represented.
std::string ToMultibyte(const unsigned short* text) {
    // The first call has no buffer and yields the size to allocate; the second one converts.
    const unsigned long needed = zaz_w2a(nullptr, 0, text);
    if (needed == 0) return {};
    std::string result(needed, '\0');
    zaz_w2a(result.data(), needed, text);
    // Cuts the string at its first zero byte, so that a terminator counted in the size does not
    // become part of the text.
    result.resize(std::char_traits<char>::length(result.c_str()));
    return result;
}

// Formats a notice template into `text` (kNoticeSize units), always
// terminated.
void FormatNotice(unsigned short* text, const unsigned short* format, va_list arguments) {
    zaz_vswprintf(text, kNoticeSize, format, arguments);
    text[kNoticeSize - 1] = 0;  // a full buffer comes back unterminated
}

// Calls list(name, text) for every property that the message does not show,
// in the order of addition.
template <class TList>
void ForEachUnlistedProperty(const CContextError& error, TList list) {
    const CErrorProperties& properties = error.GetProperties();
    for (int i = properties.GetBegin(); i != properties.GetEnd(); i = properties.GetNext(i)) {
        const CErrorProperty* property = properties.GetProperty(i);
        // A property without a valid object is still listed, with the null text, while one that
        // the message used is left out. Both callers format the message before they come here.
        if (!IsValidPointer(property)) {
            list(properties.GetName(i), CErrorProperty::g_szNull);
        } else if (!property->IsUsed()) {
            const unsigned short* text = property->GetString();
            list(properties.GetName(i), text != nullptr ? text : CErrorProperty::g_szNull);
        }
    }
}

}  // namespace

// --- IErrorContext ---------------------------------------------------------

CErrorHandler* IErrorContext::GetErrorHandler(IErrorContext* context) {
    if (!IsValidPointer(context)) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "No error context.");
        return nullptr;
    }
    return context->OnGetErrorHandler();
}

// Takes ownership of the error in all cases: it goes to the context, or is deleted here when there
// is none. Callers must not touch the error afterwards.
void IErrorContext::ReportError(IErrorContext* context, CContextError* error) {
    // A missing error is dropped here rather than given to contexts that would
    // add their information to it.
    if (!IsValidPointer(error)) return;
    if (IsValidPointer(context)) {
        context->OnReportError(error);
        return;
    }
    CVRN_LOG_INFO(Logging::sz_Radeze, "Error {:#08X} not reported.", error->GetErrorCode());
    delete error;
}

void IErrorContext::ReportV(IErrorContext* context, TPDFErrorCode code, va_list arguments) {
    if (!IsValidPointer(context)) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "Message {:d} not reported.", code);
        return;
    }
    context->OnReport(code, arguments);
}

// The extra arguments must fit the template of the code in number and type, since that template
// decides how they are read.
void IErrorContext::Report(IErrorContext* context, TPDFErrorCode code, ...) {
    va_list arguments;
    va_start(arguments, code);
    ReportV(context, code, arguments);
    va_end(arguments);
}

// --- CBasicErrorContext ----------------------------------------------------

bool CBasicErrorContext::LeadsTo(const IErrorContext* context, const IErrorContext* target) {
    // A context of another class has no parent to follow, so the walk ends there.
    const auto parent = [](const IErrorContext* child) -> const IErrorContext* {
        const auto* basic = dynamic_cast<const CBasicErrorContext*>(child);
        return basic != nullptr ? basic->m_pParent : nullptr;
    };
    // The walk goes at twice the pace of a second one: when it meets that
    // one, it has gone round a loop, every context of which it has seen.
    const IErrorContext* behind = context;
    // The target is compared with the starting context too. In a loop a, b, c, a the walk tests a,
    // b, c, a, b and then moves to c, where the slower one stands, so it returns false instead of
    // running on. A null context gives false at once.
    for (bool stepBehind = false; IsValidPointer(context); stepBehind = !stepBehind) {
        if (context == target) return true;
        context = parent(context);
        if (stepBehind) behind = parent(behind);
        if (context == behind) return false;
    }
    return false;
}

CErrorHandler* CBasicErrorContext::OnGetErrorHandler() {
    return GetErrorHandler(m_pParent);
}

// The information has to be added first, because the error may already be deleted when ReportError
// returns. The innermost context thus adds its part before its parents do.
void CBasicErrorContext::OnReportError(CContextError* error) {
    OnAddContextInfo(error);
    ReportError(m_pParent, error);
}

void CBasicErrorContext::OnReport(TPDFErrorCode code, va_list arguments) {
    ReportV(m_pParent, code, arguments);
}

// --- CErrorHandler ---------------------------------------------------------

bool CErrorHandler::RecordCode(TPDFErrorCode code) {
    // The code is remembered even if the threshold then drops the error, so the last code can
    // belong to an error that was not shown.
    m_lastCode = code;
    const std::uint32_t masked = code & kLevelMask;
    if (IsSystemErrorNumber(code)) {
        // A system number is not merged itself, as its low bits would mix with those of other
        // codes; it just sets the error flag.
        m_accumulatedCodes |= kErrorFlag;
        // System numbers are too small to reach a high threshold by value. Code 2 passes with a
        // threshold of 0x80000000 because of the second condition, but is dropped with 0xF0000000.
        return masked >= m_reportThreshold || m_reportThreshold <= kSystemErrorThresholdLimit;
    }
    m_accumulatedCodes |= code;
    return masked >= m_reportThreshold;
}

void CErrorHandler::OnReportError(CContextError* error) {
    if (!IsValidPointer(error)) return;
    // Recording comes before the filter and the observer, so dropped and suppressed errors still
    // change the last code and the accumulated codes.
    if (!RecordCode(error->GetErrorCode())) {
        delete error;
        return;
    }
    OnAddContextInfo(error);
    // An observer takes over the error, including its deletion, and DoReportError is not called.
    if (m_pObserver != nullptr) {
        m_pObserver->ErrorCallback(error);
        return;
    }
    // An implementation that leaves this flag alone becomes the owner of the error; one that is
    // done with it must clear the flag.
    bool keep = true;
    DoReportError(error, keep);
    if (!keep) delete error;
}

void CErrorHandler::OnAddContextInfo(CContextError* error) {
    // Runs backwards, so the context added last, usually the innermost one, adds its information
    // first.
    for (int i = m_contexts.size(); i-- > 0;) {
        if (IsValidPointer(m_contexts[i])) m_contexts[i]->OnAddContextInfo(error);
    }
}

void CErrorHandler::AddContext(IErrorContext* context) {
    m_contexts.push_back(context);
}

void CErrorHandler::RemoveContext(IErrorContext* context) {
    m_contexts.Delete(m_contexts.Find(context));
}

bool CErrorHandler::GetMessage(TPDFErrorCode code, unsigned short* buffer, size_t size) {
    if (!IsValidPointer(buffer) || size == 0) return false;
    if (IsSystemErrorNumber(code)) return CErrnoError(code).FormatMessage(buffer, size) > 0;
    return CError(code).FormatMessage(buffer, size) > 0;
}

// The result points into a buffer of this handler and is overwritten by the next call.
const unsigned short* CErrorHandler::GetMessage(TPDFErrorCode code) {
    return GetMessage(code, m_messageBuffer, kMessageSize) ? m_messageBuffer : nullptr;
}

// --- CConsoleErrorHandler --------------------------------------------------

CConsoleErrorHandler::CConsoleErrorHandler(TOutput output)
    : m_pOutput(output == eStandardOutput ? stdout : stderr) {}

// Gives two spaces per level, so level 3 yields six. The level is limited here and not where it is
// set; a negative one counts as 0. The buffer is reused by each call.
const char* CConsoleErrorHandler::GetIndent() {
    const int levels = std::clamp(m_indentLevel, 0, kMaxIndentLevels);
    std::fill_n(m_szIndent, 2 * levels, ' ');
    m_szIndent[2 * levels] = '\0';
    return m_szIndent;
}

void CConsoleErrorHandler::OnReport(TPDFErrorCode code, va_list arguments) {
    const unsigned short* format = CError::GetTemplate(code);
    if (format == nullptr) return;
    unsigned short text[kNoticeSize];
    FormatNotice(text, format, arguments);
    std::fprintf(m_pOutput, "%s%s", m_bAtLineStart ? GetIndent() : "", ToMultibyte(text).c_str());
    // The template decides, not the expanded text, which may have been cut. A notice without a
    // final line feed leaves the line open, and the next output continues it without an indent.
    m_bAtLineStart = EndsWithLineFeed(format);
}

void CConsoleErrorHandler::DoReportError(CContextError* error, bool& keep) {
    keep = false;
    // Zeroed, so that a message that cannot be formatted prints as empty text.
    unsigned short message[kMessageSize] = {};
    error->FormatMessage(message, kMessageSize);
    std::fprintf(m_pOutput, "%s0x%08X - %c - %s\n", m_bAtLineStart ? GetIndent() : "", error->GetErrorCode(),
                 LevelLetter(error->GetLevel()), ToMultibyte(message).c_str());
    if (m_bListProperties) {
        ForEachUnlistedProperty(*error, [this](const char* name, const unsigned short* text) {
            std::fprintf(m_pOutput, "%s    - %s: %s\n", GetIndent(), name, ToMultibyte(text).c_str());
        });
    }
    m_bAtLineStart = true;
}

// --- CStreamErrorHandler ---------------------------------------------------

CStreamErrorHandler::CStreamErrorHandler(IBasicStream<unsigned char>* stream,
                                         CTextStream::TEncoding encoding) {
    SetStream(stream, encoding);
}

void CStreamErrorHandler::SetStream(IBasicStream<unsigned char>* stream, CTextStream::TEncoding encoding) {
    if (IsValidPointer(stream) && stream->IsValid())
        m_pTextStream = new CTextOutputStream(stream, encoding, true, CTextStream::eLF);
    else
        m_pTextStream = nullptr;
}

// Flush and PrintError use the text stream without a check, so callers have to ask here first.
bool CStreamErrorHandler::CanPrint() const {
    return m_pTextStream != nullptr && m_pTextStream->IsValid();
}

void CStreamErrorHandler::Flush() {
    if (CBufferedOutputStream* output = m_pTextStream->GetBufferedOutput()) output->Flush();
}

void CStreamErrorHandler::Indent() {
    if (!CanPrint()) return;
    for (int level = 0; level < m_indentLevel; ++level) m_pTextStream->Print("  ");
}

void CStreamErrorHandler::OnReport(TPDFErrorCode code, va_list arguments) {
    const unsigned short* format = CError::GetTemplate(code);
    if (!CanPrint() || format == nullptr) return;
    if (m_bAtLineStart) Indent();
    m_pTextStream->OnPrintV(format, arguments);
    m_bAtLineStart = EndsWithLineFeed(format);
    Flush();
}

void CStreamErrorHandler::DoReportError(CContextError* error, bool& keep) {
    // Cleared before the stream is checked, so the error is freed by the caller even when nothing
    // can be printed.
    keep = false;
    if (CanPrint()) PrintError(*error);
}

void CStreamErrorHandler::PrintError(CContextError& error) {
    unsigned short message[kMessageSize] = {};
    error.FormatMessage(message, kMessageSize);
    if (m_bAtLineStart) Indent();
    // The message is UTF-16 and needs %S, while property names are plain char text and take %s.
    m_pTextStream->Print("0x%08X - %c - %S\n", error.GetErrorCode(), LevelLetter(error.GetLevel()), message);
    ForEachUnlistedProperty(error, [this](const char* name, const unsigned short* text) {
        Indent();
        m_pTextStream->Print("    - %s: %S\n", name, text);
    });
    m_bAtLineStart = true;
    Flush();
}

// --- CAPIErrorHandler ------------------------------------------------------

CAPIErrorHandler::CAPIErrorHandler() : CStreamErrorHandler(nullptr, CTextStream::eUTF8) {}

CAPIErrorHandler::~CAPIErrorHandler() {
    delete m_pKeptError;
}

// The flag stays true, because this handler now owns the error and holds it until the next one
// arrives or the handler is destroyed. PrintError does not free it.
void CAPIErrorHandler::DoReportError(CContextError* error, bool& keep) {
    if (m_bPrintErrors && CanPrint()) PrintError(*error);
    delete m_pKeptError;
    m_pKeptError = error;
    keep = true;
}

const unsigned short* CAPIErrorHandler::GetLastErrorMessage() {
    // The kept error may be older than the last code, since errors below the threshold or taken by
    // an observer change the code without reaching DoReportError. It is used only when the codes
    // agree.
    if (m_pKeptError != nullptr && m_pKeptError->GetErrorCode() == m_lastCode) {
        // Emptied first, so that a failed formatting does not return the text of an earlier call.
        m_lastMessage[0] = 0;
        m_pKeptError->FormatMessage(m_lastMessage, kMessageSize);
        return m_lastMessage;
    }
    if (!GetMessage(m_lastCode, m_lastMessage, kMessageSize)) return nullptr;
    const std::u16string_view text = AsUtf16(m_lastMessage);
    // A bare code has no properties to fill its template with, so a text that still contains a
    // percent sign is withheld.
    return text.find(u'%') == std::u16string_view::npos ? m_lastMessage : nullptr;
}

// --- CErrorContextPlug -----------------------------------------------------

IErrorContext* CErrorContextPlug::Plug(IErrorContext* context) {
    // A loop would make reports run round the chain without end. On refusal the current parent is
    // returned, so a guard that later plugs it back in changes nothing.
    if (LeadsTo(context, this)) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "An error context that leads back to its plug is not plugged in.");
        return m_pParent;
    }
    return std::exchange(m_pParent, context);
}

CErrorContextPlugGuard::CErrorContextPlugGuard(CErrorContextPlug* plug, IErrorContext* context)
    : m_pPlug(plug) {
    if (IsValidPointer(plug)) m_pPrevious = plug->Plug(context);
}

CErrorContextPlugGuard::~CErrorContextPlugGuard() {
    // Puts back the parent found at the start; guards on one plug therefore have to end in reverse
    // order.
    if (IsValidPointer(m_pPlug.Get())) m_pPlug->Plug(m_pPrevious);
}

// --- Guards ----------------------------------------------------------------

CErrorSuppressor::CErrorSuppressor(IErrorContext* context)
    : m_pHandler(IErrorContext::GetErrorHandler(context)) {
    if (m_pHandler == nullptr) return;
    // Saving the former observer lets suppressors nest, as long as the inner one ends first.
    m_pPrevious = m_pHandler->GetObserver();
    m_pHandler->SetObserver(this);
}

CErrorSuppressor::~CErrorSuppressor() {
    if (m_pHandler != nullptr) m_pHandler->SetObserver(m_pPrevious);
}

void CErrorSuppressor::ErrorCallback(CContextError* error) {
    delete error;
}

CDynamicContextGuard::CDynamicContextGuard(IErrorContext* context)
    : m_pHandler(IErrorContext::GetErrorHandler(context)), m_pContext(context) {
    // A handler was found, so the context is valid here; the lookup gives null for an invalid one.
    if (m_pHandler != nullptr) m_pHandler->AddContext(context);
}

CDynamicContextGuard::~CDynamicContextGuard() {
    if (m_pHandler != nullptr) m_pHandler->RemoveContext(m_pContext);
}

// Changes the level relative to its current value. As the limit is applied on printing, raising
// and lowering stay balanced even beyond the deepest level printed.
CIndentOutput::CIndentOutput(CErrorHandler* handler) : m_pHandler(handler) {
    if (IsValidPointer(m_pHandler)) m_pHandler->SetIndentLevel(m_pHandler->GetIndentLevel() + 1);
}

CIndentOutput::~CIndentOutput() {
    if (IsValidPointer(m_pHandler)) m_pHandler->SetIndentLevel(m_pHandler->GetIndentLevel() - 1);
}

}  // namespace ZAZ
