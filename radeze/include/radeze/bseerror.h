// Error objects: a TPDFErrorCode with named, typed properties whose text is
// built on demand from the code's message template, errors of operating-
// system error numbers, and the static out-of-memory error.
//
// Ownership: an error belongs to one party at a time (its creator, then the
// context chain and handler it is reported to); Clone makes an independent
// copy. Properties belong to their set, the set to its error. The static
// out-of-memory error belongs to nobody and is never destroyed; allocation
// failures throw it as `const ZAZ::CError*`. Creating errors and properties
// throws only that pointer; formatting never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "radeze/bsecoll.h"
#include "radeze/bsecommon.h"

namespace ZAZ {

// Levels of the level rule: bit 31 of a code marks an error, else bit 15 a
// warning, else information.
inline constexpr int kLevelInformation = 0;
inline constexpr int kLevelWarning = 1;
inline constexpr int kLevelError = 2;

inline int GetErrorLevel(TPDFErrorCode code) {
    if ((code & 0x80000000u) != 0) return kLevelError;
    return (code & 0x8000u) != 0 ? kLevelWarning : kLevelInformation;
}

// Allocation of error objects and properties throws the out-of-memory error
// instead of std::bad_alloc.
class CErrorAllocation {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
};

// Root of the property values of an error.
class CErrorProperty : public CErrorAllocation {
public:
    // The text "(null)".
    static const unsigned short g_szNull[];

    CErrorProperty() = default;
    CErrorProperty& operator=(const CErrorProperty&) = delete;
    virtual ~CErrorProperty() = default;
    // A new property of the same kind and value.
    virtual CErrorProperty* Clone() const = 0;
    virtual int OnGetInteger() const { return 0; }
    virtual const unsigned short* OnGetString() const { return g_szNull; }

    int GetInteger() const { return OnGetInteger(); }
    const unsigned short* GetString() const { return OnGetString(); }
    // Set once the text was placed into a formatted message, so that handlers
    // do not list it again below the message.
    bool IsUsed() const { return m_bUsed; }
    void SetUsed(bool used) { m_bUsed = used; }

protected:
    CErrorProperty(const CErrorProperty&) = default;

private:
    bool m_bUsed = false;
};

// A text; its clone starts unused.
class CStrErrorProperty : public CErrorProperty {
public:
    // Converted from the process's multibyte encoding; null reads "(null)".
    explicit CStrErrorProperty(const char* value);
    explicit CStrErrorProperty(const unsigned short* value);
    CStrErrorProperty(const CStrErrorProperty& other);
    ~CStrErrorProperty() override;
    CErrorProperty* Clone() const override;
    const unsigned short* OnGetString() const override;

private:
    unsigned short* m_szValue = nullptr;
};

class CIntErrorProperty : public CErrorProperty {
public:
    explicit CIntErrorProperty(long long value);
    CErrorProperty* Clone() const override;
    int OnGetInteger() const override;
    const unsigned short* OnGetString() const override { return m_szText; }

private:
    long long m_nValue;
    unsigned short m_szText[24];
};

class CRealErrorProperty : public CErrorProperty {
public:
    explicit CRealErrorProperty(double value);
    CErrorProperty* Clone() const override;
    int OnGetInteger() const override;
    const unsigned short* OnGetString() const override { return m_szText; }

private:
    double m_dValue;
    unsigned short m_szText[20];
};

class CPtrErrorProperty : public CErrorProperty {
public:
    explicit CPtrErrorProperty(const void* value);
    CErrorProperty* Clone() const override;
    const void* GetPointer() const { return m_pValue; }
    int OnGetInteger() const override;
    const unsigned short* OnGetString() const override { return m_szText; }

private:
    const void* m_pValue;
    unsigned short m_szText[20];
};

class CBoolErrorProperty : public CErrorProperty {
public:
    explicit CBoolErrorProperty(bool value) : m_bValue(value) {}
    CErrorProperty* Clone() const override;
    int OnGetInteger() const override { return m_bValue ? 1 : 0; }
    const unsigned short* OnGetString() const override;

private:
    bool m_bValue;
};

// Named properties of an error, enumerated in the order the names were
// added. The first value added under a name wins; later ones are dropped.
class CErrorProperties {
public:
    CErrorProperties() = default;
    CErrorProperties(const CErrorProperties& other);
    CErrorProperties& operator=(const CErrorProperties& other);
    ~CErrorProperties();

    void Add(const char* name, const char* value);
    void Add(const char* name, const unsigned short* value);
    void Add(const char* name, int value);
    void Add(const char* name, long long value);
    void Add(const char* name, double value);
    void Add(const char* name, bool value);
    // Takes ownership of property; it is destroyed when the name is taken.
    void Add(const char* name, CErrorProperty* property);
    // Takes ownership of property, which replaces (in place) the property of
    // that name or is added at the end.
    void Set(const char* name, CErrorProperty* property);
    // Destroys the property of that name; false when there is none.
    bool Remove(const char* name);

