// Numbered objects: the handle the library holds for every value that lives in
// a file under an object number and a generation.
//
// A numbered object loads its value through its file when an operation first
// needs it and answers every value operation by forwarding it to that value. A
// reference in a parsed value is the referenced numbered object itself, so
// reading it yields the referenced value. Any change marks the object dirty (a
// negative offset); a dirty object lives only in memory and is never loaded
// again until it has been written. When only the file's cross-reference table
// still holds a clean, unlocked object, it drops its value, which is loaded
// again on the next access.
//
// Every numbered object carries its registration with a process-wide tracker
// that gives it a mutex of its own, held from the moment its count falls to 1
// or 0 until that release is complete: the unload at 1 and a deletion at 0 on
// another thread never overlap. Nothing else in the object is guarded.
#pragma once

#include <span>

#include "radeze/bseobject.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CIndirectObject : public CObject {
public:
    // Objects parsed outside the cross-reference table.
    enum TSpecialType : int {
        // The first object of a file, or the trailer or cross-reference
        // stream of a revision, read at a known position.
        eSpecialParsed = -1,
        // An inline image of a content stream.
        eSpecialInlineImage = -2,
    };

    static ZAZ::SelfDestructionTracker s_selfDestructionTracker;

    CIndirectObject(int objectNumber, int generationNumber, CFile* file, long long offset,
                    TObjStmCategory category);
    CIndirectObject(TSpecialType kind, CFile* file, long long offset);
    CIndirectObject(const CIndirectObject&) = delete;
    CIndirectObject& operator=(const CIndirectObject&) = delete;
    // Unregisters the object unless its last release did.
    ~CIndirectObject() override;

    ZAZ::CErrorHandler* OnGetErrorHandler() override;
    void OnReportError(ZAZ::CContextError* error) override;
    void OnReport(TPDFErrorCode code, va_list arguments) override;
    // Adds "Object No." unless the number is 0.
    void OnAddContextInfo(ZAZ::CContextError* error) override;
    TObjectType OnGetType() const override { return eIndirect; }
    bool OnIsDirty() override { return m_nOffset < 0; }
    void OnSetDirty(bool dirty) override;
    bool OnIsEqual(const CObject& other) override;
    bool OnIsNotEqual(const CObject& other) override { return !OnIsEqual(other); }
    bool OnIsBoolean() override;
    bool OnIsInteger() override;
    bool OnIsReal() override;
    bool OnIsString() override;
    bool OnIsName() override;
    bool OnIsArray() override;
    bool OnIsDictionary() override;
    bool OnIsStream() override;
    bool OnIsReference() override { return true; }
    bool OnGetBooleanValue() override;
    int OnGetIntegerValue() override;
    double OnGetRealValue() override;
    int OnGetLength() override;
    const CString& OnGetStringValue() override;
    const char* OnGetName() override;
    CObjectPtr OnGetEntry(const char* key) override;
    int OnGetIndex(const char* key) override;
    int OnGetBegin() override;
    int OnGetNext(int position) override;
    int OnGetEnd() override;
    const char* OnGetKey(int position) override;
    CObjectPtr OnGetValue(int position) override;
    int OnAddEntry(const char* key, const CObjectPtr& value) override;
    void OnDeleteEntry(const char* key) override;
    int OnGetSize() override;
    CObjectPtr OnGetAt(int index) override;
    void OnSetAt(int index, const CObjectPtr& value) override;
    void OnAdd(const CObjectPtr& value) override;
    void OnSetSize(int size) override;
    void OnInsert(int index) override;
    void OnDelete(int index) override;
    // The stored, still encoded data of a stream.
    IByteStream* OnGetStream() override;
    int OnGetObjNumber() const override { return m_nObjNumber; }
    int OnGetGenNumber() const override { return m_nGenNumber; }
    CFile* OnGetFile() const override { return m_pFile; }
    // -1 for a dirty object.
    long long OnTell() const override { return m_nOffset; }
    // The object now lives at position; records that in the file's table.
    void OnSeek(long long position) override;
    // The data with the stream's filters undone, positioned at its start.
    CByteStreamPtr OnGetDecodedStream() override;
    // A stream to write new data into, encoded with filter when given.
    CByteStreamPtr OnGetEncodeFilter(const char* filter, const CObjectPtr& parameters) override;
    // New data taken from source, encoded with filter when the object is
    // written.
    bool OnEncode(IByteStream* source, const char* filter, const CObjectPtr& parameters) override;
    CObjectPtr OnGetStreamObject() override;
    bool OnSetStreamObject(const CObjectPtr& stream) override;
    CObjectPtr OnGetValueObject() override;
    bool OnSetValueObject(const CObjectPtr& value) override;
    bool OnStore(bool withReferences) override;
    bool OnLock() override;
    bool OnUnlock() override;
    bool OnIsLocked() override { return m_nLockCount > 0; }
    // Parses a clean object again, even when its value is present.
    bool OnLoad() override;
    // Drops the value of a clean, unlocked object.
    void OnUnload() override;
    void* OnGetUserData() override { return m_pUserData; }
    void OnSetUserData(void* data) override { m_pUserData = data; }
    TObjStmCategory OnGetObjStmCategory() const override { return m_category; }
    void OnSetObjStmCategory(TObjStmCategory category) override { m_category = category; }
    // Unloads at count 1, when only the cross-reference table holds it.
    ZAZ::PreReleaseLock OnRefCountChangeLow(int newCount) override;

    bool IsSpecialObject() const { return m_nGenNumber < 0; }
    // A special object takes over the number found where it was read.
    void AdoptObjNumber(int number) {
        if (IsSpecialObject()) m_nObjNumber = number;
    }
    // A numbered object takes over the generation its table entry gives: one
    // made for a reference read before the entry (a trailer's) may have
    // named another.
    void AdoptGenNumber(int generation) {
        if (!IsSpecialObject()) m_nGenNumber = generation;
    }
    // Puts a parsed value and stream object in place without marking the
    // object dirty: what its file does when it loads the object.
    void SetLoaded(const CObjectPtr& value, const CObjectPtr& stream);
    // A clean object without value: the next access loads it.
    bool NeedsLoading() const { return m_value == nullptr && m_nOffset >= 0; }
    // Sets the offset without touching the value (the table records a new
    // position; a dirty object becomes clean).
    void SetOffset(long long offset) { m_nOffset = offset; }
    // Releases value and stream object whatever the state.
    void Empty();
    // The same for an owner that lets go of the object while other threads
    // may release it: the contents are taken under the object's lock, which
    // their unloading holds too.
    void EmptyLocked();
    // EmptyLocked for many objects at once, as their table empties: one hold
    // of the tracker covers every object whose lock nobody holds or waits
    // for.
    static void EmptyAllLocked(std::span<CIndirectObject* const> objects);
    // One decoding stage over source, or empty for a filter that cannot be
    // made (reported as unknown).
    CByteStreamPtr Decode(const char* filterName, CObject* decodeParms, IByteStream* source);

