// PDF values and the pointers that own them.
//
// Every PDF value is a reference-counted CObject reached through a CObjectPtr;
// the empty pointer is the PDF null. Each operation is a public non-virtual
// member over a virtual hook of the same name with the prefix On. A member may
// be called through any pointer value: below 4096 it answers the default of
// its hook (false, 0, -1 from GetIndex and AddEntry, null, an empty pointer)
// without touching memory. A value answers the operations of other kinds with
// those defaults too, so callers ask without checking the kind first.
//
// A value is its own error context: a direct value drops what is reported to
// it, a numbered object adds its number and forwards to its file. The lock
// operations mark a numbered object while it is visited, copied or written;
// they are no thread locks. Only reference counts are atomic: a value graph
// belongs to one thread at a time.
#pragma once

#include <cstdarg>

#include "radeze/bsecommon.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "zidive/object/pdfstring.h"

namespace ZAZ {
class CContextError;
class CErrorHandler;
}  // namespace ZAZ

namespace PDF {

class CFile;
class CObjectPtr;

// The kind of a value.
enum TObjectType : int {
    eNull = 0,
    eBoolean = 1,
    eInteger = 2,
    eReal = 3,
    eString = 4,
    eName = 5,
    eArray = 6,
    eDictionary = 7,
    eStream = 8,
    eIndirect = 9,
};

// The object stream a new numbered object goes into (0 to 8), or 9: none.
using TObjStmCategory = int;
inline constexpr TObjStmCategory kNoObjectStream = 9;

using IByteStream = ZAZ::IBasicStream<unsigned char>;
using CByteStreamPtr = ZAZ::CObjectPtr<IByteStream>;

class CObject : public ZAZ::IErrorContext, public ZAZ::CObject {
public:
    ZAZ::CErrorHandler* GetErrorHandler() { return Valid(this) ? OnGetErrorHandler() : nullptr; }
    // Takes the error over; without a value it is destroyed.
    void ReportError(ZAZ::CContextError* error);
    void Report(TPDFErrorCode code, va_list arguments) {
        if (Valid(this)) OnReport(code, arguments);
    }
    void AddContextInfo(ZAZ::CContextError* error) {
        if (Valid(this)) OnAddContextInfo(error);
    }

    TObjectType GetType() const { return Valid(this) ? OnGetType() : eNull; }
    bool IsDirty() { return Valid(this) && OnIsDirty(); }
    void SetDirty(bool dirty) {
        if (Valid(this)) OnSetDirty(dirty);
    }
    bool IsValid() const { return Valid(this) && OnIsValid(); }
    // Only numbered objects compare; two direct values are neither equal nor
    // unequal.
    bool IsEqual(const CObject& other) { return Valid(this) && OnIsEqual(other); }
    bool IsNotEqual(const CObject& other) { return Valid(this) && OnIsNotEqual(other); }
    bool IsBoolean() { return Valid(this) && OnIsBoolean(); }
    bool IsInteger() { return Valid(this) && OnIsInteger(); }
    bool IsReal() { return Valid(this) && OnIsReal(); }
    bool IsString() { return Valid(this) && OnIsString(); }
    bool IsName() { return Valid(this) && OnIsName(); }
    bool IsArray() { return Valid(this) && OnIsArray(); }
    bool IsDictionary() { return Valid(this) && OnIsDictionary(); }
    bool IsStream() { return Valid(this) && OnIsStream(); }
    bool IsReference() { return Valid(this) && OnIsReference(); }
    bool IsSpecial() { return Valid(this) && OnIsSpecial(); }

    bool GetBooleanValue() { return Valid(this) && OnGetBooleanValue(); }
    // The low 32 bits of the value; Tell gives all 64.
    int GetIntegerValue() { return Valid(this) ? OnGetIntegerValue() : 0; }
    double GetRealValue() { return Valid(this) ? OnGetRealValue() : 0.0; }
    int GetLength() { return Valid(this) ? OnGetLength() : 0; }
    const CString& GetStringValue() { return Valid(this) ? OnGetStringValue() : CString::Null; }
    const char* GetName() { return Valid(this) ? OnGetName() : nullptr; }
    // Whether the value is a name with exactly this text.
    bool NameIs(const char* name);