    // The property of that name, or null.
    CErrorProperty* Find(const char* name) const;
    // Row of the name, or -1.
    int GetIndex(const char* name) const;

    int GetCount() const { return m_map.GetCount(); }
    bool empty() const { return m_map.GetCount() == 0; }
    int GetBegin() const { return m_map.GetBegin(); }
    int GetNext(int index) const { return m_map.GetNext(index); }
    int GetEnd() const { return m_map.GetEnd(); }
    const char* GetName(int index) const { return static_cast<const char*>(m_map.GetKey(index)); }
    CErrorProperty* GetProperty(int index) const {
        return static_cast<CErrorProperty*>(m_map.GetValue(index));
    }

private:
    void Clear();

    CBasicMap m_map;
};

class CTLSError;

// Root of every error object.
class IError : public CErrorAllocation {
public:
    // The calling thread's last error (radeze/bsethread.h).
    static CTLSError s_lastError;
    // Its message in the process's multibyte encoding, valid until the
    // thread's next call.
    static const char* GetLastErrorMessage();

    // Writes the terminated UTF-16 text into buffer (size at least 1) and
    // returns the characters written including the terminator (size when the
    // text was cut); with a null buffer, the size needed. 0 means no text.
    virtual unsigned long FormatMessage(unsigned short* buffer, unsigned long size) = 0;
    // 0 information, 1 warning, 2 error.
    virtual int GetLevel() const = 0;
    virtual ~IError() = default;
    virtual IError* Clone() const = 0;
};

// An error that can be reported to an error context: a code and properties.
class CContextError : public IError {
public:
    explicit CContextError(TPDFErrorCode code) : m_code(code) {}
    CContextError* Clone() const override = 0;

    TPDFErrorCode GetErrorCode() const { return m_code; }
    CErrorProperties& GetProperties() { return m_properties; }
    const CErrorProperties& GetProperties() const { return m_properties; }

protected:
    CContextError(const CContextError&) = default;
    CContextError& operator=(const CContextError&) = default;

private:
    TPDFErrorCode m_code;
    CErrorProperties m_properties;
};

// The error of every code with a message template.
class CError : public CContextError {
public:
    static constexpr TPDFErrorCode kMemoryAllocateError = 0x80308001;
    // Property names shared by many reporters.
    static const char g_szFile[];    // "File"
    static const char g_szPageNo[];  // "Page No."

    explicit CError(TPDFErrorCode code) : CContextError(code) {}
    CError(const CError&) = default;
    CError& operator=(const CError&) = default;

    // The texts joined without separators, as one string property.
    CError(TPDFErrorCode code, const char* name, std::initializer_list<const char*> texts);
    CError(TPDFErrorCode code, const char* name, std::initializer_list<const unsigned short*> texts);
    // The same, followed by a blank and the message of inner when inner is
    // given and its code is not 0. inner stays the caller's.
    CError(TPDFErrorCode code, const char* name, std::initializer_list<const char*> texts, IError* inner);
    CError(TPDFErrorCode code, const char* name, std::initializer_list<const unsigned short*> texts,
           IError* inner);

    template <typename V1>
    CError(TPDFErrorCode code, const char* name1, V1 value1) : CContextError(code) {
        GetProperties().Add(name1, value1);
    }
    template <typename V1, typename V2>
    CError(TPDFErrorCode code, const char* name1, V1 value1, const char* name2, V2 value2)
        : CContextError(code) {
        GetProperties().Add(name1, value1);
        GetProperties().Add(name2, value2);
    }

    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    int GetLevel() const override { return GetErrorLevel(GetErrorCode()); }
    CError* Clone() const override;

    // The message template of code, or null.
    static const unsigned short* GetTemplate(TPDFErrorCode code);
    // Fills messageTemplate's "%name%" placeholders (names of at most 19
    // characters) from properties, marking the properties placed as used; a
    // placeholder without a property stays literal. Results as FormatMessage.
    static unsigned long FormatTemplate(const unsigned short* messageTemplate,
                                        const CErrorProperties& properties, unsigned short* buffer,
                                        unsigned long size);
    // The static out-of-memory error (code 0x80308001, no properties).
    static CError* GetMemoryAllocateError();

    static CError* const m_pErrorMemoryAllocate;

private:
    static unsigned long MeasureTemplate(const unsigned short* messageTemplate,
                                         const CErrorProperties& properties);
    static const unsigned short* PlaceholderText(const unsigned short* name, int nameLength,
                                                 const CErrorProperties& properties,
                                                 CErrorProperty*& property);
};

// The error of an operating-system error number; its text is the system's
// and its level always error. Properties do not appear in the text.
class CErrnoError : public CContextError {
public:
    explicit CErrnoError(TPDFErrorCode code) : CContextError(code) {}
    CErrnoError(const CErrnoError&) = default;

    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    int GetLevel() const override { return kLevelError; }
    CErrnoError* Clone() const override;
};

}  // namespace ZAZ
