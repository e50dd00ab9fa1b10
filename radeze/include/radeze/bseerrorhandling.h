// Error contexts and error handlers: how a reported error travels to where it
// is printed, kept or dropped.
//
// Every object that can fail is given an IErrorContext when it is created
// (often its parent; never owned). A failing operation creates a CContextError,
// hands it to ReportError on its context and never touches it again: the
// chain adds its information on the way up and ends at a CErrorHandler, which
// filters by its report threshold, lets its registered contexts add theirs and
// then prints, keeps or destroys the error, or passes it to the observer
// installed most recently. A second, lighter channel (ReportV) carries a bare
// code with printf-style arguments, printed as a line of notice text.
//
// Contexts and handlers take no locks: a chain belongs to the thread working on
// its objects.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "radeze/bsecoll.h"
#include "radeze/bsecommon.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsetextstream.h"

namespace ZAZ {

// Receives the wanted errors of a handler in place of its output, and takes
// each one over.
class IErrorObserver {
public:
    virtual ~IErrorObserver() = default;
    virtual void ErrorCallback(CContextError* error) = 0;
};

// Root of a context chain. Decides which errors are wanted, tracks the codes of
// all of them, and leaves the output of wanted errors to its kind
// (DoReportError).
class CErrorHandler : public IErrorContext {
public:
    // Report thresholds: an error is wanted when its code masked with
    // kLevelMask is at least the threshold (unsigned).
    static constexpr std::uint32_t kLevelMask = 0x80008000u;
    static constexpr std::uint32_t kReportErrors = 0x80000000u;
    static constexpr std::uint32_t kReportWarnings = 0x8000u;
    static constexpr std::uint32_t kReportAll = 0;
    static constexpr size_t kMessageSize = 512;

    CErrorHandler() = default;
    CErrorHandler(const CErrorHandler&) = delete;
    CErrorHandler& operator=(const CErrorHandler&) = delete;

    // Code of the last error that reached the handler, wanted or not.
    TPDFErrorCode GetLastCode() const { return m_lastCode; }
    // OR of every code that reached the handler; an operating-system error
    // number contributes the error bit 0x80000000 instead of itself.
    std::uint32_t GetAccumulatedCodes() const { return m_accumulatedCodes; }
    std::uint32_t GetReportThreshold() const { return m_reportThreshold; }
    void SetReportThreshold(std::uint32_t threshold) { m_reportThreshold = threshold; }

    // The observer installed most recently (not owned), or null.
    IErrorObserver* GetObserver() const { return m_pObserver; }
    void SetObserver(IErrorObserver* observer) { m_pObserver = observer; }

    // Contexts registered for the current work add their information to every
    // wanted error, newest first. Not owned; duplicates allowed. Removing drops
    // the first occurrence only. Registering throws the out-of-memory error
    // when the array cannot grow.
    void AddContext(IErrorContext* context);
    void RemoveContext(IErrorContext* context);

    int GetIndentLevel() const { return m_indentLevel; }
    void SetIndentLevel(int level) { m_indentLevel = level; }

    // The plain text of a code without properties: the system's text for
    // operating-system error numbers, else the template with its placeholders
    // left as written. False when no text was produced.
    static bool GetMessage(TPDFErrorCode code, unsigned short* buffer, size_t size);
    // The same into the handler's own buffer, valid until the next call on this
    // handler; null when there is no text.
    const unsigned short* GetMessage(TPDFErrorCode code);

protected:
    CErrorHandler* OnGetErrorHandler() override { return this; }
    void OnReportError(CContextError* error) override;
    void OnAddContextInfo(CContextError* error) override;

    // Outputs a wanted error. `keep` comes in true; leave it true only when the
    // handler has taken the error over, else the caller destroys it.
    virtual void DoReportError(CContextError* error, bool& keep) = 0;

    // Records the code as the last and accumulated code; true when the
    // threshold wants an error of that code.
    bool RecordCode(TPDFErrorCode code);

    TPDFErrorCode m_lastCode = 0;
    std::uint32_t m_reportThreshold = kReportErrors;
    std::uint32_t m_accumulatedCodes = 0;
    IErrorObserver* m_pObserver = nullptr;
    CBasicArray<IErrorContext*> m_contexts;  // room for one inline
    unsigned short m_messageBuffer[kMessageSize];
    int m_indentLevel = 0;
    bool m_bAtLineStart = true;
};

// Prints to standard output or standard error.
class CConsoleErrorHandler : public CErrorHandler {
public:
    enum TOutput { eStandardError = 0, eStandardOutput = 1 };

    // 1 selects standard output, every other value standard error.
    explicit CConsoleErrorHandler(TOutput output);

    // Two blanks per indent level, at most ten levels. Valid until the next
    // call.
    const char* GetIndent();

    void SetListProperties(bool list) { m_bListProperties = list; }

protected:
    void OnReport(TPDFErrorCode code, va_list arguments) override;
    void DoReportError(CContextError* error, bool& keep) override;

private:
    static constexpr int kMaxIndentLevels = 10;