    // Dictionary entries. Positions run in the order keys were first added;
    // iterate with for (p = GetBegin(); p != GetEnd(); p = GetNext(p)).
    CObjectPtr GetEntry(const char* key);
    CObjectPtr operator[](const char* key);
    int GetIndex(const char* key) { return Valid(this) ? OnGetIndex(key) : -1; }
    int GetBegin() { return Valid(this) ? OnGetBegin() : 0; }
    int GetNext(int position) { return Valid(this) ? OnGetNext(position) : 0; }
    int GetEnd() { return Valid(this) ? OnGetEnd() : 0; }
    const char* GetKey(int position) { return Valid(this) ? OnGetKey(position) : nullptr; }
    CObjectPtr GetValue(int position);
    int AddEntry(const char* key, const CObjectPtr& value);
    void DeleteEntry(const char* key) {
        if (Valid(this)) OnDeleteEntry(key);
    }

    // Array elements (and the entry count of a dictionary).
    int GetSize() { return Valid(this) ? OnGetSize() : 0; }
    CObjectPtr GetAt(int index);
    void SetAt(int index, const CObjectPtr& value);
    void Add(const CObjectPtr& value);
    void SetSize(int size) {
        if (Valid(this)) OnSetSize(size);
    }
    void Insert(int index) {
        if (Valid(this)) OnInsert(index);
    }
    void Delete(int index) {
        if (Valid(this)) OnDelete(index);
    }

    IByteStream* GetStream() { return Valid(this) ? OnGetStream() : nullptr; }
    IByteStream* GetSourceStream() { return Valid(this) ? OnGetSourceStream() : nullptr; }
    CByteStreamPtr GetSinkFilter(IByteStream* target) {
        return Valid(this) ? OnGetSinkFilter(target) : nullptr;
    }

    int GetObjNumber() const { return Valid(this) ? OnGetObjNumber() : 0; }
    int GetGenNumber() const { return Valid(this) ? OnGetGenNumber() : 0; }
    CFile* GetFile() const { return Valid(this) ? OnGetFile() : nullptr; }
    // The full 64-bit value of a number (a real truncated toward zero).
    long long Tell() const { return Valid(this) ? OnTell() : 0; }
    void Seek(long long position) {
        if (Valid(this)) OnSeek(position);
    }

    CByteStreamPtr GetDecodedStream() { return Valid(this) ? OnGetDecodedStream() : nullptr; }
    CByteStreamPtr GetEncodeFilter(const char* filter, const CObjectPtr& parameters);
    bool Encode(IByteStream* data, const char* filter, const CObjectPtr& parameters);
    CObjectPtr GetStreamObject();
    bool SetStreamObject(const CObjectPtr& stream);
    CObjectPtr GetValueObject();
    bool SetValueObject(const CObjectPtr& value);
    bool Store(bool flag) { return Valid(this) && OnStore(flag); }
    bool Lock() { return Valid(this) && OnLock(); }
    bool Unlock() { return Valid(this) && OnUnlock(); }
    bool IsLocked() { return Valid(this) && OnIsLocked(); }
    bool Load() { return Valid(this) && OnLoad(); }
    void Unload() {
        if (Valid(this)) OnUnload();
    }
    void* GetUserData() { return Valid(this) ? OnGetUserData() : nullptr; }
    void SetUserData(void* data) {
        if (Valid(this)) OnSetUserData(data);
    }
    TObjStmCategory GetObjStmCategory() const {
        return Valid(this) ? OnGetObjStmCategory() : kNoObjectStream;
    }
    void SetObjStmCategory(TObjStmCategory category) {
        if (Valid(this)) OnSetObjStmCategory(category);
    }