private:
    // EmptyAllLocked for at most kEmptiedAtOnce objects.
    static void EmptyFewLocked(std::span<CIndirectObject* const> objects);
    // Releases the contents taken out of an object.
    static void Release(CObjectPtr value, CObjectPtr stream);
    void EnsureLoaded();
    // The value that value operations act on: the loaded value, followed
    // through values that are themselves numbered objects. Null without value
    // and for a chain that ends in a cycle.
    CObjectPtr Target();
    // The same for a change of kind `kind` (eDictionary or eArray): every
    // object of the chain gets an empty value of that kind when it is dirty
    // and has none, and is marked dirty.
    CObjectPtr ChangeTarget(TObjectType kind);
    // Gives a dirty object without value an empty value of that kind, else
    // loads it.
    void PrepareChange(TObjectType kind);
    // An empty dictionary, or the dictionary without its filter entries and
    // length, for new stream data.
    void PrepareStreamDictionary();
    // Names the filter and its parameters in the dictionary.
    void SetFilterEntries(const char* filter, const CObjectPtr& parameters);
    // The conformance the file's reading is checked against; unset without
    // file.
    const CCompliance& ValidateCompliance() const;
    // Whether the conformance being validated forbids the filter here.
    bool IsForbiddenFilter(const char* name, CObject* decodeParms, const CCompliance& compliance) const;
    void ReportAbbreviation(const char* name);

    long long m_nOffset;
    CFile* m_pFile;
    CObjectPtr m_value;
    CObjectPtr m_streamObject;
    void* m_pUserData = nullptr;
    ZAZ::SelfDestructionTracker::Registration m_registration;
    int m_nObjNumber;
    int m_nGenNumber;
    TObjStmCategory m_category;
    int m_nLockCount = 0;
};

}  // namespace PDF
