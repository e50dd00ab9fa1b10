// Small facilities of the file layer: listeners that follow object loads and
// repairs of a file, the map that remembers which output object each input
// object was copied to, the error object that carries an object number, and a
// recorder that collects the errors reaching a handler into a sorted,
// de-duplicated list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace PDF {

class CFile;

class CFileEventListener : public ZAZ::CEventListener<CFileEventListener> {
public:
    // At the start of every load of an object numbered 1 or more.
    virtual void CFileEvent_OnLoadObject(CFile*, int /*objectNumber*/, int /*generation*/) {}
    // After a repair rebuilt the table, took over a trailer or corrected an
    // object.
    virtual void CFileEvent_RecoveredXRefTable(CFile*) {}
};

// Input object numbers to output object numbers (0: no association), in pages
// of 2048 numbers allocated on first write, so that a large input file with
// few copied objects costs little.
class CObjectMap {
public:
    static constexpr int kPageShift = 11;
    static constexpr int kPageSize = 1 << kPageShift;

    // Grows the directory to hold numbers below size; never shrinks. Throws
    // the out-of-memory error when it cannot.
    bool SetSize(int size);
    // Throws the out-of-memory error when a page cannot be allocated.
    void AddEntry(int number, int value);
    // 0 for a negative number and a number without page.
    int GetEntry(int number) const;
    void Delete(int number);
    void Clear() { m_pages.clear(); }

private:
    std::vector<std::unique_ptr<std::int32_t[]>> m_pages;
};

// An error about a numbered object: its number is the property "Object No.".
class CError : public ZAZ::CError {
public:
    static const char g_szObjNo[];  // "Object No."

    // No "Object No." for number 0.
    CError(TPDFErrorCode code, int objectNumber);
    CError(const CError&) = default;
    CError& operator=(const CError&) = default;
    ~CError() override = default;

    CError* Clone() const override;
};

// Collects the errors that reach a handler instead of letting it report them:
// equal errors (code, category, page, message and file) become one record
// that counts them.
class CErrorRecorder : public ZAZ::IErrorObserver {
public:
    enum TOrder { eUnsorted = 0, eByIndex = 1, eByKey = 2 };

    struct CError {
        int nIndex;  // order of first arrival
        ZAZ::CBasicString<unsigned short> message;
        TPDFErrorCode code;
        int nCategory;  // "PdfIssueCat"
        ZAZ::CBasicString<unsigned short> contextDesc;
        bool bHasContextDesc;
        int nPageNo;
        int nObjectNo;
        int nCount;
        ZAZ::CBasicString<unsigned short> file;
    };

    explicit CErrorRecorder(ZAZ::CErrorHandler* handler) : m_pHandler(handler) {}
    CErrorRecorder(const CErrorRecorder&) = delete;
    CErrorRecorder& operator=(const CErrorRecorder&) = delete;
    ~CErrorRecorder() override;

    // Takes the error over and records it.
    void ErrorCallback(ZAZ::CContextError* error) override;
    // Puts the recorder in place of the handler's observer.
    virtual bool Start();
    // Puts the observer that was in place before Start back.
    virtual void Stop();
    // Called for each new record.
    virtual void OnNewError(const CError&) const {}

    void Sort(TOrder order);
    void Clear() { m_records.clear(); }
    // Appends the records of other (indexes after this recorder's) and
    // empties it.
    void MoveErrors(CErrorRecorder& other);

    int GetCount() const { return static_cast<int>(m_records.size()); }
    const CError& GetError(int index) const { return *m_records[static_cast<std::size_t>(index)]; }
    TOrder GetOrder() const { return m_order; }

private:
    bool m_bStarted = false;
    ZAZ::CErrorHandler* m_pHandler;
    TOrder m_order = eUnsorted;
    std::vector<std::unique_ptr<CError>> m_records;
    ZAZ::IErrorObserver* m_pPrevious = nullptr;
};

}  // namespace PDF