    // The hooks in slot order, with the answers of a kind that does not
    // implement them.
    ~CObject() override = default;
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnReportError(ZAZ::CContextError* error) override;
    void OnReport(TPDFErrorCode, va_list) override {}
    void OnAddContextInfo(ZAZ::CContextError*) override {}
    virtual TObjectType OnGetType() const = 0;
    virtual bool OnIsDirty() { return false; }
    virtual void OnSetDirty(bool) {}
    bool OnIsValid() const override { return true; }
    virtual bool OnIsEqual(const CObject&) { return false; }
    virtual bool OnIsNotEqual(const CObject&) { return false; }
    virtual bool OnIsBoolean() { return false; }
    virtual bool OnIsInteger() { return false; }
    virtual bool OnIsReal() { return false; }
    virtual bool OnIsString() { return false; }
    virtual bool OnIsName() { return false; }
    virtual bool OnIsArray() { return false; }
    virtual bool OnIsDictionary() { return false; }
    virtual bool OnIsStream() { return false; }
    virtual bool OnIsReference() { return false; }
    virtual bool OnIsSpecial() { return false; }
    virtual bool OnGetBooleanValue() { return false; }
    virtual int OnGetIntegerValue() { return 0; }
    virtual double OnGetRealValue() { return 0.0; }
    virtual int OnGetLength() { return 0; }
    virtual const CString& OnGetStringValue() { return CString::Null; }
    virtual const char* OnGetName() { return nullptr; }
    virtual CObjectPtr OnGetEntry(const char* key);
    virtual int OnGetIndex(const char*) { return -1; }
    virtual int OnGetBegin() { return 0; }
    virtual int OnGetNext(int) { return 0; }
    virtual int OnGetEnd() { return 0; }
    virtual const char* OnGetKey(int) { return nullptr; }
    virtual CObjectPtr OnGetValue(int position);
    virtual int OnAddEntry(const char*, const CObjectPtr&) { return -1; }
    virtual void OnDeleteEntry(const char*) {}
    virtual int OnGetSize() { return 0; }
    virtual CObjectPtr OnGetAt(int index);
    virtual void OnSetAt(int, const CObjectPtr&) {}
    virtual void OnAdd(const CObjectPtr&) {}
    virtual void OnSetSize(int) {}
    virtual void OnInsert(int) {}
    virtual void OnDelete(int) {}
    virtual IByteStream* OnGetStream() { return nullptr; }
    virtual IByteStream* OnGetSourceStream() { return OnGetStream(); }
    virtual CByteStreamPtr OnGetSinkFilter(IByteStream*) { return nullptr; }
    virtual int OnGetObjNumber() const { return 0; }
    virtual int OnGetGenNumber() const { return 0; }
    virtual CFile* OnGetFile() const { return nullptr; }
    virtual long long OnTell() const { return 0; }
    virtual void OnSeek(long long) {}
    virtual CByteStreamPtr OnGetDecodedStream() { return nullptr; }
    virtual CByteStreamPtr OnGetEncodeFilter(const char*, const CObjectPtr&) { return nullptr; }
    virtual bool OnEncode(IByteStream*, const char*, const CObjectPtr&) { return false; }
    virtual CObjectPtr OnGetStreamObject();
    virtual bool OnSetStreamObject(const CObjectPtr&) { return false; }
    virtual CObjectPtr OnGetValueObject();
    virtual bool OnSetValueObject(const CObjectPtr&) { return false; }
    virtual bool OnStore(bool) { return false; }
    virtual bool OnLock() { return false; }
    virtual bool OnUnlock() { return false; }
    virtual bool OnIsLocked() { return false; }
    virtual bool OnLoad() { return true; }
    virtual void OnUnload() {}
    virtual void* OnGetUserData() { return nullptr; }
    virtual void OnSetUserData(void*) {}
    virtual TObjStmCategory OnGetObjStmCategory() const { return kNoObjectStream; }
    virtual void OnSetObjStmCategory(TObjStmCategory) {}

protected:
    CObject() = default;
    // For a value told when its count falls to 1 or 0.
    explicit CObject(TLowCountHook hook) : ZAZ::CObject(hook) {}

private:
    static bool Valid(const CObject* object) { return ZAZ::IsValidPointer(object); }
};

// Owns one reference to a value; empty is the PDF null.
class CObjectPtr : public ZAZ::CObjectPtr<CObject> {
public:
    // A short-lived accessor that holds the bare pointer without a reference.
    class CProxy {
    public:
        explicit CProxy(CObject* object) : m_pObject(object) {}

