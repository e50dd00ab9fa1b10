// Actions: thin typed views of an action dictionary (its type name in S),
// one class per type, the factory that picks the class from S, and the
// creation of go-to, embedded go-to and URI actions. Copies of a view share
// its dictionary, so a change made through one is seen through all. Views
// without a dictionary answer null, false or empty and change nothing.
#pragma once

#include "radeze/bsefiltercharset.h"
#include "radeze/bsetextstream.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CDocument;

class CAction {
public:
    explicit CAction(const CObjectPtr& dictionary = CObjectPtr()) : m_pDictionary(dictionary) {}
    // Virtual, as Create hands out the subclasses for the caller to delete.
    virtual ~CAction() = default;
    CAction(const CAction&) = default;
    CAction& operator=(const CAction&) = default;

    // The dictionary shared by the copies of this view; empty without action.
    const CObjectPtr& GetObject() const { return m_pDictionary; }
    bool IsEmpty() const { return m_pDictionary == nullptr; }

    // The S name, null without one.
    const char* GetType() const;
    // Always empty: the chained actions of Next are not followed.
    CAction GetNext() const { return CAction(); }
    // D as stored: an array, a name or a string; empty without.
    CObjectPtr GetDestination() const;
    // D resolved by document into an explicit destination array; empty when
    // it does not resolve.
    CObjectPtr GetDestination(const CDocument* document) const;
    // The address the action opens: a string URI; else, in a JavaScript
    // action, the quoted argument of an app.launchURL( call on the script's
    // first line; else empty.
    CTextString GetURI() const;

    // A new object of the class that S names, over dictionary; null for a
    // missing or unknown S. The caller deletes it.
    static CAction* Create(const CObjectPtr& dictionary);

protected:
    CObjectPtr m_pDictionary;
};

class CActionGoTo : public CAction {
public:
    using CAction::CAction;
    // << /S /GoTo /D destination >>, a direct dictionary.
    static CActionGoTo CreateNew(const CObjectPtr& destination);
};

class CActionGoToR : public CAction {
public:
    using CAction::CAction;
    // F, a file specification string or dictionary; empty without.
    CObjectPtr GetFileSpecification() const;
};

class CActionGoToE : public CAction {
public:
    using CAction::CAction;
    // The file attached to annotation (an index into the annotations of
    // page, a 0-based page index) of this document, shown at
    // [0 /XYZ null null null].
    static CActionGoToE CreateNew(int page, int annotation);
    // The embedded file of that name in the EmbeddedFiles tree.
    static CActionGoToE CreateNew(const unsigned short* name);
    // True, with value set, when NewWindow is a boolean.
    bool GetNewWindow(bool& value) const;
    void SetNewWindow(bool value);
    void ClearNewWindow();
};

class CActionLaunch : public CAction {
public:
    using CAction::CAction;
    CObjectPtr GetFileSpecification() const;
};

class CActionThread : public CAction {
public:
    using CAction::CAction;
};

class CActionURI : public CAction {
public:
    using CAction::CAction;
    // << /S /URI /URI address >>. The address is written as a byte string,
    // as URI entries must be 7-bit ASCII: ASCII as given, other characters
    // as percent-encoded UTF-8.
    static CActionURI CreateNew(const unsigned short* uri);
};

class CActionSound : public CAction {
public:
    using CAction::CAction;
};

class CActionMovie : public CAction {
public:
    using CAction::CAction;
};

class CActionHide : public CAction {
public:
    using CAction::CAction;
};

class CActionNamed : public CAction {
public:
    using CAction::CAction;
};

class CActionSubmitForm : public CAction {
public:
    using CAction::CAction;
};

class CActionResetForm : public CAction {
public:
    using CAction::CAction;
};

class CActionImportData : public CAction {
public:
    using CAction::CAction;
};

class CActionJavaScript : public CAction {
public:
    using CAction::CAction;
    // A reader of the script in JS (a string or a stream): UTF-16 after a
    // byte-order mark, else PDFDocEncoding; empty without script.
    ZAZ::CObjectPtr<ZAZ::CTextInputStream> GetJavaScript() const;
};

// Characters from PDFDocEncoding bytes. A byte without a character of its own
// gives U+FFFD, so that text read on stays whole.
class CPdfDocDecodeReader : public ZAZ::CCharsetDecodeReader<unsigned char> {
public:
    CPdfDocDecodeReader(ZAZ::IBasicStream<unsigned char>* source, ZAZ::IErrorContext* context)
        : ZAZ::CCharsetDecodeReader<unsigned char>(source, context) {}
    ~CPdfDocDecodeReader() override = default;

    unsigned long OnRead(wchar_t* out, unsigned long count) override;
};

}  // namespace PDF