    std::FILE* m_pOutput;
    bool m_bListProperties = true;
    char m_szIndent[2 * kMaxIndentLevels + 1] = {};
};

// Prints to a byte stream through a text writer in the given encoding (with a
// byte-order mark at the start of a stream, line feeds as line feeds). Without
// a usable stream it prints nothing but tracks codes like any handler (a silent
// root of a chain).
class CStreamErrorHandler : public CErrorHandler {
public:
    // The writer holds a reference to the stream while the handler lives.
    CStreamErrorHandler(IBasicStream<unsigned char>* stream, CTextStream::TEncoding encoding);

    // Prints two blanks per indent level.
    void Indent();

protected:
    void OnReport(TPDFErrorCode code, va_list arguments) override;
    void DoReportError(CContextError* error, bool& keep) override;

    // Prints to `stream` from now on, as the constructor sets it up; for
    // handlers that can open their stream only once constructed.
    void SetStream(IBasicStream<unsigned char>* stream, CTextStream::TEncoding encoding);

    bool CanPrint() const;
    // The message line and the properties not placed into the message, then
    // a flush.
    void PrintError(CContextError& error);

private:
    void Flush();

    CObjectPtr<CTextOutputStream> m_pTextStream;
};

// The handler of the C interface: keeps the last error reported to it, and
// prints it too when it has a stream.
class CAPIErrorHandler : public CStreamErrorHandler {
public:
    CAPIErrorHandler();
    ~CAPIErrorHandler() override;

    void SetPrintErrors(bool print) { m_bPrintErrors = print; }
    // The kept error (owned by the handler), or null.
    const CContextError* GetKeptError() const { return m_pKeptError; }

    // The text of the last error: the kept error's message when it is the last
    // one, else the plain text of the last code. Null when there is no text or
    // it still holds an unfilled placeholder. Valid until the next call.
    const unsigned short* GetLastErrorMessage();

protected:
    void DoReportError(CContextError* error, bool& keep) override;

private:
    bool m_bPrintErrors = true;
    CContextError* m_pKeptError = nullptr;
    unsigned short m_lastMessage[kMessageSize];
};

// Drops every wanted error of the handler behind a context for its lifetime.
// Suppressors must end in the reverse order of their creation.
class CErrorSuppressor : public IErrorObserver {
public:
    explicit CErrorSuppressor(IErrorContext* context);
    ~CErrorSuppressor() override;
    CErrorSuppressor(const CErrorSuppressor&) = delete;
    CErrorSuppressor& operator=(const CErrorSuppressor&) = delete;

    void ErrorCallback(CContextError* error) override;

private:
    CErrorHandler* m_pHandler;
    IErrorObserver* m_pPrevious = nullptr;
};

// Registers a context with the handler behind it for the guard's lifetime, so
// that every error reaching that handler carries the context's information.
class CDynamicContextGuard {
public:
    explicit CDynamicContextGuard(IErrorContext* context);
    virtual ~CDynamicContextGuard();
    CDynamicContextGuard(const CDynamicContextGuard&) = delete;
    CDynamicContextGuard& operator=(const CDynamicContextGuard&) = delete;

private:
    CErrorHandler* m_pHandler;
    IErrorContext* m_pContext;
};

// A reference-counted context whose parent can be exchanged: documents are
// created with a plug so that their errors go to the handler of the current
// call.
class CErrorContextPlug : public CBasicErrorContext, public CObject {
public:
    explicit CErrorContextPlug(IErrorContext* context) : CBasicErrorContext(context) {}

    // Plugs `context` in and returns the context plugged in before. A
    // context that is this plug or forwards to it (LeadsTo) is refused with
    // an error logged: the plug keeps its context and returns it.
    IErrorContext* Plug(IErrorContext* context);

    bool OnIsValid() const override { return true; }

protected:
    void OnAddContextInfo(CContextError*) override {}
};

// Plugs a context into a plug for the guard's lifetime, then plugs the
// previous one back. Holds a reference to the plug.
class CErrorContextPlugGuard {
public:
    CErrorContextPlugGuard(CErrorContextPlug* plug, IErrorContext* context);
    ~CErrorContextPlugGuard();
    CErrorContextPlugGuard(const CErrorContextPlugGuard&) = delete;
    CErrorContextPlugGuard& operator=(const CErrorContextPlugGuard&) = delete;

private:
    CObjectPtr<CErrorContextPlug> m_pPlug;
    IErrorContext* m_pPrevious = nullptr;
};

// Indents the handler's printed lines one step further for its lifetime.
class CIndentOutput {
public:
    explicit CIndentOutput(CErrorHandler* handler);
    ~CIndentOutput();
    CIndentOutput(const CIndentOutput&) = delete;
    CIndentOutput& operator=(const CIndentOutput&) = delete;

private:
    CErrorHandler* m_pHandler;
};

}  // namespace ZAZ