        CObjectPtr operator[](const char* key) const;
        CObjectPtr operator[](int index) const;
        // The loaded value of a numbered object; empty for direct values.
        CObjectPtr GetValueObject() const;
        // Without an object the error is logged and destroyed.
        void ReportError(ZAZ::CContextError* error) const;

    private:
        CObject* m_pObject;
    };

    // The empty pointer that functions without a value return by copy.
    static const CObjectPtr Null;

    using ZAZ::CObjectPtr<CObject>::CObjectPtr;
    using ZAZ::CObjectPtr<CObject>::operator=;
    CObjectPtr() = default;
    CObjectPtr(const ZAZ::CObjectPtr<CObject>& other) : ZAZ::CObjectPtr<CObject>(other) {}

    CProxy GetProxy() const { return CProxy(m_pObject); }
};

class CBooleanObject : public CObject {
public:
    explicit CBooleanObject(bool value) : m_bValue(value) {}

    TObjectType OnGetType() const override { return eBoolean; }
    bool OnIsBoolean() override { return true; }
    bool OnGetBooleanValue() override { return m_bValue; }

private:
    const bool m_bValue;
};

class CIntegerObject : public CObject {
public:
    explicit CIntegerObject(int value) : m_nValue(value) {}
    explicit CIntegerObject(long long value) : m_nValue(value) {}
    // An integer value, shared with other holders for the small numbers
    // that files repeat (values never change, so no holder can tell).
    static CObjectPtr Shared(long long value);

    TObjectType OnGetType() const override { return eInteger; }
    bool OnIsInteger() override { return true; }
    // The low 32 bits, wrapped.
    int OnGetIntegerValue() override { return static_cast<int>(static_cast<unsigned long long>(m_nValue)); }
    double OnGetRealValue() override { return static_cast<double>(m_nValue); }
    long long OnTell() const override { return m_nValue; }

private:
    const long long m_nValue;
};

class CRealObject : public CObject {
public:
    explicit CRealObject(double value) : m_dValue(value) {}

    TObjectType OnGetType() const override { return eReal; }
    bool OnIsReal() override { return true; }
    int OnGetIntegerValue() override { return static_cast<int>(static_cast<unsigned long long>(OnTell())); }
    double OnGetRealValue() override { return m_dValue; }
    // Truncated toward zero; beyond the 64-bit range the nearest end of it,
    // and 0 for a value that is not a number.
    long long OnTell() const override;

private:
    const double m_dValue;
};

class CStringObject : public CObject {
public:
    CStringObject() = default;
    explicit CStringObject(const CString& value) : m_value(value) {}
    CStringObject(const unsigned char* bytes, int length) { m_value.Copy(bytes, length < 0 ? 0 : length); }

    TObjectType OnGetType() const override { return eString; }
    bool OnIsString() override { return true; }
    int OnGetLength() override { return m_value.GetLength(); }
    const CString& OnGetStringValue() override { return m_value; }

protected:
    CString m_value;
};

class CNameObject : public CObject {
public:
    // The name text with escapes resolved; null gives the empty name.
    explicit CNameObject(const char* name) : m_name(name) {}
    // UTF-16 text as UTF-8; null, and text with an unpaired surrogate, give
    // the empty name.
    explicit CNameObject(const unsigned short* text);
    // A name value, shared with other holders of the same name as far as a
    // bounded set of names allows (values never change, so no holder can
    // tell).
    static CObjectPtr Shared(const char* name);

    TObjectType OnGetType() const override { return eName; }
    bool OnIsName() override { return true; }
    const char* OnGetName() override { return m_name; }

private:
    const CName m_name;
};

}  // namespace PDF
